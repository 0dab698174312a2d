#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "demo/Receipts.h"
#include "platform/Process.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Ids = std::set<std::string>;
using Strings = std::vector<std::string>;

// ---- The readers of the tool's output ----

struct PkgIdsRow {
    const char* name;
    std::string output;
    Ids ids;
};

TEST(ReceiptsParse, PackageIdsOfFileInfo) {
    const PkgIdsRow rows[] = {
        {"two packages own a path",
         "volume: /\npath: /Library/Audio\n\npkgid: com.a.pkg\npkg-version: 1\ninstall-time: 1\nuid: 0\n"
         "\npkgid: com.b.pkg\npkg-version: 2\n",
         {"com.a.pkg", "com.b.pkg"}},
        {"blanks only add nothing", "pkgid:   \npkgid: \t \npkgid: \u00A0\n", {}},
        {"blanks around an id are trimmed", "pkgid:  \tcom.a.pkg \t\n", {"com.a.pkg"}},
        {"the key must start the line with its blank", "pkgid:com.a\n pkgid: com.b\nxpkgid: com.c\n", {}},
        {"no stanza for an unowned path", "volume: /\npath: /x\n", {}},
        {"a repeated id counts once, the last line without a line feed",
         "pkgid: com.a\npkgid: com.a",
         {"com.a"}},
        {"empty output", "", {}},
    };
    // Ids is a set, so neither order nor repeats show in the result. The key is "pkgid: " with its
    // blank at the very start of a line, so "pkgid:com.a" gives nothing. A no-break space counts
    // as a blank, so an id made only of one is dropped.
    for (const PkgIdsRow& row : rows) EXPECT_EQ(Receipts::parsePkgIds(row.output), row.ids) << row.name;
}

struct FilesRow {
    const char* name;
    // Text in the form of the --pkg-info answer; it supplies the volume and the location.
    std::string pkgInfo;
    // One path per line, relative to the location, as --files prints them.
    std::string files;
    // Expected absolute paths, in the order of the input lines.
    Strings paths;
};

TEST(ReceiptsParse, FilesJoinVolumeLocationAndLine) {
    const FilesRow rows[] = {
        {"no volume and no location line",
         "package-id: com.a\nversion: 1\n",
         "Library\nLibrary/x.txt\n",
         {"/Library", "/Library/x.txt"}},
        {"root volume and a plug-in folder",
         "package-id: com.a\nvolume: /\nlocation: Library/Audio/Plug-Ins/Components\ninstall-time: 1\n",
         "X.component/Contents/Info.plist\n",
         {"/Library/Audio/Plug-Ins/Components/X.component/Contents/Info.plist"}},
        {"a volume inside a tree",
         "volume: /tmp/root/\nlocation: Applications\n",
         "Maker.app\n",
         {"/tmp/root/Applications/Maker.app"}},
        {"a later line replaces an earlier one",
         "location: a\nvolume: /v1\nlocation: b\nvolume: /v2/\n",
         "f\n",
         {"/v2/b/f"}},
        {"values are not trimmed", "location:  Lib \n", "f\n", {"/ Lib /f"}},
        {"an empty location", "volume: /\nlocation: \n", "Library\n", {"/Library"}},
        {"empty lines dropped, order kept", "", "\nb\n\na/./c\n\n", {"/b", "/a/c"}},
        {"a location with slashes", "location: /Library/\n", "/x//y/\n", {"/Library/x/y"}},
        {"dot-dot pieces are resolved before any rule sees them",
         "volume: /\nlocation: Library/Audio\n",
         "../../etc/x\nPlug-Ins/../../../../../usr/bin\n",
         {"/etc/x", "/usr/bin"}},
    };
    for (const FilesRow& row : rows) {
        // The place read from the first text is the base for each line of the second: volume /v2/,
        // location b and line f give /v2/b/f. One blank after the colon belongs to the key, so
        // "location:  Lib " keeps a blank on both sides of Lib. Climbing stops at the root: below
        // Library/Audio, "Plug-Ins/../../../../../usr/bin" uses three steps to reach it, the other
        // two change nothing, and /usr/bin is left.
        Receipts::PkgLocation where = Receipts::parsePkgInfo(row.pkgInfo);
        EXPECT_EQ(Receipts::parseFiles(row.files, where), row.paths) << row.name;
    }
}

