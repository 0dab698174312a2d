// The administrator script really run by /bin/sh on trees in a temporary system root: it does the
// planned moves and nothing else, never replaces, never writes through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/Executor.h"
#include "fileops/Privileged.h"
#include "l10n/L10n.h"
#include "platform/TrashByHand.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Strings = std::vector<std::string>;
using test::Snapshot;

// Puts real batches of file operations through FileActions with the steps done as the user made to
// refuse, so that the script for the administrator has to do the work and a plain shell runs it on
// a temporary tree. A test builds bundles, presets and receipts, performs a batch with the steps
// from adminOnly(), then compares the report and usually the tree with what it expects. The clock,
// the route and the counters belong to the fixture and are read when a step runs, so a test can
// change the clock or the route between batches. The tree is the stricter witness: snapshots taken
// before and after show changes that the report leaves out.
class ExecutorScript : public ::testing::Test {
protected:
    // The tests compare whole English report lines, so the language is fixed before anything runs.
    // A failed assertion here skips the test body, which keeps a receipt test from running without
    // the package tool it relies on. The Trash folder exists from the start, and tests that want
    // none take it away themselves.
    void SetUp() override {
        L10n::useLanguage("en");
        ASSERT_TRUE(demo::installPkgutilStandIn(t.root()));
        t.mkdirs(t.user(test::kUserTrash));
    }
    void TearDown() override { L10n::useLanguage("en"); }

    // Nothing succeeds as the user, so everything goes through the script.
    FileSteps adminOnly() {
        // Starts from the real steps and replaces only some of them. Existence checks and folder
        // making stay real, so a folder may still be made as the user unless a test refuses
        // createDirectory as well.
        FileSteps steps = FileSteps::system();
        steps.move = [](const std::string&, const std::string&) { return Outcome<void>(Failure{1, "no"}); };
        steps.moveToTrash = [](const std::string&) { return Outcome<std::string>(Failure{1, "no"}); };
        steps.restartRegistrar = [this] { ++restarts; };
        steps.now = [this] { return now; };
        // The route is looked up when the script runs, not when the steps are built, so assigning
        // another one to the fixture is enough to change the shell's tools. The count lets a test
        // show that a whole batch took a single administrator run.
        steps.runPrivileged = [this](const std::string& script) {
            ++runs;
            return Privileged::run(*route, script, true);
        };
        return steps;
    }

    // Turns a full path into the form snapshots use as keys, with the leading slash kept: with a
    // root of /tmp/r, the path /tmp/r/Library/X becomes /Library/X. The path must lie under the
    // root, because the prefix is cut by length and not compared.
    std::string relative(const std::string& path) const { return path.substr(t.root().size()); }

    // A file where the Trash folder should be: neither the user nor the script can use it.
    void blockTrash() {
        // The folder has to go before a file can take its place, and whatever was already trashed
        // goes with it.
        stdfs::remove_all(t.user(test::kUserTrash));
        t.write(t.user(test::kUserTrash), "no Trash here");
    }

    test::TempRoot t;
    // Must be declared before the route, which is initialised from it. Both name one object until
    // a test assigns another route; after that, the scripts recorded here are no longer the ones
    // being run.
    std::shared_ptr<test::ShellScriptRoute> shell = std::make_shared<test::ShellScriptRoute>();
    std::shared_ptr<platform::PrivilegedRoute> route = shell;  // the one adminOnly() runs through
    // The source of the stamp 2024-05-01 10.22.33 in the expected names. It stands still unless a
    // test moves it, so two batches in one test get the same stamp.
    std::chrono::system_clock::time_point now = test::localTime(2024, 5, 1, 10, 22, 33);
    int restarts = 0;
    int runs = 0;
};

