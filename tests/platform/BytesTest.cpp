#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

namespace sorvana::platform::bytes {
namespace {

using namespace std::string_view_literals;

TEST(Bytes, BigEndianReadsStayInsideTheBytes) {
    const std::string_view b = "\x01\x02\x03\x04\x05\x06\x07\x08\x09"sv;
    constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();
    struct Row {
        std::size_t at;
        std::size_t width;
        std::optional<std::uint64_t> value;
    };
    const Row rows[] = {
        {0, 1, 0x01},
        {0, 4, 0x01020304},
        {1, 8, 0x0203040506070809},
        {8, 1, 0x09},             // the last byte
        {6, 4, std::nullopt},     // runs one past the end
        {9, 1, std::nullopt},     // starts at the end
        {kFar, 2, std::nullopt},  // an offset from a damaged file that would wrap round
        {kFar - 1, 4, std::nullopt},
        {0, 0, std::nullopt},  // no number is 0 bytes or more than 8 wide
        {0, 9, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(readBigEndian(b, row.at, row.width), row.value) << row.at << "+" << row.width;
    }
    EXPECT_EQ(readBigEndian(std::string_view("\xFF\xFE", 2), 0, 2), 0xFFFEu) << "bytes are unsigned";
}

TEST(Bytes, FixedWidthReadsGiveZeroPastTheEnd) {
    const std::vector<std::uint8_t> b = {0xCA, 0xFE, 0xBA, 0xBE, 0xCF, 0xFA, 0xED, 0xFE};
    EXPECT_EQ(be32(b, 0), 0xCAFEBABEu);
    EXPECT_EQ(le32(b, 4), 0xFEEDFACFu);
    EXPECT_EQ(be64(b, 0), 0xCAFEBABECFFAEDFEu);
    EXPECT_EQ(be32(b, 5), 0u);
    EXPECT_EQ(le32(b, 5), 0u);
    EXPECT_EQ(be64(b, 1), 0u) << "half a number is no number";
    EXPECT_EQ(be32(b, std::numeric_limits<std::size_t>::max()), 0u);
}

}  // namespace
}  // namespace sorvana::platform::bytes
