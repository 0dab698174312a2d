/*
 * Exercises the leftover search on a temporary Mac: receipts say what packages put on disk, and
 * the checks state which of those files may be offered once the packages' plug-ins are gone. A
 * test first writes receipts, files and bundles under the temporary root, then calls scan() or
 * LeftoverScanner::orphanGroup on the finished tree. The scan compares the products that Scanner
 * finds on disk with the receipts and answers groups for gone packages, followed by one for
 * orphaned preset folders. The interface language is shared state outside the fixture, so it is
 * set before any texts are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "related/LeftoverScanner.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Strings = std::vector<std::string>;

// It has a trailing slash but no leading one, so it joins directly to a name in a receipt line; a
// slash is put in front where a line becomes a path for tmp.sys.
const std::string kSupport = "Library/Application Support/";

// A temporary Mac with the package tool's stand-in; receipts list paths relative to the root.
class LeftoverTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on without the
    // package tool.
    void SetUp() override {
        L10n::useLanguage("en");
        ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
    }
    // The language outlives the fixture: without this reset the language test would leave its last
    // row, German, to whatever runs next in the process.
    void TearDown() override { L10n::useLanguage("en"); }

    // An installed plug-in of Nordwave in the system folders; answers its receipt's lines.
    Strings install(const std::string& name, std::vector<demo::Format> formats, bool disabled = false) {
        Strings lines;
        for (demo::Format f : formats) {
            demo::BundleRecipe s;
            s.format = f;
            s.name = name;
            s.disabled = disabled;
            std::string id = name;
            // Spaces leave the identifier but not the bundle's name: "Sky Verb" as VST3 gets
            // com.nordwave.SkyVerb.vst3.
            std::erase(id, ' ');
            s.bundleID = "com.nordwave." + id + "." + demo::TreeBuilder::extensionOf(f);
            if (f == demo::Format::au) {
                s.auComponentName = "Nordwave: " + name;
                s.auType = "aufx";
            }
            builder.addBundle(s);
            // The line names the enabled folder even for a bundle built as disabled, because
            // bundleLine passes false for that flag. This is how a receipt looks after the user
            // has switched a plug-in off.
            lines.push_back(bundleLine(name, f) + "/Contents/Info.plist");
        }
        return lines;
    }

    // Where the installer puts a system bundle, relative to the root.
    std::string bundleLine(const std::string& name, demo::Format f) {
        // pluginFolder answers an absolute path; cutting the root and the slash after it leaves
        // the relative form that receipts use, such as Library/Audio/Plug-Ins/VST3 for a VST3.
        const std::string folder =
            builder.pluginFolder(f, demo::Scope::system, false).substr(tmp.root().size() + 1);
        return folder + "/" + name + "." + demo::TreeBuilder::extensionOf(f);
    }

    // Writes the receipt and, on disk, those of its files named in `onDisk`.
    void receipt(const std::string& id, const Strings& files, const Strings& onDisk = {}) {
        // Listing a file does not create it: what is missing from `onDisk` counts as already gone.
        // A failed ASSERT leaves this helper alone, not the calling test.
        ASSERT_TRUE(demo::writeReceipt(tmp.root(), {id, "1.0", "", files, 1700000000}));
        for (const std::string& file : onDisk) tmp.write(tmp.sys("/" + file), "x");
    }

    // Reads the disk anew on each call, so bundles moved or removed between two calls change the
    // answer.
    std::vector<PluginProduct> products() { return Scanner::group(Scanner::scanAll()); }
    std::vector<LeftoverGroup> scan() { return LeftoverScanner::scan(products()); }

    // The pointer refers into the vector passed in, so that vector must outlive its use; null
    // means that no group has the id.
    const LeftoverGroup* group(const std::vector<LeftoverGroup>& groups, const std::string& id) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const LeftoverGroup& g) { return g.id == id; });
        return it == groups.end() ? nullptr : &*it;
    }

    // The items' paths relative to the root, for readable failures.
    Strings offered(const LeftoverGroup& g) {
        Strings paths;
        for (const LinkedItem& item : g.items) paths.push_back(item.path.substr(tmp.root().size() + 1));
        return paths;
    }

    // Must stay declared before `builder`, whose initializer asks it for the root; members are
    // built in the order of declaration.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(LeftoverTest, OnlyPackagesWhosePluginsAreAllGoneFormGroups) {
    // Installed, only disabled (its receipt names the enabled place), presets only, the system's own.
    receipt("com.nordwave.pkg.skyverb", install("Sky Verb", {demo::Format::vst3}));
    // The Audio Unit exists only in its disabled place, while the receipt names the enabled one.
    // The database added below is really on disk, so it would be offered if disabled were taken
    // for gone.
    Strings disabled = install("Cloud Delay", {demo::Format::au}, true);
    disabled.push_back(kSupport + "Nordwave/Cloud Delay/Delays.db");
    receipt("com.nordwave.pkg.clouddelay", disabled, {disabled.back()});
    // This receipt names no plug-in, so it forms no group of its own. Its folder still turns up
    // through the preset search, which is why "presets" is among the expected ids.
    receipt("com.nordwave.pkg.presets", {"Library/Audio/Presets/Gone Maker/Bank/a.aupreset"},
            {"Library/Audio/Presets/Gone Maker/Bank/a.aupreset"});
    // The bundle is gone and a support file remains, which would make a group for another maker;
    // the com.apple identifier keeps it out.
    receipt("com.apple.pkg.Gone",
            {bundleLine("AUGone", demo::Format::au) + "/Contents/Info.plist", kSupport + "AUGone/x"},
            {kSupport + "AUGone/x"});
    // Gone with every file.
    receipt("com.gone.pkg.frost", {bundleLine("Frost", demo::Format::vst3), kSupport + "Gone/Frost/x"});

    const std::vector<LeftoverGroup> groups = scan();
    Strings ids;
    for (const LeftoverGroup& g : groups) ids.push_back(g.id);
    // Compares the order too: the package group comes before the presets.
    EXPECT_EQ(ids, (Strings{"com.gone.pkg.frost", "presets"}));

    const LeftoverGroup* frost = group(groups, "com.gone.pkg.frost");
    ASSERT_NE(frost, nullptr);
    // A gone package with no file left still forms a group, with no items, so that its receipt can
    // be shown.
    EXPECT_TRUE(frost->items.empty());
    EXPECT_EQ(frost->pkgID, "com.gone.pkg.frost");
    EXPECT_EQ(frost->subtitle, "VST3 · only the receipt is left · com.gone.pkg.frost");
    EXPECT_FALSE(LeftoverScanner::orphanGroup("com.missing", InstalledIndex(products())).has_value());
}

// A scan told to stop (the window quitting) reads no receipt and offers nothing: the receipts it
// would not have read protect what they list.
TEST_F(LeftoverTest, AStoppedScanOffersNothing) {
    receipt("com.nordwave.pkg.skyverb", install("Sky Verb", {demo::Format::vst3}));
    receipt("com.gone.pkg.frost", {bundleLine("Frost", demo::Format::vst3), kSupport + "Gone/Frost/x"},
            {kSupport + "Gone/Frost/x"});
    // Proves that the same tree yields a group when the scan runs through, so the empty answer
    // below can come only from the stop request.
    ASSERT_NE(group(scan(), "com.gone.pkg.frost"), nullptr);
    platform::StopSource stop;
    stop.requestStop();
    EXPECT_TRUE(LeftoverScanner::scan(products(), stop.token()).empty());
}

TEST_F(LeftoverTest, ItemsAreTheTopmostFoldersOutsideThePluginFolders) {
    // The first two lines belong to the bundle, the next four are written to disk, and the last is
    // listed but absent. That absent file must not keep its parent folder from being offered.
    const Strings files = {bundleLine("Frost", demo::Format::vst3) + "/Contents/Info.plist",
                           bundleLine("Frost", demo::Format::vst3) + "/Contents/Resources/x",
                           kSupport + "Glacier Works/Frost/Impulses/Hall.wav",
                           kSupport + "Glacier Works/Frost/Impulses/Room.wav",
                           "Library/Preferences/com.glacier.frost.plist",
                           "Users/Shared/Frost Library/Loops/a.wav",
                           kSupport + "Glacier Works/Gone/x"};
    receipt("com.glacier.pkg.frost", files, {files[2], files[3], files[4], files[5]});
    // A stray folder inside the plug-in folder is the user's business, not the receipt's.
    tmp.write(tmp.root() + "/" + bundleLine("Frost", demo::Format::vst3) + "/Contents/Resources/x", "x");

    auto g = LeftoverScanner::orphanGroup("com.glacier.pkg.frost", InstalledIndex(products()));
    EXPECT_FALSE(g.has_value()) << "a bundle still on disk means installed";
    // std::rename does not create missing folders, so the destination's parent has to exist first.
    tmp.mkdirs(tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3"));
    std::rename((tmp.root() + "/" + bundleLine("Frost", demo::Format::vst3)).c_str(),
                tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3/Frost.vst3").c_str());
    g = LeftoverScanner::orphanGroup("com.glacier.pkg.frost", InstalledIndex(products()));
    EXPECT_FALSE(g.has_value()) << "disabled is still installed";
    std::filesystem::remove_all(tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3/Frost.vst3"));

    // The index is built again because the earlier ones describe a disk on which the bundle still
    // existed.
    g = LeftoverScanner::orphanGroup("com.glacier.pkg.frost", InstalledIndex(products()));
    ASSERT_TRUE(g.has_value());
    // The two .wav files climb through Impulses and Frost to one item, Glacier Works, as nothing
    // else lies in it. The climb stops below shared places: the preference file stands for itself,
    // and Frost Library is offered rather than Users/Shared.
    EXPECT_EQ(offered(*g), (Strings{kSupport + "Glacier Works", "Library/Preferences/com.glacier.frost.plist",
                                    "Users/Shared/Frost Library"}));
    for (const LinkedItem& item : g->items) {
        EXPECT_EQ(item.match, LinkMatch::receipt);
        EXPECT_EQ(item.receipts, Strings{"com.glacier.pkg.frost"});
        // The files hold one byte each, so -1 shows that the items come back unmeasured.
        EXPECT_EQ(item.size, -1);
    }
    // The indices rely on the path order checked above: Application Support comes before
    // Preferences.
    EXPECT_EQ(g->items[0].category, LinkCategory::support);
    EXPECT_TRUE(g->items[0].isDirectory);
    EXPECT_EQ(g->items[1].category, LinkCategory::preferences);
    EXPECT_EQ(g->subtitle, "VST3 · plugin no longer installed · com.glacier.pkg.frost");
}

// What a still-installed product may use is never offered: what its receipt lists too, and inside a
// folder named after an installed maker or product, what is not named after the package's own
// bundles. Installed: Sky Verb of Nordwave, whose receipt lists its presets and a licence folder.
TEST(LeftoverSharedFiles, LeftoversThatInstalledPluginsStillUse) {
    L10n::useLanguage("en");
    // Each row adds one gone package beside the same installed Sky Verb. An empty `expected` means
    // that the package still forms a group but everything left of it is protected. In the VST2
    // row, "Sky Verb Extras" does carry the gone bundle's name, but the installed product has that
    // name as well, so it stays.
    const struct Row {
        const char* name;
        Strings orphanFiles;  // all on disk, besides the package's gone bundles
        Strings bundles;      // bundle names, as VST3 unless they end in .vst
        Strings expected;
    } rows[] = {
        {"own folder in the maker's folder; the licence folder both list stays",
         {kSupport + "Nordwave/Frost/Data/a.bin", kSupport + "Nordwave/Common/Licence.dat"},
         {"Frost"},
         {kSupport + "Nordwave/Frost"}},
        {"a sibling folder that names nothing stays",
         {kSupport + "Nordwave/Impulses/Hall.wav", kSupport + "Nordwave/Frost Impulses/Hall.wav"},
         {"Frost"},
         {kSupport + "Nordwave/Frost Impulses"}},
        {"a folder outside any maker's folder that an installed package lists",
         {kSupport + "Engine Core/Shared.dat", kSupport + "Engine Core/Frost Cache/c.bin"},
         {"Frost"},
         {kSupport + "Engine Core/Frost Cache"}},
        {"inside the installed product's own folder",
         {kSupport + "Nordwave/Sky Verb/Presets/Cloud.preset", kSupport + "Nordwave/Sky Verb/Presets/Mine/a"},
         {"Cloud Delay"},
         {}},
        {"the redundant VST2 of the installed product, after it went to the Trash",
         {kSupport + "Nordwave/Sky Verb/Presets/Init.preset", kSupport + "Nordwave/Sky Verb Extras/a"},
         {"Sky Verb.vst"},
         {}},
        {"a maker with nothing installed goes whole",
         {kSupport + "Retro Vendor/Tape Ghost/a.wav", kSupport + "Retro Vendor/Common/Licence.dat"},
         {"Tape Ghost"},
         {kSupport + "Retro Vendor"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new root for each row, so one row's receipts and files cannot protect or add to
        // another's.
        test::TempRoot root;
        demo::TreeBuilder b(root.root(), "tester");
        ASSERT_TRUE(demo::installPkgutilStandIn(root.root()));
        Strings installed = {kSupport + "Nordwave/Sky Verb/Presets/Init.preset",
                             kSupport + "Nordwave/Common/Licence.dat", kSupport + "Engine Core/Shared.dat"};
        for (demo::Format f : {demo::Format::vst3, demo::Format::au}) {
            demo::BundleRecipe s;
            s.format = f;
            s.name = "Sky Verb";
            s.bundleID = "com.nordwave.skyverb." + demo::TreeBuilder::extensionOf(f);
            s.auComponentName = "Nordwave: Sky Verb";
            s.auType = "aufx";
            // addBundle answers the absolute path of the bundle it made, which is cut to a receipt
            // line here.
            installed.push_back(b.addBundle(s).substr(root.root().size() + 1) + "/Contents/Info.plist");
        }
        ASSERT_TRUE(demo::writeReceipt(root.root(), {"com.nordwave.pkg.skyverb", "1", "", installed, 1}));
        Strings orphan = row.orphanFiles;
        // These bundles go into the receipt but are not created, which makes the package an
        // orphan. "Frost" becomes Library/Audio/Plug-Ins/VST3/Frost.vst3, while "Sky Verb.vst"
        // keeps its ending and goes under VST.
        for (const std::string& name : row.bundles)
            orphan.push_back((name.ends_with(".vst") ? "Library/Audio/Plug-Ins/VST/" + name
                                                     : "Library/Audio/Plug-Ins/VST3/" + name + ".vst3") +
                             "/Contents/Info.plist");
        ASSERT_TRUE(demo::writeReceipt(root.root(), {"com.pkg.orphan", "1", "", orphan, 1}));
        // Plug-in lines are skipped because addBundle has already made those bundles; writing "x"
        // there would replace their Info.plist.
        for (const std::string& file : installed)
            if (!file.starts_with("Library/Audio/Plug-Ins")) root.write(root.sys("/" + file), "x");
        for (const std::string& file : row.orphanFiles) root.write(root.sys("/" + file), "x");

        const std::vector<LeftoverGroup> groups = LeftoverScanner::scan(Scanner::group(Scanner::scanAll()));
        // Just the orphan's group: the installed package forms none. A wrong count ends the test,
        // since the checks below read groups[0].
        ASSERT_EQ(groups.size(), 1u);
        Strings paths;
        for (const LinkedItem& item : groups[0].items)
            paths.push_back(item.path.substr(root.root().size() + 1));
        EXPECT_EQ(paths, row.expected);
        // The subtitle follows what can be offered, not what is on disk: the two rows with nothing
        // expected have files on disk and still say that only the receipt is left.
        EXPECT_EQ(groups[0].subtitle.find("only the receipt is left") != std::string::npos,
                  row.expected.empty());
    }
}

TEST_F(LeftoverTest, TitlesAndSubtitlesInEveryLanguage) {
    const auto line = [&](const std::string& file) { return file + "/Contents/Info.plist"; };
    // X is listed in two formats but is named once in the title, and both formats appear in the
    // subtitle.
    receipt("com.pkg.xy", {line(bundleLine("X", demo::Format::vst3)), line(bundleLine("X", demo::Format::au)),
                           line(bundleLine("Y", demo::Format::vst3))});
    // The bundles are listed from E to A and from AAX to VST3, so the expected texts prove that
    // names are sorted and formats follow a fixed order. Of five names three are shown and two
    // counted: "A, B, C and 2 more".
    receipt("com.pkg.five",
            {line("Library/Application Support/Avid/Audio/Plug-Ins/E.aaxplugin"),
             line(bundleLine("D", demo::Format::vst2)), line(bundleLine("C", demo::Format::clap)),
             line(bundleLine("B", demo::Format::au)), line(bundleLine("A", demo::Format::vst3)),
             kSupport + "Quintet/a"},
            {kSupport + "Quintet/a"});
    // An empty index stands for a Mac with nothing installed, which fits, as these bundles exist
    // only as receipt lines.
    const InstalledIndex none;
    const struct {
        const char* lang;
        const char* xyTitle;
        const char* xySubtitle;
        const char* fiveTitle;
        const char* fiveSubtitle;
    } rows[] = {
        {"en", "X and Y", "VST3 · AU · only the receipt is left · com.pkg.xy", "A, B, C and 2 more",
         "VST3 · AU · CLAP · VST2 · AAX · plugin no longer installed · com.pkg.five"},
        {"it", "X e Y", "VST3 · AU · resta solo la ricevuta · com.pkg.xy", "A, B, C e altri 2",
         "VST3 · AU · CLAP · VST2 · AAX · plugin non più installato · com.pkg.five"},
        {"de", "X und Y", "VST3 · AU · nur der Beleg ist übrig · com.pkg.xy", "A, B, C und 2 weitere",
         "VST3 · AU · CLAP · VST2 · AAX · Plug-in nicht mehr installiert · com.pkg.five"},
    };
    for (const auto& row : rows) {
        L10n::useLanguage(row.lang);
        auto xy = LeftoverScanner::orphanGroup("com.pkg.xy", none);
        auto five = LeftoverScanner::orphanGroup("com.pkg.five", none);
        ASSERT_TRUE(xy && five);
        EXPECT_EQ(xy->title, row.xyTitle);
        EXPECT_EQ(xy->subtitle, row.xySubtitle);
        EXPECT_EQ(five->title, row.fiveTitle);
        EXPECT_EQ(five->subtitle, row.fiveSubtitle);
        // The offered paths must not depend on the language.
        EXPECT_EQ(offered(*five), Strings{kSupport + "Quintet"});
    }
}

TEST_F(LeftoverTest, AtMostTwoHundredItemsPerPackage) {
    Strings files = {bundleLine("Loop Flood", demo::Format::vst3) + "/Contents/Info.plist"};
    char name[64];
    // Counts down so that the receipt lists the folders in reverse. Cutting before sorting would
    // keep 249 to 050; sorting first keeps 000 to 199. The three-digit padding makes text order
    // equal number order.
    for (int i = 249; i >= 0; --i) {
        std::snprintf(name, sizeof name, "Users/Shared/Flood %03d/a.wav", i);
        files.push_back(name);
    }
    // Everything but the first line, the bundle, is put on disk, which leaves 250 folders that
    // could be offered.
    receipt("com.pkg.flood", files, Strings(files.begin() + 1, files.end()));
    auto g = LeftoverScanner::orphanGroup("com.pkg.flood", InstalledIndex{});
    ASSERT_TRUE(g.has_value());
    ASSERT_EQ(g->items.size(), LeftoverScanner::maxItemsPerGroup);
    EXPECT_EQ(offered(*g).front(), "Users/Shared/Flood 000");
    EXPECT_EQ(offered(*g).back(), "Users/Shared/Flood 199");
    EXPECT_TRUE(std::is_sorted(g->items.begin(), g->items.end(),
                               [](const LinkedItem& a, const LinkedItem& b) { return a.path < b.path; }));
}

TEST_F(LeftoverTest, GroupsSortAsTheFinderDoesPresetsLast) {
    // The ids are built from the name's length and first letter, such as 8S, 7s, 5A and 4b. They
    // are distinct, and sorting by them would put beta before Alpha, so the expected order can
    // come only from the titles.
    for (const std::string name : {"Synth 10", "synth 2", "Alpha", "beta"})
        receipt("com.pkg." + std::to_string(name.size()) + name.substr(0, 1),
                {bundleLine(name, demo::Format::vst3) + "/Contents/Info.plist"});
    tmp.write(tmp.sys("/Library/Audio/Presets/Aardvark/Gone Product/a.aupreset"), "x");

    Strings titles;
    for (const LeftoverGroup& g : scan()) titles.push_back(g.title);
    // Plain byte order would put "Synth 10" before "beta"; here case is ignored and 2 comes before
    // 10. By its title the presets group would precede "synth 2", yet it stands last.
    EXPECT_EQ(titles, (Strings{"Alpha", "beta", "synth 2", "Synth 10", "Presets of plugins not installed"}));
}

TEST_F(LeftoverTest, OrphanPresetFolders) {
    receipt("com.nordwave.pkg.skyverb",
            [&] {
                // The lambda installs the plug-in while it builds the file list, so the bundle and
                // its receipt agree. The added preset makes an installed package a user of Retro
                // Vendor's folder, which protects Old Tape there too.
                Strings files = install("Sky Verb", {demo::Format::vst3});
                files.push_back("Library/Audio/Presets/Retro Vendor/Factory/a.aupreset");
                return files;
            }(),
            {"Library/Audio/Presets/Retro Vendor/Factory/a.aupreset"});
    const std::string user = "Users/tester/Library/Audio/Presets/", system = "Library/Audio/Presets/";
    for (const std::string& folder :
         {user + "Tape Maker/Tape Ghost",                            // maker gone: whole
          user + "Nordwave/Old Breeze", user + "Nordwave/Sky Verb",  // maker installed: all the maker's
          system + "Nordwave/Cloud Delay",                           // even when no sub names a product
          system + "Apple/AUDelay", system + "Empty Maker",          // never
          system + "Retro Vendor/Sky Verb Bank",
          system + "Retro Vendor/Old Tape",  // an installed receipt lists in it
          system + "Dusk Audio/Nordwave Bank", system + "Dusk Audio/Old Dusk"})  // a sub names a maker
        tmp.mkdirs(tmp.root() + "/" + folder);

    const std::vector<LeftoverGroup> groups = scan();
    ASSERT_FALSE(groups.empty());
    const LeftoverGroup& presets = groups.back();
    EXPECT_EQ(presets.id, "presets");
    EXPECT_EQ(presets.title, "Presets of plugins not installed");
    EXPECT_EQ(presets.subtitle, "Folders in Audio/Presets without a matching plugin");
    EXPECT_FALSE(presets.pkgID.has_value());
    // The user's folder comes before the system's, which is not plain path order. Tape Maker goes
    // whole, but Dusk Audio gives up just Old Dusk, because its sibling names the installed maker
    // Nordwave.
    EXPECT_EQ(offered(presets), (Strings{user + "Tape Maker", system + "Dusk Audio/Old Dusk"}));
    // Parallel to the two paths above: a maker's whole folder is rated vendor, a single folder
    // inside one is rated product.
    const LinkMatch matches[] = {LinkMatch::vendor, LinkMatch::product};
    // Bounded by both lengths, so a missing item fails the comparison above instead of being read
    // past the end.
    for (std::size_t i = 0; i < presets.items.size() && i < std::size(matches); ++i) {
        EXPECT_EQ(presets.items[i].match, matches[i]) << presets.items[i].path;
        EXPECT_TRUE(presets.items[i].receipts.empty());
        EXPECT_EQ(presets.items[i].category, LinkCategory::presets);
    }
}

// A preset folder that a gone package's receipt lists is offered by its group alone: the orphan
// presets keep only what no receipt offers, so no folder is listed twice in one scan, nor inside
// another offered folder.
TEST_F(LeftoverTest, APresetFolderAReceiptOffersIsNotAnOrphanToo) {
    const std::string presets = "Library/Audio/Presets/";
    // The receipt lists all that is in the maker's folder; and beside a folder no receipt lists.
    receipt("com.frostworks.pkg.frost",
            {bundleLine("Frost", demo::Format::vst3) + "/Contents/Info.plist",
             presets + "Frost Works/Frost/a.aupreset"},
            {presets + "Frost Works/Frost/a.aupreset"});
    receipt(
        "com.tidal.pkg.wave",
        {bundleLine("Wave", demo::Format::vst3) + "/Contents/Info.plist", presets + "Tidal/Wave/b.aupreset"},
        {presets + "Tidal/Wave/b.aupreset"});
    // An unlisted neighbour keeps the receipt's item from climbing to Tidal, so the offer stops at
    // Tidal/Wave.
    tmp.mkdirs(tmp.sys("/" + presets + "Tidal/Old Wave"));

    const std::vector<LeftoverGroup> groups = scan();
    // Fatal, because the checks below index three groups; Frost and Wave sort by title and the
    // presets come last.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(offered(groups[0]), Strings{presets + "Frost Works"});
    EXPECT_EQ(offered(groups[1]), Strings{presets + "Tidal/Wave"});
    EXPECT_EQ(groups[2].id, "presets");
    // Offering the whole of Tidal here would enclose the Tidal/Wave folder that the receipt's
    // group already offers.
    EXPECT_EQ(offered(groups[2]), Strings{presets + "Tidal/Old Wave"});
    Strings all;
    for (const LeftoverGroup& g : groups)
        for (const std::string& path : offered(g)) all.push_back(path);
    // Runs over both orders of each pair, so it finds nesting whichever of the two is the outer
    // folder.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j) {
            if (i == j) continue;
            EXPECT_NE(all[i], all[j]);
            // With position 0, rfind can match at the start alone. The added slash keeps a sibling
            // such as "Tidal/Wave 2" from counting as inside "Tidal/Wave".
            EXPECT_NE(all[i].rfind(all[j] + "/", 0), 0u) << all[i] << " lies in " << all[j];
        }
}

TEST_F(LeftoverTest, NoPresetsGroupWhenNothingIsOrphaned) {
    // The returned lines are dropped on purpose of the case: with no receipt written, the
    // installed bundle itself must account for the Nordwave folder.
    install("Sky Verb", {demo::Format::vst3});
    tmp.mkdirs(tmp.user("Library/Audio/Presets/Nordwave/Sky Verb"));
    tmp.mkdirs(tmp.sys("/Library/Audio/Presets/Apple/AUDelay"));
    // With nothing orphaned the presets group is left out altogether rather than returned without
    // items.
    EXPECT_TRUE(scan().empty());
}

}  // namespace
}  // namespace sorvana
