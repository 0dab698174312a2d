/*
 * Holds the Info.plist to what the build and the application's own tables say it must contain. The
 * file is parsed once into a dictionary the tests share and only read, so they can run in any
 * order. A file that cannot be read leaves that dictionary empty, which is why one test parses it
 * again to report that failure by itself. Lookups that miss give a marker text that shows up in
 * the failed comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bundle/Icns.h"
#include "l10n/L10n.h"
#include "platform/Plist.h"

// The Info.plist read as the bundle carries it: on a Mac the built Sorvana.app's own, elsewhere the
// template filled in the way CMake fills it for the bundle (cmake/Bundle.cmake).
namespace sorvana::bundle {
namespace {

using platform::PlistDict;

const PlistDict& infoPlist() {
    static const PlistDict dict = platform::readPlistDictionary(SORVANA_INFO_PLIST).value_or(PlistDict{});
    return dict;
}

// A missing key and a value of another type both give the marker, so a caller compares text
// without first checking for null.
std::string stringOf(const std::string& key) {
    auto found = infoPlist().find(key);
    if (found == infoPlist().end() || !found->second.string()) return "(no string " + key + ")";
    return *found->second.string();
}

TEST(InfoPlistTest, ReadsAsADictionary) {
    EXPECT_TRUE(platform::readPlistDictionary(SORVANA_INFO_PLIST).has_value()) << SORVANA_INFO_PLIST;
}

TEST(InfoPlistTest, NamesTheApplicationAsTheBuildMakesIt) {
    struct Row {
        const char* key;
        std::string value;
    };
    const Row rows[] = {
        {"CFBundleIdentifier", SORVANA_BUNDLE_IDENTIFIER},
        {"CFBundleExecutable", SORVANA_EXECUTABLE},
        {"CFBundleName", "Sorvana"},
        {"CFBundleDisplayName", "Sorvana"},
        {"CFBundlePackageType", "APPL"},
        {"CFBundleInfoDictionaryVersion", "6.0"},
        {"CFBundleShortVersionString", SORVANA_VERSION},
        {"CFBundleVersion", SORVANA_VERSION},
        {"CFBundleIconFile", SORVANA_ICON_FILE},
        {"LSMinimumSystemVersion", SORVANA_DEPLOYMENT_TARGET},
        {"LSApplicationCategoryType", "public.app-category.music"},
        {"NSPrincipalClass", "NSApplication"},
        {"CFBundleDevelopmentRegion", "en"},
    };
    for (const Row& row : rows) EXPECT_EQ(stringOf(row.key), row.value) << row.key;
    // Booleans have no string form to go through stringOf; the two ASSERTs stop before an end
    // iterator or a null pointer is read.
    for (const char* key : {"NSHighResolutionCapable", "NSSupportsAutomaticGraphicsSwitching"}) {
        auto found = infoPlist().find(key);
        ASSERT_NE(found, infoPlist().end()) << key;
        ASSERT_NE(found->second.boolean(), nullptr) << key << " is not a boolean";
        EXPECT_TRUE(*found->second.boolean()) << key;
    }
}

TEST(InfoPlistTest, EveryValueIsFilledIn) {
    // A variable the template misspells is filled in as nothing.
    ASSERT_FALSE(infoPlist().empty());
    // An empty dictionary would pass this loop unchecked, hence the assertion before it. Booleans
    // and arrays are passed over, as string() is null for them.
    for (const auto& [key, value] : infoPlist()) {
        if (const std::string* text = value.string()) {
            EXPECT_FALSE(text->empty()) << key;
            EXPECT_EQ(text->find("${"), std::string::npos) << key << ": " << *text;
        }
    }
}

TEST(InfoPlistTest, TheIdentifierIsReverseDns) {
    // Apple allows letters, digits, hyphens and dots; the system's own services (preferences,
    // permissions) key on it.
    const std::string id = stringOf("CFBundleIdentifier");
    // The marker for a missing key fails here too, by its parentheses and spaces.
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-."),
              std::string::npos)
        << id;
    // Two dots make three parts, as in com.example.app; "a..b" also has two, so the next check
    // rules out an empty middle part.
    EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2) << id;
    EXPECT_EQ(id.find(".."), std::string::npos) << id;
}

TEST(InfoPlistTest, TheLocalisationsAreTheApplicationsLanguages) {
    auto found = infoPlist().find("CFBundleLocalizations");
    ASSERT_NE(found, infoPlist().end());
    ASSERT_NE(found->second.array(), nullptr);
    std::vector<std::string> listed;
    // An item of another type keeps its place as a marker, so the comparison fails instead of
    // skipping it. Order counts as well.
    for (const auto& item : *found->second.array())
        listed.push_back(item.string() ? *item.string() : "(not a string)");
    const std::vector<std::string> languages(L10n::supported.begin(), L10n::supported.end());
    EXPECT_EQ(listed, languages) << "the system offers only these to the Language & Region settings";
}

TEST(InfoPlistTest, TheOldestSystemHasFloatingPointToChars) {
    // Apple's libc++ has floating-point std::to_chars from macOS 13.3 on; the code uses it.
    const std::string version = stringOf("LSMinimumSystemVersion");
    int major = 0, minor = 0;
    // "13.3" fills both numbers; "13" fills one and fails here.
    ASSERT_EQ(std::sscanf(version.c_str(), "%d.%d", &major, &minor), 2) << version;
    // 13.3 and 14.0 pass, 13.2 and 12.6 do not.
    EXPECT_TRUE(major > 13 || (major == 13 && minor >= 3)) << version;
}

#if defined(__APPLE__)
TEST(InfoPlistTest, TheBundleCarriesTheIconItNames) {
    // The icon is found relative to the plist, and its name is used as it stands, with no
    // extension added.
    const std::filesystem::path icon =
        std::filesystem::path(SORVANA_INFO_PLIST).parent_path() / "Resources" / stringOf("CFBundleIconFile");
    std::ifstream in(icon, std::ios::binary);
    ASSERT_TRUE(in) << icon;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Outcome<std::vector<IcnsElement>> read = readIcns(bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->size(), iconSlots().size());
}
#endif

}  // namespace
}  // namespace sorvana::bundle