TEST(ReceiptsParse, PackageListIsTrimmedInOrder) {
    // The order of the output is kept, not sorted: com.b stays ahead of com.a. Unlike the location
    // value, each line is trimmed, and a line of blanks only is dropped.
    EXPECT_EQ(Receipts::parsePkgs("com.b\n  com.a \t\n\n \t\ncom.c"), (Strings{"com.b", "com.a", "com.c"}));
    EXPECT_TRUE(Receipts::parsePkgs("\n\n").empty());
}

// ---- Through the stand-in tool in a temporary tree ----

constexpr const char* kComponents = "Library/Audio/Plug-Ins/Components";

// GoogleTest makes a new fixture object for each test, so every test starts with its own root and
// no receipts from another one.
class ReceiptsTree : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(demo::installPkgutilStandIn(t.root())); }

    // A failed ASSERT_TRUE marks the test as failed but returns only from this helper; the calling
    // test goes on.
    void receipt(const demo::ReceiptRecipe& recipe) { ASSERT_TRUE(demo::writeReceipt(t.root(), recipe)); }

    // A receipt written by hand, for listings the builder would complete with parent folders.
    void rawReceipt(const std::string& id, const std::string& location, const std::string& files) {
        const std::string folder = demo::receiptsFolder(t.root());
        // A receipt is a pair of files named after the identifier. The .info text holds no
        // package-id line, so the file name alone carries the identifier here.
        t.write(folder + "/" + id + ".info", "version: 3\nlocation: " + location + "\ninstall-time: 9\n");
        t.write(folder + "/" + id + ".files", files);
    }

    ProcessResult tool(const Strings& arguments) const {
        return runProcess(t.sys("/usr/sbin/pkgutil"), arguments);
    }

    // As a member, the root lives from before SetUp until the fixture object is destroyed.
    test::TempRoot t;
};

TEST_F(ReceiptsTree, BundleListedOnlyThroughItsPropertyListIsFound) {
    rawReceipt("com.maker.pkg.synth", kComponents, "Synth.component/Contents/Info.plist\n");
    const std::string bundle = t.sys("/Library/Audio/Plug-Ins/Components/Synth.component");
    t.write(bundle + "/Contents/Info.plist", "<plist/>");

    // Confirms the starting point: asked about the bundle folder itself, the tool names no
    // package, because only the property list has a line in the listing. The query below must find
    // the owner in another way than by that one question.
    EXPECT_TRUE(tool({"--file-info", bundle}).out.find("pkgid:") == std::string::npos);
    EXPECT_EQ(Receipts::packages(bundle), (Ids{"com.maker.pkg.synth"}));
}

TEST_F(ReceiptsTree, PathOwnedByTwoPackagesYieldsBoth) {
    receipt({"com.maker.pkg.au", "1.0", kComponents, {"Synth.component/Contents/Info.plist"}, 1});
    // This receipt has an empty location and spells the whole path in its file entry, while the
    // one above puts the folder into the location. Both forms must lead to the same bundle.
    receipt({"com.maker.pkg.all",
             "2.0",
             "",
             {std::string(kComponents) + "/Synth.component/Contents/MacOS/Synth"},
             2});
    receipt({"com.other.pkg", "1.0", kComponents, {"Other.component/Contents/Info.plist"}, 3});

    EXPECT_EQ(Receipts::packages(t.sys("/Library/Audio/Plug-Ins/Components/Synth.component")),
              (Ids{"com.maker.pkg.all", "com.maker.pkg.au"}));
    // Only com.maker.pkg.all owns the Components folder: with an empty location, the builder lists
    // Library, Library/Audio and so on as parents. The other two receipts have Components as their
    // location and list only what lies below it.
    EXPECT_EQ(Receipts::packages(t.sys("/Library/Audio/Plug-Ins/Components")), (Ids{"com.maker.pkg.all"}));
    EXPECT_TRUE(Receipts::packages(t.sys("/Library/Audio/Plug-Ins/Components/Nobody.component")).empty());
    EXPECT_TRUE(Receipts::packages("/elsewhere/Synth.component").empty());
}

TEST_F(ReceiptsTree, FilesArePhysicalPathsWithTheirParentFolders) {
    receipt({"com.maker.pkg.synth",
             "1.0",
             "/Library/Audio/Plug-Ins/Components/",
             {"Synth.component/Contents/Info.plist", "./Synth.component/Contents/MacOS/Synth"},
             1});

    const std::string base = t.sys("/Library/Audio/Plug-Ins/Components/Synth.component");
    // The slashes around the location and the "./" before the second file must leave no trace in
    // the result. Synth.component and Contents are shared by both files but appear once, each
    // ahead of what it contains.
    EXPECT_EQ(Receipts::files("com.maker.pkg.synth"),
              (Strings{base, base + "/Contents", base + "/Contents/Info.plist", base + "/Contents/MacOS",
                       base + "/Contents/MacOS/Synth"}));
}

