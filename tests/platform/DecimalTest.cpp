/*
 * Runs one table of texts through each decimal reader and compares status, length and value. The
 * strtod_l reader and the chosen one go through it again under a locale with a decimal comma,
 * where the results must stay the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/Decimal.h"
#include "support/CommaLocale.h"

namespace sorvana::platform::text {
namespace {

struct Case {
    const char* text;
    // Value, status, then the number of characters read. The length counts the whole number even
    // when it is out of range, where the value is 0.
    DecimalRead expected;
};

// Reading stops where the number does: "2.5e-3xyz" uses 6 characters, and "1e" only 1, because an
// exponent without digits is not part of it. "2.4e-324" would round to zero and is out of range,
// while "0e999999" really is zero and "1e-310" is still representable.
const Case cases[] = {
    {"0", {0, DecimalStatus::ok, 1}},
    {"-0", {-0.0, DecimalStatus::ok, 2}},
    {"12.5", {12.5, DecimalStatus::ok, 4}},
    {"1.", {1, DecimalStatus::ok, 2}},
    {".5", {0.5, DecimalStatus::ok, 2}},
    {"123.456e2", {12345.6, DecimalStatus::ok, 9}},
    {"1E+3", {1000, DecimalStatus::ok, 4}},
    {"2.5e-3xyz", {0.0025, DecimalStatus::ok, 6}},
    {"1e", {1, DecimalStatus::ok, 1}},
    {"7e+", {7, DecimalStatus::ok, 1}},
    {"0.1", {0.1, DecimalStatus::ok, 3}},
    {"1.7976931348623157e308", {1.7976931348623157e308, DecimalStatus::ok, 22}},
    {"4.9e-324", {std::numeric_limits<double>::denorm_min(), DecimalStatus::ok, 8}},
    {"1e-310", {1e-310, DecimalStatus::ok, 6}},
    {"0e999999", {0, DecimalStatus::ok, 8}},
    {"1.8e308", {0, DecimalStatus::outOfRange, 7}},
    {"-1e400", {0, DecimalStatus::outOfRange, 6}},
    {"2.4e-324", {0, DecimalStatus::outOfRange, 8}},
    {"1e-400", {0, DecimalStatus::outOfRange, 6}},
    {"", {}},
    {".", {}},
    {"-", {}},
    {"+1", {}},
    {" 1", {}},
    {"e5", {}},
    {"inf", {}},
    {"nan", {}},
    {"0x10", {0, DecimalStatus::ok, 1}},
    {"1,5", {1, DecimalStatus::ok, 1}},
};

void expectRead(DecimalRead (*read)(std::string_view), const char* how) {
    for (const Case& c : cases) {
        const DecimalRead got = read(c.text);
        EXPECT_EQ(got.status, c.expected.status) << how << ": " << c.text;
        EXPECT_EQ(got.length, c.expected.length) << how << ": " << c.text;
        // Compared exactly, without a tolerance, so a reader that is off in the last bit fails.
        EXPECT_EQ(got.value, c.expected.value) << how << ": " << c.text;
        // -0.0 equals 0.0, so only the sign bit shows that "-0" kept its minus.
        EXPECT_EQ(std::signbit(got.value), std::signbit(c.expected.value)) << how << ": " << c.text;
    }
}

// The text is not NUL-terminated where it ends: a view into a longer buffer reads only its part.
TEST(DecimalTest, EachConverterReadsTheSameNumbers) {
    expectRead(&readDecimalWithStrtod, "strtod_l");
#if SORVANA_HAS_FLOAT_FROM_CHARS
    expectRead(&readDecimalWithFromChars, "from_chars");
#endif
    expectRead(&readDecimal, "chosen");
    const std::string longer = "12345";
    EXPECT_EQ(readDecimalWithStrtod(std::string_view(longer).substr(0, 2)).value, 12);
}

// A German or Italian Mac writes 1,5: the reader keeps to the point whatever the process locale.
TEST(DecimalTest, TheProcessLocaleChangesNothing) {
    test::CommaLocale comma;
    if (comma.name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // from_chars is left out here because the standard defines it as independent of the locale.
    expectRead(&readDecimalWithStrtod, "strtod_l");
    expectRead(&readDecimal, "chosen");
}

}  // namespace
}  // namespace sorvana::platform::text
