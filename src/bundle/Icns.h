#pragma once
// The Mac's icon file (.icns), made at build time from one square PNG, since Apple's iconutil exists
// only on a Mac. The file is the magic "icns" and its own length, then one element per
// representation: a four-letter type, the element's length (its eight header bytes included) and a
// PNG. Every length is a big-endian 32-bit number.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Outcome.h"

namespace sorvana::bundle {

struct IconSlot {
    const char* type;  // four letters
    int pixels;        // the width and height of its PNG
};

// The representations an application icon carries: 16, 32, 128, 256 and 512 points, each at 1x and
// at 2x (ic10 is 512 points at 2x, 1024 pixels).
std::span<const IconSlot> iconSlots();

// The smallest source that every slot can be scaled down from.
inline constexpr int kSourcePixels = 1024;

// The .icns bytes for a square PNG of at least kSourcePixels, scaled down for every slot.
Outcome<std::string> makeIcns(std::string_view sourcePng);

// A square PNG of `pixels` scaled down from the same source, for the window's icon elsewhere.
Outcome<std::string> scaledPng(std::string_view sourcePng, int pixels);

struct IcnsElement {
    std::string type;
    std::string data;
};

// The elements of .icns bytes in file order. Fails on a wrong magic, a file length that is not the
// bytes' length, or an element shorter than its header or running past the end.
Outcome<std::vector<IcnsElement>> readIcns(std::string_view bytes);

}  // namespace sorvana::bundle
