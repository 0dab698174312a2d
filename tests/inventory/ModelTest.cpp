/*
 * Checks the plug-in model and its lookup tables against fixed expected values, using bundles
 * built by hand rather than scanned ones. A helper makes a bundle, tests adjust its fields, and
 * some gather several into a product to see how its architecture, version, size and format labels
 * follow from its parts. The expected labels depend on the current L10n language, a shared setting
 * that some tests change and leave changed, so the fixture sets English again before each test.
 * The closing tests cover the names of formats, scopes and kinds and the ordered table of plug-in
 * folders.
 */
#include <gtest/gtest.h>

#include "inventory/Model.h"
#include "l10n/L10n.h"

namespace sorvana {
namespace {

// The roots must be filled in before the url, which is joined from one of them. They are the VST3
// folders whatever the format, so an AU made here has the url /Library/Audio/Plug-Ins/VST3/X. plus
// its own extension; tests that depend on the folder set the url themselves.
PluginBundle bundle(PluginFormat f, std::vector<std::string> archs = {}, bool disabled = false) {
    PluginBundle b;
    b.format = f;
    b.archs = std::move(archs);
    b.isDisabled = disabled;
    b.activeRoot = "/Library/Audio/Plug-Ins/VST3";
    b.disabledRoot = "/Library/Audio/Plug-Ins Disabled/VST3";
    b.url = (disabled ? b.disabledRoot : b.activeRoot) + "/X." + PluginFormats::fileExtension(f);
    return b;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
};

TEST_F(ModelTest, BundleArchitectureLabels) {
    struct Row {
        std::vector<std::string> archs;
        const char* label;
        bool intelOnly;
    };
    // In these rows the Intel flag is true when the list is not empty and lacks the exact string
    // "arm64". That is why "arm64_32" sets it and an empty list does not. The order of the names
    // makes no difference to "Universal", nor does an extra i386.
    const Row rows[] = {
        {{"arm64", "x86_64"}, "Universal", false},
        {{"x86_64", "arm64"}, "Universal", false},
        {{"i386", "x86_64", "arm64"}, "Universal", false},
        {{"arm64"}, "Apple Silicon", false},
        {{"x86_64"}, "Intel only", true},
        {{"x86_64", "i386"}, "x86_64+i386", true},
        {{"arm64_32"}, "arm64_32", true},
        {{}, "\u2014", false},
    };
    for (const Row& r : rows) {
        PluginBundle b = bundle(PluginFormat::vst3, r.archs);
        EXPECT_EQ(b.archLabel(), r.label) << r.label;
        EXPECT_EQ(b.isIntelOnly(), r.intelOnly) << r.label;
    }
    L10n::useLanguage("de");
    EXPECT_EQ(bundle(PluginFormat::vst3, {"x86_64"}).archLabel(), "Nur Intel");
    L10n::useLanguage("it");
    EXPECT_EQ(bundle(PluginFormat::vst3, {"arm64", "x86_64"}).archLabel(), "Universale");
}

TEST_F(ModelTest, RelativePathKeepsMakerFolder) {
    PluginBundle b = bundle(PluginFormat::vst3);
    // Replacing the url leaves both roots as they were. Cutting the active root off gives
    // Maker/X.vst3, and joining that to the disabled root gives the other path, so the maker
    // folder survives a move.
    b.url = "/Library/Audio/Plug-Ins/VST3/Maker/X.vst3";
    EXPECT_EQ(b.relativePath(), "Maker/X.vst3");
    EXPECT_EQ(b.disabledURL(), "/Library/Audio/Plug-Ins Disabled/VST3/Maker/X.vst3");
    EXPECT_EQ(b.enabledURL(), b.url);

    // The flag and the url have to change together: the active root is no prefix of this url, so
    // Y.vst3 can come only from cutting off the disabled root.
    b.isDisabled = true;
    b.url = "/Library/Audio/Plug-Ins Disabled/VST3/Y.vst3";
    EXPECT_EQ(b.relativePath(), "Y.vst3");
    EXPECT_EQ(b.enabledURL(), "/Library/Audio/Plug-Ins/VST3/Y.vst3");

    // A root that is only a prefix of the folder name is not the bundle's root.
    b.isDisabled = false;
    // With no matching root to cut off, the whole url comes back unchanged.
    b.url = "/Library/Audio/Plug-Ins/VST3X/Z.vst3";
    EXPECT_EQ(b.relativePath(), b.url);
}

TEST_F(ModelTest, ProductArchitectureAndProblems) {
    // One bundle without arm64 makes the whole product Intel only, even beside a Universal one.
    // The label fits what the bundles share: {arm64, x86_64} and {x86_64} have just x86_64 in
    // common.
    PluginProduct p{"x",
                    "X",
                    "Maker",
                    {bundle(PluginFormat::vst3, {"arm64", "x86_64"}), bundle(PluginFormat::au, {"x86_64"})},
                    std::nullopt};
    EXPECT_TRUE(p.isIntelOnly());
    EXPECT_EQ(p.archLabel(), "Intel only");

    PluginProduct unknown{
        "u", "U", "M", {bundle(PluginFormat::vst3), bundle(PluginFormat::au)}, std::nullopt};
    EXPECT_FALSE(unknown.isIntelOnly());
    EXPECT_EQ(unknown.archLabel(), "\u2014");

    // The shared part here is arm64, so the product is not called Universal although its AU is.
    PluginProduct silicon{
        "s",
        "S",
        "M",
        {bundle(PluginFormat::vst3, {"arm64"}), bundle(PluginFormat::au, {"arm64", "x86_64"})},
        std::nullopt};
    EXPECT_EQ(silicon.archLabel(), "Apple Silicon");
}

TEST_F(ModelTest, RedundantVST2NeedsAnEnabledModernFormat) {
    struct Row {
        const char* name;
        std::vector<PluginBundle> bundles;
        bool redundant;
    };
    // The VST2 must itself be enabled, and so must the format that replaces it. VST3 and CLAP
    // appear here as possible replacements; an AU beside the VST2 is not enough.
    const Row rows[] = {
        {"vst2 and disabled vst3", {bundle(PluginFormat::vst2), bundle(PluginFormat::vst3, {}, true)}, false},
        {"vst2 and clap", {bundle(PluginFormat::vst2), bundle(PluginFormat::clap)}, true},
        {"vst2 and au only", {bundle(PluginFormat::vst2), bundle(PluginFormat::au)}, false},
        {"disabled vst2 and vst3", {bundle(PluginFormat::vst2, {}, true), bundle(PluginFormat::vst3)}, false},
    };
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    for (const Row& r : rows)
        EXPECT_EQ((PluginProduct{"p", "P", "M", r.bundles, std::nullopt}.hasRedundantVST2()), r.redundant)
            << r.name;
}

TEST_F(ModelTest, ProductDerivedValues) {
    PluginBundle vst3 = bundle(PluginFormat::vst3);
    vst3.version = "";
    vst3.size = 100;
    PluginBundle au = bundle(PluginFormat::au, {}, true);
    au.version = "2.1";
    au.kind = PluginKind::effect;
    au.size = 50;
    PluginBundle vst2 = bundle(PluginFormat::vst2);
    vst2.isDamaged = true;
    // The bundles are listed as VST2, AU, VST3 on purpose: formatsLabel() has to sort them into
    // its own order, while signature() keeps the list order.
    PluginProduct p{"p", "P", "M", {vst2, au, vst3}, std::nullopt};
    // The empty VST3 version is passed over in favour of the AU's, although the AU is disabled.
    // Disabled bundles count towards the size too: 100 + 50 = 150.
    EXPECT_EQ(p.version(), "2.1");
    EXPECT_EQ(p.kind(), PluginKind::effect);
    EXPECT_EQ(p.totalSize(), 150);
    EXPECT_EQ(p.formatsLabel(), "VST3 \u00B7 AU \u00B7 VST2");
    EXPECT_TRUE(p.hasDisabled());
    EXPECT_FALSE(p.allDisabled());
    EXPECT_TRUE(p.isDamaged());
    EXPECT_TRUE(p.isFormatDisabled(PluginFormat::au));
    EXPECT_FALSE(p.isFormatDisabled(PluginFormat::vst3));
    // A format the product does not have is not reported as disabled.
    EXPECT_FALSE(p.isFormatDisabled(PluginFormat::aax));
    EXPECT_EQ(p.signature(), "p|" + vst2.url + "|" + au.url + "|" + vst3.url);

    PluginProduct empty{"e", "E", "M", {}, std::nullopt};
    EXPECT_EQ(empty.version(), "\u2014");
    EXPECT_EQ(empty.kind(), PluginKind::unknown);
    // With no bundles, "all disabled" must be false, though a plain all-of test over an empty list
    // would say true.
    EXPECT_FALSE(empty.allDisabled());
    EXPECT_EQ(empty.totalSize(), 0);
}

TEST_F(ModelTest, FormatLookups) {
    // from() takes a file extension in any of the letter cases tried here, while fromRawValue()
    // wants the exact spelling, so "vst2" finds nothing.
    EXPECT_EQ(PluginFormats::from("VST3"), PluginFormat::vst3);
    EXPECT_EQ(PluginFormats::from("Component"), PluginFormat::au);
    EXPECT_EQ(PluginFormats::from("bundle"), std::nullopt);
    EXPECT_EQ(PluginFormats::fromRawValue("VST2"), PluginFormat::vst2);
    EXPECT_EQ(PluginFormats::fromRawValue("vst2"), std::nullopt);
    // Raw values stay in Italian while the language is English, so they are fixed keys; title() is
    // what follows the language.
    EXPECT_EQ(PluginScopes::fromRawValue("Utente"), PluginScope::user);
    EXPECT_EQ(PluginKinds::rawValue(PluginKind::unknown), "Non classificati");
    L10n::useLanguage("de");
    EXPECT_EQ(PluginKinds::title(PluginKind::unknown), "Nicht eingeordnet");
    EXPECT_EQ(PluginScopes::title(PluginScope::user), "Benutzer");
}

TEST_F(ModelTest, RootTableOrder) {
    auto roots = PluginRoots::make("", "/Users/ann");
    // The size is asserted first because the indexes below go up to 8, and reading past a shorter
    // table would be undefined.
    ASSERT_EQ(roots.size(), 9u);
    EXPECT_EQ(roots[0],
              (PluginRoot{PluginFormat::au, PluginScope::system, "/Library/Audio/Plug-Ins/Components",
                          "/Library/Audio/Plug-Ins Disabled/Components"}));
    EXPECT_EQ(roots[2].active, "/Library/Audio/Plug-Ins/VST3");
    EXPECT_EQ(roots[7],
              (PluginRoot{PluginFormat::clap, PluginScope::user, "/Users/ann/Library/Audio/Plug-Ins/CLAP",
                          "/Users/ann/Library/Audio/Plug-Ins Disabled/CLAP"}));
    EXPECT_EQ(roots[8], (PluginRoot{PluginFormat::aax, PluginScope::system,
                                    "/Library/Application Support/Avid/Audio/Plug-Ins",
                                    "/Library/Application Support/Avid/Audio/Plug-Ins (Unused)"}));
    // The first argument is put in front of system paths, while the home folder is passed
    // complete, prefix included.
    EXPECT_EQ(PluginRoots::make("/tmp/r", "/tmp/r/Users/ann")[1].active, "/tmp/r/Library/Audio/Plug-Ins/VST");
}

}  // namespace
}  // namespace sorvana
