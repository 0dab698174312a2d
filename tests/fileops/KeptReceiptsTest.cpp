// A receipt the administrator's script forgets is first copied beside the history, and undo gives
// it back to the package tool: checked with the stand-in pkgutil in a temporary system root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "demo/Receipts.h"
#include "fileops/Executor.h"
#include "fileops/Journal.h"
#include "fileops/Privileged.h"
#include "fileops/Undo.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kId = "com.foo.pkg";

class KeptReceipts : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::useLanguage("en");
        ASSERT_TRUE(demo::installPkgutilStandIn(t.root()));
        t.mkdirs(t.user(test::kUserTrash));
        t.write(preset, "preset");
        // com.foo.pkg.extra starts with the id and is another receipt; a file whose kind holds a
        // dot is no file of the receipt either.
        ASSERT_TRUE(demo::writeReceipt(t.root(), {kId, "1", "Library/Audio/Presets", {"Foo/a.preset"}}));
        ASSERT_TRUE(demo::writeReceipt(
            t.root(), {"com.foo.pkg.extra", "1", "Library/Audio/Presets", {"Foo/b.preset"}}));
        // An extra dot in the kind must keep this file out of the copy; the first test checks that
        // it is still in place after forgetting.
        t.write(receipts + "/com.foo.pkg.info.old", "an older copy");
    }
    void TearDown() override { L10n::useLanguage("en"); }

    FileSteps steps(const std::string& fakeBin = {}) {
        FileSteps s = FileSteps::system();
        s.restartRegistrar = [] {};
        s.now = [] { return test::localTime(2024, 5, 1, 10, 22, 33); };
        auto route = std::make_shared<test::ShellScriptRoute>(fakeBin);
        // Holding the shared pointer by value keeps the route alive for as long as a copy of these
        // steps exists. The last argument asks for the in-process shape of the answer, with status
        // 0 or 1.
        s.runPrivileged = [route](const std::string& script) {
            return Privileged::run(*route, script, true);
        };
        return s;
    }

    // Joins the steps, the journal path and the existence check into what Undo needs. The steps
    // are copied, but the journal is read through this fixture, so a recorder must not outlive the
    // test that made it.
    Undo::Recorder recorder(FileSteps s) const {
        return {[s](const std::vector<FileOp>& batch, const FileActions::JournalSink& sink) {
                    return FileActions::performRecorded(batch, s, sink);
                },
                [this] { return journal; }, [](const std::string& p) { return platform::fs::exists(p); }};
    }

    // Returns the tool's output without empty lines. The exit status is not looked at: a run that
    // prints nothing gives an empty list, which is why callers first assert that the list they
    // compare with has something in it.
    Strings pkgutil(const Strings& arguments) const {
        const ProcessResult result = runProcess(t.sys("/usr/sbin/pkgutil"), arguments);
        Strings lines;
        for (std::string_view line : platform::text::lines(result.out))
            if (!line.empty()) lines.emplace_back(line);
        return lines;
    }
    // Compares whole lines, so com.foo.pkg.extra does not make com.foo.pkg look known.
    bool known(const std::string& id) const {
        const Strings pkgs = pkgutil({"--pkgs"});
        return std::find(pkgs.begin(), pkgs.end(), id) != pkgs.end();
    }

    // Sorted, because directory iteration has no fixed order. With the error code a folder that is
    // not there gives an empty list instead of an exception, so an empty result means missing or
    // empty.
    static Strings names(const std::string& folder) {
        Strings found;
        std::error_code ec;
        for (const auto& entry : stdfs::directory_iterator(folder, ec))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declared first: the paths below are built from it, and members are initialised in the order
    // of their declaration.
    test::TempRoot t;
    const std::string receipts = demo::receiptsFolder(t.root());
    const std::string preset = t.sys("/Library/Audio/Presets/Foo/a.preset");
    const std::string journal = t.user("Library/Application Support/Sorvana/history.jsonl");
    const std::string kept = t.user("Library/Application Support/Sorvana/Forgotten receipts");
    // The fixed clock's 10:22:33 on 2024-05-01, written with dots between hours, minutes and
    // seconds.
    const std::string batchFolder = kept + "/2024-05-01 10.22.33";
};

