/*
 * Checks the choice of language and the texts that depend on it. The fixture replaces the
 * surroundings of L10n with preferences held in memory and a list of system languages that tests
 * can change. From there the tests cover the stored choice, the automatic choice, and the wording
 * of counts, decimals and labels. The last test reads texts in one thread while another switches
 * languages.
 */
#include <gtest/gtest.h>

#include <thread>

#include "l10n/L10n.h"
#include "platform/Preferences.h"
#include "support/CommaLocale.h"

namespace sorvana {
namespace {

// A global because the environment takes the address of a plain function, which cannot carry state
// of its own. Tests change it after SetUp, and L10n sees the new list the next time it asks.
std::vector<std::string> g_languages;
std::vector<std::string> fakeLanguages() {
    return g_languages;
}

class L10nTest : public ::testing::Test {
protected:
    // New preferences for each test keep a stored choice from reaching the next one. The
    // environment is installed before the language is set, so even this first call cannot touch
    // real preferences.
    void SetUp() override {
        prefs = platform::memoryPreferences();
        g_languages = {"en-US"};
        L10n::useEnvironment({prefs, &fakeLanguages});
        L10n::useLanguage("en");
    }
    void TearDown() override { L10n::useLanguage("en"); }
    std::shared_ptr<platform::Preferences> prefs;
};

TEST_F(L10nTest, StoredChoiceIsReadExactly) {
    struct Row {
        const char* name;
        std::optional<std::string> stored;
        AppLanguage expected;
    };
    const Row rows[] = {
        {"nothing stored", std::nullopt, AppLanguage::system},
        {"unsupported language", "fr", AppLanguage::system},
        {"empty string", "", AppLanguage::system},
        {"system", "system", AppLanguage::system},
        {"capitals do not match", "DE", AppLanguage::system},
        {"german", "de", AppLanguage::de},
        {"italian", "it", AppLanguage::it},
    };
    for (const Row& r : rows) {
        // Removing the old value first makes the row without a stored value independent of its
        // place in the table.
        prefs->remove("SorvanaLanguage");
        if (r.stored) prefs->setString("SorvanaLanguage", *r.stored);
        EXPECT_EQ(L10n::choice(), r.expected) << r.name;
    }
}

TEST_F(L10nTest, AutomaticChoiceFollowsPreferredLanguages) {
    struct Row {
        const char* name;
        std::vector<std::string> languages;
        const char* expected;
    };
    // Tags are matched by their language part and without regard to case, so "IT-it" gives
    // Italian, while a stored "DE" is not accepted as a choice. In the first row "pt-BR" is passed
    // over and "de-DE" wins before "it-IT" is reached.
    const Row rows[] = {
        {"first supported wins", {"pt-BR", "de-DE", "it-IT"}, "de"},
        {"none supported", {"fr-FR"}, "en"},
        {"empty list", {}, "en"},
        {"capital tag", {"IT-it"}, "it"},
        {"short tag", {"d"}, "en"},
        {"bare code", {"de"}, "de"},
    };
    for (const Row& r : rows) {
        g_languages = r.languages;
        EXPECT_EQ(L10n::resolve(), r.expected) << r.name;
    }
}

TEST_F(L10nTest, SetStoresChoiceAndPlatformLanguage) {
    L10n::set(AppLanguage::de);
    EXPECT_EQ(prefs->string("SorvanaLanguage"), "de");
    EXPECT_EQ(prefs->stringList("AppleLanguages"), std::vector<std::string>{"de"});
    EXPECT_EQ(L10n::current(), "de");
    // The texts are passed in the order Italian, English, German.
    EXPECT_EQ(tr("ciao", "hello", "hallo"), "hallo");

    // The list must be changed before set(), which resolves the automatic choice at once: "it-CH"
    // makes Italian current. The platform's own entry is removed, as it would otherwise keep the
    // earlier German choice.
    g_languages = {"it-CH", "en"};
    L10n::set(AppLanguage::system);
    EXPECT_EQ(prefs->string("SorvanaLanguage"), "system");
    EXPECT_FALSE(prefs->contains("AppleLanguages"));
    EXPECT_EQ(L10n::current(), "it");
}

TEST_F(L10nTest, UseLanguageStoresNothing) {
    L10n::useLanguage("it");
    EXPECT_EQ(L10n::current(), "it");
    EXPECT_FALSE(prefs->contains("SorvanaLanguage"));
    EXPECT_FALSE(prefs->contains("AppleLanguages"));
}

TEST_F(L10nTest, CountsPickFormAndLanguage) {
    // Each pair holds the form for one and the form for any other count. Only exactly 1 takes the
    // first, so 0 and -1 are plural, and the number is written without grouping.
    const Forms it{"plugin", "plugin"}, en{"plugin", "plugins"}, de{"Plug-in", "Plug-ins"};
    EXPECT_EQ(trCount(1, it, en, de), "1 plugin");
    EXPECT_EQ(trCount(0, it, en, de), "0 plugins");
    EXPECT_EQ(trCount(12, it, en, de), "12 plugins");
    EXPECT_EQ(trCount(-1, it, en, de), "-1 plugins");
    EXPECT_EQ(trCount(1234567, it, en, de), "1234567 plugins");
    L10n::useLanguage("de");
    EXPECT_EQ(trCount(12, it, en, de), "12 Plug-ins");
    L10n::useLanguage("it");
    EXPECT_EQ(trCount(12, it, en, de), "12 plugin");
}

struct DecimalRow {
    double value;
    int digits;
    const char* en;
    const char* de;  // and Italian
};

// The same text whatever the process locale says, so the table runs in "C" and in a locale with a
// decimal comma when one is installed.
TEST_F(L10nTest, DecimalsUseTheLanguagesSeparatorOnly) {
    // The digits are an upper limit: 2.309 with two gives 2.31, but 2.3 stays 2.3. Rounding may
    // carry into a new place, as 999.96 with one digit becomes 1000, and the zero after the
    // separator is dropped with it.
    const DecimalRow rows[] = {
        {1.5, 1, "1.5", "1,5"},
        {1.0, 1, "1", "1"},
        {2.309, 2, "2.31", "2,31"},
        {2.3, 2, "2.3", "2,3"},
        {1234.5, 1, "1234.5", "1234,5"},  // no grouping
        {0.05, 0, "0", "0"},
        {-1.25, 2, "-1.25", "-1,25"},
        {999.96, 1, "1000", "1000"},
        {12.0, 0, "12", "12"},
    };
    auto check = [&](const std::string& where) {
        for (const char* lang : {"en", "de", "it"}) {
            L10n::useLanguage(lang);
            for (const DecimalRow& r : rows)
                EXPECT_EQ(formatDecimal(r.value, r.digits), std::string(lang) == "en" ? r.en : r.de)
                    << lang << " " << r.value << " " << where;
        }
    };
    check("in the C locale");
    // Created only after the first round, so that round still runs under the locale the process
    // started with.
    test::CommaLocale locale;
    if (locale.name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    check("in " + locale.name());
}

TEST_F(L10nTest, LanguageLabels) {
    EXPECT_EQ(AppLanguages::label(AppLanguage::system), "Automatic (same as the Mac)");
    L10n::useLanguage("de");
    EXPECT_EQ(AppLanguages::label(AppLanguage::system), "Automatisch (wie der Mac)");
    // Languages are listed under their own names whatever the window's language is, so only the
    // automatic entry is translated.
    EXPECT_EQ(AppLanguages::label(AppLanguage::it), "Italiano");
    L10n::useLanguage("it");
    EXPECT_EQ(AppLanguages::label(AppLanguage::system), "Automatica (come il Mac)");
    EXPECT_EQ(AppLanguages::label(AppLanguage::de), "Deutsch");
    EXPECT_EQ(AppLanguages::fromRawValue("system"), AppLanguage::system);
    EXPECT_EQ(AppLanguages::fromRawValue("EN"), std::nullopt);
}

// A reader must get one of the three complete texts at any moment. English is allowed because
// SetUp leaves it current until the first switch.
TEST_F(L10nTest, ReadersDuringChangesSeeWholeLanguages) {
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        // Misses are counted instead of asserted here, and the total is checked once the thread
        // has ended.
        while (!stop) {
            std::string t = tr("it", "en", "de");
            if (t != "it" && t != "en" && t != "de") ++bad;
        }
    });
    for (int i = 0; i < 2000; ++i) L10n::useLanguage(i % 2 ? "it" : "de");
    // Has to come before join(), since the reader loops until it sees the flag. Joining also keeps
    // the captured locals alive for as long as the thread uses them.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace sorvana
