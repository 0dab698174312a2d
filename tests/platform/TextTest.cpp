/*
 * Checks text helpers through tables: folding of case and diacritics, filtering, language-aware
 * comparison and search, UTF-8 decoding and repair, trimming and line splitting. The table loops
 * use expectations that do not stop the test and print the row's name, so one bad row does not
 * hide the next. The tests share no state and can run in any order; the one that starts threads
 * joins them before it reads their results. Some helpers are checked against each other: search on
 * folded texts must agree with direct containment, and a decoded character appended again must
 * give back its bytes.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Text.h"

namespace sorvana::platform::text {
namespace {

// One input and the output it must give, shared by the tests of one-argument mappings. The texts
// are std::string and not char pointers, so a row can hold a zero byte in its middle.
struct MapRow {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(TextTest, FoldCaseAndDiacritics) {
    // Folding can change the length, so an offset into the folded text does not fit the original:
    // "ß" becomes the two letters "ss", and the one-character ligature becomes "fi". A mark
    // written as its own character after the "E" must go just as a precomposed one does.
    const MapRow rows[] = {
        {"accents and case", "Ünïcödé Synth", "unicode synth"},
        {"capital E acute", "É", "e"},
        {"decomposed input", "E\u0301cho", "echo"},
        {"sharp s folds", "Straße", "strasse"},
        {"ligature folds", "ﬁlter", "filter"},
        {"capital I with dot", "İstanbul", "istanbul"},
        {"Greek keeps its letters", "Ἀθῆναι", "αθηναι"},
        {"Cyrillic", "Ёлка", "елка"},
        {"Japanese voiced mark", "ガ", "カ"},
        {"digits and punctuation stay", "Sky-Verb 2!", "sky-verb 2!"},
        {"empty", "", ""},
    };
    for (const MapRow& row : rows) EXPECT_EQ(foldCaseAndDiacritics(row.input), row.expected) << row.name;
}

TEST(TextTest, KeepAlphanumerics) {
    // The invalid-byte row splits its literal because a hex escape takes in every hex digit that
    // follows: "\xffb" would be read as one escape, not as a byte and the letter b.
    const MapRow rows[] = {
        {"punctuation and spaces go", "Sky-Verb 2.0 (x64)", "SkyVerb20x64"},
        {"letters of any script", "Ünï-cödé 音楽_ミ", "Ünïcödé音楽ミ"},
        {"combining marks stay", "e\u0301!", "e\u0301"},
        {"outside the basic plane", "𝔄𝔟-𝟙😀", "𝔄𝔟𝟙"},
        {"symbols go", "A™+B©", "AB"},
        {"invalid bytes go",
         std::string("a\xff"
                     "b"),
         "ab"},
    };
    for (const MapRow& row : rows) EXPECT_EQ(keepAlphanumerics(row.input), row.expected) << row.name;
}

TEST(TextTest, CaseMapping) {
    EXPECT_EQ(toLower("ÀÉÎ Synth"), "àéî synth");
    // Upper-casing can lengthen the text, here from six characters to seven, so a caller cannot
    // map it in place.
    EXPECT_EQ(toUpper("straße"), "STRASSE");
    // Only the first character changes. The second word keeps its capitals, so this is not a
    // title-casing that lowers the rest.
    EXPECT_EQ(capitalizeFirst("éclair ÉCLAIR"), "Éclair ÉCLAIR");
    EXPECT_EQ(capitalizeFirst("𝔞bc"), "𝔞bc") << "a letter without a capital stays";
    // The digraph at the start is a single character, so it is replaced as a whole.
    EXPECT_EQ(capitalizeFirst("ǳemal"), "Ǳemal");
    EXPECT_EQ(capitalizeFirst(""), "");
    EXPECT_EQ(capitalizeFirst("novalure Audio"), "Novalure Audio");
    // A digit has no capital, and the letter after it is not capitalized in its place.
    EXPECT_EQ(capitalizeFirst("4front"), "4front");
}

// The results are tested for equality, so the comparisons must return exactly -1, 0 or 1; another
// negative or positive number would fail.
struct OrderRow {
    const char* name;
    std::string a;
    std::string b;
    int expected;  // sign
};

TEST(TextTest, LocalizedStandardCompare) {
    // By value 2 comes before 10, which gives -1; character by character "2" would sort after "1"
    // and give 1. A result of 0 does not mean identical texts, since "alpha" and "Alpha" compare
    // equal.
    const OrderRow rows[] = {
        {"numbers by value", "Track 2", "Track 10", -1},
        {"numbers by value, reversed", "Track 10", "Track 2", 1},
        {"versions", "Plugin 1.9", "Plugin 1.10", -1},
        {"case ignored", "alpha", "Alpha", 0},
        {"letters before case", "alpha", "Zeta", -1},
        {"upper case does not sort first", "Zeta", "alpha", 1},
        {"accented letter next to its base", "Écho", "Fuzz", -1},
        {"same", "Reverb", "Reverb", 0},
    };
    for (const char* language : {"en", "it", "de", ""}) {
        for (const OrderRow& row : rows)
            EXPECT_EQ(localizedStandardCompare(row.a, row.b, language), row.expected)
                << row.name << " in " << language;
    }
}

TEST(TextTest, CollationFollowsTheLanguage) {
    // Swedish puts ä after z; German files it with a.
    EXPECT_EQ(localizedCaseInsensitiveCompare("äpple", "zebra", "sv"), 1);
    EXPECT_EQ(localizedCaseInsensitiveCompare("äpple", "zebra", "de"), -1);
    // English files ä with a, so the answer is -1 as in German; the Swedish rule would give 1.
    EXPECT_EQ(localizedStandardCompare("äpple", "zebra", "xx"), -1) << "unknown means English";
}

TEST(TextTest, LocalizedCaseInsensitiveCompare) {
    // Here digits are plain characters: "Track 10" sorts before "Track 2" because "1" comes before
    // "2", the reverse of localizedStandardCompare. Case makes no difference, but an accent still
    // does.
    const OrderRow rows[] = {
        {"case ignored", "SYNTH", "synth", 0},
        {"order by letters", "apple", "Banana", -1},
        {"digits as text", "Track 10", "Track 2", -1},
        {"accents still count", "resume", "résumé", -1},
    };
    for (const OrderRow& row : rows)
        EXPECT_EQ(localizedCaseInsensitiveCompare(row.a, row.b, "en"), row.expected) << row.name;
}

TEST(TextTest, LocalizedCaseInsensitiveContains) {
    struct Row {
        const char* name;
        std::string haystack;
        std::string needle;
        std::string language;
        bool expected;
    };
    // The language belongs to the row because case pairs depend on it: in Turkish the dotted
    // capital İ is the capital of i. Unlike foldCaseAndDiacritics, this search keeps diacritics
    // apart, so "uber" is not found in "Über".
    const Row rows[] = {
        {"case ignored", "FabFilter Pro-Q 3", "pro-q", "en", true},
        {"non-ASCII case ignored", "ÜBER SYNTH", "über", "de", true},
        {"diacritics count", "Über Synth", "uber", "de", false},
        {"absent", "Valhalla", "reverb", "en", false},
        {"empty needle is found nowhere", "Valhalla", "", "en", false},
        {"Turkish dotted capital I", "İSTANBUL", "istanbul", "tr", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(localizedCaseInsensitiveContains(row.haystack, row.needle, row.language), row.expected)
            << row.name;
}

// Folded once, texts give every answer the containment gives, on the letters whose case Unicode
// treats specially.
TEST(TextTest, SearchFoldedTextsContainWhatContainmentFinds) {
    // Each text serves both as haystack and as needle, so a new entry is tried against all the
    // others in both roles and in each language.
    const std::vector<std::string> texts = {
        "Straße",  "STRASSE", "ß", "ẞ",        "ﬁlter", "FILTER",  "İstanbul", "ISTANBUL", "ıi",
        "ΣΟΦΙΑ",   "σοφίας",  "ς", "K Kelvin", "k",     "ſynth",   "Ünïcödé",  "É",        "É",
        "😀 Emoji", "ǅemal",   "ǆ", "ﬀ",        "ŉ",     "Synth 1", "",
    };
    for (const char* language : {"en", "de", "it", "tr"})
        for (const std::string& haystack : texts)
            for (const std::string& needle : texts) {
                const std::string folded = searchFolded(needle, language);
                // std::string::find reports an empty needle at position 0, while containment finds
                // it nowhere. A caller that searches folded texts itself needs the same check for
                // an empty needle.
                EXPECT_EQ(
                    !folded.empty() && searchFolded(haystack, language).find(folded) != std::string::npos,
                    localizedCaseInsensitiveContains(haystack, needle, language))
                    << language << ": «" << needle << "» in «" << haystack << "»";
            }
}

TEST(TextTest, ComparisonsFromManyThreads) {
    std::vector<std::thread> threads;
    // Each thread writes its own int. A std::vector<bool> packs its elements into shared words, so
    // writes to neighbouring elements would be a data race.
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it. Odd threads compare
        // in Italian and even ones in English, so two languages are in use at once.
        threads.emplace_back([&good, t] {
            bool ok = true;
            for (int i = 0; i < 500; ++i) {
                ok =
                    ok && localizedStandardCompare("Track " + std::to_string(i),
                                                   "Track " + std::to_string(i + 1), t % 2 ? "it" : "en") < 0;
            }
            good[t] = ok;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good, std::vector<int>(4, 1));
}

TEST(TextTest, SanitizeUtf8) {
    // Each of the three bytes of an encoded surrogate gets its own replacement character. The row
    // with a zero byte passes the length 3, since the constructor without a length would stop at
    // the zero.
    const MapRow rows[] = {
        {"valid stays", "Ünïcödé 😀", "Ünïcödé 😀"},
        {"stray byte",
         std::string("a\xff"
                     "b"),
         "a\uFFFDb"},
        {"encoded surrogate", std::string("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD"},
        {"embedded zero kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const MapRow& row : rows) EXPECT_EQ(sanitizeUtf8(row.input), row.expected) << row.name;

    const std::string cut = sanitizeUtf8(std::string("ok\xe2\x82"));
    // Only the start is compared, so the test accepts one replacement character or several for the
    // two leftover bytes. The next line asks that repaired text pass through unchanged.
    EXPECT_EQ(cut.rfind("ok\uFFFD", 0), 0u) << "a sequence cut short at the end";
    EXPECT_EQ(sanitizeUtf8(cut), cut);
}

}  // namespace
}  // namespace sorvana::platform::text

namespace sorvana::platform::text {
namespace {

TEST(Utf8Test, DecodeRejectsWhatIsNotUtf8AndRoundTripsTheRest) {
    // The refused rows decode to forbidden values if the checks are missing: C0 AF gives 0x2F, a
    // second spelling of the slash; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives
    // 0x110000, one past the last code point.
    const struct {
        const char* name;
        std::string bytes;
        char32_t value;
        std::size_t length;  // 0: refused
    } rows[] = {
        {"ascii", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"three bytes", "\xE2\x80\xA6", U'\u2026', 3},
        {"four bytes", "\xF0\x9F\x8E\xB9", U'\U0001F3B9', 4},
        {"overlong slash", "\xC0\xAF", 0, 0},
        {"overlong three", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lone continuation", "\x80", 0, 0},
        {"cut short", "\xE2\x80", 0, 0},
        {"bad continuation", "\xC3\x28", 0, 0},
    };
    for (const auto& r : rows) {
        const Utf8Char c = decodeUtf8(r.bytes, 0);
        EXPECT_EQ(c.length, r.length) << r.name;
        if (r.length == 0) continue;
        EXPECT_EQ(c.value, r.value) << r.name;
        std::string out;
        appendUtf8(out, c.value);
        EXPECT_EQ(out, r.bytes) << r.name;
    }
    // An offset at the end also gives length 0, the same as a refused sequence, so a loop must
    // compare its offset with the size to tell them apart.
    EXPECT_EQ(decodeUtf8("ab", 2).length, 0u);
}

TEST(Utf8Test, AsciiHelpers) {
    EXPECT_TRUE(isAscii("Com.Maker-1"));
    EXPECT_FALSE(isAscii("caf\xC3\xA9"));
    // The bytes C3 89 are a capital É and stay, as only ASCII letters are lowered.
    EXPECT_EQ(asciiLowered("Com.MAKER \xC3\x89"), "com.maker \xC3\x89");
    EXPECT_EQ(utf8SequenceLength(0x41), 1u);
    // The length is told from the first byte alone. A stray continuation byte counts as 1, so a
    // walk that steps by this length still moves on.
    EXPECT_EQ(utf8SequenceLength(0x80), 1u);
    EXPECT_EQ(utf8SequenceLength(0xC3), 2u);
    EXPECT_EQ(utf8SequenceLength(0xF0), 4u);
}

bool isCommaOrWhiteSpace(char32_t c) {
    return c == U',' || isWhiteSpaceOrLineBreak(c);
}

TEST(TrimTest, EachSetTakesOnlyItsCharactersFromTheEnds) {
    // The set is a function on whole code points, so a multi-byte space is removed entirely or not
    // at all.
    const struct {
        const char* name;
        std::string input;
        bool (*trims)(char32_t);
        std::string expected;
    } rows[] = {
        {"tab and spaces", "\t  Acme Audio \t", &isWhiteSpace, "Acme Audio"},
        {"Unicode space separators", "\u00A0\u2003Acme\u3000\u202F", &isWhiteSpace, "Acme"},
        {"white space keeps line breaks", "\nAcme \n", &isWhiteSpace, "\nAcme \n"},
        {"line breaks with white space", "\r\n\u2028 Acme\u0085\v\f", &isWhiteSpaceOrLineBreak, "Acme"},
        {"inside is never touched", " a \u00A0 b ", &isWhiteSpace, "a \u00A0 b"},
        {"only trimmed characters", " \t\u2009", &isWhiteSpace, ""},
        {"empty", "", &isWhiteSpace, ""},
        {"a set of the caller's", ", Acme Audio GmbH,\n", &isCommaOrWhiteSpace, "Acme Audio GmbH"},
        // An invalid sequence is text, even where its bytes look like a space.
        {"invalid lead stays", "\xC2 Acme \xE2\x80", &isWhiteSpace, "\xC2 Acme \xE2\x80"},
        {"overlong space stays",
         "\xC0\xA0"
         "Acme",
         &isWhiteSpace,
         "\xC0\xA0"
         "Acme"},
        {"space after a stray byte", "\x80 ", &isWhiteSpace, "\x80"},
    };
    for (const auto& row : rows) EXPECT_EQ(trimmed(row.input, row.trims), row.expected) << row.name;

    EXPECT_EQ(trimmed("  a b  ", " "), "a b");
    // The tabs are outermost and not in the set, so trimming stops at once and the spaces behind
    // them stay.
    EXPECT_EQ(trimmed("\t a \t", " "), "\t a \t");
    EXPECT_EQ(trimmed(" \t\n\r\v\ferror text\n", " \t\n\r\v\f"), "error text");
    EXPECT_EQ(trimmed("   ", " "), "");
    EXPECT_EQ(trimmed("\u00A0a\u00A0", " \t"), "\u00A0a\u00A0");  // an ASCII set is bytes
}

TEST(TrimTest, LinesBreakAtEveryLineBreakAndKeepEmptyLines) {
    // A text with n breaks gives n + 1 lines: "a\r\rb\n\n" has four breaks and five lines, two of
    // them empty at the end. The resulting views own no text, so the input must outlive them.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string_view> expected;
    } rows[] = {
        {"no break", "OK:1", {"OK:1"}},
        {"empty text", "", {""}},
        {"line feeds", "a\nb\n", {"a", "b", ""}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"CR then LF apart", "a\r\rb\n\n", {"a", "", "b", "", ""}},
        {"vertical tab and form feed", "a\vb\fc", {"a", "b", "c"}},
        {"Unicode breaks", "a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a separator is not a break", "a\u00A0b", {"a\u00A0b"}},
        // A stray byte before a break does not hide it.
        {"invalid bytes", "\xE2\n\xC2\u0085x", {"\xE2", "\xC2", "x"}},
    };
    for (const auto& row : rows) EXPECT_EQ(lines(row.input), row.expected) << row.name;
}

}  // namespace
}  // namespace sorvana::platform::text
