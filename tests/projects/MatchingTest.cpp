// Matching references to installed products, over bundles written as a Mac has them.
#include <gtest/gtest.h>

#include <algorithm>

#include "demo/ProjectWriter.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "projects/Matching.h"
#include "projects/ProjectIndex.h"
#include "support/TempRoot.h"

namespace sorvana::projects {
namespace {

using demo::BundleRecipe;
using demo::Format;

// Describes a bundle whose identity follows from its maker and name, so that the references in the
// tests can be written to agree or disagree with it.
BundleRecipe recipe(Format f, const std::string& name, const std::string& maker) {
    BundleRecipe r;
    r.format = f;
    r.name = name;
    // Takes the first word of each: "Northwind Sound" and "Gale Reverb" give com.Northwind.Gale.
    // Two products of one maker that start with the same word would get the same bundle ID, so
    // keep first words distinct.
    r.bundleID = "com." + maker.substr(0, maker.find(' ')) + "." + name.substr(0, name.find(' '));
    r.signerName = "Developer ID Application: " + maker;
    if (f == Format::au) {
        r.auComponentName = maker + ": " + name;
        // The AU references in EachWayOfMatching name this type, so changing it here means
        // changing it there.
        r.auType = "aufx";
    }
    if (f == Format::vst3) r.vst3SubCategories = {"Fx"};
    return r;
}

class MatchingTest : public ::testing::Test {
protected:
    // The scan reads the bundles from disk, so it has to come after the last addBundle; a recipe
    // added later would not be in products.
    void SetUp() override {
        demo::TreeBuilder b(root.root(), "tester");
        b.createPluginFolders();
        bigSynth = recipe(Format::vst3, "Big Synth", "Acme Audio");
        galeReverb = recipe(Format::au, "Gale Reverb", "Northwind Sound");
        // A VST3 made with the shared framework: its class ID carries the codes its AU would have.
        shared = recipe(Format::vst3, "Frost Gate", "Polar Bits");
        // 16 digits of fixed prefix, then 8 for the maker's code and 8 for the plug-in's, 32 in
        // all.
        shared.vst3ClassId =
            "ABCDEF019182FAEB"
            "506F6C72"
            "46724774";  // "Polr" "FrGt"
        // A VST3 made from a VST 2 plug-in.
        fromVst2 = recipe(Format::vst3, "Tape Echo", "Acme Audio");
        fromVst2.vst3ClassId = demo::vst2DerivedClassId(demo::codeValue("TaEc"), "Tape Echo");
        warmComp = recipe(Format::vst2, "Warm Comp", "Acme Audio");
        breeze = recipe(Format::clap, "Breeze EQ", "Northwind Sound");
        for (const auto* r : {&bigSynth, &galeReverb, &shared, &fromVst2, &warmComp, &breeze})
            b.addBundle(*r);
        products = Scanner::group(Scanner::scan(PluginRoots::make(root.root(), root.home())));
    }

    // Looks the id up by name, as ids come out of the scan. A missing name records a failure and
    // returns an empty id, since ASSERT macros cannot be used in a function that returns a value.
    std::string idOf(const std::string& name) const {
        for (const auto& p : products)
            if (p.name == name) return p.id;
        ADD_FAILURE() << "no product " << name;
        return {};
    }

