#include "platform/Decimal.h"

#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#if SORVANA_HAS_FLOAT_FROM_CHARS
#include <charconv>
#endif

namespace sorvana::platform::text {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at the start of `text`, 0 when there is none. Both converters read
// exactly this much, so they accept the same texts.
std::size_t numberLength(std::string_view text) {
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        return at - from;
    };
    if (at < text.size() && text[at] == '-') ++at;
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();  // "1." and ".5" are numbers, "." is not
    }
    if (mantissa == 0) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const std::size_t mark = at++;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) at = mark;  // "1e" is the number 1 followed by a letter
    }
    return at;
}

}  // namespace

DecimalRead readDecimalWithStrtod(std::string_view text) {
    const std::size_t length = numberLength(text);
    if (length == 0) return {};
    // Made once: the "C" locale never changes, and newlocale is not cheap.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) return {};
    const std::string number(text.substr(0, length));
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(number.c_str(), &end, cLocale);
    if (end != number.c_str() + number.size()) return {};
    // strtod also reports a subnormal result as a range error; only zero and infinity are out of it.
    if (errno == ERANGE && (value == 0 || std::isinf(value))) return {0, DecimalStatus::outOfRange, length};
    return {value, DecimalStatus::ok, length};
}

#if SORVANA_HAS_FLOAT_FROM_CHARS
DecimalRead readDecimalWithFromChars(std::string_view text) {
    const std::size_t length = numberLength(text);
    if (length == 0) return {};
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + length, value);
    if (ec == std::errc::result_out_of_range) return {0, DecimalStatus::outOfRange, length};
    if (ec != std::errc() || ptr != text.data() + length) return {};
    return {value, DecimalStatus::ok, length};
}
#endif

DecimalRead readDecimal(std::string_view text) {
#if SORVANA_HAS_FLOAT_FROM_CHARS
    return readDecimalWithFromChars(text);
#else
    return readDecimalWithStrtod(text);
#endif
}

}  // namespace sorvana::platform::text
