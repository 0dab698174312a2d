#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Text.h"

namespace sorvana::platform::text {
namespace {

struct MapRow {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(TextTest, FoldCaseAndDiacritics) {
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
    EXPECT_EQ(toUpper("straße"), "STRASSE");
    EXPECT_EQ(capitalizeFirst("éclair ÉCLAIR"), "Éclair ÉCLAIR");
    EXPECT_EQ(capitalizeFirst("𝔞bc"), "𝔞bc") << "a letter without a capital stays";
    EXPECT_EQ(capitalizeFirst("ǳemal"), "Ǳemal");
    EXPECT_EQ(capitalizeFirst(""), "");
}

struct OrderRow {
    const char* name;
    std::string a;
    std::string b;
    int expected;  // sign
};

TEST(TextTest, LocalizedStandardCompare) {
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
    EXPECT_EQ(localizedStandardCompare("äpple", "zebra", "xx"), -1) << "unknown means English";
}

TEST(TextTest, LocalizedCaseInsensitiveCompare) {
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

TEST(TextTest, ComparisonsFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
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
    EXPECT_EQ(cut.rfind("ok\uFFFD", 0), 0u) << "a sequence cut short at the end";
    EXPECT_EQ(sanitizeUtf8(cut), cut);
}

}  // namespace
}  // namespace sorvana::platform::text
