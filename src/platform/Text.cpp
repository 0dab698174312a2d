/*
 * Folds, compares, searches, splits and decodes UTF-8 text. Work that needs Unicode or language
 * rules goes through QString and back, and the case functions skip that trip for plain ASCII.
 * Decoding, trimming and line cutting work on the bytes themselves, built on decodeUtf8 and its
 * length of 0 for an invalid sequence. The functions that return string views point into the
 * caller's text, which must outlive them. The only state is a cache of collators, one per thread.
 */
#include "platform/Text.h"

#include <QChar>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>

namespace sorvana::platform::text {
namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toUtf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Spacing combining marks are not counted, so they survive the folding.
bool isDiacritic(char32_t c) {
    QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// Collation without an explicit language would fall back to the C locale, where Qt compares code
// units and silently drops numeric ordering.
QLocale localeFor(const std::string& language) {
    QLocale locale(QString::fromStdString(language));
    if (language.empty() || locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// QCollator may not be shared between threads; each thread keeps its own, per language and mode.
const QCollator& collator(const std::string& language, bool numeric) {
    thread_local std::map<std::pair<std::string, bool>, std::unique_ptr<QCollator>> cache;
    // A new key starts with a null pointer, which marks the collator still to be set up. The
    // reference handed out belongs to the calling thread's cache and must not be passed to another
    // thread.
    auto& slot = cache[{language, numeric}];
    if (!slot) {
        slot = std::make_unique<QCollator>(localeFor(language));
        slot->setCaseSensitivity(Qt::CaseInsensitive);
        slot->setNumericMode(numeric);
    }
    return *slot;
}

// Accepts "tr", "tr-TR" and "tr_TR" but not a longer code such as "trv", hence the look at the
// third character. The code must be in lower case.
bool hasDottedI(const std::string& language) {
    std::string_view code = std::string_view(language).substr(0, 2);
    bool whole = language.size() == 2 || (language.size() > 2 && (language[2] == '-' || language[2] == '_'));
    return whole && (code == "tr" || code == "az");
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

std::string foldCaseAndDiacritics(std::string_view s) {
    // QString::toCaseFolded folds one character to one character only; going through the upper case
    // first gives the full folding ("ß" -> "ss", "ﬁ" -> "fi") that Foundation applies.
    QString folded = fromUtf8(s).normalized(QString::NormalizationForm_D).toUpper().toLower().toCaseFolded();
    // Case mapping can produce composed characters, so the text is decomposed again before the
    // marks are dropped: "É" becomes "e" plus U+0301, and only "e" is kept. The final form C
    // rejoins what was split without being a diacritic, such as Hangul syllables.
    QString decomposed = folded.normalized(QString::NormalizationForm_D);
    std::u32string kept;
    kept.reserve(static_cast<std::size_t>(decomposed.size()));
    for (char32_t c : decomposed.toUcs4()) {
        if (!isDiacritic(c)) kept.push_back(c);
    }
    QString result = QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size()));
    return toUtf8(result.normalized(QString::NormalizationForm_C));
}

std::string keepAlphanumerics(std::string_view s) {
    std::u32string kept;
    for (char32_t c : fromUtf8(s).toUcs4()) {
        // Marks are kept so that a decomposed "é", a letter and a combining accent, does not lose
        // its accent.
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) kept.push_back(c);
    }
    return toUtf8(QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size())));
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Bytes from 0x80 up lie outside A-Z and pass through, so UTF-8 text stays intact.
std::string asciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Looks at the lead byte alone; the text may end before the announced length, so a caller must
// check the bounds itself.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

Utf8Char decodeUtf8(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return {};
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t cp, minimum;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values beyond
    // U+10FFFF, so neither gets a branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // Written as a subtraction because pos is already known to be below the size, so nothing can
    // wrap.
    if (s.size() - pos < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[pos + i]);
        if ((next & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: for "é", C3 A9, the lead leaves 3, and (3 << 6) |
        // 0x29 is 0xE9.
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 AF yields 0x2F, which is below 0x800 and belongs
    // in one byte.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length};
}

// The code point is not checked; a surrogate would come out as three bytes that decodeUtf8
// refuses. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

static std::string mapAscii(std::string_view s, char first, char last, int shift) {
    std::string out(s);
    for (char& c : out)
        if (c >= first && c <= last) c = char(c + shift);
    return out;
}

std::string toLower(std::string_view s) {
    return isAscii(s) ? asciiLowered(s) : toUtf8(fromUtf8(s).toLower());
}

std::string toUpper(std::string_view s) {
    return isAscii(s) ? mapAscii(s, 'a', 'z', 'A' - 'a') : toUtf8(fromUtf8(s).toUpper());
}

std::string capitalizeFirst(std::string_view s) {
    if (!s.empty() && isAscii(s)) {
        std::string out(s);
        if (out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
        return out;
    }
    QString text = fromUtf8(s);
    if (text.isEmpty()) return {};
    // A character beyond U+FFFF takes two UTF-16 units, and both must go to toUpper together. The
    // upper case may be longer than the original: "ßa" becomes "SSa".
    qsizetype first = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    return toUtf8(text.left(first).toUpper() + text.mid(first));
}

// Numeric mode puts "Track 2" before "Track 10".
int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& language) {
    return sign(collator(language, true).compare(fromUtf8(a), fromUtf8(b)));
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const std::string& language) {
    return sign(collator(language, false).compare(fromUtf8(a), fromUtf8(b)));
}

// The choice of folding here must stay in step with searchFolded, whose results stand in for this
// comparison.
bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle,
                                      const std::string& language) {
    // As in Foundation, an empty needle is found nowhere.
    if (needle.empty()) return false;
    // Turkish and Azeri dotted and dotless i need the language's own lower-casing.
    if (hasDottedI(language)) {
        QLocale locale = localeFor(language);
        return locale.toLower(fromUtf8(haystack)).contains(locale.toLower(fromUtf8(needle)));
    }
    return fromUtf8(haystack).contains(fromUtf8(needle), Qt::CaseInsensitive);
}

std::string searchFolded(std::string_view s, const std::string& language) {
    // Comes before the ASCII shortcut because "I" is ASCII, yet Turkish lowers it to "ı". An empty
    // needle needs a check of its own at the caller, since a plain byte search finds it
    // everywhere.
    if (hasDottedI(language)) return toUtf8(localeFor(language).toLower(fromUtf8(s)));
    // Qt compares case-insensitively by the simple (one to one) case folding of each character,
    // which is what toCaseFolded makes; plain ASCII folds by lowering A-Z.
    return isAscii(s) ? asciiLowered(s) : toUtf8(fromUtf8(s).toCaseFolded());
}

std::string sanitizeUtf8(std::string_view bytes) {
    return toUtf8(fromUtf8(bytes));
}

static bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts the bytes that begin a character, without validating: "é" is two bytes and counts once.
std::size_t characterCount(std::string_view s) {
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuationByte(c); }));
}