TEST_F(ExecutorScript, OddNamesGetExactlyThePlannedMoves) {
    // Each odd part would change the path if a shell read it unquoted: $HOME and the backticks
    // expand, the star matches files, the newline ends a command, and the apostrophe would close a
    // single-quoted string. The name holds both a backslash followed by the letter n and a real
    // newline, so a step that interprets escapes shows up too.
    const std::string odd = "Maker's \"Best\" $HOME `id` \\n\\ back\\slash\nline  Überklang ♫ *";
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe recipe;
    recipe.name = odd;
    const std::string bundle = b.addBundle(recipe);
    const std::string disabled =
        b.pluginFolder(demo::Format::vst3, demo::Scope::system, true) + "/" + odd + ".vst3";
    const std::string preset = t.sys("/Library/Audio/Presets/" + odd + "/" + odd + ".aupreset");
    const std::string folder = t.sys("/Library/Application Support/" + odd);
    // The command substitution is only file content. Had anything evaluated it, /tmp/never would
    // exist at the end of the test.
    t.write(preset, "preset $(touch /tmp/never)");
    t.write(folder + "/a'b/c\"d", "data");
    stdfs::create_symlink("/etc", folder + "/link to etc");
    const std::string id = "com.maker's.\"best\" $x `y` \\z ü";
    ASSERT_TRUE(
        demo::writeReceipt(t.root(), {id, "1", "Library/Audio/Presets", {odd + "/" + odd + ".aupreset"}}));
    // Taken once the trees and the receipt are all written, since the expected tree is derived
    // from it and the receipt's contents are looked up in it further down.
    const Snapshot before = test::snapshot(t.root());

    const OpReport report = FileActions::perform({FileOp::move(bundle, disabled), FileOp::trash(preset),
                                                  FileOp::trash(folder), FileOp::forgetReceipt(id)},
                                                 adminOnly());

    EXPECT_EQ(report.succeeded, (Strings{"Disabled: " + odd + ".vst3", "Moved to Trash: " + odd + ".aupreset",
                                         "Moved to Trash: " + odd, "Receipt forgotten: " + id}));
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(runs, 1);
    // The expected tree is the old one with keys renamed, so contents have to arrive unchanged. A
    // disabled bundle keeps its name, because only trashed items are stamped.
    Snapshot expected = test::moved(before, relative(bundle), relative(disabled));
    // The number after the stamp is the operation's place in the batch, counted from 0. The move
    // is 0, so the preset gets 1 and the folder 2. The stamp goes before the extension, and at the
    // very end of the folder's name, which has none.
    expected =
        test::moved(expected, relative(preset),
                    relative(t.user(test::kUserTrash + "/" + odd + " (2024-05-01 10.22.33-1).aupreset")));
    expected = test::moved(expected, relative(folder),
                           relative(t.user(test::kUserTrash + "/" + odd + " (2024-05-01 10.22.33-2)")));
    const std::string receipts = relative(demo::receiptsFolder(t.root()));
    expected = test::moved(expected, receipts + "/" + id + ".info", receipts + "/.forgotten/" + id + ".info");
    expected =
        test::moved(expected, receipts + "/" + id + ".files", receipts + "/.forgotten/" + id + ".files");
    // The receipt's files, copied first for undo, in the batch's own folder beside the history.
    const std::string kept = relative(FileActions::keptReceiptsFolder());
    // These entries are added rather than moved: the receipt's files are expected both here and in
    // the attic, with the same contents. A receipt file absent from the first snapshot makes at()
    // throw instead of passing unnoticed.
    for (const char* kind : {".info", ".files"})
        expected[kept + "/2024-05-01 10.22.33/" + id + kind] = before.at(receipts + "/" + id + kind);
    // Folders made on the way: the disabled plug-in folder, the receipts' attic and the folders for
    // kept receipts; no fallback folder, since nothing needed it.
    for (const std::string& made :
         {std::string("/Library/Audio/Plug-Ins Disabled"),
          std::string("/Library/Audio/Plug-Ins Disabled/VST3"),
          std::string("/private/var/db/receipts/.forgotten"), relative(t.user("Library")),
          relative(t.user("Library/Application Support")),
          relative(t.user("Library/Application Support/Sorvana")), kept, kept + "/2024-05-01 10.22.33"})
        expected[made] = "dir";
    Snapshot after = test::snapshot(t.root());
#if !defined(__APPLE__)
    // The Trash knows what the administrator put in it, under the original path.
    const std::string info = "/Users/tester/.local/share/Trash/info";
    for (const std::string& name :
         {odd + " (2024-05-01 10.22.33-1).aupreset", odd + " (2024-05-01 10.22.33-2)"}) {
        // Only the head of each record is compared, and the record is then taken out of the
        // snapshot so that the rest can be compared exactly.
        const auto record = after.find(info + "/" + name + ".trashinfo");
        ASSERT_NE(record, after.end()) << name;
        EXPECT_EQ(record->second.rfind("file:[Trash Info]\nPath=", 0), 0u) << record->second;
        after.erase(record);
    }
    // Removes just the folder's own entry. A third record, one that belongs to neither trashed
    // item, would still be in the snapshot and fail the comparison below.
    after.erase(info);
#endif
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(stdfs::exists("/tmp/never"));
}

