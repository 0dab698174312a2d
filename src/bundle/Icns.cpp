/*
 * Turns one square PNG into the bytes of a Mac icon file, or into a single smaller PNG, and takes
 * such icon bytes apart again. Both writing paths decode and check the source first, then scale
 * and encode it once for each size they need. The icon writer collects the elements in one string
 * and puts the file header in front last, because the header holds the total length. The reader
 * checks every length against the bytes it has before it copies anything. Nothing is kept between
 * calls, and a problem comes back as a Failure with a text.
 */
#include "bundle/Icns.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdint>
#include <map>

namespace sorvana::bundle {

namespace {

// icp4 and icp5 hold PNG data since Mac OS X 10.7; the 2x slots (ic11 to ic14, ic10) since 10.8.
constexpr std::array<IconSlot, 10> kSlots = {{
    {"icp4", 16},
    {"icp5", 32},
    {"ic11", 32},
    {"ic12", 64},
    {"ic07", 128},
    {"ic13", 256},
    {"ic08", 256},
    {"ic14", 512},
    {"ic09", 512},
    {"ic10", 1024},
}};

// The highest byte goes out first, whatever the byte order of the machine: 264 is 0x00000108 and
// becomes 00 00 01 08.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// There is no bounds check here, so the caller must know that four bytes follow the offset. The
// cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the bytes
// already read.
std::uint32_t bigEndianAt(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

Outcome<QImage> loadSource(std::string_view sourcePng) {
    const QByteArray bytes(sourcePng.data(), static_cast<qsizetype>(sourcePng.size()));
    QImage image;
    if (!image.loadFromData(bytes, "PNG")) return Failure{0, "the source is not a PNG image"};
    if (image.width() != image.height())
        return Failure{0, "the source is not square (" + std::to_string(image.width()) + "x" +
                              std::to_string(image.height()) + ")"};
    // The image is known to be square by now, so the width stands for both sides.
    if (image.width() < kSourcePixels)
        return Failure{0, "the source has " + std::to_string(image.width()) + " pixels a side, fewer than " +
                              std::to_string(kSourcePixels)};
    // Scaled with its alpha premultiplied, so that the transparent margin leaves no dark fringe.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A source that already has the wanted size is not resampled. The result goes back to plain
// ARGB32, since PNG stores its alpha unpremultiplied.
Outcome<std::string> pngOf(const QImage& source, int pixels) {
    const QImage scaled = (source.width() == pixels ? source
                                                    : source.scaled(pixels, pixels, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation))
                              .convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG"))
        return Failure{0, "cannot write the " + std::to_string(pixels) + "-pixel PNG"};
    return png.toStdString();
}

}  // namespace

std::span<const IconSlot> iconSlots() {
    return kSlots;
}

Outcome<std::string> makeIcns(std::string_view sourcePng) {
    Outcome<QImage> source = loadSource(sourcePng);
    if (!source) return source.failure();
    // The 2x slot of one size and the 1x slot of the next share their pixels: scaled once.
    std::map<int, std::string> pngs;
    std::string body;
    for (const IconSlot& slot : kSlots) {
        // Ten slots need only seven scalings, because 32, 256 and 512 pixels each occur twice.
        auto found = pngs.find(slot.pixels);
        if (found == pngs.end()) {
            Outcome<std::string> png = pngOf(*source, slot.pixels);
            if (!png) return png.failure();
            found = pngs.emplace(slot.pixels, std::move(png).value()).first;
        }
        body.append(slot.type, 4);
        // The length counts the element's own header, so a PNG of 1000 bytes is written as 1008
        // (00 00 03 F0).
        appendBigEndian(body, static_cast<std::uint32_t>(8 + found->second.size()));
        body += found->second;
    }
    std::string file = "icns";
    appendBigEndian(file, static_cast<std::uint32_t>(8 + body.size()));
    return file + body;
}

Outcome<std::string> scaledPng(std::string_view sourcePng, int pixels) {
    if (pixels < 1 || pixels > kSourcePixels)
        return Failure{0, "a size of " + std::to_string(pixels) + " pixels is not between 1 and " +
                              std::to_string(kSourcePixels)};
    Outcome<QImage> source = loadSource(sourcePng);
    if (!source) return source.failure();
    return pngOf(*source, pixels);
}

Outcome<std::vector<IcnsElement>> readIcns(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.substr(0, 4) != "icns") return Failure{0, "not an icns file"};
    // The length must match exactly, so both a cut file and one with bytes after its end are
    // refused.
    if (bigEndianAt(bytes, 4) != bytes.size())
        return Failure{0, "the file says " + std::to_string(bigEndianAt(bytes, 4)) + " bytes and has " +
                              std::to_string(bytes.size())};
    std::vector<IcnsElement> elements;
    std::size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return Failure{0, "an element header is cut at byte " + std::to_string(at)};
        const std::uint32_t length = bigEndianAt(bytes, at + 4);
        // A length under 8 would make the subtraction below wrap, and a length of 0 would leave
        // the loop standing still. Comparing with the bytes left, not with a sum, cannot overflow.
        if (length < 8 || length > bytes.size() - at)
            return Failure{0, "the element at byte " + std::to_string(at) + " says " +
                                  std::to_string(length) + " bytes"};
        elements.push_back({std::string(bytes.substr(at, 4)), std::string(bytes.substr(at + 8, length - 8))});
        at += length;
    }
    return elements;
}

}  // namespace sorvana::bundle
