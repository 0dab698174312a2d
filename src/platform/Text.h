#pragma once
// Text services on UTF-8 strings: Unicode folding and locale-aware comparison.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::platform::text {

// Case-insensitive and diacritic-insensitive fold with no locale, then lower-cased: "É" -> "e".
std::string foldCaseAndDiacritics(std::string_view s);

// Keeps only letters, marks and digits of any script, in order.
std::string keepAlphanumerics(std::string_view s);

// Plain ASCII needs no Unicode tables; scans and name matching meet it for almost every name.
bool isAscii(std::string_view s);
std::string asciiLowered(std::string_view s);  // only A-Z change

// UTF-8 characters one at a time. `utf8SequenceLength` is the length its lead byte announces (1 for
// a stray continuation byte); `decodeUtf8` answers the code point and its length, or length 0 for
// an invalid, overlong, surrogate or out-of-range sequence; `appendUtf8` writes one code point.
std::size_t utf8SequenceLength(unsigned char lead);
struct Utf8Char {
    char32_t value = 0;
    std::size_t length = 0;
};
Utf8Char decodeUtf8(std::string_view s, std::size_t pos);
void appendUtf8(std::string& out, char32_t codePoint);

// Lower-case and upper-case by Unicode rules.
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
std::string capitalizeFirst(std::string_view s);  // first character upper-cased, rest unchanged

// The Finder's ordering: case-insensitive, digits compared as numbers, in the given language
// ("it", "en", "de"). Negative, zero or positive.
int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& language);

// Case-insensitive comparison and containment in the given language.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const std::string& language);
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      const std::string& language);
// The text as localizedCaseInsensitiveContains compares it: a needle is contained in a haystack
// exactly when, both made so, its bytes are among the haystack's. Made once for texts searched
// many times, the search itself needs no Unicode tables.
std::string searchFolded(std::string_view s, const std::string& language);

// Characters (code points) of UTF-8 text, and the byte offset where its last `n` characters begin
// (0 when it has fewer). Lengths of names count characters, not bytes.
std::size_t characterCount(std::string_view s);
std::size_t lastCharactersStart(std::string_view s, std::size_t n);

// The pieces between separators, empty pieces dropped: ("/a//b/", '/') -> {"a", "b"}.
std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator);

// Foundation's character sets: white space is the tab and the space separators (U+0020, U+00A0,
// U+1680, U+2000-U+200A, U+202F, U+205F, U+3000); line breaks are U+000A-U+000D, U+0085, U+2028
// and U+2029.
bool isWhiteSpace(char32_t c);
bool isLineBreak(char32_t c);
bool isWhiteSpaceOrLineBreak(char32_t c);

// `s` without the characters `trims` accepts at either end, judged character by character; an
// invalid UTF-8 sequence is never trimmed. The second form takes off single bytes of an ASCII set.
std::string_view trimmed(std::string_view s, bool (*trims)(char32_t));
std::string_view trimmed(std::string_view s, std::string_view asciiSet);

// The lines of a text cut at every line break (a CR LF pair is one), empty lines kept; a text
// without a break is one line, an empty text one empty line.
std::vector<std::string_view> lines(std::string_view text);

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// Two lower-case hexadecimal digits per byte, and back; no value for text that is not such digits.
std::string hexOf(std::string_view bytes);
std::optional<std::string> bytesOfHex(std::string_view text);

}  // namespace sorvana::platform::text
