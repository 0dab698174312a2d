#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "related/LeftoverScanner.h"
#include "related/MatchTokens.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Strings = std::vector<std::string>;
using platform::path::isSameOrInside;

bool isGeneric(const std::string& token) {
    const auto& words = MatchTokens::genericVendorWords;
    return std::find(words.begin(), words.end(), token) != words.end();
}

bool bundleOnDisk(const std::string& bundle) {
    auto disabled = Paths::disabledCounterpart(bundle);
    return platform::fs::exists(bundle) || (disabled && platform::fs::exists(*disabled));
}

// What a person would call still in use, gathered apart from the scanner: the products' names and
// makers, their bundles, and every file the receipt of a package with a bundle on disk lists.
struct StillInUse {
    Strings names;   // normalised product names and ids
    Strings makers;  // normalised maker names
    Strings bundles;
    Strings files;

    explicit StillInUse(const std::vector<PluginProduct>& products) {
        for (const PluginProduct& p : products) {
            for (const std::string& n : {normalizeToken(p.name), p.id})
                if (!n.empty()) names.push_back(n);
            if (const std::string m = normalizeToken(p.vendor); m.size() >= 3 && !isGeneric(m))
                makers.push_back(m);
            for (const PluginBundle& b : p.bundles) bundles.push_back(b.url);
        }
        for (const std::string& pkg : Receipts::allPackages()) {
            const Strings listed = Receipts::files(pkg);
            const Strings own = Receipts::bundlesOf(listed);
            if (std::any_of(own.begin(), own.end(), bundleOnDisk))
                files.insert(files.end(), listed.begin(), listed.end());
        }
    }

    static bool matches(const std::string& folderName, const std::string& token, std::size_t shortest) {
        return folderName == token ||
               (token.size() >= shortest && folderName.find(token) != std::string::npos);
    }
    bool namesProduct(const std::string& n) const {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& t) { return StillInUse::matches(n, t, 4); });
    }
    bool namesMaker(const std::string& n) const {
        return std::any_of(makers.begin(), makers.end(),
                           [&](const std::string& t) { return StillInUse::matches(n, t, 5); });
    }
};

std::string tokenOf(std::string_view path) {
    return normalizeToken(platform::path::lastComponent(path));
}

// Nothing offered is protected, inside or above a plug-in folder, gone, named after an installed
// product or maker, inside an installed product's folder, or holds what an installed plug-in uses;
// inside an installed maker's folder a package offers only what is named after its own bundles.
void expectNothingInUseOffered(const std::vector<LeftoverGroup>& groups,
                               const std::vector<PluginProduct>& products) {
    const StillInUse inUse(products);
    const Strings roots = Paths::pluginRootPaths();
    for (const LeftoverGroup& g : groups) {
        Strings own;
        if (g.pkgID)
            for (const std::string& bundle : Receipts::bundlesOf(Receipts::files(*g.pkgID)))
                own.push_back(tokenOf(platform::path::stem(bundle)));
        for (const LinkedItem& item : g.items) {
            const std::string& path = item.path;
            SCOPED_TRACE(g.id + ": " + path);
            EXPECT_FALSE(Paths::isForbidden(path));
            EXPECT_FALSE(Paths::isInsidePluginRoot(path));
            EXPECT_TRUE(platform::fs::exists(path));
            for (const std::string& root : roots) EXPECT_FALSE(isSameOrInside(root, path)) << root;
            for (const std::string& b : inUse.bundles) EXPECT_FALSE(isSameOrInside(b, path)) << b;
            for (const std::string& f : inUse.files) EXPECT_FALSE(isSameOrInside(f, path)) << f;
            const std::string n = tokenOf(path);
            EXPECT_FALSE(inUse.namesProduct(n));
            EXPECT_FALSE(inUse.namesMaker(n));
            const bool ownName = std::any_of(
                own.begin(), own.end(), [&](const std::string& t) { return StillInUse::matches(n, t, 4); });
            for (std::string folder(platform::path::parent(path)); !Paths::isForbidden(folder);
                 folder = std::string(platform::path::parent(folder))) {
                EXPECT_FALSE(inUse.namesProduct(tokenOf(folder))) << folder;
                if (g.pkgID && inUse.namesMaker(tokenOf(folder))) {
                    EXPECT_TRUE(ownName) << folder;
                }
            }
        }
    }
}

