/*
 * Checks how a product's names, maker fields and bundle identifiers become lower-case search
 * tokens, and which file names those tokens accept. Small builders assemble a product, a
 * MatchTokens is made from it, and the tests read its token lists or put names to its match
 * methods. The last part builds a RivalTokens from the same product plus an inventory and asks it
 * whether another product or maker explains a name better. That question takes the product's own
 * tokens as an argument, so the two classes are used together there.
 */
#include <gtest/gtest.h>

#include <set>

#include "inventory/Scanner.h"
#include "related/MatchTokens.h"

namespace sorvana {
namespace {

// Order and repeats are lost here, so a comparison through this set would not notice a token
// listed twice. Where that matters the vector itself is compared, as for the single skyverb token.
std::set<std::string> asSet(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
}

PluginBundle bundleNamed(std::string name) {
    PluginBundle b;
    b.name = std::move(name);
    return b;
}

// The display name is filled with words that no expectation contains. If tokens were ever taken
// from it, they would appear as extra entries and fail the exact comparisons.
PluginProduct productOf(std::string vendor, std::vector<PluginBundle> bundles) {
    PluginProduct p;
    p.name = "Display Name Never Used";
    p.vendor = std::move(vendor);
    p.bundles = std::move(bundles);
    return p;
}

// The maker is spelled two ways across four fields, which gives two vendor tokens. The name
// without its first word, the AU name and the third part of the identifier all spell skyverb, so
// this product also shows that duplicates collapse.
MatchTokens nordwave() {
    PluginBundle b = bundleNamed("Nordwave Sky-Verb");
    b.auName = "Sky-Verb";
    b.bundleID = "com.nordwave.skyverb.vst3";
    b.vendorAU = "Nordwave";
    b.vendorSigner = "Nordwave Audio";
    b.vendorDomain = "nordwave";
    return MatchTokens(productOf("Nordwave Audio", {b}));
}

TEST(MatchTokensTest, NordwaveTokens) {
    const MatchTokens t = nordwave();
    EXPECT_EQ(asSet(t.vendor), (std::set<std::string>{"nordwaveaudio", "nordwave"}));
    // Case, spaces and hyphens disappear: "Nordwave Sky-Verb" becomes nordwaveskyverb.
    EXPECT_EQ(t.strong, (std::vector<std::string>{"nordwaveskyverb"}));
    EXPECT_EQ(t.partial, (std::vector<std::string>{"skyverb"})) << "three sources, one token";
    // The prefix is the first two parts of the identifier with the closing dot kept.
    EXPECT_EQ(t.bundlePrefixes, (std::vector<std::string>{"com.nordwave."}));
}

TEST(MatchTokensTest, NordwaveMatches) {
    const MatchTokens t = nordwave();
    struct Row {
        const char* name;
        bool vendor;
    };
    // The token has to be found in the name, not the name in the token, which is why "nord" and
    // "wave" fail against nordwave.
    for (const Row& r : {Row{"nordwave", true}, Row{"nordwaveaudio", true}, Row{"Nordwave Plugins", true},
                         Row{"NordwavePlugins", true}, Row{"The Nordwave Folder", true}, Row{"nord", false},
                         Row{"wave", false}, Row{"", false}})
        EXPECT_EQ(t.matchesVendor(r.name), r.vendor) << r.name;

    EXPECT_TRUE(t.matchesPrefix("com.Nordwave.SkyVerb.plist"));
    EXPECT_TRUE(t.matchesPrefix("COM.NORDWAVE.helper"));
    // The dot at the end of "com.nordwave." does the work in both refusals: one name continues
    // with another letter, the other stops before the dot.
    EXPECT_FALSE(t.matchesPrefix("com.nordwaves.x"));
    EXPECT_FALSE(t.matchesPrefix("com.nordwave"));

    // The two flags are the results expected when the second argument of matchesProduct is false
    // and when it is true. With true, a partial token such as skyverb is enough alone; with false,
    // the name must hold a strong token or name the maker as well, as "NordwaveAudio SkyVerb"
    // does. A digit may follow the token, a further letter may not.
    struct ProductRow {
        const char* name;
        bool withoutContext;
        bool withContext;
    };
    const ProductRow rows[] = {
        {"Nordwave SkyVerb Presets", true, true},
        {"nordwaveskyverb2", true, true},
        {"skyverb", false, true},
        {"nordwaveskyverbx", false, false},  // a longer word, not the product's name
        {"NordwaveAudio SkyVerb", true, true},
        {"nordwavereverb", false, false},
        {"otherverb", false, false},
    };
    for (const ProductRow& r : rows) {
        EXPECT_EQ(t.matchesProduct(r.name, false), r.withoutContext) << r.name;
        EXPECT_EQ(t.matchesProduct(r.name, true), r.withContext) << r.name;
    }
    // Here a partial token inside the name is enough, but the maker's name alone is not a product
    // word.
    EXPECT_TRUE(t.containsProductWord("My SkyVerb Folder"));
    EXPECT_FALSE(t.containsProductWord("nordwave"));
}

TEST(MatchTokensTest, MakerTokens) {
    struct Row {
        const char* maker;
        std::set<std::string> vendor;
    };
    // Words that fit many makers or none give no token. Length is counted in characters, not
    // bytes: three are enough for Ohm, two are too few for AB. The last row shows that accents are
    // folded as well as case.
    const Row rows[] = {
        {"Audio", {}},
        {"DSP", {}},
        {"AB", {}},
        {"Unknown", {}},
        {"Sconosciuto", {}},
        {"Ohm", {"ohm"}},
        {"Sky-Labs", {"skylabs"}},
        {"Ωμ", {}},  // two characters, four bytes
        {"Ωμέγα", {"ωμεγα"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(asSet(MatchTokens(productOf(r.maker, {})).vendor), r.vendor) << r.maker;
}

// A short token buried in another word would match by accident, so ohm is refused in "bohm" and
// nord in "synnord". The longer nordwave is accepted in the middle of a name in NordwaveMatches.
TEST(MatchTokensTest, ShortMakerMustOpenTheName) {
    const MatchTokens ohm(productOf("Ohm", {}));
    EXPECT_TRUE(ohm.matchesVendor("ohm"));
    EXPECT_TRUE(ohm.matchesVendor("OhmForce"));
    EXPECT_FALSE(ohm.matchesVendor("bohm"));

    const MatchTokens four(productOf("Nord", {}));
    EXPECT_TRUE(four.matchesVendor("Nord Lead"));
    EXPECT_FALSE(four.matchesVendor("synnord"));

    // The only maker name is a generic word, so no vendor token exists and even the identical name
    // "audio" does not match.
    const MatchTokens none(productOf("Audio", {}));
    EXPECT_FALSE(none.matchesVendor("audio"));
    EXPECT_FALSE(none.matchesPrefix("com.audio.x"));
}

TEST(MatchTokensTest, BundlePrefixes) {
    struct Row {
        const char* bundleID;
        std::vector<std::string> prefixes;
    };
    // A prefix needs a third part after it, so "com.maker" gives none. Empty parts are skipped:
    // "com..maker.x" reads as com, maker, x. Further parts are ignored, and two of the rows are
    // refused for their second part although they have three.
    const Row rows[] = {
        {"com.maker", {}},
        {"com.juce.x", {}},
        {"com.yourcompany.x", {}},
        {"COM.Maker.Product", {"com.maker."}},
        {"com..maker.x", {"com.maker."}},
        {"de.maker.a.b.c", {"de.maker."}},
    };
    for (const Row& r : rows) {
        PluginBundle b = bundleNamed("X");
        b.bundleID = r.bundleID;
        EXPECT_EQ(MatchTokens(productOf("", {b})).bundlePrefixes, r.prefixes) << r.bundleID;
    }
}

TEST(MatchTokensTest, BundleNames) {
    struct Row {
        const char* name;
        std::set<std::string> strong;
        std::set<std::string> partial;
    };
    // A token needs four characters. "Big_Room-Verb" gives the whole name as strong and the rest
    // after its first word as partial; for "Big Vrb" that rest is only vrb, three characters, so
    // no partial token remains.
    const Row rows[] = {
        {"Verb", {"verb"}, {}},
        {"Vrb", {}, {}},
        {"Звук", {"звук"}, {}},  // four characters, eight bytes
        {"Зву", {}, {}},
        {"Big_Room-Verb", {"bigroomverb"}, {"roomverb"}},
        {"Big Vrb", {"bigvrb"}, {}},
        {"  Solo  ", {"solo"}, {}},
    };
    for (const Row& r : rows) {
        const MatchTokens t(productOf("", {bundleNamed(r.name)}));
        EXPECT_EQ(asSet(t.strong), r.strong) << r.name;
        EXPECT_EQ(asSet(t.partial), r.partial) << r.name;
    }
}

// "Nordwave Echo" without its first word would give echo as a partial token, but the other bundle
// already made echo strong. Only delayunit stays partial, so it needs the maker's name beside it.
TEST(MatchTokensTest, PartialNeverRepeatsAStrongToken) {
    PluginBundle au = bundleNamed("Nordwave Echo");
    au.auName = "Delay Unit";
    const MatchTokens t(productOf("Nordwave", {bundleNamed("Echo"), au}));
    EXPECT_EQ(asSet(t.strong), (std::set<std::string>{"echo", "nordwaveecho"}));
    EXPECT_EQ(asSet(t.partial), (std::set<std::string>{"delayunit"}));
    EXPECT_TRUE(t.matchesProduct("Echo Presets", false));
    EXPECT_FALSE(t.matchesProduct("delayunit", false));
    EXPECT_TRUE(t.matchesProduct("Nordwave Delay Unit", false));
}

// One bundle supplies its domain and the other its signer, and both reach the same vendor list.
// The generic "Plugins" adds nothing.
TEST(MatchTokensTest, MakerFieldsOfEveryBundleCount) {
    PluginBundle first = bundleNamed("One");
    first.vendorDomain = "firstco";
    PluginBundle second = bundleNamed("Two");
    second.vendorSigner = "Second Co";
    second.vendorAU = "Plugins";
    const MatchTokens t(productOf("", {first, second}));
    EXPECT_EQ(asSet(t.vendor), (std::set<std::string>{"firstco", "secondco"}));
}

// An empty string is found in every name, so an empty token let into one of the lists would make
// this product match everything.
TEST(MatchTokensTest, EmptyProductMatchesNothing) {
    const MatchTokens t(productOf("", {}));
    EXPECT_FALSE(t.matchesVendor("anything"));
    EXPECT_FALSE(t.matchesPrefix("com.anything.x"));
    EXPECT_FALSE(t.matchesProduct("anything", true));
    EXPECT_FALSE(t.containsProductWord("anything"));
}

}  // namespace
}  // namespace sorvana

namespace sorvana {
namespace {

// The maker is copied into the bundle before it is moved into the product. With the steps swapped,
// the bundle would copy from a string already moved from.
PluginProduct made(std::string id, std::string vendor, std::string bundle, std::string bundleID) {
    PluginBundle b;
    b.name = std::move(bundle);
    b.bundleID = std::move(bundleID);
    b.vendorDomain = vendor;
    PluginProduct p;
    p.id = std::move(id);
    p.vendor = std::move(vendor);
    p.bundles = {b};
    return p;
}

// Generic names are common among plug-ins: what another installed product or maker explains better
// is not this product's.
TEST(RivalTokensTest, ClaimsWhatAnotherProductOrMakerExplainsBetter) {
    const PluginProduct synth = made("synth", "Kiwi DSP", "Synth", "com.kiwidsp.synth.vst3");
    // The product itself is in the list and must not become its own rival. Two entries share its
    // maker, so the rows can tell a maker's common files from those of a sibling product.
    const std::vector<PluginProduct> inventory = {
        synth,
        made("bigsynth", "Acme Audio", "Big Synth", "com.acmeaudio.bigsynth.vst3"),
        made("keaphaser", "Kiwi DSP", "Kea Phaser", "com.kiwidsp.keaphaser.vst3"),
        made("unicodesynth", "Bruma Suoni", "Ünïcödé Synth", "it.brumasuoni.ncdsynth.vst3"),
        made("synthpro", "Kiwi DSP", "Synth Pro", "com.kiwidsp.synthpro.vst3"),
        made("verb", "Tiny", "Verb", "com.tiny.verb.vst3"),
    };
    const MatchTokens mine(synth);
    const RivalTokens rivals(synth, inventory);
    const struct {
        const char* name;
        bool claimed;
    } rows[] = {
        {"com.acmeaudio.bigsynth.plist", true},    // another maker's prefix and a longer product word
        {"Acme Audio Synth Presets", true},        // names another maker
        {"it.brumasuoni.ncdsynth", true},          // another product's bundle identifier
        {"Big Synth", true},                       // a longer product word, no maker at all
        {"Synth Pro", true},                       // the same maker's other product
        {"com.kiwidsp.synthpro.plist", true},      //
        {"com.kiwidsp.keaphaser.plist", true},     // the same maker's other product, no word of ours
        {"com.kiwidsp.synth.plist", false},        // ours
        {"com.kiwidsp.licence.plist", false},      // the maker's, shared by its products
        {"Kiwi DSP", false},                       //
        {"Synth", false},                          //
        {"Kiwi DSP Synth for Acme Audio", false},  // names our maker too
        {"Soft Synth Sounds", false},              // nobody's better
    };
    // In "Big Synth" the rival's bigsynth covers more of the name than our synth, so it wins. In
    // "Kiwi DSP Synth for Acme Audio" our maker is named too, so the other maker's name is not
    // enough to claim it.
    for (const auto& r : rows) EXPECT_EQ(rivals.claims(r.name, mine), r.claimed) << r.name;

    // A product alone in the inventory has no rivals.
    EXPECT_FALSE(RivalTokens(synth, {synth}).claims("Acme Audio Big Synth", mine));
}

}  // namespace
}  // namespace sorvana