TEST_F(ExecutorScript, TrashNamesCarryStampAndIndex) {
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe x, y;
    x.name = "X";
    y.format = demo::Format::au;
    y.name = "Y";
    const std::string xPath = b.addBundle(x), yPath = b.addBundle(y);
    const std::string presets = t.sys("/Library/Audio/Presets/Maker/Presets");
    const std::string hidden = t.sys("/Library/Audio/Presets/Maker/.hidden");
    t.write(presets + "/a.preset", "a");
    t.write(hidden, "h");

    const OpReport report = FileActions::perform(
        {FileOp::trash(xPath), FileOp::trash(yPath), FileOp::trash(presets), FileOp::trash(hidden)},
        adminOnly());

    EXPECT_EQ(report.failed.size(), 0u);
    // Again the index is the place in the batch. The dot that starts .hidden does not begin an
    // extension, so the stamp follows the whole name, as it does for the folder Presets.
    for (const char* name : {"X (2024-05-01 10.22.33-0).vst3", "Y (2024-05-01 10.22.33-1).component",
                             "Presets (2024-05-01 10.22.33-2)", ".hidden (2024-05-01 10.22.33-3)"})
        EXPECT_TRUE(stdfs::exists(t.user(test::kUserTrash + "/") + name)) << name;
    // The batch trashes an Audio Unit but holds no restart operation. The registrar is restarted
    // once all the same, and the report has no line for it because nobody asked for it.
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(std::find(report.succeeded.begin(), report.succeeded.end(),
                          "Audio Unit registry restarted") == report.succeeded.end());
}

// A dry run shows the script before anything happens; it must be the one that then runs, and
// building it must change nothing.
TEST_F(ExecutorScript, BuiltScriptIsTheOneThatRuns) {
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe x;
    x.name = "X";
    const std::string bundle = b.addBundle(x);
    const std::string disabled = b.pluginFolder(demo::Format::vst3, demo::Scope::system, true) + "/X.vst3";
    const std::string presets = t.sys("/Library/Audio/Presets/Maker/Presets");
    t.write(presets + "/a.preset", "a");
    ASSERT_TRUE(demo::writeReceipt(
        t.root(), {"com.maker.pkg", "1", "Library/Audio/Presets", {"Maker/Presets/a.preset"}}));
    // The receipt comes first although the folder holding its file is trashed later, so the
    // comparison also covers a batch whose listed order is not the order the work needs.
    const std::vector<FileOp> ops = {FileOp::forgetReceipt("com.maker.pkg"), FileOp::move(bundle, disabled),
                                     FileOp::trash(presets), FileOp::restartAURegistrar()};
    const Snapshot before = test::snapshot(t.root());

    const std::string built = FileActions::privilegedScript(ops, adminOnly());
    EXPECT_EQ(test::snapshot(t.root()), before);
    EXPECT_EQ(runs, 0);
    // Restarting the registrar is not work for the script, so a batch of nothing else gives an
    // empty one and calls for no administrator run.
    EXPECT_EQ(FileActions::privilegedScript({FileOp::restartAURegistrar()}, adminOnly()), "");

    const OpReport report = FileActions::perform(ops, adminOnly());
    EXPECT_TRUE(report.failed.empty());
    ASSERT_EQ(shell->scripts.size(), 1u);
    // The two texts can only match because the clock stands still: the stamp is part of the names
    // in the script, and a second's difference between building and running would change them.
    EXPECT_EQ(shell->scripts[0], built);
}

TEST_F(ExecutorScript, SameSecondTwiceNeverReplaces) {
    // The hour that repeats when summer time ends gives the same names as two batches in one second.
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/X.vst3");
    const Strings contents = {"first", "second", "third"};
    for (const std::string& content : contents) {
        t.write(item + "/Contents/Info.plist", content);
        // The item is made anew at the same path each round, and with the same clock and index 0
        // it wants the same stamped name. The first goes to the Trash, the second finds that name
        // taken and goes to the fallback folder, and the third finds both taken, so it fails and
        // stays where it was.
        const OpReport report = FileActions::perform({FileOp::trash(item)}, adminOnly());
        if (content == "first") {
            EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: X.vst3"});
        } else if (content == "second") {
            EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: X.vst3 (in «Sorvana - to delete»)"});
        } else {
            EXPECT_TRUE(report.succeeded.empty());
            EXPECT_EQ(report.failed.size(), 1u);
        }
    }
    const std::string name = "/X (2024-05-01 10.22.33-0).vst3";
    EXPECT_EQ(test::snapshot(t.user(test::kUserTrash) + name),
              (Snapshot{{"/Contents", "dir"}, {"/Contents/Info.plist", "file:first"}}));
    EXPECT_EQ(test::snapshot(t.user("Sorvana - to delete") + name),
              (Snapshot{{"/Contents", "dir"}, {"/Contents/Info.plist", "file:second"}}));
    EXPECT_EQ(test::readAll(item + "/Contents/Info.plist"), "third");
}