std::size_t itemCount(const std::vector<LeftoverGroup>& groups) {
    std::size_t n = 0;
    for (const LeftoverGroup& g : groups) n += g.items.size();
    return n;
}

class LeftoverSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    std::string rel(const std::string& path) const { return path.substr(tmp.root().size()); }

    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

// A new user opening the leftovers of the demo sees every kind of group, and nothing that must stay.
TEST_F(LeftoverSafetyTest, TheDemoShowsEveryKindOfGroup) {
    demo::buildDemoInventory(builder);
    const std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());
    const std::vector<LeftoverGroup> groups = LeftoverScanner::scan(products);

    Strings ids;
    for (const LeftoverGroup& g : groups) ids.push_back(g.id);
    EXPECT_EQ(ids, (Strings{"fi.polarbits.pkg.glacierreverb", "it.brumasuoni.pkg.maestrale",
                            "com.kiwidsp.pkg.moapitch", "com.retrovendor.pkg.tapeghost", "presets"}));
    std::map<std::string, Strings> offered;
    std::set<LinkMatch> presetMatches;
    for (const LeftoverGroup& g : groups)
        for (const LinkedItem& item : g.items) {
            offered[g.id].push_back(rel(item.path));
            if (g.id == "presets") presetMatches.insert(item.match);
        }
    EXPECT_EQ(offered["it.brumasuoni.pkg.maestrale"],
              Strings{"/Library/Application Support/Bruma Suoni/Maestrale"})
        << "beside the installed products, only its own folder";
    EXPECT_EQ(offered["com.retrovendor.pkg.tapeghost"].front(), "/Library/Application Support/Retro Vendor");
    EXPECT_EQ(offered.count("com.kiwidsp.pkg.moapitch"), 0u) << "only the receipt is left";
    // Old Breeze sits in the preset folder of Northwind Sound, whose Doldrums is installed: that
    // maker's, like a folder of user banks. Only the folders of makers with nothing installed go.
    EXPECT_EQ(presetMatches, (std::set<LinkMatch>{LinkMatch::vendor}));
    EXPECT_TRUE(platform::fs::exists(tmp.user("Library/Audio/Presets/Northwind Sound/Old Breeze")));

    // The cases that form no group are really there.
    const Strings doldrums = Receipts::bundlesOf(Receipts::files("com.northwindsound.pkg.doldrums"));
    ASSERT_FALSE(doldrums.empty());
    for (const std::string& bundle : doldrums) {
        EXPECT_FALSE(platform::fs::exists(bundle)) << "the receipt names the enabled place";
        EXPECT_TRUE(platform::fs::exists(*Paths::disabledCounterpart(bundle)));
    }
    const Strings packages = Receipts::allPackages();
    for (const char* pkg : {"se.fjordaudio.pkg.skerryexpansion", "com.apple.pkg.AUSampleDelay"})
        EXPECT_NE(std::find(packages.begin(), packages.end(), pkg), packages.end()) << pkg;
    EXPECT_TRUE(platform::fs::exists(tmp.sys("/Library/Audio/Presets/Apple/AUSampleDelay")));
    EXPECT_TRUE(platform::fs::exists(tmp.sys("/Library/Application Support/Bruma Suoni/Common")));

    expectNothingInUseOffered(groups, products);
}

TEST_F(LeftoverSafetyTest, NothingInUseIsOfferedOnAManyMakerTree) {
    demo::buildLeftoverInventory(builder, 150);
    const std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());
    const std::vector<LeftoverGroup> groups = LeftoverScanner::scan(products);
    ASSERT_GT(groups.size(), 30u);
    ASSERT_GT(itemCount(groups), 60u);
    expectNothingInUseOffered(groups, products);
}

}  // namespace
}  // namespace sorvana
