#pragma once
// Mach-O header reading: architectures and the location of the code signature, without loading
// the executable.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorvana::MachO {

// Processor architectures of an executable, first appearance first, no duplicates; empty if
// unknown or not a regular file. Reads one block of at most 4096 bytes.
std::vector<std::string> architectures(const std::string& path);

// The same on bytes already read (the first block of a file).
std::vector<std::string> architecturesFromHeader(std::span<const std::uint8_t> bytes);

std::string cpuName(std::uint32_t cpuType);

// What the scan needs of an executable. `armUnsigned`: an arm64 or arm64e slice carries no code
// signature at all (ad-hoc signed counts as signed), which Apple Silicon refuses to run. A slice
// whose headers cannot be read is not judged.
struct Summary {
    std::vector<std::string> archs;  // as architectures()
    bool armUnsigned = false;
    std::optional<std::vector<std::uint8_t>> signature;  // as codeSignature(), when asked for
    bool operator==(const Summary&) const = default;
};

// One opening of the file for all of it: the first block, as architectures() reads it, then only
// the headers and load commands of the Arm slices, and with `withSignature` what codeSignature()
// reads. Nothing is read twice.
Summary inspect(const std::string& path, bool withSignature = false);
// The same for a path relative to an open folder (its descriptor). `size`: what a walk that just
// saw the file as a regular file (not a link) found, so that it is not asked again.
Summary inspectIn(int folder, const std::string& relative, bool withSignature,
                  std::optional<std::uint64_t> size);
// The same for a file the caller holds open (a descriptor, not taken).
Summary inspectOpen(int fd, bool withSignature, std::optional<std::uint64_t> size);

// The same on a whole file already in memory (fuzzing, tests).
Summary inspectImage(std::span<const std::uint8_t> image, bool withSignature = false);

// The code-signature super-blob of the executable: the LC_CODE_SIGNATURE data of the first slice
// (thin file, or first slice of a universal file) that carries one, as long as its own header
// says. No value for unsigned, truncated or malformed files, or for anything that is not a regular
// file. Reads only the headers and the signature itself, once its header is seen.
std::optional<std::vector<std::uint8_t>> codeSignature(const std::string& path);

// The same on a whole file already in memory (fuzzing, tests).
std::optional<std::vector<std::uint8_t>> codeSignatureFromImage(std::span<const std::uint8_t> image);

}  // namespace sorvana::MachO