TEST_F(ExecutorScript, LinksInTheHomeAreNeverWrittenThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "handing folders over needs root";
    const std::string target = t.sys("/Library/Application Support/Shared");
    t.mkdirs(target);
    // Gives the folder an owner that can be recognised, so that handing it over through a link
    // would show in the check at the end of each round.
    ASSERT_EQ(chown(target.c_str(), 4242, 4242), 0);
    const std::string fallback = t.user("Sorvana - to delete");
    const std::string trash = t.user(test::kUserTrash);
    const struct {
        const char* name;
        std::string trashTo;     // "" for no Trash folder at all
        std::string fallbackTo;  // "" for no fallback folder; a link otherwise
    } rows[] = {
        {"fallback folder links to a system folder", "", target},
        {"fallback folder is a dangling link", "", target + "/missing"},
        {"Trash links to a system folder, fallback links too", target, target},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        stdfs::remove_all(trash);
        stdfs::remove_all(fallback);
        // Without a link to make, a plain file blocks the place instead of leaving it free, so the
        // Trash folder cannot simply be created there.
        if (row.trashTo.empty())
            t.write(trash, "no Trash here");
        else
            stdfs::create_symlink(row.trashTo, trash);
        // Creating a link does not look at its target, so it may dangle. A test that follows links
        // reports such a path as missing, which is how a script could be led to make a folder on
        // the far side.
        stdfs::create_symlink(row.fallbackTo, fallback);
        const std::string item = t.sys("/Library/Audio/Presets/Init.preset");
        t.write(item, "init");
        const Snapshot before = test::snapshot(t.root());

        const OpReport report = FileActions::perform({FileOp::trash(item)}, adminOnly());

        EXPECT_TRUE(report.succeeded.empty());
        EXPECT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(test::snapshot(t.root()), before);
        // A snapshot says no more of a folder than that it is one, so its owner is read
        // separately. A changed owner would otherwise pass the comparison above.
        struct stat st {};
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4242u);
    }
}

TEST_F(ExecutorScript, FallbackFolderMadeByTheScriptOnlyWhereNothingIsInTheWay) {
    blockTrash();
    const std::string item = t.sys("/Library/Audio/Presets/Init.preset");
    t.write(item, "init");
    FileSteps steps = adminOnly();
    // With folder making refused as the user, the fallback folder can only come from the script.
    steps.createDirectory = [](const std::string&) { return Outcome<void>(Failure{1, "no"}); };

    OpReport report = FileActions::perform({FileOp::trash(item)}, steps);

    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: Init.preset (in «Sorvana - to delete»)"});
    EXPECT_EQ(test::readAll(t.user("Sorvana - to delete/Init (2024-05-01 10.22.33-0).preset")), "init");
    EXPECT_TRUE(stdfs::is_directory(stdfs::symlink_status(t.user("Sorvana - to delete"))));

    // A plain file in its place stays, and the item with it.
    stdfs::remove_all(t.user("Sorvana - to delete"));
    // The same steps run again with the Trash still blocked. The item is written anew because the
    // first batch took it away.
    t.write(t.user("Sorvana - to delete"), "mine");
    t.write(item, "init");
    report = FileActions::perform({FileOp::trash(item)}, steps);
    EXPECT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(test::readAll(t.user("Sorvana - to delete")), "mine");
    EXPECT_EQ(test::readAll(item), "init");
}

