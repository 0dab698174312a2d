/*
 * Reads a JSON5 text into a tree of JsonValue by recursive descent, after one pass that checks the
 * whole text is valid UTF-8. document() drives a Parser whose methods share pos_, the byte offset
 * of the next unread character. value() chooses by the first byte between object(), array() and
 * scalar(), and the first two call it again for what they hold. A failure travels up as false or
 * an empty optional and ends the parse: the caller gets no value, and neither a position nor a
 * reason.
 */
#include "platform/Json5.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/Decimal.h"
#include "platform/Text.h"

namespace sorvana::platform {

// Null has two meanings here: this value is no object, or the object lacks the key.
const JsonValue* JsonValue::find(const std::string& key) const {
    const JsonObject* members = object();
    if (!members) return nullptr;
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

namespace {

// Each nesting level costs a few stack frames; a caller asking for more than this would risk the
// stack of a worker thread (512 KiB on macOS), so deeper documents are refused regardless.
constexpr std::size_t kHardMaxDepth = 512;

using text::appendUtf8;
using text::decodeUtf8;

bool isValidUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const auto d = decodeUtf8(s, pos);
        // Length 0 is how the decoder reports a malformed sequence; moving on by it would loop
        // forever.
        if (d.length == 0) return false;
        pos += d.length;
    }
    return true;
}

bool isLineTerminator(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x2028:
        case 0x2029:
        // A byte order mark counts as white space, so one at the start of a document is skipped
        // like a blank.
        case 0xFEFF:
            return true;
        default:
            return c > 0x7F && QChar::category(c) == QChar::Separator_Space;
    }
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isIdentifierStart(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_Letter:
            return true;
        default:
            return false;
    }
}

bool isIdentifierPart(char32_t c) {
    if (isIdentifierStart(c)) return true;
    if (c < 0x80) return c >= '0' && c <= '9';
    if (c == 0x200C || c == 0x200D) return true;  // ZWNJ, ZWJ
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Number_DecimalDigit:
        case QChar::Punctuation_Connector:
            return true;
        default:
            return false;
    }
}

