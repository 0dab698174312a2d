#include <gtest/gtest.h>

#include "platform/SystemRoot.h"
#include "related/LeftoverScanner.h"

namespace sorvana {
namespace {

PluginBundle bundle(std::string name) {
    PluginBundle b;
    b.name = std::move(name);
    return b;
}

PluginProduct product(std::string id, std::string vendor, std::vector<PluginBundle> bundles) {
    PluginProduct p;
    p.id = std::move(id);
    p.name = "Shown Name";
    p.vendor = std::move(vendor);
    p.bundles = std::move(bundles);
    return p;
}

// Sky Verb by Nordwave (three formats, one with an Audio Unit name), a product of an unknown maker
// and one with a maker of two letters.
InstalledIndex nordwaveIndex() {
    PluginBundle au = bundle("Sky Verb");
    au.auName = "SkyVerb Stereo";
    au.vendorAU = "Nordwave";
    au.vendorSigner = "Nordwave Audio Ltd";
    au.vendorDomain = "Nordwave";
    PluginBundle vst3 = bundle("Sky Verb");
    vst3.vendorDomain = "Audio";  // a generic word, never a maker token
    PluginBundle clap = bundle("Sky Verb (x64)");
    PluginBundle keys = bundle("EQ");
    keys.vendorAU = "Ab";
    return InstalledIndex({product("skyverb", "Nordwave", {au, vst3, clap}),
                           product("", "Unknown", {bundle("Mystery")}), product("eq", "Ab", {keys}),
                           product("skyverb", "Nordwave", {vst3})});
}

TEST(InstalledIndexTest, KeysAndMakerTokens) {
    const InstalledIndex index = nordwaveIndex();
    EXPECT_EQ(index.productKeys,
              (std::vector<std::string>{"skyverb", "skyverbstereo", "skyverbx64", "mystery", "eq"}))
        << "each key once, in the order met, the empty id dropped";
    EXPECT_EQ(index.vendorTokens, (std::set<std::string>{"nordwave", "nordwaveaudio", "nordwaveaudioltd"}))
        << "generic words and tokens under three characters are no makers; the legal form and a "
           "trailing generic word may be left out";
    EXPECT_TRUE(index.claimedPaths.empty());
}

TEST(InstalledIndexTest, IsVendorWantsShortTokensWhole) {
    InstalledIndex index;
    index.vendorTokens = {"nordwave", "kiwi", "abc"};
    const struct {
        const char* name;
        bool expected;
    } rows[] = {
        {"nordwave", true},        {"thenordwavefolder", true},
        {"nordwav", false},        {"kiwi", true},
        {"kiwidsp", false},        {"abc", true},
        {"abcd", false},           {"", false},
        {"nordwaveskyverb", true},
    };
    for (const auto& row : rows) EXPECT_EQ(index.isVendor(row.name), row.expected) << row.name;
}

TEST(InstalledIndexTest, PluginInstalledMatchesEitherWay) {
    InstalledIndex index;
    index.productKeys = {"skyverb", "eq", "tapeecho"};
    const struct {
        const char* name;
        bool expected;
    } rows[] = {
        {"", true},                // nothing to tell it apart
        {"skyverb", true},         // equal
        {"skyverbpresets", true},  // a key of four or more inside the name
        {"sky", false},            // a short name inside a key
        {"echo", true},            // a name of four or more inside a key
        {"eq", true},              // a short key counts only whole
        {"eqbank", false},
        {"oldbreeze", false},
    };
    for (const auto& row : rows) EXPECT_EQ(index.pluginInstalled(row.name), row.expected) << row.name;
}

class SharedPathTest : public ::testing::Test {
protected:
    void SetUp() override { platform::configureRoot("", "/Users/ann"); }
    void TearDown() override { platform::configureRoot(std::nullopt, std::nullopt); }
};

TEST_F(SharedPathTest, NamesAndClaimsMakeAPathShared) {
    InstalledIndex index = nordwaveIndex();
    index.claim({"/Library/Application Support/Engine Core/Licence.dat"});
    const std::string support = "/Library/Application Support";
    const struct {
        std::string path;
        bool shared;
        bool insideShared;
    } rows[] = {
        {support + "/Nordwave", true, false},        // a maker's folder
        {support + "/Nordwave/Frost", false, true},  // below it
        {support + "/Nordwave/Sky Verb/Presets", false, true},
        {support + "/Old Sky Verb Data", true, false},       // an installed product's name inside
        {support + "/EQ Presets", false, false},             // a short key does not count inside a name
        {support + "/Ab", false, false},                     // two characters never
        {support + "/engine core", true, false},             // folds case: holds a claimed file
        {support + "/Engine Core/Licence.dat", true, true},  // claimed itself
        {support + "/Engine Core/Frost", false, true},
        {support + "/Frost", false, false},
        {"/Users/ann/Music/Nordwave/Loops", false, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(index.isShared(row.path), row.shared) << row.path;
        EXPECT_EQ(index.isInsideShared(row.path), row.insideShared) << row.path;
    }
    EXPECT_TRUE(index.isClaimed("/Library/Application Support"));
    EXPECT_FALSE(index.isInsideShared(support + "/Ghost"))
        << "the protected folders every receipt lists are no shared folders";
}

}  // namespace
}  // namespace sorvana