// A name too long for the stamp and the record loses the end of its stem, not its extension; the
// item reaches the Trash and no fallback folder is made.
TEST_F(ExecutorScript, LongNameGetsAShorterStampedNameInTheTrash) {
    // With .vst3 the name is 251 bytes, which fits the usual limit of 255 for a file name. The
    // stamp and index add 24, and the resulting 275 would not fit.
    const std::string stem(246, 'n');
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/" + stem + ".vst3");
    t.write(item + "/Contents/x", "x");

    const OpReport report = FileActions::perform({FileOp::trash(item)}, adminOnly());

    EXPECT_TRUE(report.failed.empty());
    // The 29 is the 24 characters of the stamp with its leading space, brackets and index, plus
    // the 5 of .vst3. An index of two digits or another extension would change it. The assertion
    // below confirms that the stem was long enough to fill the name to the limit.
    const std::string name =
        stem.substr(0, platform::fs::kTrashNameMax - 29) + " (2024-05-01 10.22.33-0).vst3";
    ASSERT_EQ(name.size(), platform::fs::kTrashNameMax);
    EXPECT_EQ(test::readAll(t.user(test::kUserTrash + "/" + name + "/Contents/x")), "x");
    EXPECT_FALSE(stdfs::exists(item));
    EXPECT_FALSE(stdfs::exists(t.user("Sorvana - to delete")));
}

// The fallback folder is made for an item that goes in: when the move fails there too, the folder
// the script made goes again, and one that was there already stays.
TEST_F(ExecutorScript, FallbackFolderTheItemNeverReachedIsNotLeftBehind) {
    test::writeFailingTool(t.root() + "/.fakebin", "mv");
    route = std::make_shared<test::ShellScriptRoute>(t.root() + "/.fakebin");
    const std::string item = t.sys("/Library/Audio/Presets/Init.preset");
    t.write(item, "init");
    const std::string fallback = t.user("Sorvana - to delete");
    // The round without a folder has to come first, since the folder made for the second one
    // stays. The failing mv stops the item at the Trash and again at the fallback folder, so both
    // rounds reach the clean-up.
    for (const bool already : {false, true}) {
        SCOPED_TRACE(already ? "folder already there" : "no folder before");
        if (already) t.mkdirs(fallback);

        const OpReport report = FileActions::perform({FileOp::trash(item)}, adminOnly());

        EXPECT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(test::readAll(item), "init");
        EXPECT_EQ(stdfs::is_directory(stdfs::symlink_status(fallback)), already);
        EXPECT_TRUE(stdfs::is_empty(t.user(test::kUserTrash)));
    }
}

