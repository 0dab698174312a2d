/*
 * Puts the in-memory store and the application store through one shared round trip,
 * checkRoundTrip, so that both keep the same promises. The application store is pointed at a
 * temporary folder through SORVANA_CONFIG_DIR and is then opened a second time to read its file
 * back. The last test checks the order and form of the preferred languages in a process of its
 * own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Preferences.h"
#include "support/TempRoot.h"

namespace sorvana::platform {
namespace {

struct ListRow {
    const char* name;
    std::vector<std::string> value;
};

// Separators and quotes inside an item must not split it, and an empty list has to come back as an
// empty list, not as a missing one.
const std::vector<ListRow> kListRows{
    {"several", {"de", "en", "it"}},
    {"one", {"fr"}},
    {"empty", {}},
    {"commas and quotes", {"a, b", "\"quoted\"", "c;d"}},
    {"non-ASCII", {"Müller Audio", "日本語"}},
};

// The same checks for every store: what goes in comes back out.
void checkRoundTrip(Preferences& prefs) {
    // Expects a store in which these two keys are not set. The function leaves the key "list"
    // behind.
    EXPECT_FALSE(prefs.contains("language"));
    EXPECT_EQ(prefs.string("language"), std::nullopt);
    EXPECT_EQ(prefs.stringList("hiddenMakers"), std::nullopt);

    prefs.setString("language", "it");
    EXPECT_TRUE(prefs.contains("language"));
    EXPECT_EQ(prefs.string("language"), "it");
    prefs.setString("language", "de, CH");
    EXPECT_EQ(prefs.string("language"), "de, CH") << "a comma does not make a string a list";

    // All rows use one key, so a list must fully replace the one before; the empty row follows
    // {"fr"} and must not leave it standing.
    for (const ListRow& row : kListRows) {
        prefs.setStringList("list", row.value);
        EXPECT_EQ(prefs.stringList("list"), row.value) << row.name;
    }

    prefs.remove("language");
    EXPECT_FALSE(prefs.contains("language"));
    EXPECT_EQ(prefs.string("language"), std::nullopt);
}

TEST(PreferencesTest, MemoryStoreRoundTrip) {
    auto prefs = memoryPreferences();
    checkRoundTrip(*prefs);
    prefs->setStringList("several", {"a", "b"});
    EXPECT_EQ(prefs->string("several"), std::nullopt) << "a list is not a string";
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies the text, because the pointer from getenv may no longer be valid after the setenv
        // below.
        if (const char* old = std::getenv("SORVANA_CONFIG_DIR")) old_ = old;
        setenv("SORVANA_CONFIG_DIR", t.root().c_str(), 1);
    }
    void TearDown() override {
        // A variable that was set before gets its value back, and one that was not is removed,
        // since an empty value is not the same as none.
        if (old_) {
            setenv("SORVANA_CONFIG_DIR", old_->c_str(), 1);
        } else {
            unsetenv("SORVANA_CONFIG_DIR");
        }
    }

    test::TempRoot t;
    std::optional<std::string> old_;
};

TEST_F(SettingsTest, ApplicationPreferencesRoundTripThroughTheConfigFolder) {
    auto prefs = applicationPreferences();
    checkRoundTrip(*prefs);

    prefs->setString("language", "en");
    prefs->setStringList("hiddenMakers", {"Acme", "Zeta Labs"});
    prefs->setStringList("one", {"only"});
    prefs->setStringList("none", {});
    // Ends the first store before the file is examined, so the values below can come from the
    // file.
    prefs.reset();

    struct stat st {};
    EXPECT_EQ(::stat((t.root() + "/Sorvana.ini").c_str(), &st), 0)
        << "written at once, without an event loop";

    auto again = applicationPreferences();  // a new store reads the file back
    EXPECT_EQ(again->string("language"), "en");
    EXPECT_EQ(again->stringList("hiddenMakers"), (std::vector<std::string>{"Acme", "Zeta Labs"}));
    EXPECT_EQ(again->stringList("one"), std::vector<std::string>{"only"});
    EXPECT_EQ(again->stringList("none"), std::vector<std::string>{});
    // An empty list still counts as present, which keeps "nothing chosen" apart from "not set
    // yet".
    EXPECT_TRUE(again->contains("none"));
}

// Qt reads the locale environment once per process, so the check runs in a fresh one.
TEST(PreferredLanguagesTest, FollowTheEnvironmentInOrderWithHyphens) {
    // In this style the test program is started again for the child, which a plain fork would not
    // do: that would inherit whatever Qt has already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto check = [] {
        setenv("LANGUAGE", "pt_BR:de", 1);
        setenv("LC_ALL", "de_CH.UTF-8", 1);
        std::vector<std::string> tags = preferredLanguages();
        // LANGUAGE is a list with colons, so pt_BR comes first and must appear as pt-BR. Other
        // tags may stand between it and de.
        bool ok = !tags.empty() && tags.front() == "pt-BR" &&
                  std::find(tags.begin(), tags.end(), "de") != tags.end();
        for (const std::string& tag : tags) ok = ok && !tag.empty() && tag.find('_') == std::string::npos;
        // Expectations that fail in the child would not reach the parent, so the result travels as
        // the exit code. _Exit skips destructors and exit handlers.
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sorvana::platform