TEST_F(KeptReceipts, ForgettingCopiesExactlyTheReceiptsFilesFirst) {
    const Strings files = pkgutil({"--files", kId});
    ASSERT_FALSE(files.empty());
    // A folder another batch of the same second made is passed.
    t.mkdirs(batchFolder);

    // The order of the two operations is the order of the entries: index 0 is the preset, index 1
    // the receipt.
    const FileActions::BatchOutcome outcome =
        FileActions::performRecorded({FileOp::trash(preset), FileOp::forgetReceipt(kId)}, steps());

    EXPECT_TRUE(outcome.report.failed.empty());
    EXPECT_EQ(outcome.report.succeeded,
              (Strings{"Moved to Trash: a.preset", "Receipt forgotten: com.foo.pkg"}));
    EXPECT_FALSE(known(kId));
    EXPECT_TRUE(known("com.foo.pkg.extra"));
    // The plain name is taken, so the copy goes to "2024-05-01 10.22.33-2".
    const std::string folder = batchFolder + "-2";
    EXPECT_EQ(names(folder), (Strings{"com.foo.pkg.files", "com.foo.pkg.info"}));
    EXPECT_EQ(platform::fs::readFile(folder + "/com.foo.pkg.files", 4096),
              platform::fs::readFile(receipts + "/.forgotten/com.foo.pkg.files", 4096));
    EXPECT_TRUE(names(batchFolder).empty());
    EXPECT_TRUE(stdfs::exists(receipts + "/com.foo.pkg.info.old"));
    ASSERT_EQ(outcome.entries.size(), 2u);
    EXPECT_EQ(outcome.entries[1].result, JournalEntry::Result::succeeded);
    EXPECT_EQ(outcome.entries[1].wentTo, folder);
    // A forgotten receipt counts as a change because wentTo names its copy; the last test shows
    // the same result with an empty wentTo counting as none.
    EXPECT_TRUE(outcome.entries[1].changedSomething());
}

// Without a copy forgetting could not be undone, so it does not happen.
TEST_F(KeptReceipts, AReceiptThatCannotBeCopiedIsNotForgotten) {
    const std::string fakeBin = t.sys("/fake-bin");
    const std::string elsewhere = t.sys("/elsewhere");
    struct Row {
        const char* fault;
        std::function<void()> make;
        std::string bin;
    };
    const std::vector<Row> rows = {
        {"cp fails", [&] { test::writeFailingTool(fakeBin, "cp"); }, fakeBin},
        {"the folder for kept receipts leads elsewhere",
         [&] {
             t.mkdirs(elsewhere);
             t.mkdirs(std::string(stdfs::path(kept).parent_path()));
             stdfs::create_symlink(elsewhere, kept);
         },
         {}},
        {"Sorvana's data folder is a file",
         [&] { t.write(t.user("Library/Application Support/Sorvana"), "not a folder"); },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        // Takes away what the row before set up, be it a folder, a link or a file. remove_all
        // deletes a link itself and does not follow it.
        stdfs::remove_all(t.user("Library/Application Support"));
        stdfs::remove_all(fakeBin);
        row.make();
        const Strings before = names(receipts);

        const FileActions::BatchOutcome outcome =
            FileActions::performRecorded({FileOp::forgetReceipt(kId)}, steps(row.bin));

        EXPECT_TRUE(outcome.report.succeeded.empty());
        EXPECT_TRUE(outcome.report.failed.empty());
        // A receipt that is kept shows up as a note, neither as a success nor as a failure, and
        // its entry gets the result kept.
        EXPECT_EQ(outcome.report.notes,
                  (Strings{"Kept the receipt com.foo.pkg: it could not be copied so that undo can bring it "
                           "back, so it was not forgotten."}));
        EXPECT_EQ(names(receipts), before) << "nothing forgotten";
        EXPECT_EQ(outcome.entries.at(0).result, JournalEntry::Result::kept);
        EXPECT_TRUE(outcome.entries.at(0).wentTo.empty());
        // With the link in place, a copy that followed it would have landed here.
        EXPECT_TRUE(names(elsewhere).empty());
    }
}

TEST_F(KeptReceipts, UndoGivesTheReceiptBackToThePackageTool) {
    // What the tool says before forgetting is the measure for what it must say after undo.
    const Strings files = pkgutil({"--files", kId});
    const Strings info = pkgutil({"--pkg-info", kId});
    ASSERT_FALSE(files.empty());
    const Undo::Recorder r = recorder(steps());
    const OpReport done = Undo::performAndRecord(r, {FileOp::trash(preset), FileOp::forgetReceipt(kId)});
    ASSERT_TRUE(done.failed.empty());
    ASSERT_FALSE(known(kId));

    const OpReport undone = Undo::undoLast(r);

    EXPECT_TRUE(undone.failed.empty());
    // The text after << is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(undone.notes.empty()) << undone.notes.front();
    EXPECT_EQ(undone.succeeded, (Strings{"Put back: a.preset", "Receipt put back: com.foo.pkg"}));
    EXPECT_TRUE(known(kId));
    EXPECT_EQ(pkgutil({"--files", kId}), files);
    EXPECT_EQ(pkgutil({"--pkg-info", kId}), info);
    EXPECT_TRUE(known("com.foo.pkg.extra"));
    EXPECT_TRUE(names(batchFolder).empty()) << "moved back, not copied";
    const std::vector<JournalBatch> history = Journal::read(journal);
    // Undo is recorded as a batch of its own behind the first one, which stays in the history and
    // is recognised as undone with the whole history at hand.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(Journal::isUndone(history[0], history));
    // The undo batch is not itself offered for undoing, so a second call finds nothing.
    EXPECT_EQ(Undo::undoLast(r).notes, (Strings{"There is nothing to undo."}));
}

// The script forgot the receipt and died before it answered: the history knows where its files were
// kept, and undo gives it back.
TEST_F(KeptReceipts, UndoGivesBackAReceiptForgottenByARunThatNeverAnswered) {
    const Strings files = pkgutil({"--files", kId});
    FileSteps s = steps();
    // Taken before the member is replaced; otherwise the new function would end up calling itself.
    const auto answered = s.runPrivileged;
    s.runPrivileged = [answered](const std::string& script) {
        ProcessResult result = answered(script);
        // The script has really run by now. Clearing the output hides the markers that would tell
        // which operations were done.
        result.status = 137;
        result.out.clear();
        return result;
    };
    const OpReport done = Undo::performAndRecord(recorder(s), {FileOp::forgetReceipt(kId)});
    ASSERT_EQ(done.failed.size(), 1u);
    ASSERT_FALSE(known(kId));
    const std::vector<JournalBatch> history = Journal::read(journal);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].entries[0].result, JournalEntry::Result::pending);

    // A new recorder with working steps: what carries over from the first run is the journal on
    // disk and the kept files.
    const OpReport undone = Undo::undoLast(recorder(steps()));

    EXPECT_TRUE(undone.failed.empty()) << undone.failed.front().reason;
    EXPECT_EQ(undone.succeeded, (Strings{"Receipt put back: com.foo.pkg"}));
    EXPECT_TRUE(known(kId));
    EXPECT_EQ(pkgutil({"--files", kId}), files);
}