// A link planted after the user's look is still not followed by root: the script checks every folder
// on the way down from where both places meet, before and after making the missing ones.
TEST_F(ExecutorScript, MoveNeverGoesThroughALinkOnTheWay) {
    const std::string bundle = t.sys("/Library/Audio/Plug-Ins/VST3/One.vst3");
    const std::string disabled = t.sys("/Library/Audio/Plug-Ins Disabled");
    const std::string outside = t.sys("/etc-stand-in");
    const struct {
        const char* name;
        std::string link;
        std::string to;
    } rows[] = {
        {"format folder", disabled + "/VST3", disabled + "/VST3/One.vst3"},
        {"disabled folder", disabled, disabled + "/VST3/One.vst3"},
        {"disabled folder with a folder still to make", disabled, disabled + "/New/One.vst3"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // remove_all takes away a link itself and not what it points to, so a link left by the
        // previous round goes without touching the outside folder.
        stdfs::remove_all(disabled);
        stdfs::remove_all(outside);
        t.mkdirs(outside + "/VST3");
        t.write(bundle + "/Contents/x", "x");
        t.mkdirs(disabled);
        stdfs::remove_all(r.link);
        // Whichever folder is the link, the path through Plug-Ins Disabled/VST3 ends in the same
        // outside folder: a link at the upper level points to its parent, a link at the lower
        // level points straight to it.
        stdfs::create_directory_symlink(r.link == disabled ? outside : outside + "/VST3", r.link);
        FileSteps steps = adminOnly();
        // Makes the user's own check of the folders pass, as if the link had appeared just after
        // it. Only the check inside the script is left to refuse the move.
        steps.throughRealFolders = [](const std::string&, const std::string&, bool) {
            return Outcome<void>();
        };
        // Otherwise the user pass could make the missing folder through the link before the script
        // ran, and the last row would no longer test the script.
        steps.createDirectory = [](const std::string&) { return Outcome<void>(Failure{1, "no"}); };

        const OpReport report = FileActions::perform({FileOp::move(bundle, r.to)}, steps);

        EXPECT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(test::readAll(bundle + "/Contents/x"), "x");
        EXPECT_TRUE(stdfs::is_empty(outside + "/VST3"));
        EXPECT_FALSE(stdfs::exists(outside + "/New"));
    }
}

#if !defined(__APPLE__)
// The user's Trash behind a link is no Trash for root either: the item goes to the fallback folder.
// (The Mac's Trash is right in the home: a link there is the Trash folder itself, tested above.)
TEST_F(ExecutorScript, TrashBehindALinkIsPassedBy) {
    const std::string outside = t.sys("/etc-stand-in");
    t.mkdirs(outside + "/files");
    t.mkdirs(outside + "/info");
    // The link replaces the folder above the one that receives items. The files and info folders
    // behind it are real, so looking only at the last folder of the path would find a usable
    // Trash.
    const std::string trash(stdfs::path(t.user(test::kUserTrash)).parent_path());
    stdfs::remove_all(trash);
    stdfs::create_directory_symlink(outside, trash);
    const std::string item = t.sys("/Library/Audio/Presets/Init.preset");
    t.write(item, "init");

    const OpReport report = FileActions::perform({FileOp::trash(item)}, adminOnly());

    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: Init.preset (in «Sorvana - to delete»)"});
    EXPECT_EQ(test::readAll(t.user("Sorvana - to delete/Init (2024-05-01 10.22.33-0).preset")), "init");
    EXPECT_TRUE(stdfs::is_empty(outside + "/files"));
    EXPECT_TRUE(stdfs::is_empty(outside + "/info"));
}
#endif

TEST_F(ExecutorScript, MovedItemCountsEvenWhenItCannotBeHandedOver) {
    test::writeFailingTool(t.root() + "/.fakebin", "chown");
    route = std::make_shared<test::ShellScriptRoute>(t.root() + "/.fakebin");
    const std::string a = t.sys("/Library/Audio/Presets/A.preset"),
                      b = t.sys("/Library/Audio/Presets/B.preset");
    t.write(a, "a");
    t.write(b, "b");

    // The handover comes after the move. Calling the item failed because chown failed would report
    // it as still in place while it lies in the Trash.
    OpReport report = FileActions::perform({FileOp::trash(a)}, adminOnly());
    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: A.preset"});
    EXPECT_EQ(test::readAll(t.user(test::kUserTrash + "/A (2024-05-01 10.22.33-0).preset")), "a");

    blockTrash();
    report = FileActions::perform({FileOp::trash(b)}, adminOnly());
    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: B.preset (in «Sorvana - to delete»)"});
    // The single note is the one about the fallback folder; the failed handover adds none.
    EXPECT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(test::readAll(t.user("Sorvana - to delete/B (2024-05-01 10.22.33-0).preset")), "b");
}

// An mv that fails leaves what it made where it was going; the script counts entries and bytes on
// both sides before it believes the item is whole there, and takes its own half copy away again.
TEST_F(ExecutorScript, FailedMoveCountsOnlyWhatIsWholeWhereItWent) {
    enum Original { whole, part, gone };
    const struct {
        const char* name;
        // Shell text that sees the source as $1 and the destination as $2, so it depends on the
        // script passing the two paths to mv as its first arguments.
        const char* mv;  // what the failing mv did before it failed
        bool trashed;    // whole in the Trash afterwards
        Original original;
        bool noted;  // the report says part of the original is left
    } rows[] = {
        {"copied half, as on a full disk",
         "mkdir -p \"$2/Contents\"; cp \"$1/Contents/Info.plist\" \"$2/Contents/\"; "
         "head -c 3 \"$1/Contents/Engine\" > \"$2/Contents/Engine\"",
         false, whole, false},
        {"copied all the files, one of them short",
         "cp -R \"$1\" \"$2\"; head -c 3 \"$1/Contents/Engine\" > \"$2/Contents/Engine\"", false, whole,
         false},
        {"copied whole, the original stays", "cp -R \"$1\" \"$2\"", true, whole, true},
        {"copied whole, part of the original removed", "cp -R \"$1\" \"$2\" && rm \"$1/Contents/Info.plist\"",
         true, part, true},
        {"moved whole and still said it failed", "cp -R \"$1\" \"$2\" && rm -rf \"$1\"", true, gone, false},
    };
    const std::string fakeBin = t.root() + "/.fakebin";
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Whatever the row's commands achieved, the tool ends with status 1. The exit status
        // therefore cannot tell the rows apart, and the script has to look at the files.
        t.write(fakeBin + "/mv", std::string("#!/bin/sh\n") + row.mv + "\nexit 1\n");
        chmod((fakeBin + "/mv").c_str(), 0755);
        route = std::make_shared<test::ShellScriptRoute>(fakeBin);
        const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/Big" + std::to_string(++n) + ".vst3");
        t.write(item + "/Contents/Info.plist", "plist");
        // Large enough for a short copy to show. The files hold 5, 4096 and 6 bytes, 4107 in all;
        // with Engine cut to 3 bytes the copy holds 14 while the number of entries is the same, so
        // only the byte count gives that row away. The half copy also lacks the Resources folder.
        t.write(item + "/Contents/Engine", std::string(4096, 'e'));
        t.write(item + "/Contents/Resources/Factory.preset", "preset");
        const Snapshot complete = test::snapshot(item);
        // Moves the clock before the expected name is worked out, since the name and the batch
        // must use the same second. With a new number for each item as well, nothing left by an
        // earlier row can satisfy a check of this one.
        now += std::chrono::seconds(1);
        const std::string name = "Big" + std::to_string(n) + " (" + FileActions::timeStamp(now) + "-0).vst3";

        const FileActions::BatchOutcome outcome = FileActions::performRecorded({FileOp::trash(item)}, adminOnly());

        const std::string inTrash = t.user(test::kUserTrash + "/" + name);
        ASSERT_EQ(outcome.entries.size(), 1u);
        EXPECT_EQ(outcome.entries[0].result,
                  row.trashed ? JournalEntry::Result::succeeded : JournalEntry::Result::failed);
        EXPECT_EQ(outcome.report.succeeded.size(), row.trashed ? 1u : 0u);
        EXPECT_EQ(outcome.report.failed.size(), row.trashed ? 0u : 1u);
        for (const OpFailure& failure : outcome.report.failed) EXPECT_FALSE(failure.reason.empty());
        EXPECT_EQ(outcome.report.notes.size(), row.noted ? 1u : 0u);
        EXPECT_EQ(stdfs::exists(inTrash), row.trashed);
        if (row.trashed) {
            EXPECT_EQ(test::snapshot(inTrash), complete);
            // The recorded entry has to name the stamped path the item really reached, even though
            // mv reported a failure.
            EXPECT_EQ(outcome.entries[0].wentTo, inTrash);
        }
        if (row.original == gone) {
            EXPECT_FALSE(stdfs::exists(item));
        } else {
            // The script must not finish or undo what mv did to the original: it is complete, or
            // lacks just the one file the row's commands removed.
            Snapshot left = complete;
            if (row.original == part) left.erase("/Contents/Info.plist");
            EXPECT_EQ(test::snapshot(item), left) << "the original is as the mv left it";
        }
        const std::string fallback = t.user(FileActions::fallbackFolderName());
        EXPECT_FALSE(stdfs::exists(fallback + "/" + name)) << "no half copy in the fallback folder";
#if !defined(__APPLE__)
        EXPECT_EQ(stdfs::exists(t.user(".local/share/Trash/info/" + name + ".trashinfo")), row.trashed)
            << "the Trash records only what it holds";
#endif
    }
}

