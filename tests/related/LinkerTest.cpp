/*
 * Checks which files on disk a plug-in product is linked to, and how strongly. Each fixture test
 * lays out a throwaway root with one product, Sky Verb by Nordwave, in VST3 and AU form, adds
 * folders, preference files or installer receipts, then scans the root and runs the search on the
 * result. The expectations cover the rating and category of an item, the receipts behind it, its
 * sort position and what must stay unlisted. Files and receipts have to be written before the
 * search, because the helpers scan afresh on each call. The last test leaves the fixture behind
 * and runs the same search for the products of a large demo tree, comparing each found name with
 * the names and identifiers of the other products.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "related/Linker.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

// Holds the temporary root and the helpers the tests share. SetUp gives each test both bundles, so
// a test only adds what it wants found or ignored.
class LinkerTest : public ::testing::Test {
protected:
    // The language is set first because it is process-wide state that another test may have
    // changed. Both bundles carry the same name and the same identifier stem,
    // "com.nordwave.skyverb.", which lets the scan group them into the one product that product()
    // looks up.
    void SetUp() override {
        L10n::useLanguage("en");
        demo::installPkgutilStandIn(tmp.root());
        for (demo::Format f : {demo::Format::vst3, demo::Format::au}) {
            demo::BundleRecipe s;
            s.format = f;
            s.name = "Sky Verb";
            s.bundleID = "com.nordwave.skyverb." + demo::TreeBuilder::extensionOf(f);
            if (f == demo::Format::au) {
                s.auComponentName = "Nordwave: Sky Verb";
                s.auType = "aufx";
            }
            bundles.push_back(builder.addBundle(s));
        }
    }

    // Scans the disk as it is at the time of the call and picks the group whose id is "skyverb". A
    // missing product is recorded as a failure but the helper still returns, with an empty
    // product, since a fatal assertion cannot be used in a function that returns a value.
    PluginProduct product() {
        auto products = Scanner::group(Scanner::scanAll());
        auto it =
            std::find_if(products.begin(), products.end(), [](const auto& p) { return p.id == "skyverb"; });
        EXPECT_NE(it, products.end());
        return it == products.end() ? PluginProduct{} : *it;
    }

    // Scans twice, once for the product and once for the inventory it is compared with, so both
    // reflect whatever the test has written up to this call.
    LinkResult linksOfSkyVerb() { return Linker::links(product(), Scanner::group(Scanner::scanAll())); }

    // Finds an item by its exact full path, or returns null when the search did not list it. The
    // pointer leads into r.items, so r must outlive it and stay unchanged; do not pass a temporary
    // result.
    const LinkedItem* item(const LinkResult& r, const std::string& path) {
        auto it =
            std::find_if(r.items.begin(), r.items.end(), [&](const LinkedItem& i) { return i.path == path; });
        return it == r.items.end() ? nullptr : &*it;
    }

    std::string rel(const std::string& path) {  // documented form, for readable failures
        // rfind with start position 0 is a prefix test. With the root "/tmp/x", the path
        // "/tmp/x/Users/tester" becomes "/Users/tester"; a path outside the root comes back whole.
        return path.rfind(tmp.root(), 0) == 0 ? path.substr(tmp.root().size()) : path;
    }

    // Must stay declared before builder: members are built in this order, and builder's
    // initialiser already calls tmp.root().
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    std::vector<std::string> bundles;
};

TEST_F(LinkerTest, NameSearchRatesMatches) {
    const std::string support = tmp.sys("/Library/Application Support/Nordwave");
    tmp.mkdirs(support + "/Sky Verb");
    tmp.mkdirs(support + "/Cloud Delay");
    tmp.mkdirs(tmp.user("Library/Preferences/Nordwave/Sky Verb"));
    tmp.write(tmp.user("Library/Preferences/com.nordwave.skyverb.plist"), "p");
    tmp.write(tmp.user("Library/Preferences/com.nordwave.licence.plist"), "p");
    tmp.write(tmp.user("Library/Preferences/com.other.skyverb.plist"), "p");
    tmp.mkdirs(tmp.user("Sky Verb"));
    tmp.mkdirs(tmp.user("Verb"));
    tmp.mkdirs(tmp.user(
        "Music/Sky Verb Bounces"));  // Music is a standard folder: searched as a spot, not as content

    LinkResult r = linksOfSkyVerb();
    struct Row {
        std::string path;
        std::optional<LinkMatch> match;  // no value: not listed
        LinkCategory category;
    };
    // Pairs that look alike but end differently are the point here. "Sky Verb" inside the maker's
    // folder is listed under Application Support but not under Preferences, where just the maker's
    // folder appears. "Cloud Delay" shares the maker but not the product, and "Verb" alone is too
    // little of the name to count.
    const Row rows[] = {
        {support, LinkMatch::vendor, LinkCategory::support},
        {support + "/Sky Verb", LinkMatch::product, LinkCategory::support},
        {support + "/Cloud Delay", std::nullopt, LinkCategory::support},
        {tmp.user("Library/Preferences/Nordwave"), LinkMatch::vendor, LinkCategory::preferences},
        {tmp.user("Library/Preferences/Nordwave/Sky Verb"), std::nullopt, LinkCategory::preferences},
        {tmp.user("Library/Preferences/com.nordwave.skyverb.plist"), LinkMatch::product,
         LinkCategory::preferences},
        {tmp.user("Library/Preferences/com.nordwave.licence.plist"), LinkMatch::vendor,
         LinkCategory::preferences},
        // Named by another maker's identifier: that maker's file, whatever product word it holds.
        {tmp.user("Library/Preferences/com.other.skyverb.plist"), std::nullopt, LinkCategory::preferences},
        {tmp.user("Sky Verb"), LinkMatch::product, LinkCategory::content},
        {tmp.user("Verb"), std::nullopt, LinkCategory::content},
        {tmp.user("Music/Sky Verb Bounces"), LinkMatch::product, LinkCategory::documents},
    };
    // Rows without a match must be absent, and their category is not looked at. For the others the
    // assertion on the pointer ends the test before a null could be dereferenced.
    for (const Row& row : rows) {
        const LinkedItem* i = item(r, row.path);
        if (!row.match) {
            EXPECT_EQ(i, nullptr) << rel(row.path);
            continue;
        }
        ASSERT_NE(i, nullptr) << rel(row.path);
        EXPECT_EQ(i->match, *row.match) << rel(row.path);
        EXPECT_EQ(i->category, row.category) << rel(row.path);
        // The search leaves the size at -1 instead of measuring the item.
        EXPECT_EQ(i->size, -1);
    }
    // The loop has already asserted that these two items exist, so the pointers are not null here.
    // The folder in the system-wide Library needs administrator rights, the one in the user's home
    // does not.
    EXPECT_TRUE(item(r, support)->requiresAdmin());
    EXPECT_FALSE(item(r, tmp.user("Sky Verb"))->requiresAdmin());
    EXPECT_TRUE(item(r, tmp.user("Sky Verb"))->isDirectory);
    EXPECT_TRUE(r.receipts.empty());
}

// A search told to stop (its detail replaced, the window quitting) finds nothing rather than some of it.
TEST_F(LinkerTest, AStoppedSearchFindsNothing) {
    tmp.mkdirs(tmp.user("Library/Application Support/Sky Verb"));
    const auto inventory = Scanner::group(Scanner::scanAll());
    // Proves that the same search finds something when it is not stopped; without this the empty
    // result below would mean nothing.
    ASSERT_FALSE(Linker::links(product(), inventory).items.empty());
    platform::StopSource stop;
    stop.requestStop();
    // Compared as a whole with a default-constructed result, not just by its item count.
    EXPECT_EQ(Linker::links(product(), inventory, stop.token()), LinkResult{});
}

TEST_F(LinkerTest, ReceiptsAddTheirFilesAndStrengthenMatches) {
    const std::string support = tmp.sys("/Library/Application Support/Nordwave");
    tmp.write(support + "/Sky Verb/Factory/a.preset", "x");
    demo::ReceiptRecipe receipt;
    receipt.id = "com.nordwave.pkg.skyverb";
    // Receipt paths are written relative to the root, without a leading slash. The two bundle
    // paths tie the receipt to the product. The last entry is never created on disk.
    receipt.files = {"Library/Audio/Plug-Ins/VST3/Sky Verb.vst3/Contents/Info.plist",
                     "Library/Audio/Plug-Ins/Components/Sky Verb.component/Contents/Info.plist",
                     "Library/Application Support/Nordwave/Sky Verb/Factory/a.preset",
                     "Library/Application Support/Gone/x.txt"};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));
    // Lists no path of Sky Verb's bundles, so it must not turn up among the result's receipts.
    demo::ReceiptRecipe unrelated{"com.other.pkg", "1", "", {"Library/Application Support/Other/y"}, 1};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), unrelated));

    LinkResult r = linksOfSkyVerb();
    EXPECT_EQ(r.receipts, std::vector<std::string>{"com.nordwave.pkg.skyverb"});
    const LinkedItem* maker = item(r, support);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->match, LinkMatch::receipt);  // found as maker folder first, then through the receipt
    EXPECT_EQ(maker->receipts, std::vector<std::string>{"com.nordwave.pkg.skyverb"});
    // The receipt raises the maker's folder above from a vendor match to a receipt match, but this
    // folder keeps its product match, which is the stronger of the two. The receipt is recorded on
    // both.
    const LinkedItem* own = item(r, support + "/Sky Verb");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->match, LinkMatch::product);
    EXPECT_EQ(own->receipts, std::vector<std::string>{"com.nordwave.pkg.skyverb"});

    // Never the bundles, anything inside them, the plug-in folders or protected folders.
    for (const auto& i : r.items) {
        EXPECT_EQ(i.path.find(".vst3"), std::string::npos) << rel(i.path);
        EXPECT_EQ(i.path.find(".component"), std::string::npos) << rel(i.path);
        EXPECT_NE(i.path, tmp.sys("/Library/Application Support"));
        EXPECT_NE(i.path, tmp.sys("/Library/Audio/Plug-Ins/VST3"));
    }
}

// A licence system that several makers' installers bring along is listed, never offered with one
// of them, whatever its folder is called; the maker's own files from the same receipt are offered.
TEST_F(LinkerTest, WhatOtherMakersInstallersListIsInformationOnly) {
    const std::string licence = "Library/Application Support/Tessera Licensing/Tessera.conf";
    const std::string own = "Library/Application Support/Nordwave/Sky Verb/Factory/a.preset";
    tmp.write(tmp.sys("/" + licence), "x");
    tmp.write(tmp.sys("/" + own), "x");
    demo::ReceiptRecipe receipt{
        "com.nordwave.pkg.skyverb",
        "1",
        "",
        {"Library/Audio/Plug-Ins/VST3/Sky Verb.vst3/Contents/Info.plist", own, licence},
        1};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));
    // Both rounds list the same licence file in a second receipt; just the package identifier
    // differs. "com.acme" is another maker, so the folder becomes informational, while
    // "com.nordwave" is the product's own maker, so a second receipt alone does not make it so.
    const struct Row {
        const char* otherPackage;
        bool informational;
    } rows[] = {{"com.acme.pkg.drums", true}, {"com.nordwave.pkg.skyverbextras", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.otherPackage);
        demo::ReceiptRecipe other{row.otherPackage, "1", "", {licence}, 1};
        ASSERT_TRUE(demo::writeReceipt(tmp.root(), other));
        const LinkResult r = linksOfSkyVerb();
        // The receipts list the file Tessera.conf, but the item is the folder that holds it.
        const LinkedItem* shared = item(r, tmp.sys("/Library/Application Support/Tessera Licensing"));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->informational, row.informational);
        const LinkedItem* mine = item(r, tmp.sys("/Library/Application Support/Nordwave/Sky Verb"));
        ASSERT_NE(mine, nullptr);
        EXPECT_FALSE(mine->informational);
        // Both files of the extra receipt go before the next round. If the acme receipt stayed,
        // another maker would still list the licence and the second row would no longer test the
        // maker's own package.
        std::filesystem::remove(demo::receiptsFolder(tmp.root()) + "/" + row.otherPackage + ".info");
        std::filesystem::remove(demo::receiptsFolder(tmp.root()) + "/" + row.otherPackage + ".files");
    }
}

// A receipt lists every parent of its files; the system's own folders among them are never offered,
// whatever their letter case or however the listing climbs with "..".
TEST_F(LinkerTest, ReceiptNeverOffersSystemFolders) {
    const std::string maker = "private/var/log/Nordwave";
    demo::ReceiptRecipe receipt;
    receipt.id = "com.nordwave.pkg.skyverb";
    // The last path climbs three levels from usr/local/share back to the root and so means
    // etc/skyverb.conf. A check on the text as written would see a path below usr/local.
    receipt.files = {"Library/Audio/Plug-Ins/VST3/Sky Verb.vst3/Contents/Info.plist", maker + "/x.log",
                     "usr/bin/skyverb-tool", "usr/local/share/../../../etc/skyverb.conf"};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));
    // The files really exist, so their absence from the result cannot be put down to missing
    // files. The explicit std::string conversions give the braced list a single element type,
    // which the loop needs.
    for (const std::string& f :
         {maker + "/x.log", std::string("usr/bin/skyverb-tool"), std::string("etc/skyverb.conf")})
        tmp.write(tmp.sys("/" + f), "x");

    LinkResult r = linksOfSkyVerb();
    std::vector<std::string> offered;
    for (const auto& i : r.items) offered.push_back(rel(i.path));
    // One entry stands for the whole listing: the maker's log folder. Its parents, the x.log
    // inside it, the tool in usr/bin and the file in etc are all left out.
    EXPECT_EQ(offered, std::vector<std::string>{"/" + maker});
}

// Adds a third, disabled bundle to the two from SetUp. The receipt names neither of those two, so
// their paths cannot be what links it to the product; it gives the place in the CLAP folder that
// the disabled bundle has when enabled.
TEST_F(LinkerTest, DisabledBundleFindsItsReceiptThroughItsEnabledPath) {
    demo::BundleRecipe s;
    s.format = demo::Format::clap;
    s.name = "Sky Verb";
    s.disabled = true;
    s.subfolder = "Nordwave";
    s.bundleID = "com.nordwave.skyverb.clap";
    builder.addBundle(s);
    demo::ReceiptRecipe receipt;
    receipt.id = "com.nordwave.pkg.skyverb.clap";
    receipt.files = {"Library/Audio/Plug-Ins/CLAP/Nordwave/Sky Verb.clap/Contents/Info.plist"};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));

    LinkResult r = linksOfSkyVerb();
    EXPECT_EQ(r.receipts, std::vector<std::string>{"com.nordwave.pkg.skyverb.clap"});
    EXPECT_TRUE(r.items.empty());  // the receipt lists only the bundle itself
}

// The VST3 path is enough to tie the receipt to the product. The preset it also lists was never
// created, so the receipt is reported while no item is.
TEST_F(LinkerTest, ReceiptWhoseFilesAreGoneStillCounts) {
    demo::ReceiptRecipe receipt;
    receipt.id = "com.nordwave.pkg.skyverb";
    receipt.files = {"Library/Audio/Plug-Ins/VST3/Sky Verb.vst3/Contents/Info.plist",
                     "Library/Application Support/Nordwave/Removed/a.preset"};
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));
    LinkResult r = linksOfSkyVerb();
    EXPECT_EQ(r.receipts, std::vector<std::string>{"com.nordwave.pkg.skyverb"});
    EXPECT_TRUE(r.items.empty());
}

// What a receipt lists counts only where it leads somewhere: a link to an unplugged drive is nothing
// to tidy up.
TEST_F(LinkerTest, ReceiptListedLinksCountOnlyWhenTheyLeadSomewhere) {
    const std::string support = "/Library/Application Support/";
    const std::string drive = tmp.sys("/Volumes/Studio");
    tmp.mkdirs(drive + "/Impulses");
    // The parent folder has to exist first, because create_directory_symlink does not create
    // missing parents.
    tmp.mkdirs(tmp.sys(support));
    struct Row {
        const char* name;
        std::string listed;  // documented path
        std::string linkTo;  // empty: a real folder
        bool offered;
    };
    // The "Echo" names contain neither the product nor the maker, so these items can be found
    // through the receipt alone. "/Unplugged" is never created, which makes the first link a
    // dangling one; creating such a link still succeeds.
    const Row rows[] = {
        {"link to an unplugged drive", support + "Echo Data", drive + "/Unplugged", false},
        {"link to a folder on a drive", support + "Echo Impulses", drive + "/Impulses", true},
        {"real folder", support + "Echo Presets", "", true},
    };
    demo::ReceiptRecipe receipt;
    receipt.id = "com.nordwave.pkg.skyverb";
    receipt.files = {"Library/Audio/Plug-Ins/VST3/Sky Verb.vst3/Contents/Info.plist"};
    for (const Row& row : rows) {
        // Drops the leading slash to get the form receipts use: "/Library/..." becomes
        // "Library/...".
        receipt.files.push_back(row.listed.substr(1));
        if (row.linkTo.empty())
            tmp.mkdirs(tmp.sys(row.listed));
        else
            std::filesystem::create_directory_symlink(row.linkTo, tmp.sys(row.listed));
    }
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), receipt));

    const LinkResult r = linksOfSkyVerb();
    for (const Row& row : rows) {
        const LinkedItem* i = item(r, tmp.sys(row.listed));
        EXPECT_EQ(i != nullptr, row.offered) << row.name;
        // Rows that are not offered have no item, so the match is read behind this test.
        if (i) {
            EXPECT_EQ(i->match, LinkMatch::receipt) << row.name;
        }
    }
}

// Two folders would match by name, but one lies in a Caches folder that nobody may read. The
// search must skip that spot and still return the other one.
TEST_F(LinkerTest, UnreadableSpotsContributeNothing) {
    tmp.mkdirs(tmp.user("Library/Caches/com.nordwave.skyverb"));
    tmp.mkdirs(tmp.user("Library/Application Support/Sky Verb"));
    // The root and the home folder are opened to all users, so that the unprivileged search can
    // pass through them and Caches remains the one barrier.
    std::filesystem::permissions(tmp.root(), std::filesystem::perms(0755));
    std::filesystem::permissions(tmp.home(), std::filesystem::perms(0755));
    std::filesystem::permissions(tmp.user("Library/Caches"), std::filesystem::perms::none);
    // Scanned before privileges are dropped, so the lambda exercises the search alone.
    const PluginProduct p = product();
    const std::string support = tmp.user("Library/Application Support/Sky Verb");
    // Permission bits do not stop the superuser, so under such an account the unreadable folder
    // would be read after all and the test would fail.
    bool ok = test::runAsUnprivileged([&] {
        LinkResult r = Linker::links(p, {p});
        return r.items.size() == 1 && r.items[0].path == support;
    });
    EXPECT_TRUE(ok);
}

// Creates the folders in an order that differs from the expected one. The match decides first,
// then the category, then the path.
TEST_F(LinkerTest, ItemsSortByMatchCategoryAndNaturalPath) {
    tmp.mkdirs(tmp.user("Sky Verb 10"));
    tmp.mkdirs(tmp.user("Sky Verb 2"));
    tmp.mkdirs(tmp.user("Library/Logs/Sky Verb"));
    tmp.mkdirs(tmp.user("Library/Application Support/Sky Verb"));
    tmp.mkdirs(tmp.user("Library/Logs/Nordwave"));

    LinkResult r = linksOfSkyVerb();
    std::vector<std::string> order;
    for (const auto& i : r.items) order.push_back(rel(i.path));
    // Logs/Nordwave is in the same kind of place as the first entry yet comes last, because a
    // vendor match ranks below any product match. "Sky Verb 2" precedes "Sky Verb 10" as numbers
    // are compared by value; plain text order would reverse them, since '1' sorts before '2'.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "/Users/tester/Library/Logs/Sky Verb",  // product, other
                         "/Users/tester/Sky Verb 2",             // product, content
                         "/Users/tester/Sky Verb 10",
                         "/Users/tester/Library/Application Support/Sky Verb",  // product, support
                         "/Users/tester/Library/Logs/Nordwave",                 // vendor
                     }));
}

// Categories are ordered by what they are, not by their names in the language of the moment.
TEST_F(LinkerTest, ItemsKeepTheirOrderInEveryLanguage) {
    tmp.mkdirs(tmp.user("Sky Verb"));                              // content
    tmp.mkdirs(tmp.user("Library/Logs/Sky Verb"));                 // other
    tmp.mkdirs(tmp.user("Library/Application Support/Sky Verb"));  // support
    tmp.write(tmp.user("Library/Preferences/com.nordwave.skyverb.plist"), "p");
    tmp.mkdirs(tmp.user("Library/Caches/com.nordwave.skyverb"));
    std::vector<std::vector<std::string>> orders;
    // The language changes before each search, so the items are sorted while it is in force.
    // English is restored afterwards because the setting outlives the loop.
    for (const char* language : {"it", "en", "de"}) {
        L10n::useLanguage(language);
        std::vector<std::string> order;
        for (const auto& i : linksOfSkyVerb().items) order.push_back(rel(i.path));
        orders.push_back(order);
    }
    L10n::useLanguage("en");
    // The first order is checked against a fixed list and the other two against the first, so an
    // order that is stable but wrong fails as well.
    EXPECT_EQ(orders[0], (std::vector<std::string>{
                             "/Users/tester/Library/Logs/Sky Verb",
                             "/Users/tester/Library/Caches/com.nordwave.skyverb",
                             "/Users/tester/Sky Verb",
                             "/Users/tester/Library/Preferences/com.nordwave.skyverb.plist",
                             "/Users/tester/Library/Application Support/Sky Verb",
                         }));
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);
}

}  // namespace
}  // namespace sorvana

namespace sorvana {
namespace {

std::string lowered(std::string s) {
    // The cast matters for bytes above 127, as in UTF-8 text: where char is signed they would be
    // negative, and passing such a value to tolower is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "com.maker.synth.vst3" -> "com.maker.synth"
std::string withoutFormat(const std::string& id) {
    // Cuts the last dotted part whatever it is, so an identifier without a format ending loses a
    // real part: "com.maker.synth" would become "com.maker". Without a dot the whole string is
    // kept.
    return lowered(id.substr(0, id.rfind('.')));
}

// Over the whole demo tree, judged by names as a person reads them: no product's related items name
// another maker or product, and every «Specific» item names the product or its bundle identifier.
TEST(LinkerOnTheDemoTree, NoProductClaimsAnotherProductsFiles) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildDemoInventory(builder);
    const std::vector<PluginProduct> all = Scanner::group(Scanner::scanAll());
    // Keeps the loops from passing just because the demo tree came out nearly empty.
    ASSERT_GT(all.size(), 50u);

    for (const PluginProduct& p : all) {
        // Products whose first bundle has no identifier are left out, here and again as the other
        // product in the inner loop.
        if (p.bundles.empty() || !p.bundles.front().bundleID) continue;
        const std::string name = normalizeToken(p.name), maker = normalizeToken(p.vendor);
        // A set, because the formats of one product usually reduce to the same entry:
        // "com.maker.synth.vst3" and "com.maker.synth.clap" both give "com.maker.synth".
        std::set<std::string> ownIds;
        for (const PluginBundle& b : p.bundles)
            if (b.bundleID) ownIds.insert(withoutFormat(*b.bundleID));
        // True when the file name starts with one of the product's own identifiers, ignoring case:
        // "com.maker.synth.plist" starts with "com.maker.synth".
        auto namesOwnId = [&](const std::string& raw) {
            return std::any_of(ownIds.begin(), ownIds.end(),
                               [&](const std::string& id) { return lowered(raw).rfind(id, 0) == 0; });
        };

        for (const LinkedItem& item : Linker::links(p, all).items) {
            // Just the last path component is judged, so a maker's name in a parent folder neither
            // helps nor harms. The raw form is kept for identifiers, the normalised one for
            // product and maker names.
            const std::string raw(platform::path::lastComponent(item.path));
            const std::string n = normalizeToken(raw);
            if (item.match == LinkMatch::product) {
                EXPECT_TRUE(n.find(name) != std::string::npos || namesOwnId(raw))
                    << p.id << ": " << item.path;
            }
            for (const PluginProduct& other : all) {
                if (other.id == p.id || other.bundles.empty() || !other.bundles.front().bundleID) continue;
                const std::string otherName = normalizeToken(other.name),
                                  otherMaker = normalizeToken(other.vendor);
                // A shorter name may simply be part of this product's own. For "skyverb" a product
                // "verb" is not checked, as it would be found in each rightful item, while
                // "skyverbpro" is checked and must not appear.
                if (otherName.size() > name.size()) {
                    EXPECT_EQ(n.find(otherName), std::string::npos) << p.id << " claims " << item.path;
                }
                // Skipped when the item also names this product's maker, so a name holding both
                // makers is accepted.
                if (otherMaker != maker && n.find(maker) == std::string::npos) {
                    EXPECT_EQ(n.find(otherMaker), std::string::npos) << p.id << " claims " << item.path;
                }
                for (const PluginBundle& b : other.bundles) {
                    // Identifiers the two products share are no evidence against either and are
                    // skipped. For the rest, rfind from position 0 returns 0 exactly when the file
                    // name starts with the other product's identifier, which is the forbidden
                    // case.
                    if (b.bundleID && ownIds.count(withoutFormat(*b.bundleID)) == 0) {
                        EXPECT_NE(lowered(raw).rfind(withoutFormat(*b.bundleID), 0), 0u)
                            << p.id << " claims " << item.path;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace sorvana