// Sign and magnitude class of a decimal literal whose conversion overflowed or underflowed:
// 0.d1d2... x 10^e is at least 1 when e > 0, so it overflowed; otherwise it underflowed.
double outOfRangeValue(std::string_view intDigits, std::string_view fracDigits, long long exponent) {
    const std::string digits = std::string(intDigits) + std::string(fracDigits);
    const auto firstNonZero = digits.find_first_not_of('0');
    // All digits are zero, so the value is zero whatever the exponent: 0e999999999.
    if (firstNonZero == std::string::npos) return 0.0;
    // Finds the decimal exponent of the first digit that counts. 1e400 gives 1 - 0 + 400 = 401, so
    // infinity; 0.001e-400 has the digits 0001 and gives 1 - 3 - 400 = -402, so zero.
    const long long magnitude =
        static_cast<long long>(intDigits.size()) - static_cast<long long>(firstNonZero) + exponent;
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Serves one document. It holds a view, so the text must outlive it, and pos_ must never pass the
// end of that text: startsWith() takes substr(pos_), which throws beyond it.
class Parser {
public:
    Parser(std::string_view text, std::size_t maxDepth)
        : s_(text), maxDepth_(std::min(maxDepth, kHardMaxDepth)) {}

    std::optional<JsonValue> document() {
        JsonValue result;
        // The UTF-8 check comes first because string() later copies bytes without decoding them. A
        // text that is empty or holds nothing but blanks and comments is refused.
        if (!isValidUtf8(s_) || !skipBlank() || atEnd()) return std::nullopt;
        // Blanks and comments may follow the value, anything else refuses the whole document: "1
        // 2" gives no value.
        if (!value(result, 0) || !skipBlank() || pos_ != s_.size()) return std::nullopt;
        return result;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t maxDepth_;

    bool atEnd() const { return pos_ >= s_.size(); }
    bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
    bool startsWith(std::string_view word) const { return s_.substr(pos_).starts_with(word); }

    bool consume(char c) {
        if (!at(c)) return false;
        ++pos_;
        return true;
    }

    // Skips white space and comments; false on an unterminated block comment.
    [[gnu::noinline]] bool skipBlank() {
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '/' && startsWith("//")) {
                skipLineComment();
            } else if (c == '/' && startsWith("/*")) {
                const auto end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else if (c < 0x80) {
                if (!isWhiteSpace(c)) return true;
                ++pos_;
            } else {
                const auto d = decodeUtf8(s_, pos_);
                // Any other character ends the blanks successfully; whether it fits there is for
                // the caller to judge.
                if (d.length == 0 || !isWhiteSpace(d.value)) return true;
                pos_ += d.length;
            }
        }
        return true;
    }

    // Stops in front of the line terminator, which skipBlank() then takes as white space. The end
    // of the text also ends the comment.
    void skipLineComment() {
        pos_ += 2;
        while (!atEnd()) {
            const auto d = decodeUtf8(s_, pos_);
            if (d.length == 0 || isLineTerminator(d.value)) return;
            pos_ += d.length;
        }
    }

    // The recursive path (value, object, array) writes into its destination and keeps few locals,
    // so that each nesting level costs little stack.
    bool value(JsonValue& out, std::size_t depth) {
        // The depth counts open containers, the outermost being 1: "[[1]]" needs a limit of 2, and
        // a limit of 0 lets scalars alone through.
        if (at('{')) return object(out, depth + 1);
        if (at('[')) return array(out, depth + 1);
        return scalar(out);
    }

    // Kept out of line so that its string and number locals do not enlarge the frame of value(),
    // which every nesting level pays for.
    [[gnu::noinline]] bool scalar(JsonValue& out) {
        if (at('"') || at('\'')) {
            auto text = string();
            if (text) out = std::move(*text);
            return text.has_value();
        }
        if (literal("true")) {
            out = true;
        } else if (literal("false")) {
            out = false;
        } else if (literal("null")) {
            out = nullptr;
        } else {
            auto n = number();
            if (!n) return false;
            out = *n;
        }
        return true;
    }

    // Compares a prefix and does not look at what follows. "trueish" is taken as true, and the
    // parse then fails on "ish", where the caller expects a comma, a closing bracket or the end.
    bool literal(std::string_view word) {
        if (!startsWith(word)) return false;
        pos_ += word.size();
        return true;
    }

    bool object(JsonValue& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++pos_;  // '{'
        JsonObject members;
        while (true) {
            if (!skipBlank()) return false;
            // Closes both an empty object and one with a trailing comma, "{a: 1,}". "{,}" fails
            // just below, since a comma starts no key.
            if (consume('}')) break;
            auto key = (at('"') || at('\'')) ? string() : identifier();
            if (!key || !skipBlank() || !consume(':') || !skipBlank()) return false;
            // The value is parsed straight into its slot. Nested objects fill maps of their own,
            // so nothing is inserted into this one while the reference is in use.
            JsonValue& member = members[std::move(*key)];
            member = nullptr;  // a later duplicate replaces the earlier value
            if (!value(member, depth) || !skipBlank()) return false;
            if (consume('}')) break;
            if (!consume(',')) return false;
        }
        // Reached after the closing brace, so a failed parse leaves no half-filled object in the
        // destination.
        out = std::move(members);
        return true;
    }

    bool array(JsonValue& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++pos_;  // '['
        JsonArray items;
        while (true) {
            if (!skipBlank()) return false;
            if (consume(']')) break;
            // The new element is filled in place, and items does not grow again until it is
            // complete, so the reference holds. "[1,]" has one item; "[,]" is refused because a
            // comma starts no value.
            if (!value(items.emplace_back(), depth) || !skipBlank()) return false;
            if (consume(']')) break;
            if (!consume(',')) return false;
        }
        out = std::move(items);
        return true;
    }

    std::optional<char32_t> hexCodeUnit(std::size_t digits) {
        // Checks the room before any byte is read; the subtraction cannot wrap while pos_ stays
        // within the text. pos_ moves once all digits have proved good.
        if (s_.size() - pos_ < digits) return std::nullopt;
        char32_t v = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const int d = hexDigitValue(s_[pos_ + i]);
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<char32_t>(d);
        }
        pos_ += digits;
        return v;
    }

    // \uXXXX after the backslash and 'u' were consumed, joining a surrogate pair.
    std::optional<char32_t> unicodeEscape() {
        auto unit = hexCodeUnit(4);
        if (!unit) return std::nullopt;
        // A low surrogate with no high one before it stands for no character.
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) return std::nullopt;
        if (*unit < 0xD800 || *unit > 0xDBFF) return unit;
        if (!startsWith("\\u")) return std::nullopt;
        pos_ += 2;
        auto low = hexCodeUnit(4);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
        return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }

    // The character after a backslash inside a string; the backslash is already consumed.
    bool escape(std::string& out) {
        if (atEnd()) return false;
        const char e = s_[pos_];
        switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case '0':
                // \0 is the null character unless a digit follows, which would make it look like
                // an octal escape.
                if (pos_ + 1 < s_.size() && isAsciiDigit(s_[pos_ + 1])) return false;
                out += '\0';
                break;
            case '\r':
                // CR LF is one line break: this steps over the CR, and the step after the switch
                // takes the LF.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
                break;  // line continuation
            case '\n':
                break;  // line continuation
            case 'x': {
                // This case and the next return by themselves: the digits are consumed already,
                // and the step after the switch would swallow the character behind them.
                ++pos_;
                auto cp = hexCodeUnit(2);
                if (!cp) return false;
                // The two digits name a code point, not a raw byte: \xE9 adds the two UTF-8 bytes
                // C3 A9, so the result stays valid UTF-8.
                appendUtf8(out, *cp);
                return true;
            }
            case 'u': {
                ++pos_;
                auto cp = unicodeEscape();
                if (!cp) return false;
                appendUtf8(out, *cp);
                return true;
            }
            default: {
                if (e >= '1' && e <= '9') return false;
                // Any other character stands for itself; U+2028/U+2029 continue the line.
                const auto d = decodeUtf8(s_, pos_);
                // Decodes the whole character, since a step of one byte would cut a longer one in
                // two.
                if (d.length == 0) return false;
                if (d.value != 0x2028 && d.value != 0x2029) out.append(s_.substr(pos_, d.length));
                pos_ += d.length;
                return true;
            }
        }
        ++pos_;
        return true;
    }

    [[gnu::noinline]] std::optional<std::string> string() {
        // The caller has seen a quote here. The same one must close the string; the other kind is
        // ordinary content.
        const char quote = s_[pos_++];
        std::string out;
        while (!atEnd()) {
            const char c = s_[pos_];
            if (c == quote) {
                ++pos_;
                return out;
            }
            // A bare line break is refused, while one behind a backslash is handled by escape().
            // U+2028 and U+2029 pass as content.
            if (c == '\n' || c == '\r') return std::nullopt;
            if (c == '\\') {
                ++pos_;
                if (!escape(out)) return std::nullopt;
            } else {
                // Copying byte by byte works because every byte of a multi-byte UTF-8 character is
                // 0x80 or above, so none can pass for a quote, backslash or line break.
                out += c;
                ++pos_;
            }
        }
        return std::nullopt;
    }

    // One identifier character, plain or written as \uXXXX.
    std::optional<char32_t> identifierChar() {
        if (consume('\\')) {
            if (!consume('u')) return std::nullopt;
            auto unit = hexCodeUnit(4);
            // Surrogates are refused even as a proper pair: unlike in strings, two escapes are not
            // joined in a key.
            if (!unit || (*unit >= 0xD800 && *unit <= 0xDFFF)) return std::nullopt;
            return unit;
        }
        const auto d = decodeUtf8(s_, pos_);
        if (d.length == 0) return std::nullopt;
        pos_ += d.length;
        return d.value;
    }

    [[gnu::noinline]] std::optional<std::string> identifier() {
        std::string out;
        while (!atEnd()) {
            const std::size_t before = pos_;
            auto cp = identifierChar();
            const bool fits = cp && (out.empty() ? isIdentifierStart(*cp) : isIdentifierPart(*cp));
            if (!fits) {
                if (out.empty()) return std::nullopt;
                // Gives back the character that did not fit, usually the colon or a blank, for
                // object() to read. A broken escape is given back too, and object() then fails on
                // its backslash.
                pos_ = before;
                return out;
            }
            appendUtf8(out, *cp);
        }
        if (out.empty()) return std::nullopt;
        return out;
    }

    std::size_t skipDigits(bool hex = false) {
        const std::size_t start = pos_;
        while (!atEnd() && (hex ? hexDigitValue(s_[pos_]) >= 0 : isAsciiDigit(s_[pos_]))) ++pos_;
        return pos_ - start;
    }

    std::optional<double> hexNumber() {
        pos_ += 2;  // 0x
        const std::size_t start = pos_;
        if (skipDigits(true) == 0) return std::nullopt;
        // Exact while it fits in 64 bits, then rounded once per further digit.
        std::uint64_t exact = 0;
        std::size_t i = start;
        // The bound is 2^60 - 1, the largest value that can take another hex digit within 64 bits.
        // Sixteen F digits therefore stay in this loop and make 2^64 - 1; a seventeenth goes to
        // the next one.
        for (; i < pos_ && exact <= (std::numeric_limits<std::uint64_t>::max() >> 4); ++i)
            exact = exact * 16 + static_cast<std::uint64_t>(hexDigitValue(s_[i]));
        double v = static_cast<double>(exact);
        // Works in double, so a very long literal grows to infinity instead of wrapping round.
        for (; i < pos_; ++i) v = v * 16 + hexDigitValue(s_[i]);
        return v;
    }

    std::optional<double> decimalNumber() {
        const std::size_t start = pos_;
        const std::size_t intStart = pos_;
        const std::size_t intCount = skipDigits();
        // "0" and "0.5" pass, "01" does not.
        if (intCount > 1 && s_[intStart] == '0') return std::nullopt;  // no leading zeros
        std::size_t fracStart = pos_;
        std::size_t fracCount = 0;
        if (consume('.')) {
            fracStart = pos_;
            fracCount = skipDigits();
        }
        // One side of the point may be empty, so "5." and ".5" pass, but not a lone point.
        if (intCount == 0 && fracCount == 0) return std::nullopt;
        long long exponent = 0;
        if (at('e') || at('E')) {
            ++pos_;
            const bool negative = at('-');
            if (at('+') || at('-')) ++pos_;
            const std::size_t expStart = pos_;
            if (skipDigits() == 0) return std::nullopt;
            // The exponent is worked out here for outOfRangeValue() alone; readDecimal() reads the
            // text itself. skipDigits() has already passed all its digits, so stopping early
            // leaves none unread, and the value stays below 1000000000, far from overflow.
            for (std::size_t i = expStart; i < pos_ && exponent < 100000000; ++i)
                exponent = exponent * 10 + (s_[i] - '0');
            if (negative) exponent = -exponent;
        }
        const text::DecimalRead read = text::readDecimal(s_.substr(start, pos_ - start));
        if (read.status == text::DecimalStatus::outOfRange)
            return outOfRangeValue(s_.substr(intStart, intCount), s_.substr(fracStart, fracCount), exponent);
        // The reader must have used the entire literal; a number read from part of it is refused.
        if (read.status != text::DecimalStatus::ok || read.length != pos_ - start) return std::nullopt;
        return read.value;
    }

    std::optional<double> number() {
        bool negative = false;
        // No blank is skipped after the sign and a second sign is not taken, so "- 1" and "--1"
        // are refused.
        if (at('+') || at('-')) negative = s_[pos_++] == '-';
        std::optional<double> magnitude;
        if (literal("Infinity")) {
            magnitude = std::numeric_limits<double>::infinity();
        } else if (literal("NaN")) {
            magnitude = std::numeric_limits<double>::quiet_NaN();
        } else if (startsWith("0x") || startsWith("0X")) {
            magnitude = hexNumber();
        } else {
            magnitude = decimalNumber();
        }
        if (!magnitude) return std::nullopt;
        // Negating the finished magnitude keeps the sign of zero: "-0" gives -0.0.
        return negative ? -*magnitude : *magnitude;
    }
};

}  // namespace

// The limit given here can tighten kHardMaxDepth but not raise it: 1000 still means 512.
std::optional<JsonValue> parseJson5(std::string_view text, std::size_t maxDepth) {
    return Parser(text, maxDepth).document();
}

}  // namespace sorvana::platform