TEST_F(ExecutorScript, ReceiptGoesOnlyOnceItsBundlesAreGone) {
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe recipe;
    recipe.name = "Fx";
    const std::string bundle = b.addBundle(recipe);
    const std::string receipts = demo::receiptsFolder(t.root());
    // One receipt lists the bundle folder, one only a file inside it, as some installers do.
    ASSERT_TRUE(
        demo::writeReceipt(t.root(), {"com.fx.folder", "1", "Library/Audio/Plug-Ins/VST3", {"Fx.vst3/x"}}));
    ASSERT_TRUE(demo::writeReceipt(t.root(), {"com.fx.inner", "1", "", {}}));
    // Replaces the empty list with a single path deep inside the bundle, so the bundle has to be
    // recognised from a file it contains.
    t.write(receipts + "/com.fx.inner.files", "Library/Audio/Plug-Ins/VST3/Fx.vst3/Contents/Info.plist\n");
    // The bundle cannot leave: no Trash and the fallback place is taken.
    blockTrash();
    t.write(t.user("Sorvana - to delete"), "taken");

    OpReport report = FileActions::perform({FileOp::forgetReceipt("com.fx.folder"),
                                            FileOp::forgetReceipt("com.fx.inner"), FileOp::trash(bundle)},
                                           adminOnly());

    EXPECT_TRUE(report.succeeded.empty());
    // One failure is the bundle, and the other two are the receipts that cover it. Forgetting them
    // while the bundle is still installed would lose the record of what was installed.
    EXPECT_EQ(report.failed.size(), 3u);
    EXPECT_TRUE(stdfs::exists(receipts + "/com.fx.folder.info"));
    EXPECT_TRUE(stdfs::exists(receipts + "/com.fx.inner.info"));

    // With the way clear the same batch forgets both, the receipt lines running after the trash.
    stdfs::remove(t.user("Sorvana - to delete"));
    // The Trash is still blocked, so the bundle goes to the fallback folder. Having left its
    // installed place is enough for its receipts to be forgotten.
    report = FileActions::perform({FileOp::forgetReceipt("com.fx.folder"),
                                   FileOp::forgetReceipt("com.fx.inner"), FileOp::trash(bundle)},
                                  adminOnly());
    EXPECT_EQ(report.failed.size(), 0u);
    EXPECT_FALSE(stdfs::exists(receipts + "/com.fx.folder.info"));
    EXPECT_FALSE(stdfs::exists(receipts + "/com.fx.inner.info"));
}

