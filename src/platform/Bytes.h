#pragma once
// Fixed-width numbers read out of file formats (Mach-O, code signatures, binary property lists),
// checked against the bytes at hand: a count or offset read from a damaged file never reads past them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sorvana::platform::bytes {

// `width` bytes (1 to 8) at `at`, most significant first; no value when they are not all there.
inline std::optional<std::uint64_t> readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at,
                                                  std::size_t width) {
    if (width < 1 || width > 8 || at > bytes.size() || bytes.size() - at < width) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes[at + i];
    return value;
}

inline std::optional<std::uint64_t> readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    return readBigEndian(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at,
                         width);
}

// Magic numbers, counts and offsets of the Mach-O and signature formats; 0 where the bytes end first,
// which no format reads as a magic or a usable length.
inline std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(readBigEndian(bytes, at, 4).value_or(0));
}

inline std::uint64_t be64(std::span<const std::uint8_t> bytes, std::size_t at) {
    return readBigEndian(bytes, at, 8).value_or(0);
}

// Thin Mach-O headers and load commands are little-endian on every Mac there is.
inline std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return 0;
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

}  // namespace sorvana::platform::bytes