std::size_t lastCharactersStart(std::string_view s, std::size_t n) {
    std::size_t pos = s.size();
    for (std::size_t k = 0; k < n && pos > 0; ++k) {
        // Steps back over continuation bytes to the lead: in "aé", three bytes, one character back
        // goes from 3 to 1.
        --pos;
        while (pos > 0 && isContinuationByte(s[pos])) --pos;
    }
    return pos;
}

std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    // There is at most one more piece than separators, so the vector never grows while filling.
    out.reserve(std::size_t(std::count(s.begin(), s.end(), separator)) + 1);
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find(separator, start);
        if (end == std::string_view::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        // After the last piece this is one past the size, which ends the loop.
        start = end + 1;
    }
    return out;
}

bool isWhiteSpace(char32_t c) {
    // The range stops at U+200A, so the zero width space U+200B is not white space here.
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLineBreak(char32_t c) {
    return (c >= U'\n' && c <= U'\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhiteSpaceOrLineBreak(char32_t c) {
    return isWhiteSpace(c) || isLineBreak(c);
}

std::string_view trimmed(std::string_view s, bool (*trims)(char32_t)) {
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        const Utf8Char c = decodeUtf8(s.substr(0, end), begin);
        if (c.length == 0 || !trims(c.value)) break;
        begin += c.length;
    }
    while (end > begin) {
        // The search is confined to what the front pass left, so the offset it returns counts from
        // begin.
        const std::size_t last = begin + lastCharactersStart(s.substr(begin, end - begin), 1);
        const Utf8Char c = decodeUtf8(s.substr(0, end), last);
        // The character must reach exactly to the end. In "a", space, 0x80, the step back lands on
        // the space, whose length of 1 falls short of the end, so the stray byte and the space
        // both stay.
        if (c.length == 0 || last + c.length != end || !trims(c.value)) break;
        end = last;
    }
    return s.substr(begin, end - begin);
}

std::string_view trimmed(std::string_view s, std::string_view asciiSet) {
    const std::size_t first = s.find_first_not_of(asciiSet);
    if (first == std::string_view::npos) return {};
    // A byte outside the set exists at this point, so the search from the back must find one too.
    return s.substr(first, s.find_last_not_of(asciiSet) - first + 1);
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decodeUtf8(text, pos);
        // An invalid byte is passed over singly and stays in its line, so a break right after it
        // is still seen.
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (c.length == 0 || !isLineBreak(c.value)) {
            pos += length;
            continue;
        }
        out.push_back(text.substr(start, pos - start));
        // For "a\r\nb" the break at 1 moves pos to 3, so the pair does not leave an empty line
        // between "a" and "b".
        pos += c.value == U'\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : length;
        start = pos;
    }
    // Whatever follows the last break is a line even when empty: "a\n" gives "a" and "".
    out.push_back(text.substr(start));
    return out;
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned: a negative char shifted right would index before the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

// Upper-case digits are refused, as hexOf never writes them. Empty text gives an empty string, not
// a missing value.
std::optional<std::string> bytesOfHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "af" gives 10 * 16 + 15 = 175, the byte 0xAF.
        out += char(hi * 16 + lo);
    }
    return out;
}

}  // namespace sorvana::platform::text