TEST_F(ExecutorScript, MoveNeverReplacesWhatAppearedMeanwhile) {
    // The user pass saw a free destination; by the time the script runs something is there.
    const std::string from = t.sys("/Library/Audio/Plug-Ins/VST3/X.vst3");
    const std::string to = t.sys("/Library/Audio/Plug-Ins Disabled/VST3/X.vst3");
    const Strings obstacles = {"folder", "file", "dangling link"};
    for (const std::string& obstacle : obstacles) {
        SCOPED_TRACE(obstacle);
        t.write(from + "/Contents/Info.plist", "mine");
        stdfs::remove_all(to);
        if (obstacle == "folder") t.write(to + "/Contents/Info.plist", "theirs");
        if (obstacle == "file") t.write(to, "theirs");
        // Comes last for a reason: create_symlink makes no parent folders, and the writes of the
        // earlier rounds have left them in place.
        if (obstacle == "dangling link") stdfs::create_symlink(t.sys("/nowhere"), to);
        const Snapshot before = test::snapshot(t.root());
        FileSteps steps = adminOnly();
        // The user pass is told that the destination is free, which leaves the script as the only
        // one to notice the obstacle. A bare mv onto an existing folder would put the bundle
        // inside it.
        steps.exists = [](const std::string&) { return false; };

        const OpReport report = FileActions::perform({FileOp::move(from, to)}, steps);

        EXPECT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(test::snapshot(t.root()), before);
    }
}

TEST_F(ExecutorScript, CancelledAuthorisationKeepsWhatTheUserPassDid) {
    const std::string easy = t.user("Library/Audio/Presets/Easy.preset");
    const std::string hard1 = t.sys("/Library/Audio/Presets/Hard1.preset");
    const std::string hard2 = t.sys("/Library/Audio/Presets/Hard2.preset");
    for (const std::string& path : {easy, hard1, hard2}) t.write(path, "x");
    ASSERT_TRUE(demo::writeReceipt(t.root(), {"com.hard", "1", "Library/Audio/Presets", {"Hard1.preset"}}));
    FileSteps steps = FileSteps::system();
    // The real step is copied into the lambda before the assignment replaces it, so the call
    // inside reaches the original and not itself. Only the preset in the home gets through; the
    // other two are left for the administrator.
    steps.moveToTrash = [real = steps.moveToTrash, easy](const std::string& path) {
        return path == easy ? real(path) : Outcome<std::string>(Failure{1, "no"});
    };
    // Answers as a dismissed dialog does and runs nothing, so any change to the tree comes from
    // the user pass.
    steps.runPrivileged = [this](const std::string&) {
        ++runs;
        return ProcessResult{1, "", "User canceled. (-128)"};
    };
    const Snapshot before = test::snapshot(t.root());

    const OpReport report =
        FileActions::perform(FileActions::trashOps({easy, hard1, hard2}, {"com.hard"}), steps);

    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: Easy.preset"});
    // Four operations went in, three trashes and one receipt. One was done as the user, and the
    // dismissed dialog accounts for the other three, the receipt included.
    ASSERT_EQ(report.failed.size(), 3u);
    for (const OpFailure& failure : report.failed) EXPECT_EQ(failure.reason, "Authorisation cancelled.");
    EXPECT_EQ(runs, 1);
    // Only the user's own Trash changed.
    Snapshot after = test::snapshot(t.root());
    EXPECT_FALSE(stdfs::exists(easy));
    for (const std::string& path : {hard1, hard2})
        EXPECT_EQ(after.at(relative(path)), before.at(relative(path)));
    EXPECT_EQ(after.count(relative(demo::receiptsFolder(t.root()) + "/com.hard.info")), 1u);
    EXPECT_EQ(after.count("/Users/tester/Sorvana - to delete"), 0u);  // made only when the script needs it
}

}  // namespace
}  // namespace sorvana
