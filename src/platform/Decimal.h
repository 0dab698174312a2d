#pragma once
// Reading a decimal number in the C locale's form, as std::from_chars does for a double. Apple's
// libc++ has no floating-point from_chars before version 20; where the library lacks it, the C
// library's strtod_l with the "C" locale does the converting.
#include <cstddef>
#include <string_view>
#include <version>

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define SORVANA_HAS_FLOAT_FROM_CHARS 1
#else
#define SORVANA_HAS_FLOAT_FROM_CHARS 0
#endif

namespace sorvana::platform::text {

enum class DecimalStatus { ok, outOfRange, invalid };

struct DecimalRead {
    double value = 0;
    DecimalStatus status = DecimalStatus::invalid;
    std::size_t length = 0;  // characters of `text` that make the number

    bool operator==(const DecimalRead&) const = default;
};

// Reads "-12.5e-3" and the like from the start of `text`: an optional minus, digits with an
// optional fraction (or a fraction alone), an optional exponent. No plus, blank, "inf", "nan" or hex.
// A value too large for a double, or too small to be anything but zero, is outOfRange (value 0);
// a subnormal value is read as it stands.
DecimalRead readDecimal(std::string_view text);

// The two converters readDecimal chooses between, each visible where it exists, so that both can be
// held to the same results.
DecimalRead readDecimalWithStrtod(std::string_view text);
#if SORVANA_HAS_FLOAT_FROM_CHARS
DecimalRead readDecimalWithFromChars(std::string_view text);
#endif

}  // namespace sorvana::platform::text