    test::TempRoot root;
    // Kept after SetUp so that tests can derive class IDs and AU codes from the very recipes the
    // bundles were written from.
    BundleRecipe bigSynth, galeReverb, shared, fromVst2, warmComp, breeze;
    std::vector<PluginProduct> products;
};

// Sets no identity field, so a reference straight from here can match only by name and maker until
// a test adds a class ID, codes or a file name.
PluginReference ref(PluginFormat f, const std::string& name, const std::string& maker = {}) {
    PluginReference r;
    r.format = f;
    r.name = name;
    r.maker = maker;
    return r;
}

TEST_F(MatchingTest, EachWayOfMatching) {
    const Matcher matcher(products);
    struct Case {
        const char* what;
        PluginReference ref;
        std::string product;  // "" for none
        MatchHow how;
    };
    // Takes the reference by value, changes that copy and returns it, so each case can be built in
    // place inside the list.
    auto with = [](PluginReference r, auto change) {
        change(r);
        return r;
    };
    // The identity and file name cases carry names that no installed product has, such as
    // "Renamed" or "WC", so a hit cannot come from the name by accident. The cases without a match
    // show that a differing maker blocks a match by name.
    const std::vector<Case> cases = {
        {"VST3 class ID from moduleinfo.json, whatever the name",
         with(ref(PluginFormat::vst3, "Renamed"),
              [&](auto& r) { r.classId = demo::vst3ClassIdOf(bigSynth); }),
         "Big Synth", MatchHow::identity},
        {"AU codes from AudioComponents",
         with(ref(PluginFormat::au, "Other"),
              [&](auto& r) {
                  r.au = AuCodes{"aufx", demo::auSubtypeOf(galeReverb), demo::auManufacturerOf(galeReverb)};
              }),
         "Gale Reverb", MatchHow::identity},
        {"an AU reference to a product installed only as a shared-framework VST3",
         with(ref(PluginFormat::au, "Frost"),
              [](auto& r) {
                  // The order differs from the class ID: AuCodes has type, plug-in code, maker
                  // code, while the ID of Frost Gate holds the maker's "Polr" before "FrGt".
                  r.au = AuCodes{"aufx", "FrGt", "Polr"};
              }),
         "Frost Gate", MatchHow::identity},
        {"a VST 2 ID against a VST3 made from it",
         with(ref(PluginFormat::vst2, "Old Echo"), [](auto& r) { r.vst2Id = demo::codeValue("TaEc"); }),
         "Tape Echo", MatchHow::identity},
        {"a Windows file name against a Mac bundle",
         with(ref(PluginFormat::vst2, "WC"), [](auto& r) { r.fileName = "Warm Comp.dll"; }), "Warm Comp",
         MatchHow::fileName},
        {"name and maker, spelt differently", ref(PluginFormat::clap, "BREEZE-EQ", "northwind sound"),
         "Breeze EQ", MatchHow::name},
        {"a name without a maker, when one product has it", ref(PluginFormat::vst3, "Gale Reverb"),
         "Gale Reverb", MatchHow::name},
        {"an unknown class ID and name",
         with(ref(PluginFormat::vst3, "Vapor Tape", "Ghostline"),
              [](auto& r) { r.classId = "56A9F0E2C31B4D7A9E0F112233445566"; }),
         "", MatchHow::none},
        {"the right name with another maker", ref(PluginFormat::vst3, "Big Synth", "Someone Else"), "",
         MatchHow::none},
        {"the DAW's own",
         with(ref(PluginFormat::vst2, "ReaComp", "Cockos"), [](auto& r) { r.builtIn = true; }), "",
         MatchHow::builtIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Match m = matcher.match(c.ref);
        EXPECT_EQ(MatchHows::caseName(m.how), MatchHows::caseName(c.how));
        EXPECT_EQ(m.productId.value_or(""), c.product.empty() ? "" : idOf(c.product));
        // Only a match of kind none counts as missing; the DAW's own plug-in has no product
        // either, yet is not missing.
        EXPECT_EQ(m.missing(), c.how == MatchHow::none);
    }
}

TEST_F(MatchingTest, UsageAndMissingAcrossProjects) {
    const Matcher matcher(products);
    PluginReference big = ref(PluginFormat::vst3, "Big Synth", "Acme Audio");
    PluginReference vaporVst3 = ref(PluginFormat::vst3, "Vapor Tape", "Ghostline");
    PluginReference vaporAu = ref(PluginFormat::au, "Vapor Tape", "Ghostline");
    vaporAu.au = AuCodes{"aufx", "VpTp", "Ghst"};
    PluginReference own = ref(PluginFormat::vst2, "ReaEQ", "Cockos");
    own.builtIn = true;
    ProjectFile a{"/p/A.als", Daw::ableton, {}, 1, {big, vaporVst3}, {}};
    ProjectFile b{"/p/B.rpp", Daw::reaper, {}, 1, {big, vaporAu, own}, {}};
    // An unreadable project has no references, so it must add nothing to the usage or to the
    // missing list.
    ProjectFile broken{"/p/C.als", Daw::ableton, {}, 1, {}, Unreadable::truncated};
    const auto matched = matchProjects({a, b, broken}, matcher);
    const auto usage = projectsByProduct(matched);
    EXPECT_EQ(usage.at(idOf("Big Synth")), (std::vector<std::string>{"/p/A.als", "/p/B.rpp"}));
    // A product that no project uses has no entry at all, so it is counted here; at() would throw.
    EXPECT_EQ(usage.count(idOf("Gale Reverb")), 0u);
    // One missing plug-in however many formats name it; the DAW's own is never missing.
    const auto missing = missingPlugins(matched);
    // The VST3 reference has only a name and the AU one also has codes, yet both fold into one
    // entry that lists both projects.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].reference.name, "Vapor Tape");
    EXPECT_EQ(missing[0].projects, (std::vector<std::string>{"/p/A.als", "/p/B.rpp"}));
}

TEST(SharedFrameworkCodes, OnlyTheFrameworksForm) {
    // Right prefix but only 30 digits, two short of a full class ID.
    EXPECT_EQ(sharedFrameworkCodes("ABCDEF019182FAEB46616246465173"), std::nullopt);
    const auto codes = sharedFrameworkCodes("ABCDEF019182FAEB5370446C53706C42");
    ASSERT_TRUE(codes);
    // The maker's code comes first: 5370446C reads as "SpDl", and the last eight digits, 53706C42,
    // give "SplB".
    EXPECT_EQ(codes->first, "SpDl");
    EXPECT_EQ(codes->second, "SplB");
    EXPECT_EQ(sharedFrameworkCodes("0123456789ABCDEF5370446C53706C42"), std::nullopt);
}

}  // namespace
}  // namespace sorvana::projects