TEST_F(ReceiptsTree, AllPackagesAndUnknownIdentifiers) {
    receipt({"com.zeta.pkg", "1", "", {"Applications/Zeta.app"}, 1});
    receipt({"com.alpha.pkg", "1", "", {"Applications/Alpha.app"}, 1});

    // The receipts were written with zeta first, so this also shows that the answer does not
    // follow the order of writing.
    EXPECT_EQ(Receipts::allPackages(), (Strings{"com.alpha.pkg", "com.zeta.pkg"}));
    EXPECT_TRUE(Receipts::files("com.beta.pkg").empty());
    // Identifiers are names, not patterns.
    EXPECT_TRUE(Receipts::files("com.*.pkg").empty());
    // The beginning of an existing identifier is not a match.
    EXPECT_TRUE(Receipts::files("com.alpha").empty());
    // An identifier with slashes must not be followed as a path that leads back to the alpha
    // receipt.
    EXPECT_TRUE(Receipts::files("../receipts/com.alpha.pkg").empty());
    // A package without a receipt has no known bundle that could stay installed, so the answer is
    // true even with nothing to remove.
    EXPECT_TRUE(Receipts::safeToForget("com.beta.pkg", {}));
}

TEST_F(ReceiptsTree, UnknownIdentifierAnswersLikeTheRealTool) {
    // The three commands that take an identifier must fail alike: status 1, nothing on standard
    // output, and the message on standard error.
    for (const char* command : {"--pkg-info", "--files", "--forget"}) {
        ProcessResult result = tool({command, "com.missing"});
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.out, "") << command;
        EXPECT_EQ(result.err, "No receipt for 'com.missing' found at '" + t.root() + "/'.\n") << command;
    }
}

TEST_F(ReceiptsTree, PkgInfoPrintsTheRealToolsLines) {
    receipt({"com.maker.pkg.fx", "2.5.1", kComponents, {"Fx.component"}, 1712345678});
    ProcessResult result = tool({"--pkg-info", "com.maker.pkg.fx"});
    EXPECT_EQ(result.status, 0);
    // The whole text is compared, which pins the order of the lines, the slash that ends the
    // volume and the location without a leading slash. These are the lines that parsePkgInfo
    // reads.
    EXPECT_EQ(result.out, "package-id: com.maker.pkg.fx\nversion: 2.5.1\nvolume: " + t.root() +
                              "/\nlocation: Library/Audio/Plug-Ins/Components\ninstall-time: 1712345678\n");
}

TEST_F(ReceiptsTree, FileInfoOfUnownedPathHasNoStanza) {
    receipt({"com.maker.pkg.fx", "1", kComponents, {"Fx.component"}, 1});
    // The listed name is only a prefix of this one, so a comparison that ignored where the name
    // ends would report an owner.
    const std::string path = t.sys("/Library/Audio/Plug-Ins/Components/Fx.componentX");
    ProcessResult result = tool({"--file-info", path});
    // A path without an owner is no error: the status is 0 and the volume and path lines are still
    // printed, so only the absent pkgid line tells the caller.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "volume: " + t.root() + "/\npath: " + path + "\n");
}

