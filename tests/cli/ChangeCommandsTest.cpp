// The commands that change the disk, run in-process on a temporary Mac-shaped tree: what they
// move, what they journal and put back, what their dry runs promise and their exit statuses.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/ExecutorSupport.h"
#include "fileops/Journal.h"
#include "fileops/SystemAccess.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PrivilegedRoute.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/FakeWorkspace.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;

using test::CliRun;
using test::strictJson;

// A value that is not an array reads as an empty one, so a missing key gives an empty list and
// fails any comparison with expected entries.
std::vector<std::string> strings(const QJsonValue& array) {
    std::vector<std::string> list;
    for (const QJsonValue& v : array.toArray()) list.push_back(v.toString().toStdString());
    return list;
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// Runs the script as the Linux route does for root, or answers as told without running anything.
class ScriptRoute final : public platform::PrivilegedRoute {
public:
    // With no answer given, scripts really run; with one, they are only recorded. Either way the
    // script is stored first, so a test can count and compare what was asked for.
    explicit ScriptRoute(std::optional<ProcessResult> answer = std::nullopt) : answer_(std::move(answer)) {}
    ProcessResult run(const std::string& script, const std::string&) override {
        scripts.push_back(script);
        if (answer_) return *answer_;
        return runProcess("/bin/sh", {"-c", script});
    }
    std::vector<std::string> scripts;

private:
    std::optional<ProcessResult> answer_;
};

// The commands report this answer as "Authorisation cancelled.", which the failure tests below
// look for.
ProcessResult cancelled() {
    return {1, {}, "User canceled. (-128)"};
}

// A tree with one system product in two formats, its preferences (a product match), its maker's
// folder (a maker match) and its receipt, and a user CLAP product.
struct Tree {
    // By the time this body runs the members below are built, so the paths can be used. The checks
    // are EXPECTs because an ASSERT returns from its function, which a constructor does not allow.
    Tree() {
        EXPECT_TRUE(demo::installPkgutilStandIn(tmp.root()));
        for (demo::Format f : {demo::Format::au, demo::Format::vst3}) builder.addBundle(test::bigSynth(f));
        demo::BundleRecipe echo;
        echo.format = demo::Format::clap;
        echo.scope = demo::Scope::user;
        echo.name = "Echo";
        builder.addBundle(echo);
        tmp.write(prefs, "prefs");
        tmp.mkdirs(makerFolder);
        // The receipt's paths have no leading slash and name both formats of Big Synth, so it is
        // covered in full only when both bundles go.
        EXPECT_TRUE(demo::writeReceipt(
            tmp.root(), {"com.acme.pkg.bigsynth",
                         "1.0",
                         "",
                         {"Library/Audio/Plug-Ins/Components/Big Synth.component/Contents/Info.plist",
                          "Library/Audio/Plug-Ins/VST3/Big Synth.vst3/Contents/Info.plist"}}));
    }

    // The last argument of pluginFolder picks the folder: false for the active one, true for its
    // disabled counterpart.
    std::string active(demo::Format f, const std::string& name) const {
        return builder.pluginFolder(f, demo::Scope::system, false) + "/" + name;
    }
    std::string disabled(demo::Format f, const std::string& name) const {
        return builder.pluginFolder(f, demo::Scope::system, true) + "/" + name;
    }
    std::string receipt() const { return demo::receiptsFolder(tmp.root()) + "/com.acme.pkg.bigsynth.info"; }
    // Where a receipt ends up once forgotten. Tests look here as well as in the receipts folder,
    // so a receipt that merely vanished does not count as forgotten.
    std::string forgotten() const {
        return demo::receiptsFolder(tmp.root()) + "/.forgotten/com.acme.pkg.bigsynth.info";
    }
    // The name may also be a path below a trashed folder, as the cache test uses it. The two
    // branches follow the Trash of macOS and that of the Linux desktop.
    std::string inTrash(const std::string& name) const {
#if defined(__APPLE__)
        return tmp.user(".Trash/" + name);
#else
        return tmp.user(".local/share/Trash/files/" + name);
#endif
    }
    // The history lies inside the temporary tree, so a snapshot of the whole root also shows
    // whether a command wrote to it.
    std::string journal() const { return tmp.user("Library/Application Support/Sorvana/history.jsonl"); }

    // The order of these members matters: builder takes its root from tmp, and the first two paths
    // are made through builder. A path declared above builder would use an object not yet built.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    const std::string component = active(demo::Format::au, "Big Synth.component");
    const std::string vst3 = active(demo::Format::vst3, "Big Synth.vst3");
    const std::string clap = tmp.user("Library/Audio/Plug-Ins/CLAP/Echo.clap");
    const std::string prefs = tmp.user("Library/Preferences/com.acme.bigsynth.plist");
    const std::string makerFolder = tmp.user("Library/Application Support/Acme");
};

class ChangeCommands : public ::testing::Test {
protected:
    // The language is set for the whole process and the expected sentences are in English, so it
    // is set before each test and again after it. Tests may replace the route, the steps or the
    // user in services at any point.
    void SetUp() override {
        L10n::useLanguage("en");
        services.workspace = workspace;
        services.route = route;
    }
    void TearDown() override { L10n::useLanguage("en"); }

    // Services are handed over on each call, so a change a test makes to them takes effect from
    // its next command.
    CliRun run(const std::vector<std::string>& command) { return test::runCliIn(t->tmp, command, services); }
    // A fresh tree; the old one goes first, as each points the platform at itself.
    void renew() {
        // Assigning alone would build the new tree first and destroy the old one after it, letting
        // the old one's clean-up follow the new one's set-up.
        t.reset();
        t = std::make_unique<Tree>();
    }

    std::unique_ptr<Tree> t = std::make_unique<Tree>();
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    // Receipts always take the administrator route: it runs the script here, never a real prompt.
    std::shared_ptr<ScriptRoute> route = std::make_shared<ScriptRoute>();
    cli::Services services;
};

TEST_F(ChangeCommands, DisableThenEnableMovesTheBundlesAndBack) {
    // Only the system Library is compared. The history lies in the user's home and is meant to
    // grow with each batch, so it stays out of this snapshot.
    const test::Snapshot before = test::snapshot(t->tmp.sys("/Library"));

    auto off = run({"disable", "bigsynth"});
    ASSERT_EQ(off.status, 0) << off.err;
    for (const auto& [format, name] : {std::pair{demo::Format::au, "Big Synth.component"},
                                       std::pair{demo::Format::vst3, "Big Synth.vst3"}}) {
        EXPECT_FALSE(platform::fs::exists(t->active(format, name))) << name;
        EXPECT_TRUE(platform::fs::exists(t->disabled(format, name) + "/Contents/Info.plist")) << name;
    }
    // The whole output is compared, which also fixes the order: VST3 before the Audio Unit, though
    // the tree was built the other way round.
    EXPECT_EQ(off.out, "Succeeded:\n  Disabled: Big Synth.vst3\n  Disabled: Big Synth.component\n");

    auto on = run({"enable", "bigsynth"});
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "Succeeded:\n  Enabled: Big Synth.vst3\n  Enabled: Big Synth.component\n");
    // Disabling made the disabled folders; everything else is as it was.
    test::Snapshot after = test::snapshot(t->tmp.sys("/Library"));
    // An entry is dropped only if it is new, a folder and has "Disabled" in its path. A file left
    // behind in a disabled folder is no "dir", so it stays in the map and fails the comparison.
    // Erasing gives the next iterator, so the loop steps forward only when it keeps an entry.
    for (auto it = after.begin(); it != after.end();)
        it = (before.count(it->first) == 0 && it->second == "dir" && contains(it->first, "Disabled"))
                 ? after.erase(it)
                 : ++it;
    EXPECT_EQ(after, before);

    // Already in the asked state: nothing to do, and no batch for it.
    auto again = run({"enable", "bigsynth"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Nothing to do.\n");
    // One batch for the disable and one for the enable; the run that had nothing to do added none.
    EXPECT_EQ(Journal::read(t->journal()).size(), 2u);
}

TEST_F(ChangeCommands, FormatOptionActsOnThatFormatOnly) {
    struct Row {
        const char* value;
        bool componentMoves;
        bool vst3Moves;
    };
    // The value is matched whatever its case. Big Synth has no CLAP bundle, so the last row moves
    // nothing and still exits 0.
    for (const Row& row : {Row{"AU", true, false}, Row{"vst3", false, true}, Row{"Vst3", false, true},
                           Row{"CLAP", false, false}}) {
        auto r = run({"disable", "bigsynth", "--format", row.value});
        ASSERT_EQ(r.status, 0) << row.value << ": " << r.err;
        EXPECT_EQ(!platform::fs::exists(t->component), row.componentMoves) << row.value;
        EXPECT_EQ(!platform::fs::exists(t->vst3), row.vst3Moves) << row.value;
        // The rows share one tree, so each must put back what it moved before the next starts.
        // After the CLAP row there is nothing to enable, which also counts as success.
        ASSERT_EQ(run({"enable", "bigsynth"}).status, 0) << row.value;
        ASSERT_TRUE(platform::fs::exists(t->component) && platform::fs::exists(t->vst3)) << row.value;
    }
}

// Related items and receipts go only with a product that loses every bundle, as in the window.
TEST_F(ChangeCommands, TrashTakesRelatedItemsAndReceiptsOnlyWithTheWholeProduct) {
    struct Row {
        const char* name;
        std::vector<std::string> options;
        bool vst3Goes;
        bool related;
        bool receipt;
    };
    // The last row asks for everything but trashes only the Audio Unit. The VST3 stays, so the
    // product still has a bundle and keeps its preferences and its receipt.
    const Row rows[] = {
        {"bundles only", {}, true, false, false},
        {"related", {"--related"}, true, true, false},
        {"receipts", {"--forget-receipts"}, true, false, true},
        {"both", {"--related", "--forget-receipts"}, true, true, true},
        {"one format of two", {"--format", "au", "--related", "--forget-receipts"}, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Trashing uses up the tree, and items already in the Trash would make the next row's
        // checks pass or fail for the wrong reason.
        renew();
        std::vector<std::string> command = {"trash", "bigsynth"};
        command.insert(command.end(), row.options.begin(), row.options.end());
        auto r = run(command);
        ASSERT_EQ(r.status, 0) << r.err << r.out;

        EXPECT_FALSE(platform::fs::exists(t->component));
        EXPECT_TRUE(platform::fs::exists(t->inTrash("Big Synth.component")));
        EXPECT_EQ(platform::fs::exists(t->inTrash("Big Synth.vst3")), row.vst3Goes);
        EXPECT_EQ(platform::fs::exists(t->prefs), !row.related);
        EXPECT_EQ(platform::fs::exists(t->inTrash("com.acme.bigsynth.plist")), row.related);
        EXPECT_TRUE(platform::fs::exists(t->makerFolder));  // a maker match is never a product's own
        // The receipt must leave one place and appear in the other, and the report must say so:
        // three views of the same outcome.
        EXPECT_EQ(platform::fs::exists(t->receipt()), !row.receipt);
        EXPECT_EQ(platform::fs::exists(t->forgotten()), row.receipt);
        EXPECT_EQ(contains(r.out, "Receipt forgotten: com.acme.pkg.bigsynth"), row.receipt) << r.out;
        // The bundles and preferences are moved as the user, so only forgetting a receipt takes a
        // script.
        EXPECT_EQ(route->scripts.size(), row.receipt ? 1u : 0u);
        // The route outlives the renewed tree. Without this the "both" row would count 2 scripts,
        // its own and the one from the "receipts" row.
        route->scripts.clear();
        EXPECT_TRUE(platform::fs::exists(t->clap));
    }
}

// Folders named after the product that hold the user's own work are found as the product's, and
// still stay: only the product's detail in the window trashes them, one tick at a time.
TEST_F(ChangeCommands, TrashWithRelatedLeavesTheUsersWorkInPlace) {
    const std::string documents = t->tmp.user("Documents/Big Synth");
    const std::string content = t->tmp.sys("/Users/Shared/Big Synth");
    for (const std::string& folder : {documents, content}) t->tmp.write(folder + "/song.txt", "mine");
    // This shows that the folders are matched to the product. Without it, their staying in place
    // could simply mean that nobody had found them.
    auto links = run({"links", "bigsynth", "--json"});
    ASSERT_EQ(links.status, 0) << links.err;
    for (const std::string& folder : {documents, content})
        ASSERT_TRUE(contains(links.out, "\"path\": \"" + folder + "\"")) << links.out;

    // The dry run comes first, while there is still something to plan; the preferences in its
    // output show that --related was honoured.
    auto r = run({"trash", "bigsynth", "--related", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "com.acme.bigsynth.plist")) << r.out;
    EXPECT_FALSE(contains(r.out, "song") || contains(r.out, "Documents") || contains(r.out, "Shared"))
        << r.out;
    ASSERT_EQ(run({"trash", "bigsynth", "--related"}).status, 0);
    EXPECT_FALSE(platform::fs::exists(t->prefs));
    for (const std::string& folder : {documents, content})
        EXPECT_TRUE(platform::fs::exists(folder + "/song.txt")) << folder;
}

// Two batches of different kinds are made, a move and a trash, then undone one at a time, reading
// the history before and after.
TEST_F(ChangeCommands, UndoPutsBackTheLastBatchThenTheOneBefore) {
    ASSERT_EQ(run({"disable", "bigsynth", "--format", "vst3"}).status, 0);
    ASSERT_EQ(run({"trash", "echo"}).status, 0);
    ASSERT_FALSE(platform::fs::exists(t->clap));

    auto history = run({"history", "--json"});
    ASSERT_EQ(history.status, 0) << history.err;
    // The history runs from oldest to newest, so index 0 is the disable and index 1 the trash.
    QJsonArray batches = strictJson(history.out).array();
    ASSERT_EQ(batches.size(), 2);
    const QJsonObject disabling = batches[0].toObject(), trashing = batches[1].toObject();
    EXPECT_FALSE(disabling.value("undone").toBool());
    EXPECT_TRUE(disabling.value("undoes").isNull());
    // A UTC time to the second has this length: 10 for the date, 1 for the T, 8 for the time and 1
    // for the Z.
    EXPECT_EQ(disabling.value("time").toString().size(), 20);
    const QJsonObject move = disabling.value("entries").toArray().at(0).toObject();
    EXPECT_EQ(move.value("op").toString(), "move");
    EXPECT_EQ(move.value("path").toString().toStdString(), t->vst3);
    EXPECT_EQ(move.value("to").toString().toStdString(), t->disabled(demo::Format::vst3, "Big Synth.vst3"));
    // A move knows its target beforehand, so both fields agree. A trash has no target to name:
    // below, "to" is null and only "wentTo" tells where the item landed.
    EXPECT_EQ(move.value("wentTo").toString(), move.value("to").toString());
    EXPECT_EQ(move.value("result").toString(), "succeeded");
    const QJsonObject trashed = trashing.value("entries").toArray().at(0).toObject();
    EXPECT_EQ(trashed.value("op").toString(), "trash");
    EXPECT_TRUE(trashed.value("to").isNull());
    EXPECT_EQ(trashed.value("wentTo").toString().toStdString(), t->inTrash("Echo.clap"));

    auto first = run({"undo"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The newest batch goes first; the VST3 disabled before it is left alone.
    EXPECT_EQ(first.out, "Succeeded:\n  Put back: Echo.clap\n");
    EXPECT_TRUE(platform::fs::exists(t->clap));
    EXPECT_FALSE(platform::fs::exists(t->vst3));

    auto second = run({"undo", "--json"});
    ASSERT_EQ(second.status, 0) << second.err;
    // The second undo passes over both the batch already undone and the undo itself. Were an undo
    // undone in its turn, Echo would go back to the Trash here.
    EXPECT_EQ(strings(strictJson(second.out).object().value("succeeded")),
              std::vector<std::string>{"Put back: Big Synth.vst3"});
    EXPECT_TRUE(platform::fs::exists(t->vst3));

    auto third = run({"undo"});
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out, "Notes:\n  There is nothing to undo.\n");

    batches = strictJson(run({"history", "--json"}).out).array();
    // Two changes and two undos make 4; the third undo found nothing and left no batch.
    ASSERT_EQ(batches.size(), 4);
    EXPECT_TRUE(batches[0].toObject().value("undone").toBool());
    EXPECT_TRUE(batches[1].toObject().value("undone").toBool());
    // The links run crosswise: the first undo took back batch 1, the second batch 0.
    EXPECT_EQ(batches[2].toObject().value("undoes"), trashing.value("id"));
    EXPECT_EQ(batches[3].toObject().value("undoes"), disabling.value("id"));

    auto text = run({"history"});
    ASSERT_EQ(text.status, 0);
    // The text history also starts with the oldest batch, one heading line of time, id and state,
    // set apart by two spaces.
    const std::string firstLine = text.out.substr(0, text.out.find('\n'));
    EXPECT_EQ(firstLine, disabling.value("time").toString().toStdString() + "  " +
                             disabling.value("id").toString().toStdString() + "  undone");
    // The entry of an undo shows its own direction, from the Trash back to the plug-in folder.
    EXPECT_TRUE(contains(text.out, "  succeeded  Put back: Echo.clap  " + t->inTrash("Echo.clap") +
                                       " \u2192 " + t->clap + "\n"))
        << text.out;
}

// `undo BATCH-ID` puts back that batch, not the newest; the history tells each batch's state.
TEST_F(ChangeCommands, UndoByIdAndTheStatesOfTheHistory) {
    ASSERT_EQ(run({"disable", "bigsynth", "--format", "vst3"}).status, 0);
    ASSERT_EQ(run({"trash", "echo"}).status, 0);
    QJsonArray batches = strictJson(run({"history", "--json"}).out).array();
    ASSERT_EQ(batches.size(), 2);
    // This is the older batch, the one a plain undo would not choose, so the id alone has to
    // select it.
    const std::string disabling = batches[0].toObject().value("id").toString().toStdString();

    auto undone = run({"undo", disabling});
    ASSERT_EQ(undone.status, 0) << undone.err << undone.out;
    EXPECT_EQ(undone.out, "Succeeded:\n  Put back: Big Synth.vst3\n");
    EXPECT_TRUE(platform::fs::exists(t->vst3));
    EXPECT_FALSE(platform::fs::exists(t->clap));

    // Echo is emptied from the Trash: its batch can no longer come back, and undo says why.
    std::filesystem::rename(t->inTrash("Echo.clap"), t->tmp.user("Emptied.clap"));
    // A batch a crash cut short: begun, one answer, never ended.
    Journal::Writer cut(t->journal(), "cut-short", std::nullopt);
    // The writer begins the batch and never ends it, and the component stays on disk: only the
    // record of the intention exists.
    ASSERT_TRUE(cut.begin({{FileOp::trash(t->component), JournalEntry::Result::pending, ""}}));

    batches = strictJson(run({"history", "--json"}).out).array();
    // In order: the disable, the trash, the undo by id and the batch cut short.
    ASSERT_EQ(batches.size(), 4);
    std::vector<std::string> states;
    for (const auto& b : batches) states.push_back(b.toObject().value("state").toString().toStdString());
    // One state for each batch in that order. The trash reads as not undoable because its item has
    // left the Trash, though nothing in its record has changed.
    EXPECT_EQ(states, (std::vector<std::string>{"undone", "notUndoable", "undo", "interrupted"}));
    EXPECT_TRUE(batches[0].toObject().value("entries").toArray().at(0).toObject().value("undone").toBool());
    EXPECT_TRUE(contains(run({"history"}).out, "cannot be undone"));

    // A plain undo passes over the interrupted batch, the undo and the undone disable. That leaves
    // the trash of Echo, which fails with a reason and exit status 1.
    auto stuck = run({"undo"});
    EXPECT_EQ(stuck.status, 1);
    EXPECT_TRUE(contains(stuck.out, "Put back: Echo.clap: It is no longer in the Trash.")) << stuck.out;
}

// The newest batch can no longer come back: undo says why, changes nothing and exits 1; the next
// undo reaches the batch before it.
TEST_F(ChangeCommands, UndoOfANewestBatchThatCannotComeBackSaysWhyAndReachesPastItNext) {
    ASSERT_EQ(run({"disable", "bigsynth", "--format", "vst3"}).status, 0);
    ASSERT_EQ(run({"trash", "echo"}).status, 0);
    // Moving the bundle out of the Trash has the effect of emptying it: the path in the history no
    // longer leads anywhere.
    std::filesystem::rename(t->inTrash("Echo.clap"), t->tmp.user("Emptied.clap"));
    const std::string disabledVst3 = t->disabled(demo::Format::vst3, "Big Synth.vst3");

    auto stuck = run({"undo"});
    EXPECT_EQ(stuck.status, 1);
    EXPECT_TRUE(contains(stuck.out, "Put back: Echo.clap: It is no longer in the Trash.")) << stuck.out;
    // The failed undo does not go on to the older batch in the same run, so one command never puts
    // back something the user did not expect.
    EXPECT_FALSE(contains(stuck.out, "Big Synth")) << stuck.out;
    EXPECT_TRUE(platform::fs::exists(disabledVst3));
    EXPECT_FALSE(platform::fs::exists(t->vst3));

    // The dry run must pick the same batch as the real undo after it and must not use it up, or
    // the second would have nothing to put back.
    auto next = run({"undo", "--dry-run"});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_TRUE(contains(next.out, "Put back: Big Synth.vst3")) << next.out;
    auto back = run({"undo"});
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(back.out, "Succeeded:\n  Put back: Big Synth.vst3\n");
    EXPECT_TRUE(platform::fs::exists(t->vst3));
    // The batch that could not come back is not offered again once the older one is undone.
    EXPECT_EQ(run({"undo"}).out, "Notes:\n  There is nothing to undo.\n");
}

// While an undo runs in another process, a second one is refused, in each language, and moves
// nothing; once the first has finished, it runs.
TEST_F(ChangeCommands, SecondUndoWhileAnotherRunsIsRefused) {
    ASSERT_EQ(run({"trash", "echo"}).status, 0);
    // A separate process is started because the refusal has to hold between processes. It shares
    // nothing with the fixture's services or language, so the root, the home and the language are
    // all passed as arguments.
    const auto binary = [&](const std::string& lang) {
        return runProcess(SORVANA_CLI_PATH,
                          {"--root", t->tmp.root(), "--home", t->tmp.home(), "--lang", lang, "undo"});
    };
    {
        // The lock is held until the end of this block. The braces matter: the undo after them can
        // run only once the lock has been let go.
        const std::optional<Journal::Lock> first = Journal::lockForUndo(t->journal());
        ASSERT_TRUE(first);
        const struct {
            const char* lang;
            const char* sentence;
        } rows[] = {
            {"en", "Another undo is running: try again when it has finished."},
            {"it", "È già in corso un altro annullamento: riprova quando sarà finito."},
            {"de", "Es läuft bereits ein anderer Widerruf: Versuche es erneut, wenn er abgeschlossen ist."},
        };
        for (const auto& r : rows) {
            const ProcessResult refused = binary(r.lang);
            EXPECT_EQ(refused.status, 1) << r.lang << refused.out << refused.err;
            // The refusal is part of the command's report, so it is looked for on standard output,
            // with exit status 1.
            EXPECT_TRUE(contains(refused.out, r.sentence)) << r.lang << refused.out;
        }
        // After three refusals Echo is still in the Trash, which leaves something for the last
        // undo to put back.
        EXPECT_FALSE(platform::fs::exists(t->clap));
    }
    const ProcessResult after = binary("en");
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    EXPECT_TRUE(platform::fs::exists(t->clap));
}

// A receipt that also covers a plug-in that stays is foreseen as kept, as the real run keeps it.
TEST_F(ChangeCommands, DryRunForeseesAReceiptKeptByTheRunsOwnRule) {
    // This second receipt covers Big Synth's VST3 and the user's Echo. Trashing Big Synth leaves
    // Echo installed, so the receipt must stay, while the tree's own receipt covers Big Synth
    // alone and goes.
    ASSERT_TRUE(demo::writeReceipt(
        t->tmp.root(), {"com.acme.pkg.bundle",
                        "1.0",
                        "",
                        {"Library/Audio/Plug-Ins/VST3/Big Synth.vst3/Contents/Info.plist",
                         "Users/tester/Library/Audio/Plug-Ins/CLAP/Echo.clap/Contents/Info.plist"}}));
    const std::string kept =
        "Kept the receipt com.acme.pkg.bundle: it also covers plugins that remain installed.";
    // The plan is asked for before the real run, which would leave no product to plan for. One
    // constant serves both checks, so the two sentences cannot drift apart.
    auto dry = run({"trash", "bigsynth", "--forget-receipts", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(contains(dry.out, kept)) << dry.out;
    EXPECT_FALSE(contains(dry.out, "Receipt forgotten: com.acme.pkg.bundle")) << dry.out;
    EXPECT_TRUE(contains(dry.out, "Receipt forgotten: com.acme.pkg.bigsynth")) << dry.out;

    auto real = run({"trash", "bigsynth", "--forget-receipts"});
    EXPECT_TRUE(contains(real.out, kept)) << real.out;
}

// A dry run shows the plan and the administrator script, and changes nothing: not the tree, not
// the history, and no administrator route is taken.
TEST_F(ChangeCommands, DryRunsChangeNothingAndShowThePlan) {
    ASSERT_EQ(run({"disable", "echo"}).status, 0);  // something for undo and enable to plan
    // The cache folder has to exist, or the plan for reset-au-cache would have nothing to move.
    t->tmp.mkdirs(t->tmp.user("Library/Caches/AudioUnitCache"));
    // The answer is a failure and nothing would be run. Its list of scripts is what shows whether
    // a dry run took the route at all.
    auto refusing = std::make_shared<ScriptRoute>(ProcessResult{1, {}, "must not run"});
    services.route = refusing;
    // Taken after the set-up above and over the whole root, so it holds the disabled Echo, the
    // cache folder and the history.
    const test::Snapshot before = test::snapshot(t->tmp.root());

    struct Row {
        std::vector<std::string> command;
        std::vector<std::string> shows;
    };
    const std::string disabledClap = t->tmp.user("Library/Audio/Plug-Ins Disabled/CLAP/Echo.clap");
    // Moves show their source and target joined by an arrow, while trashed items show only their
    // source. The pkgutil piece starts in the middle of a quoted path, leaving open what stands
    // before /usr/sbin.
    const Row rows[] = {
        {{"disable", "bigsynth", "--dry-run"},
         {"Planned operations:\n  Disabled: Big Synth.vst3  ",
          "\n  Disabled: Big Synth.component  " + t->component + " \u2192 " +
              t->disabled(demo::Format::au, "Big Synth.component") + "\n"}},
        {{"enable", "echo", "--dry-run"}, {"Enabled: Echo.clap  " + disabledClap + " \u2192 " + t->clap}},
        {{"trash", "bigsynth", "--related", "--forget-receipts", "--dry-run"},
         {"Moved to Trash: Big Synth.vst3  " + t->vst3 + "\n",
          "Moved to Trash: com.acme.bigsynth.plist  " + t->prefs + "\n",
          "Receipt forgotten: com.acme.pkg.bigsynth  (administrator)\n", "Administrator script:\n  if ( ",
          "/usr/sbin/pkgutil' --forget 'com.acme.pkg.bigsynth'"}},
        {{"reset-au-cache", "--dry-run"},
         {"Moved to Trash: AudioUnitCache  " + t->tmp.user("Library/Caches/AudioUnitCache") + "\n",
          "Audio Unit registry restarted\n"}},
        {{"undo", "--dry-run"}, {"Put back: Echo.clap  " + disabledClap + " \u2192 " + t->clap}},
        {{"authorise", "--dry-run"},
         {"Administrator script:\n  " + *SystemAccess::grantScript(SystemAccess::user()) + "\n"}},
        {{"revoke", "--dry-run"},
         {"Administrator script:\n  " + *SystemAccess::revokeScript(SystemAccess::user()) + "\n"}},
    };
    for (const Row& row : rows) {
        auto r = run(row.command);
        EXPECT_EQ(r.status, 0) << row.command[0] << ": " << r.err;
        for (const std::string& piece : row.shows)
            EXPECT_TRUE(contains(r.out, piece)) << piece << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "Dry run: nothing was changed.\n")) << row.command[0];
        EXPECT_FALSE(contains(r.out, "Succeeded")) << row.command[0];
        // Compared after each command and not once at the end, so a change is pinned on the
        // command that made it.
        EXPECT_EQ(test::snapshot(t->tmp.root()), before) << row.command[0];
        EXPECT_TRUE(refusing->scripts.empty()) << row.command[0];
    }
    // The only batch is the disable from the set-up.
    EXPECT_EQ(Journal::read(t->journal()).size(), 1u);
}

// What the user cannot do goes to the administrator script, which is the one the executor runs.
TEST_F(ChangeCommands, DryRunForeseesTheAdministratorPass) {
    const std::string components = t->builder.pluginFolder(demo::Format::au, demo::Scope::system, false);
    // The question of access is answered here instead of by the disk, so the outcome does not
    // depend on who runs the tests. Only the system Audio Unit folder is refused.
    services.writable = [&](const std::string& folder) { return folder != components; };

    auto dry = run({"trash", "bigsynth", "--dry-run", "--json"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    const QJsonObject plan = strictJson(dry.out).object();
    EXPECT_TRUE(plan.value("dryRun").toBool());
    const QJsonArray ops = plan.value("operations").toArray();
    ASSERT_EQ(ops.size(), 2);
    // The component needs the administrator and is listed first; the VST3, which the user can
    // move, follows.
    EXPECT_EQ(ops[0].toObject().value("path").toString().toStdString(), t->component);
    EXPECT_TRUE(ops[0].toObject().value("administrator").toBool());
    EXPECT_EQ(ops[0].toObject().value("op").toString(), "trash");
    EXPECT_FALSE(ops[1].toObject().value("administrator").toBool());
    const std::string script = plan.value("script").toString().toStdString();
    // Paths stand in the script in their quoted form, so they are looked for that way. The VST3
    // must be absent, as the administrator gets only what the user cannot do.
    EXPECT_TRUE(contains(script, shellQuote(t->component))) << script;
    EXPECT_FALSE(contains(script, shellQuote(t->vst3))) << script;

    // The real run with the user's move of the component failing: the script that runs is the one
    // foreseen, but for the time stamps in the names given in the Trash and in its records.
    services.steps.moveToTrash = [&](const std::string& path) -> Outcome<std::string> {
        if (path == t->component) return Failure{13, "Permission denied"};
        return platform::fs::moveToTrash(path);
    };
    ASSERT_EQ(run({"trash", "bigsynth"}).status, 0);
    ASSERT_EQ(route->scripts.size(), 1u);
    auto withoutStamps = [](std::string text) {
        // Cuts from the space before the bracket to the closing bracket, so "Big Synth
        // (2030).component" becomes "Big Synth.component". Each pass removes the match it found,
        // so searching from the start again comes to an end.
        for (std::size_t at; (at = text.find(" (20")) != std::string::npos;)
            text.erase(at, text.find(')', at) - at + 1);
        const std::string date = "DeletionDate=";
        // Here the key stays and only its value goes, up to the next backslash in the script. The
        // search must therefore step past the key, or it would find the same one forever.
        for (std::size_t at = 0; (at = text.find(date, at)) != std::string::npos; at += date.size())
            text.erase(at + date.size(), text.find('\\', at) - at - date.size());
        return text;
    };
    EXPECT_EQ(withoutStamps(route->scripts[0]), withoutStamps(script));
    EXPECT_FALSE(platform::fs::exists(t->component));
}

TEST_F(ChangeCommands, JsonReportsAndFailures) {
    auto done = run({"disable", "bigsynth", "echo", "--json"});
    ASSERT_EQ(done.status, 0) << done.err;
    QJsonObject report = strictJson(done.out).object();
    // The length of a UUID in text: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(report.value("id").toString().size(), 36);
    // Two products named in one command make one batch and one report, with the bundles of the
    // first product ahead of those of the second.
    EXPECT_EQ(strings(report.value("succeeded")),
              (std::vector<std::string>{"Disabled: Big Synth.vst3", "Disabled: Big Synth.component",
                                        "Disabled: Echo.clap"}));
    EXPECT_TRUE(report.value("failed").toArray().isEmpty());
    EXPECT_TRUE(report.value("notes").toArray().isEmpty());
    // The id in the report is the one the history holds, so a caller can pass it straight to undo.
    EXPECT_EQ(QJsonArray(strictJson(run({"history", "--json"}).out).array()).at(0).toObject().value("id"),
              report.value("id"));

    // Neither the user nor the administrator can move it: a failure, and the exit status says so.
    services.steps.move = [](const std::string&, const std::string&) -> Outcome<void> {
        return Failure{13, "Permission denied"};
    };
    services.route = std::make_shared<ScriptRoute>(cancelled());
    auto json = run({"enable", "echo", "--json"});
    EXPECT_EQ(json.status, 1);
    report = strictJson(json.out).object();
    ASSERT_EQ(report.value("failed").toArray().size(), 1);
    const QJsonObject failure = report.value("failed").toArray().at(0).toObject();
    EXPECT_EQ(failure.value("label").toString(), "Enabled: Echo.clap");
    // The reason given is that of the last attempt, the cancelled prompt, and not the permission
    // error that led to it.
    EXPECT_EQ(failure.value("reason").toString(), "Authorisation cancelled.");

    // Nothing moved the first time, so the same request fails again, now told as text.
    auto text = run({"enable", "echo"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "Failed:\n  Enabled: Echo.clap: Authorisation cancelled.\n");
}

// Exit status 0 covers success and having nothing to do, 1 a command that could not do what was
// asked, and 2 a command line it does not accept.
TEST_F(ChangeCommands, ExitStatusesAndUsageErrors) {
    struct Row {
        const char* name;
        std::vector<std::string> command;
        int status;
        const char* message;  // on standard error; empty: none
    };
    // One unknown id stops the whole command: the snapshot shows that the known products named
    // with it are not trashed either. "--format=au" and "--format au" count as the same option
    // given twice.
    const Row rows[] = {
        {"unknown product", {"disable", "nothing"}, 1, "no product with the id 'nothing'"},
        {"one unknown among known ones", {"trash", "bigsynth", "nothing", "echo"}, 1, "id 'nothing'"},
        {"no product", {"enable"}, 2, "enable takes one or more arguments: PRODUCT-ID"},
        {"bad format",
         {"disable", "bigsynth", "--format", "vst4"},
         2,
         "--format takes VST3, AU, CLAP, VST2 or AAX, not 'vst4'"},
        {"format without value", {"disable", "bigsynth", "--format"}, 2, "--format needs a value"},
        {"format twice",
         {"disable", "bigsynth", "--format=au", "--format", "au"},
         2,
         "--format given more than once"},
        {"dry run twice", {"undo", "--dry-run", "--dry-run"}, 2, "--dry-run given more than once"},
        {"format on undo", {"undo", "--format", "au"}, 2, "undo does not take --format"},
        {"related on disable", {"disable", "bigsynth", "--related"}, 2, "disable does not take --related"},
        {"receipts on enable",
         {"enable", "bigsynth", "--forget-receipts"},
         2,
         "enable does not take --forget-receipts"},
        {"dry run on history", {"history", "--dry-run"}, 2, "history does not take --dry-run"},
        {"dry run on products", {"products", "--dry-run"}, 2, "products does not take --dry-run"},
        {"sizes on trash", {"trash", "bigsynth", "--sizes"}, 2, "trash does not take --sizes"},
        {"two arguments to undo", {"undo", "a", "b"}, 2, "undo takes at most one argument: BATCH-ID"},
        {"argument to history", {"history", "x"}, 2, "history takes no arguments"},
        {"dry run", {"trash", "bigsynth", "--dry-run"}, 0, ""},
        {"nothing to undo", {"undo"}, 0, ""},
        {"history", {"history"}, 0, ""},
    };
    // One snapshot serves all the rows, as none may change the tree. That includes the history:
    // neither a refused command nor an undo with nothing to do may write a batch.
    const test::Snapshot before = test::snapshot(t->tmp.root());
    for (const Row& row : rows) {
        auto r = run(row.command);
        EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
        if (*row.message)
            EXPECT_TRUE(contains(r.err, row.message)) << row.name << ": " << r.err;
        else
            EXPECT_EQ(r.err, "") << row.name;
        // These errors go to standard error alone, so a script reading standard output gets
        // nothing to mistake for a result.
        if (r.status != 0) {
            EXPECT_EQ(r.out, "") << row.name;
        }
        EXPECT_EQ(test::snapshot(t->tmp.root()), before) << row.name;
    }
    // A batch the history does not hold is a failure of the command, told in its report.
    auto unknown = run({"undo", "no-such-batch"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(contains(unknown.out, "no-such-batch: The history holds no batch with this id."))
        << unknown.out;
    EXPECT_EQ(test::snapshot(t->tmp.root()), before);
}

TEST_F(ChangeCommands, RunningDAWsAreNamedBeforeAChange) {
    // The warning says "Ableton Live" although the application is handed in as "Live", so the name
    // shown is not simply the one the workspace gives.
    workspace->setApplications({{"com.ableton.live", "Live", 10}, {"com.cockos.reaper", "REAPER", 11}});
    // The order matters for the undo, which takes back the real disable just before it. The
    // warning comes with dry runs and JSON as well, and on standard error, where it cannot spoil
    // the JSON.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"disable", "echo", "--dry-run"},
                                                    {"disable", "echo"},
                                                    {"undo", "--json"},
                                                    {"reset-au-cache"}}) {
        auto r = run(command);
        EXPECT_EQ(r.status, 0) << command[0];
        EXPECT_EQ(r.err,
                  "sorvana-cli: warning: Ableton Live and REAPER are running. Plugins loaded there may be "
                  "in use.\n")
            << command[0];
    }
    // Commands that only read give no warning, even with both applications still running.
    EXPECT_EQ(run({"history"}).err, "");
    EXPECT_EQ(run({"daws"}).out, "Ableton Live\nREAPER\n");
    // A running application that is not a DAW gives no warning before a change.
    workspace->setApplications({{"org.example.editor", "Editor", 12}});
    EXPECT_EQ(run({"disable", "bigsynth"}).err, "");
}

// The route and the user handed in are the ones the scripts go through and name, dry runs included.
TEST_F(ChangeCommands, AuthoriseAndRevokeRunTheirScriptOnce) {
    // The route answers success without running anything, so the scripts that change folder
    // permissions are only recorded and compared.
    auto recording = std::make_shared<ScriptRoute>(ProcessResult{0, {}, {}});
    services.route = recording;
    // The name handed in takes the place of the user running the tests and must turn up in both
    // scripts.
    services.user = "ann";
    auto granted = run({"authorise"});
    EXPECT_EQ(granted.status, 0) << granted.err;
    EXPECT_TRUE(contains(granted.out, "Succeeded:\n  System plugin folders unlocked\nNotes:\n"))
        << granted.out;
    auto revoked = run({"revoke", "--json"});
    EXPECT_EQ(revoked.status, 0);
    EXPECT_EQ(strings(strictJson(revoked.out).object().value("succeeded")),
              std::vector<std::string>{"Authorisation revoked: the plugin folders are back as they were"});
    ASSERT_EQ(recording->scripts.size(), 2u);
    EXPECT_EQ(recording->scripts[0], *SystemAccess::grantScript("ann"));
    EXPECT_EQ(recording->scripts[1], *SystemAccess::revokeScript("ann"));
    // Guards the comparisons above: if the script did not depend on the user, matching it for
    // "ann" would prove nothing.
    EXPECT_NE(recording->scripts[0], *SystemAccess::grantScript("bob"));
    // The dry run shows the script for the same user, and the count after it stays at 2, so it was
    // shown and not sent.
    EXPECT_TRUE(contains(run({"authorise", "--dry-run"}).out, *SystemAccess::grantScript("ann")));
    EXPECT_EQ(recording->scripts.size(), 2u);

    services.route = std::make_shared<ScriptRoute>(cancelled());
    auto refused = run({"authorise"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Failed:\n  Unlocking the plugin folders: Authorisation cancelled.\n");
}

TEST_F(ChangeCommands, ResetAUCacheTrashesWhatIsThereAndIsJournaled) {
    const std::string cache = t->tmp.user("Library/Caches/AudioUnitCache");
    t->tmp.write(cache + "/com.apple.audiounits.cache", "cache");
    int restarts = 0;
    // Counts the restarts instead of restarting the system's own registrar from a test.
    services.steps.restartRegistrar = [&] { ++restarts; };
    auto r = run({"reset-au-cache"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Succeeded:\n  Moved to Trash: AudioUnitCache\n  Audio Unit registry restarted\n");
    EXPECT_EQ(restarts, 1);
    // The cache went to the Trash as a folder with its content, so the undo below can bring back
    // the file inside it.
    EXPECT_TRUE(platform::fs::exists(t->inTrash("AudioUnitCache/com.apple.audiounits.cache")));
    ASSERT_EQ(run({"undo"}).status, 0);
    EXPECT_TRUE(platform::fs::exists(cache + "/com.apple.audiounits.cache"));
}

// Names are bytes from the disk: no report, plan or history line may drive the terminal, and JSON
// stays valid UTF-8 even for a name that is not.
TEST_F(ChangeCommands, OddNamesReachNeitherTheTerminalNorBrokenJson) {
    demo::BundleRecipe odd;
    odd.format = demo::Format::vst2;
    // The byte ff never occurs in UTF-8; 1b starts a terminal sequence that sets the window title
    // and 07 ends it; c2 9b is valid UTF-8 for the control character U+009B. So both broken text
    // and well-formed but harmful text are covered.
    odd.name = "Odd\xff Name\x1b]0;title\x07\xc2\x9b";
    odd.damage = demo::Damage::noInfoPlist;
    const std::string path = t->builder.addBundle(odd);
    // The id is made by the program, so it is looked up by the readable start of the name. Finding
    // none stops the test, as the commands below need it.
    std::string id;
    for (const QJsonValue& p : strictJson(run({"products", "--json"}).out).array())
        if (p.toObject().value("name").toString().startsWith("Odd"))
            id = p.toObject().value("id").toString().toStdString();
    ASSERT_FALSE(id.empty());

    // The sequence takes the name through plans, reports and history lines in both directions. It
    // ends with the bundle put back, so the JSON commands further down can disable it again.
    const std::vector<std::vector<std::string>> commands = {
        {"disable", id, "--dry-run"}, {"disable", id}, {"history"},
        {"undo", "--dry-run"},        {"undo"},        {"history"}};
    for (const auto& command : commands) {
        auto r = run(command);
        ASSERT_EQ(r.status, 0) << command[0] << ": " << r.err;
        const QString text = QString::fromUtf8(r.out.data(), qsizetype(r.out.size()));
        // Decoding replaces each invalid byte with U+FFFD, so text that was not valid UTF-8 comes
        // back as other bytes: a raw ff would return as ef bf bd.
        EXPECT_EQ(text.toUtf8().toStdString(), r.out) << command[0];  // valid UTF-8
        // Newline is the one control character allowed. The escape 1b and the bell 07 fall in the
        // first range, 9b in the second, which also takes in the delete character 7f.
        for (char32_t c : text.toUcs4())
            EXPECT_FALSE((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) << command[0] << ": " << r.out;
        // The bad byte is shown as a replacement character and the readable rest of the name is
        // kept, so the user can still tell which item is meant.
        EXPECT_TRUE(contains(r.out, "Odd\uFFFD Name")) << command[0] << ": " << r.out;
    }
    for (const auto& command : {std::vector<std::string>{"history", "--json"}, {"disable", id, "--json"}}) {
        auto r = run(command);
        ASSERT_EQ(r.status, 0) << command[0];
        EXPECT_FALSE(strictJson(r.out).isNull()) << command[0];
    }
    // The bundle has left its place under its true bytes: the name is cleaned for display only,
    // while the move works on the name as the disk holds it.
    EXPECT_FALSE(platform::fs::exists(path));
}

}  // namespace
}  // namespace sorvana