// A run that died before it reached the receipt left nothing to give back, and undo says nothing
// failed.
TEST_F(KeptReceipts, UndoOfARunThatDiedBeforeTheReceiptLeavesItAsItIs) {
    FileSteps s = steps();
    // Answers like a dead run without starting the script, so the receipt stays known and no copy
    // is made.
    s.runPrivileged = [](const std::string&) { return ProcessResult{137, "", ""}; };
    ASSERT_EQ(Undo::performAndRecord(recorder(s), {FileOp::forgetReceipt(kId)}).failed.size(), 1u);
    ASSERT_TRUE(known(kId));

    const OpReport undone = Undo::undoLast(recorder(steps()));

    EXPECT_TRUE(undone.failed.empty()) << undone.failed.front().reason;
    EXPECT_TRUE(undone.succeeded.empty());
    EXPECT_TRUE(known(kId));
}

// The plug-in was installed again meanwhile: its new receipt stays as it is.
TEST_F(KeptReceipts, UndoNeverReplacesAReceiptKnownAgain) {
    const Undo::Recorder r = recorder(steps());
    ASSERT_TRUE(Undo::performAndRecord(r, {FileOp::forgetReceipt(kId)}).failed.empty());
    // The same id with version 2 and another file, so that the new receipt can be told from the
    // kept one.
    ASSERT_TRUE(demo::writeReceipt(t.root(), {kId, "2", "Library/Audio/Presets", {"Foo/new.preset"}}));

    const OpReport undone = Undo::undoLast(r);

    ASSERT_EQ(undone.failed.size(), 1u);
    EXPECT_EQ(undone.failed[0].label, "Receipt put back: com.foo.pkg");
    EXPECT_EQ(undone.failed[0].reason,
              "The system knows a receipt com.foo.pkg again, so nothing was put back.");
    // rfind with position 0 asks whether the text starts with "version: 2". A missing file becomes
    // an empty string, for which the search gives npos, and the check fails.
    EXPECT_EQ(
        platform::fs::readFile(receipts + "/com.foo.pkg.info", 4096).value_or("").rfind("version: 2", 0), 0u);
    // A refused undo leaves the kept files where they are, whereas a successful one moves them
    // away.
    EXPECT_EQ(names(batchFolder), (Strings{"com.foo.pkg.files", "com.foo.pkg.info"}));
}

// A history from before receipts were kept: nothing to put back, and undo says why.
TEST_F(KeptReceipts, AReceiptForgottenWithoutACopyIsToldNotTried) {
    // The empty last field is wentTo: forgotten, but with no place where a copy went.
    const JournalBatch batch{
        "b", "2024-05-01T08:22:33Z", {}, {{FileOp::forgetReceipt(kId), JournalEntry::Result::succeeded, ""}}};
    EXPECT_FALSE(batch.entries[0].changedSomething());

    // The existence check says yes to whatever it is asked, so the missing copy alone is what
    // leaves the plan without operations.
    const Undo::Plan plan = Undo::plan(batch, [](const std::string&) { return true; });

    EXPECT_TRUE(plan.ops.empty());
    EXPECT_EQ(plan.report.notes,
              (Strings{"No copy of the receipt com.foo.pkg was kept: reinstall the plugin to get it back."}));
}

}  // namespace
}  // namespace sorvana