TEST_F(ReceiptsTree, PathsWithBlanksQuotesDollarsAndAccents) {
    // Quotes, a dollar sign, backticks and a bracket pattern would be changed or expanded by a
    // shell or a pattern matcher that took them as syntax. The last characters are outside ASCII.
    const std::string odd = "Maker's \"Best\" $HOME `x` [a-z]* Überklang ♫";
    receipt({"com.maker.pkg.odd", "1", "Library/Application Support", {odd + "/a.b"}, 7});
    const std::string folder = t.sys("/Library/Application Support/" + odd);
    t.write(folder + "/a.b", "data");

    ProcessResult info = tool({"--file-info", folder + "/a.b"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "volume: " + t.root() + "/\npath: " + folder +
                            "/a.b\n\npkgid: com.maker.pkg.odd\n"
                            "pkg-version: 1\ninstall-time: 7\nuid: 0\ngid: 0\nmode: 100644\n");
    // The tool prints paths relative to the package location, parent folder first; Receipts::files
    // turns the same two lines into absolute paths.
    EXPECT_EQ(tool({"--files", "com.maker.pkg.odd"}).out, odd + "\n" + odd + "/a.b\n");
    EXPECT_EQ(Receipts::packages(folder), (Ids{"com.maker.pkg.odd"}));
    EXPECT_EQ(Receipts::files("com.maker.pkg.odd"), (Strings{folder, folder + "/a.b"}));
    // A file name is matched as text: "." and "*" are not wildcards.
    EXPECT_TRUE(Receipts::packages(folder + "/aXb").empty());
    // "Maker" is where the odd folder name begins, but it is not a listed folder.
    EXPECT_TRUE(Receipts::packages(t.sys("/Library/Application Support/Maker")).empty());
}

TEST_F(ReceiptsTree, FileInfoAcceptsUntidyAndLinkedSpellings) {
    receipt({"com.maker.pkg.fx", "1", kComponents, {"Fx.component/Contents/Info.plist"}, 1});
    const Ids owner = {"com.maker.pkg.fx"};
    // Covers a doubled slash, a "." piece and a trailing slash. The next spelling goes through X,
    // which the test never creates, so ".." has to be resolved without that folder on disk.
    EXPECT_EQ(Receipts::packages(t.root() + "//Library/./Audio/Plug-Ins/Components/Fx.component/"), owner);
    EXPECT_EQ(Receipts::packages(t.root() + "/Library/Audio/X/../Plug-Ins/Components/Fx.component"), owner);

    // Run through a link to the tree, the tool still knows the tree's physical paths.
    const std::string link = t.root() + "-link";
    stdfs::create_directory_symlink(t.root(), link);
    ProcessResult result = runProcess(
        link + "/usr/sbin/pkgutil", {"--file-info", t.sys("/" + std::string(kComponents) + "/Fx.component")});
    // The link stands beside the root, not inside it, so the test takes it away itself. Here
    // remove deletes the link and leaves the tree behind it alone.
    stdfs::remove(link);
    EXPECT_NE(result.out.find("pkgid: com.maker.pkg.fx\n"), std::string::npos) << result.out;
}

TEST_F(ReceiptsTree, ForgetMovesTheReceiptAside) {
    receipt({"com.maker.pkg.fx", "1", kComponents, {"Fx.component"}, 1});
    receipt({"com.maker.pkg.keep", "1", kComponents, {"Keep.component"}, 1});
    // A receipt forgotten earlier under the same name is kept as well.
    const std::string attic = demo::receiptsFolder(t.root()) + "/.forgotten";
    t.write(attic + "/com.maker.pkg.fx.info", "version: 0\n");

    ProcessResult result = tool({"--forget", "com.maker.pkg.fx"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Forgot package 'com.maker.pkg.fx' on '" + t.root() + "/'.\n");
    // The attic lies inside the receipts folder, yet what is in it must no longer turn up in the
    // list or in the two queries below.
    EXPECT_EQ(Receipts::allPackages(), (Strings{"com.maker.pkg.keep"}));
    EXPECT_TRUE(Receipts::files("com.maker.pkg.fx").empty());
    EXPECT_TRUE(Receipts::packages(t.sys("/Library/Audio/Plug-Ins/Components/Fx.component")).empty());
    // The seeded .info and the newly forgotten one share a name, so one of them has to carry the
    // suffix .1. No .files was there before, so that one keeps its plain name.
    EXPECT_TRUE(stdfs::exists(attic + "/com.maker.pkg.fx.info"));
    EXPECT_TRUE(stdfs::exists(attic + "/com.maker.pkg.fx.info.1"));
    EXPECT_TRUE(stdfs::exists(attic + "/com.maker.pkg.fx.files"));
}

TEST(ReceiptsNoTool, EveryQueryIsEmptyWhenTheToolIsMissing) {
    test::TempRoot t;
    EXPECT_TRUE(Receipts::packages(t.sys("/Library")).empty());
    EXPECT_TRUE(Receipts::files("com.a").empty());
    EXPECT_TRUE(Receipts::allPackages().empty());
    // With no tool no bundle can be found, so the answer is true. This differs from a query that
    // was cut off, which makes it false in the next test.
    EXPECT_TRUE(Receipts::safeToForget("com.a", {}));
}

// A stand-in that answers one query with an endless stream of lines: the run is stopped at its
// output cap, and what came before the cap is not taken for the answer.
TEST(ReceiptsFloodingTool, AQueryStoppedHalfwayAnswersNothing) {
    for (const std::string floodedQuery : {"--pkgs", "--file-info", "--pkg-info", "--files"}) {
        SCOPED_TRACE(floodedQuery);
        test::TempRoot t;
        const std::string tool = t.sys("/usr/sbin/pkgutil");
        // For the chosen query the script replaces itself with yes, which never ends; the other
        // queries get a proper short answer. The repeated line is itself a valid pkgid line, so
        // com.flood would show up in the result if partial output were parsed.
        t.write(tool,
                "#!/bin/sh\n"
                "[ \"$1\" = '" +
                    floodedQuery +
                    "' ] && exec yes 'pkgid: com.flood'\n"
                    "case \"$1\" in\n"
                    "--pkgs) echo com.maker.pkg ;;\n"
                    "--file-info) printf 'volume: /\\npath: %s\\n\\npkgid: com.maker.pkg\\n' \"$2\" ;;\n"
                    "--pkg-info) printf 'package-id: %s\\nvolume: /\\nlocation: \\n' \"$2\" ;;\n"
                    "--files) echo Library/Caches/Maker ;;\n"
                    "esac\n");
        // The script can only be started once its owner has the right to execute it.
        stdfs::permissions(tool, stdfs::perms::owner_all);
        // Two queries share the last flag because files needs both: the location from --pkg-info
        // and the lines from --files. Losing either one must empty the answer.
        const bool flooded[] = {floodedQuery == "--pkgs", floodedQuery == "--file-info",
                                floodedQuery == "--pkg-info" || floodedQuery == "--files"};

        EXPECT_EQ(Receipts::allPackages(), flooded[0] ? Strings{} : Strings{"com.maker.pkg"});
        EXPECT_EQ(Receipts::packages(t.sys("/Library/Caches/Maker")),
                  flooded[1] ? Ids{} : Ids{"com.maker.pkg"});
        // The script reports "/" as the volume, so the expected path is the bare one and not one
        // under the temporary root.
        EXPECT_EQ(Receipts::files("com.maker.pkg"),
                  flooded[2] ? Strings{} : Strings{"/Library/Caches/Maker"});
        // Not knowing the files, it cannot know that none of them stays installed.
        EXPECT_EQ(Receipts::safeToForget("com.maker.pkg", {}), !flooded[2]);
    }
}

// ---- safeToForget ----

struct ForgetRow {
    const char* name;
    std::string pkg;
    Strings existing;  // documented paths of bundles and files present on disk
    Strings removing;  // documented paths
    // The answer expected from safeToForget: true when no bundle of the package would be left on
    // disk after the removal.
    bool safe;
};

// These paths are written without the temporary root; t.sys puts them below it before they are
// used.
constexpr const char* kVst3 = "/Library/Audio/Plug-Ins/VST3/Fx.vst3";
// No receipt lists this path. It counts for the package because it is the disabled counterpart of
// kVst3.
constexpr const char* kDisabledVst3 = "/Library/Audio/Plug-Ins Disabled/VST3/Fx.vst3";
constexpr const char* kAu = "/Library/Audio/Plug-Ins/Components/Fx.component";
constexpr const char* kPreset = "/Library/Audio/Presets/Maker/Fx/Init.aupreset";

// Package "fx" installed a VST3 and an AU bundle and a preset; package "presets" only the preset.
void writeForgetFixture(const test::TempRoot& t, const Strings& existing) {
    ASSERT_TRUE(demo::installPkgutilStandIn(t.root()));
    // Each bundle is named only through its property list, so the package's bundles have to be
    // derived from paths inside them.
    const Strings fxFiles = {std::string(kVst3) + "/Contents/Info.plist",
                             std::string(kAu) + "/Contents/Info.plist", kPreset};
    ASSERT_TRUE(demo::writeReceipt(t.root(), {"fx", "1", "", fxFiles, 1}));
    ASSERT_TRUE(demo::writeReceipt(t.root(),
                                   {"presets", "1", "Library/Audio/Presets", {"Maker/Fx/Init.aupreset"}, 1}));
    // A bundle is a folder and comes into being through a file written inside it, while the preset
    // is itself a file and is written directly.
    for (const std::string& path : existing)
        t.write(t.sys(path) + (path == kPreset ? "" : "/Contents/Info.plist"), "x");
}

TEST(ReceiptsSafeToForget, OnlyWhenNoBundleOfThePackageStaysInstalled) {
    const ForgetRow rows[] = {
        {"enabled copy outside the batch", "fx", {kVst3, kAu}, {kVst3}, false},
        {"the batch lists every bundle", "fx", {kVst3, kAu, kPreset}, {kVst3, kAu}, true},
        {"the batch lists a folder holding the bundles",
         "fx",
         {kVst3, kAu},
         {"/Library/Audio/Plug-Ins"},
         true},
        {"a name prefix is no folder", "fx", {kVst3}, {"/Library/Audio/Plug-Ins/VST3/Fx"}, false},
        {"disabled copy outside the batch", "fx", {kVst3, kDisabledVst3}, {kVst3, kAu}, false},
        {"disabled copy in the batch too", "fx", {kVst3, kDisabledVst3}, {kVst3, kDisabledVst3}, true},
        {"only the disabled copy is left, and removed", "fx", {kDisabledVst3}, {kDisabledVst3}, true},
        {"all bundles gone already", "fx", {kPreset}, {}, true},
        {"presets only", "presets", {kPreset}, {}, true},
    };
    for (const ForgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempRoot t;
        // The helper's own assertions only leave the helper; this wrapper makes a failed setup end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(writeForgetFixture(t, row.existing));
        Strings removing;
        for (const std::string& path : row.removing) removing.push_back(t.sys(path));

        // Only bundles that exist on disk count. With both bundles in the batch the answer is true
        // although the preset stays. Removing /Library/Audio/Plug-Ins covers both bundles below
        // it, while VST3/Fx does not cover VST3/Fx.vst3. With the enabled copy in the batch and
        // the disabled one outside it, the disabled copy stays and the answer is false.
        EXPECT_EQ(Receipts::safeToForget(row.pkg, removing), row.safe);
    }
}

// A bundle that is a link counts as installed only when the link leads somewhere: one to an
// unplugged drive keeps no receipt.
TEST(ReceiptsSafeToForget, ABundleLinkKeepsTheReceiptOnlyWhenItLeadsSomewhere) {
    struct Row {
        const char* name;
        bool link;
        // Whether bundle content is written: at the link's target when link is true, otherwise at
        // the bundle path itself.
        bool targetThere;
        bool safe;
    };
    const Row rows[] = {
        {"link to an unplugged drive", true, false, true},
        {"link to a bundle on a drive", true, true, false},
        {"real bundle", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempRoot t;
        // Only the receipts are written; no bundle or preset is on disk yet.
        ASSERT_NO_FATAL_FAILURE(writeForgetFixture(t, {}));
        const std::string bundle = t.sys(kVst3);
        const std::string drive = t.sys("/Volumes/Studio/Fx.vst3");
        if (row.targetThere) t.write((row.link ? drive : bundle) + "/Contents/Info.plist", "x");
        if (row.link) {
            // The folder above the link has to exist before the link can be made, and nothing may
            // stand at the bundle path itself.
            t.mkdirs(stdfs::path(bundle).parent_path());
            // Making a link does not need its target, so without targetThere it leads nowhere.
            stdfs::create_directory_symlink(drive, bundle);
        }
        // Nothing is being removed, so any bundle that counts as installed must turn the answer to
        // false.
        EXPECT_EQ(Receipts::safeToForget("fx", {}), row.safe);
    }
}

// ---- The receipt builder ----

TEST(DemoReceipts, ListingAddsParentsOnceBeforeChildren) {
    // The first entry brings in a and a/b, the second is tidied to a/b/d.txt and finds its parents
    // already there, and the later "a" adds nothing. The entry with a line feed is left out, since
    // a listing holds one path per line.
    EXPECT_EQ(demo::receiptListing({"a/b/c.txt", "/a//b/./d.txt", "e", "a", "bad\nline"}),
              (Strings{"a", "a/b", "a/b/c.txt", "a/b/d.txt", "e"}));
}

TEST(DemoReceipts, RefusesIdentifiersThatAreNotFileNames) {
    test::TempRoot t;
    // The identifier becomes part of a file name in the receipts folder, so an empty one, a
    // leading dot, a slash and a line feed are all refused.
    for (const char* id : {"", ".hidden", "com/maker", "com.maker\nx"})
        EXPECT_FALSE(demo::writeReceipt(t.root(), {id, "1", "", {"x"}, 1})) << id;
}

}  // namespace
}  // namespace sorvana
