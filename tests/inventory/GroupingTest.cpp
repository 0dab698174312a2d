/*
 * Checks how loose plug-in bundles become products: names are reduced to a key, bundles with the
 * same key are gathered and sorted, and the product takes its name and maker from them. The
 * bundles are records built in memory, so nothing is scanned from disk. Expected makers depend on
 * the current language, which is state shared between tests, so the fixture sets it to English
 * before each one.
 */
#include "inventory/Scanner.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

namespace sorvana {
namespace {

// Fills in the paths to match the flags, though no such file exists. A disabled system bundle, for
// example, gets a url below "/Library/Audio/Plug-Ins Disabled/", while both of its roots are set
// either way.
PluginBundle make(const std::string& name, PluginFormat f, PluginScope s, bool disabled = false) {
    PluginBundle b;
    b.name = name;
    b.format = f;
    b.scope = s;
    b.isDisabled = disabled;
    const std::string base = s == PluginScope::system ? "/Library/Audio/Plug-Ins" : "/Users/ann/Library/Audio/Plug-Ins";
    b.activeRoot = base + "/" + PluginFormats::rawValue(f);
    b.disabledRoot = base + " Disabled/" + PluginFormats::rawValue(f);
    b.url = (disabled ? b.disabledRoot : b.activeRoot) + "/" + name + "." + PluginFormats::fileExtension(f);
    return b;
}

class GroupingTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
};

TEST_F(GroupingTest, NormalizeAndKeys) {
    struct Row {
        const char* in;
        const char* token;
        const char* key;
    };
    // The token folds case and accents and drops spaces and punctuation. The key also drops
    // bit-width endings, repeatedly if need be: "Synth x64(x64)" loses both and becomes "synth". A
    // plain number stays, so "Synth 2" is a product of its own. A name whose token is empty keeps
    // its own text as key, otherwise all such names would fall together.
    const Row rows[] = {
        {"Filter-Q 3", "filterq3", "filterq3"},
        {"Ünïcödé Synth", "unicodesynth", "unicodesynth"},
        {"Synth (x64)", "synthx64", "synth"},
        {"Synth x64(x64)", "synthx64x64", "synth"},
        {"Synth_x64", "synthx64", "synth"},
        {"Synth (64-bit)", "synth64bit", "synth"},
        {"Synth 2", "synth2", "synth2"},
        {"---", "", "---"},
        {"ÆON 64-BIT", "æon64bit", "æon"},
        {"日本語 Synth", "日本語synth", "日本語synth"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(normalizeToken(r.in), r.token) << r.in;
        EXPECT_EQ(Scanner::productKey(r.in), r.key) << r.in;
    }
}

TEST_F(GroupingTest, OneProductAcrossFormatsAndScopes) {
    std::vector<PluginBundle> bundles;
    // User scope and VST2 come first here, against the expected order, so a grouping that merely
    // kept the input order would fail.
    for (PluginScope s : {PluginScope::user, PluginScope::system})
        for (PluginFormat f : {PluginFormat::vst2, PluginFormat::au, PluginFormat::vst3})
            bundles.push_back(make("Wobble", f, s));
    bundles.push_back(make("Wobble", PluginFormat::vst3, PluginScope::system, true));

    auto products = Scanner::group(bundles);
    ASSERT_EQ(products.size(), 1u);
    const auto& p = products[0];
    EXPECT_EQ(p.id, "wobble");
    std::vector<std::pair<PluginFormat, bool>> order;
    for (const auto& b : p.bundles) order.push_back({b.format, b.isDisabled});
    // Enabled bundles come before disabled ones, then the format decides: VST3, AU, VST2. The
    // disabled VST3 is therefore last in spite of its format. Within a format the system bundle
    // precedes the user's, as the two scope checks below show.
    EXPECT_EQ(order, (std::vector<std::pair<PluginFormat, bool>>{
                         {PluginFormat::vst3, false}, {PluginFormat::vst3, false}, {PluginFormat::au, false},
                         {PluginFormat::au, false}, {PluginFormat::vst2, false}, {PluginFormat::vst2, false},
                         {PluginFormat::vst3, true}}));
    EXPECT_EQ(p.bundles[0].scope, PluginScope::system);
    EXPECT_EQ(p.bundles[1].scope, PluginScope::user);
}

TEST_F(GroupingTest, NamesAndKeysOfProducts) {
    auto products = Scanner::group({make("Synth (x64)", PluginFormat::vst2, PluginScope::system),
                                    make("Synth", PluginFormat::au, PluginScope::system),
                                    make("Synth 2", PluginFormat::au, PluginScope::system),
                                    make("---", PluginFormat::au, PluginScope::system),
                                    make("Echo", PluginFormat::vst3, PluginScope::system, true),
                                    make("Echo", PluginFormat::au, PluginScope::user)});
    // Six bundles give four products: "Synth (x64)" and "Synth" share a key, and so do the two
    // named "Echo".
    ASSERT_EQ(products.size(), 4u);
    // Keys in the order first met.
    EXPECT_EQ(products[0].id, "synth");
    EXPECT_EQ(products[0].name, "Synth");  // the AU comes before the VST2
    EXPECT_EQ(products[0].bundles.size(), 2u);
    EXPECT_EQ(products[1].id, "synth2");
    EXPECT_EQ(products[2].id, "---");
    EXPECT_EQ(products[3].name, "Echo");
    EXPECT_EQ(products[3].bundles[0].format, PluginFormat::au);  // enabled AU before disabled VST3
}

TEST_F(GroupingTest, MakerSourcesAndSpellings) {
    // The arguments follow the order of preference: Audio Unit maker, signer, domain. An absent
    // source is nullopt, while product Four passes empty strings to show they are treated alike.
    auto withMakers = [](PluginBundle b, std::optional<std::string> au, std::optional<std::string> signer,
                         std::optional<std::string> domain) {
        b.vendorAU = std::move(au);
        b.vendorSigner = std::move(signer);
        b.vendorDomain = std::move(domain);
        return b;
    };
    // Makers are also matched across products. "Acmesound" from Two's signer and "AcmeSound" from
    // Three's Audio Unit differ only in case, and the Audio Unit spelling wins although it comes
    // later. "Élan" and "elan" match once accents are folded; neither comes from an Audio Unit, so
    // the first one met is used for both.
    auto products = Scanner::group({
        withMakers(make("One", PluginFormat::vst3, PluginScope::system), std::nullopt, "Acme Audio, Inc.", "Acme"),
        withMakers(make("One", PluginFormat::au, PluginScope::system), "ACME Audio", std::nullopt, std::nullopt),
        withMakers(make("Two", PluginFormat::vst3, PluginScope::system), std::nullopt, "Acmesound", std::nullopt),
        withMakers(make("Three", PluginFormat::au, PluginScope::system), "AcmeSound", std::nullopt, std::nullopt),
        withMakers(make("Four", PluginFormat::vst3, PluginScope::system), "", "", std::nullopt),
        withMakers(make("Five", PluginFormat::vst3, PluginScope::system), std::nullopt, std::nullopt, "Élan"),
        withMakers(make("Six", PluginFormat::vst3, PluginScope::system), std::nullopt, "elan", std::nullopt),
    });
    ASSERT_EQ(products.size(), 6u);
    EXPECT_EQ(products[0].vendor, "ACME Audio");   // the Audio Unit maker wins over the signer
    EXPECT_EQ(products[1].vendor, "AcmeSound");    // one spelling from the Audio Unit of another product
    EXPECT_EQ(products[2].vendor, "AcmeSound");
    EXPECT_EQ(products[3].vendor, "Unknown");      // empty names count as none
    EXPECT_EQ(products[4].vendor, "Élan");         // first product's spelling is kept for the maker
    EXPECT_EQ(products[5].vendor, "Élan");

    // The name for an unknown maker is looked up when it is asked for, so it follows the switch.
    // The switch is not undone here; the fixture's SetUp restores English for the next test.
    L10n::useLanguage("de");
    EXPECT_EQ(Scanner::bestVendor({make("X", PluginFormat::vst3, PluginScope::system)}), "Unbekannt");
    EXPECT_TRUE(Scanner::group({}).empty());
}

}  // namespace
}  // namespace sorvana
