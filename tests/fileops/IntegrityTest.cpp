// What the history and undo promise about the user's files, checked on real trees: a batch killed at
// any point leaves every item whole in one known place and undo brings it back; nothing moves that
// is no longer what the scan saw or what was moved; a batch that cannot come back never blocks the
// ones before it; what an administrator handed over gets its owner back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "demo/TreeBuilder.h"
#include "fileops/Executor.h"
#include "fileops/Undo.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/TrashPlace.h"
#include "support/TempRoot.h"
#include "support/TmpfsMount.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Strings = std::vector<std::string>;

// Each item holds a token file only it has, so it can be found wherever it went.
std::map<std::string, Strings> tokens(const std::string& root) {
    std::map<std::string, Strings> found;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator();
         ++it)
        if (it->is_regular_file() && !it->is_symlink() && it->path().filename() == "token")
            found[test::readAll(it->path().string())].push_back(it->path().string());
    return found;
}

// The tree without the history, which every batch writes to.
test::Snapshot withoutHistory(test::Snapshot snapshot) {
    std::erase_if(snapshot, [](const auto& item) {
        return item.first.find("/Library/Application Support") != std::string::npos;
    });
    return snapshot;
}

bool anyStagingLeft(const std::string& root) {
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator();
         ++it)
        if (it->path().filename().string().rfind(".sorvana-move-", 0) == 0) return true;
    return false;
}

class Integrity : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::useLanguage("en");
        for (const auto& [name, format] : {std::pair{"Alpha", demo::Format::vst3},
                                           {"Beta", demo::Format::clap},
                                           {"Gamma", demo::Format::au}}) {
            demo::BundleRecipe recipe;
            recipe.name = name;
            recipe.format = format;
            recipe.scope = demo::Scope::user;
            const std::string bundle = builder.addBundle(recipe);
            t.write(bundle + "/Contents/token", name);
            items[name] = bundle + "/Contents/token";
        }
        const std::string preset = t.user("Library/Audio/Presets/Maker/Delta");
        t.write(preset + "/token", "Delta");
        items["Delta"] = preset + "/token";
        ops = {
            FileOp::move(bundleOf("Alpha"),
                         builder.pluginFolder(demo::Format::vst3, demo::Scope::user, true) + "/Alpha.vst3"),
            FileOp::trash(bundleOf("Beta")), FileOp::trash(bundleOf("Gamma")), FileOp::trash(preset)};
    }

    std::string bundleOf(const std::string& name) const {
        const std::string token = items.at(name);
        return name == "Delta" ? std::string(stdfs::path(token).parent_path())
                               : std::string(stdfs::path(token).parent_path().parent_path());
    }

    FileSteps steps() const {
        FileSteps s = FileSteps::system();
        s.restartRegistrar = [] {};
        s.runPrivileged = [](const std::string& script) { return runProcess("/bin/sh", {"-c", script}); };
        return s;
    }

    Undo::Recorder recorder(FileSteps s) const {
        return {[s](const std::vector<FileOp>& batch, const FileActions::JournalSink& sink) {
                    return FileActions::performRecorded(batch, s, sink);
                },
                [this] { return journal; }, [](const std::string& p) { return platform::fs::exists(p); }};
    }
    Undo::Recorder recorder() const { return recorder(steps()); }

    void expectEachWholeOnce(const std::string& when) {
        const auto found = tokens(t.root());
        for (const auto& [name, token] : items) {
            const auto it = found.find(name);
            ASSERT_NE(it, found.end()) << when << ": " << name << " is lost";
            EXPECT_EQ(it->second.size(), 1u) << when << ": " << name << " is in two places";
            // Whole: a bundle keeps its property list beside its token.
            if (name != "Delta") {
                EXPECT_TRUE(stdfs::exists(stdfs::path(it->second.front()).parent_path() / "Info.plist"))
                    << when << ": " << name;
            }
        }
        EXPECT_FALSE(anyStagingLeft(t.root())) << when;
    }

    void expectAllBack(const std::string& when) {
        for (const auto& [name, token] : items) EXPECT_EQ(test::readAll(token), name) << when;
        const std::string info = t.user(".local/share/Trash/info");
        if (stdfs::exists(info)) {
            EXPECT_TRUE(stdfs::is_empty(info)) << when << ": the Trash remembers items it lost";
        }
    }

    test::TempRoot t;
    demo::TreeBuilder builder{t.root(), "tester"};
    std::map<std::string, std::string> items;  // name -> its token file at the original place
    std::vector<FileOp> ops;
    std::string journal = t.user("Library/Application Support/Sorvana/history.jsonl");
};

// A kill before or after each move (after it, its result is not journaled yet): the history says
// the batch was interrupted, every item is whole in one place, and undo puts every one back.
TEST_F(Integrity, KillAtAnyPointLeavesItemsWholeAndUndoable) {
    const int moves = int(ops.size());
    for (int at = 0; at < moves; ++at) {
        for (const bool afterMove : {false, true}) {
            const std::string when =
                "killed " + std::string(afterMove ? "after" : "before") + " move " + std::to_string(at);
            // Each crash point starts from the original tree (the last one's undo put it back) and
            // a journal of its own.
            journal = t.user("history-" + std::to_string(at) + (afterMove ? "a" : "b") + ".jsonl");
            FileSteps s = steps();
            int calls = 0;
            auto crash = [&](bool after) {
                if (calls == at && after == afterMove) raise(SIGKILL);
            };
            s.move = [&, real = s.move](const std::string& from, const std::string& to) {
                crash(false);
                Outcome<void> done = real(from, to);
                crash(true);
                ++calls;
                return done;
            };
            s.moveToTrash = [&, real = s.moveToTrash](const std::string& path) {
                crash(false);
                Outcome<std::string> done = real(path);
                crash(true);
                ++calls;
                return done;
            };
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Undo::performAndRecord(recorder(s), ops);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << when;

            const std::vector<JournalBatch> history = Journal::read(journal);
            ASSERT_EQ(history.size(), 1u) << when;
            EXPECT_TRUE(history[0].interrupted) << when;
            expectEachWholeOnce(when);

            const OpReport undone = Undo::undoLast(recorder());
            EXPECT_TRUE(undone.failed.empty()) << when << ": " << undone.failed.front().reason;
            expectAllBack(when);
            EXPECT_EQ(Undo::undoLast(recorder()).notes, Undo::nothingToUndo().notes) << when;
        }
    }
}

// The scan saw a bundle; by the time the action runs, something else stands at its path.
TEST_F(Integrity, ItemChangedSinceTheScanIsNotMoved) {
    const std::string other = t.user("Elsewhere");
    t.write(other + "/token", "other");
    const struct {
        const char* name;
        void (*swap)(const std::string& bundle, const std::string& other);
    } rows[] = {
        {"replaced by a link",
         [](const std::string& b, const std::string& o) {
             stdfs::rename(b, b + " (moved)");
             stdfs::create_symlink(o, b);
         }},
        {"replaced by another folder",
         [](const std::string& b, const std::string&) {
             stdfs::rename(b, b + " (moved)");
             stdfs::create_directories(b + "/Contents");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PluginBundle> scanned = Scanner::scanAll();
        std::vector<PluginBundle> alpha;
        for (const PluginBundle& b : scanned)
            if (b.name == "Alpha") alpha.push_back(b);
        ASSERT_EQ(alpha.size(), 1u);
        ASSERT_TRUE(alpha[0].identity);
        std::vector<FileOp> batch = FileActions::disableOps(alpha);
        batch.push_back(FileOp::trash(alpha[0].url));
        batch.back().seen = alpha[0].identity;
        row.swap(alpha[0].url, other);
        const test::Snapshot before = withoutHistory(test::snapshot(t.root()));

        const OpReport report = Undo::performAndRecord(recorder(), batch);

        ASSERT_EQ(report.failed.size(), 2u);
        for (const OpFailure& f : report.failed)
            EXPECT_EQ(f.reason, "It changed since the plugins were read, so nothing was moved.");
        EXPECT_EQ(withoutHistory(test::snapshot(t.root())), before);
        stdfs::remove_all(alpha[0].url);  // the stand-in this test put there
        stdfs::rename(alpha[0].url + " (moved)", alpha[0].url);
    }
}

TEST_F(Integrity, UndoNeverMovesAnImpostor) {
    const std::string delta = bundleOf("Delta");
    ASSERT_TRUE(Undo::performAndRecord(recorder(), {FileOp::trash(delta)}).failed.empty());
    const JournalBatch batch = Journal::read(journal).back();
    const std::string wentTo = batch.entries[0].wentTo;
    ASSERT_TRUE(stdfs::exists(wentTo));
    // Emptied from the Trash, and something else put there under the same name.
    stdfs::rename(wentTo, t.user("kept aside"));
    t.write(wentTo + "/token", "impostor");
    const test::Snapshot before = test::snapshot(t.root());

    const OpReport report = Undo::undoLast(recorder());

    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].reason, "Something else now lies at " + wentTo + ", so nothing was moved.");
    EXPECT_TRUE(report.succeeded.empty());
    EXPECT_EQ(withoutHistory(test::snapshot(t.root())), withoutHistory(before));
    EXPECT_EQ(Undo::undoLast(recorder()).notes, Undo::nothingToUndo().notes);
}

// When the newest batch's items were emptied from the Trash, undo says so and changes nothing; the
// batch is passed over, and the next undo (and the title naming it) reach the batch before. A part
// of a batch that could not come back stays to be undone once the obstacle is gone.
TEST_F(Integrity, UndoSaysWhyTheNewestCannotComeBackThenReachesPastItAndRetriesWhatFailed) {
    const std::string beta = bundleOf("Beta"), gamma = bundleOf("Gamma"), delta = bundleOf("Delta");
    ASSERT_TRUE(
        Undo::performAndRecord(recorder(), {FileOp::trash(beta), FileOp::trash(gamma)}).failed.empty());
    ASSERT_TRUE(Undo::performAndRecord(recorder(), {FileOp::trash(delta)}).failed.empty());
    const std::vector<JournalBatch> history = Journal::read(journal);
    ASSERT_EQ(history.size(), 2u);
    const std::string deltaWent = history[1].entries[0].wentTo;
    stdfs::rename(deltaWent, t.user("emptied"));  // gone from the Trash
    t.write(gamma, "an obstacle where Gamma was");

    ASSERT_EQ(Undo::nextUndo(recorder())->batch.id, history[1].id);
    const test::Snapshot before = withoutHistory(test::snapshot(t.root()));
    OpReport report = Undo::undoLast(recorder());
    EXPECT_TRUE(report.succeeded.empty());
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].reason, "It is no longer in the Trash.");
    EXPECT_EQ(withoutHistory(test::snapshot(t.root())), before);
    EXPECT_TRUE(Journal::read(journal)[1].passedOver);
    ASSERT_EQ(Undo::nextUndo(recorder())->batch.id, history[0].id);

    report = Undo::undoLast(recorder());
    EXPECT_EQ(report.succeeded, Strings{"Put back: Beta.clap"});
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].reason, "An item already exists at " + gamma);
    EXPECT_EQ(Undo::stateOf(Journal::read(journal)[1], Journal::read(journal), Undo::lookOf(recorder())),
              "notUndoable");

    stdfs::remove(gamma);
    report = Undo::undoLast(recorder());
    EXPECT_EQ(report.succeeded, Strings{"Put back: Gamma.component"});
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(test::readAll(items["Gamma"]), "Gamma");
    const std::vector<JournalBatch> after = Journal::read(journal);
    EXPECT_EQ(Undo::stateOf(after[0], after, Undo::lookOf(recorder())), "undone");
}

// An item gone from where it went is said in the words of that place: the Trash only when it went
// to the Trash the user empties.
TEST_F(Integrity, WhatCannotComeBackSaysWhereItWasLooked) {
    const std::string trash = platform::trash::itemsFolder();
    const struct {
        const char* name;
        JournalEntry entry;
        std::string reason;
    } rows[] = {
        {"trashed",
         {FileOp::trash("/a/Sky.vst3"), JournalEntry::Result::succeeded, trash + "/Sky.vst3"},
         "It is no longer in the Trash."},
        {"in the folder standing in for the Trash",
         {FileOp::trash("/a/Sky.vst3"), JournalEntry::Result::succeeded,
          "/home/u/Sorvana - to delete/Sky.vst3"},
         "It is no longer where it was moved (/home/u/Sorvana - to delete/Sky.vst3)."},
        {"disabled",
         {FileOp::move("/a/Sky.vst3", "/b/Sky.vst3"), JournalEntry::Result::succeeded, "/b/Sky.vst3"},
         "It is no longer where it was moved (/b/Sky.vst3)."},
    };
    for (const auto& r : rows) {
        const Undo::Plan p =
            Undo::plan(JournalBatch{"b", "", {}, {r.entry}}, [](const std::string&) { return false; });
        EXPECT_TRUE(p.ops.empty()) << r.name;
        ASSERT_EQ(p.report.failed.size(), 1u) << r.name;
        EXPECT_EQ(p.report.failed[0].reason, r.reason) << r.name;
    }
}

// The administrator's script stopped while mv copied to another volume: the original is whole, the
// Trash holds part of it under the name it was to take. Undo moves neither and says so.
TEST_F(Integrity, PartialCopyLeftByAStoppedScriptIsToldNotTaken) {
    const std::string planned = platform::trash::itemsFolder() + "/Sky 12-00-00-0.vst3";
    JournalEntry entry{FileOp::trash("/a/Sky.vst3"), JournalEntry::Result::pending, planned};
    const Undo::Plan p =
        Undo::plan(JournalBatch{"b", "", {}, {entry}}, [](const std::string&) { return true; });
    EXPECT_TRUE(p.ops.empty());
    EXPECT_TRUE(p.report.failed.empty());
    EXPECT_EQ(
        p.report.notes,
        (std::vector<std::string>{"«Sky.vst3» is whole in its place, /a/Sky.vst3: " + planned +
                                  " holds a partial copy left by the interruption, which you may delete."}));
}

// A history that stops taking lines after the intent (a full disk) is told once in the report, not
// once for the answers and again for the last line.
TEST_F(Integrity, HistoryThatStopsBeingWrittenIsToldOnce) {
    Undo::Recorder r = recorder();
    const FileSteps s = steps();
    r.perform = [this, s](const std::vector<FileOp>& batch, const FileActions::JournalSink& sink) {
        FileActions::JournalSink full = sink;
        full.begin = [this, &sink](const std::vector<JournalEntry>& intents) {
            Outcome<void> written = sink.begin(intents);
            // Every later append fails, as on a disk with no room left.
            stdfs::rename(journal, journal + " as it was");
            stdfs::create_directory(journal);
            return written;
        };
        return FileActions::performRecorded(batch, s, full);
    };
    const OpReport report = Undo::performAndRecord(r, {FileOp::trash(bundleOf("Delta"))});
    EXPECT_TRUE(report.failed.empty());
    const auto told = std::count_if(report.notes.begin(), report.notes.end(), [](const std::string& note) {
        return note.starts_with("The history could not be written in full.");
    });
    EXPECT_EQ(told, 1) << ::testing::PrintToString(report.notes);
}

// Trashed as administrator, the item is handed to the user; undo gives it its owner and mode back.
TEST_F(Integrity, UndoGivesBackTheOwnerAnAdministratorTook) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    const std::string preset = t.sys("/Library/Audio/Presets/Maker/System.aupreset");
    t.write(preset, "system");
    ASSERT_EQ(chown(preset.c_str(), 4242, 4343), 0);
    ASSERT_EQ(chmod(preset.c_str(), 0640), 0);
    FileSteps s = steps();
    s.moveToTrash = [](const std::string&) { return Outcome<std::string>(Failure{EACCES, "not permitted"}); };

    ASSERT_TRUE(Undo::performAndRecord(recorder(s), {FileOp::trash(preset)}).failed.empty());
    const JournalEntry trashed = Journal::read(journal).back().entries[0];
    struct stat st {};
    ASSERT_EQ(lstat(trashed.wentTo.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_TRUE(trashed.owner);

    const OpReport undone = Undo::undoLast(recorder(s));
    EXPECT_TRUE(undone.failed.empty());
    ASSERT_EQ(lstat(preset.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The administrator's script, or this process itself, killed while the script runs: what the script
// said it did counts, the rest stays pending with the owner journaled before the script started, and
// undo brings every item back to its owner.
TEST_F(Integrity, KilledAdministratorRunKeepsWhatItSaidAndUndoGivesOwnersBack) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    const std::string fakeBin = t.root() + "/.fakebin";
    // The second handing over of a moved item (-hR; a Trash record is handed over with -h) kills the
    // script's shell: the second item is in the Trash, unanswered.
    t.write(fakeBin + "/chown",
            "#!/bin/sh\nif [ \"$1\" = -hR ]; then n=$(cat \"$0.count\" 2>/dev/null || echo 0); n=$((n+1))\n"
            "echo $n > \"$0.count\"; [ $n -lt 2 ] || kill -KILL \"$SCRIPT_SHELL\"; fi\n"
            "exec command -p chown \"$@\"\n");
    chmod((fakeBin + "/chown").c_str(), 0755);
    const platform::fs::ItemOwner owner{4242, 4343, 0640};
    const struct {
        const char* name;
        bool killThisProcess;  // else the script's shell is killed
        // The Trash on another volume: mv copies, and the copy is found by its Trash record.
        bool trashOnAnotherVolume;
        // No Trash, and an mv that copies as across volumes: the copies, without a record in the
        // fallback folder, are found by the names journaled before the script started.
        bool copiedToTheFallbackFolder = false;
    } rows[] = {{"the script is killed half-way", false, false},
                {"the script is killed half-way, the Trash on another volume", false, true},
                {"this process dies while the script runs", true, false},
                {"this process dies while the script copies into the fallback folder", true, false, true}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
#if defined(__linux__)
        std::optional<test::TmpfsMount> share;
        if (row.trashOnAnotherVolume) {
            share.emplace(t.user(".local/share"));
            if (!share->mounted()) continue;
        }
#else
        if (row.trashOnAnotherVolume) continue;
#endif
        journal = t.user("history-admin-" + std::to_string(++n) + ".jsonl");
        stdfs::remove(fakeBin + "/chown.count");
        Strings presets;
        std::vector<FileOp> batch;
        for (const char* name : {"A", "B", "C"}) {
            presets.push_back(t.sys("/Library/Audio/Presets/Maker/" + std::string(name) + ".aupreset"));
            t.write(presets.back(), name);
            ASSERT_EQ(chown(presets.back().c_str(), owner.user, owner.group), 0);
            ASSERT_EQ(chmod(presets.back().c_str(), owner.mode), 0);
            batch.push_back(FileOp::trash(presets.back()));
        }
        FileSteps s = steps();
        s.moveToTrash = [](const std::string&) {
            return Outcome<std::string>(Failure{EACCES, "not permitted"});
        };
        const bool killThisProcess = row.killThisProcess;
        const std::string copyingBin = t.root() + "/.copyingbin";
        if (row.copiedToTheFallbackFolder) {
            t.write(copyingBin + "/mv", "#!/bin/sh\ncp -pR \"$1\" \"$2\" && rm -rf \"$1\"\n");
            chmod((copyingBin + "/mv").c_str(), 0755);
            stdfs::remove_all(t.user(test::kUserTrash));
            t.write(t.user(test::kUserTrash), "no Trash here");
        }
        s.runPrivileged = [fakeBin, copyingBin, killThisProcess](const std::string& script) {
            if (killThisProcess) {
                runProcess("/bin/sh", {"-c", "PATH=" + shellQuote(copyingBin) + ":\"$PATH\"; " + script});
                raise(SIGKILL);
            }
            return runProcess("/bin/sh", {"-c", "SCRIPT_SHELL=$$; export SCRIPT_SHELL; PATH=" +
                                                    shellQuote(fakeBin) + ":\"$PATH\"; " + script});
        };

        if (killThisProcess) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Undo::performAndRecord(recorder(s), batch);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            const OpReport report = Undo::performAndRecord(recorder(s), batch);
            EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: A.aupreset"});
            ASSERT_EQ(report.failed.size(), 2u);
            for (const OpFailure& f : report.failed)
                EXPECT_EQ(f.reason.rfind("It is not known whether it changed: the administrator's script did "
                                         "not say. Undo looks for it wherever it may have gone.",
                                         0),
                          0u)
                    << f.reason;
        }

        const JournalBatch recorded = Journal::read(journal).back();
        ASSERT_EQ(recorded.entries.size(), 3u);
        using R = JournalEntry::Result;
        const std::vector<R> results = killThisProcess ? std::vector<R>(3, R::pending)
                                                       : std::vector<R>{R::succeeded, R::pending, R::pending};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(recorded.entries[i].result, results[i]) << i;
            EXPECT_EQ(recorded.entries[i].owner, owner) << i;
        }
        EXPECT_FALSE(stdfs::exists(presets[1])) << "the second item left its place";

        const OpReport undone = Undo::undoLast(recorder());
        EXPECT_TRUE(undone.failed.empty()) << undone.failed.front().reason;
        for (std::size_t i = 0; i < presets.size(); ++i) {
            struct stat st {};
            ASSERT_EQ(lstat(presets[i].c_str(), &st), 0) << presets[i];
            EXPECT_EQ(test::readAll(presets[i]), std::string(1, char('A' + i)));
            EXPECT_EQ(st.st_uid, owner.user) << presets[i];
            EXPECT_EQ(st.st_gid, owner.group) << presets[i];
            EXPECT_EQ(st.st_mode & 07777, owner.mode) << presets[i];
        }
        expectAllBack(row.name);
        if (row.copiedToTheFallbackFolder) stdfs::remove(t.user(test::kUserTrash));
    }
}

#if defined(__linux__)
// Killed while the original was being removed after its complete copy reached the Trash on another
// volume: the history knows where the whole copy is, so undo moves what is left of the original to
// the Trash and puts the whole copy back in its place.
TEST_F(Integrity, KillWhileTheOriginalGoesAfterACopyToAnotherVolumeIsFinishedByUndo) {
    test::TmpfsMount share(t.user(".local/share"));
    if (!share.mounted()) GTEST_SKIP() << share.why();
    const std::string beta = bundleOf("Beta");
    for (int i = 0; i < 30; ++i)
        t.write(beta + "/Contents/Resources/file" + std::to_string(i), std::to_string(i));
    const test::Snapshot before = test::snapshot(beta);
    FileSteps s = steps();
    s.moveToTrash = [real = s.moveToTrash](const std::string& path) {
        // The removal has taken the property list and a tenth of the files when the kill comes.
        const platform::fs::WholeCopyNotice kill([path](const std::string&) {
            stdfs::remove(path + "/Contents/Info.plist");
            for (int i = 0; i < 3; ++i) stdfs::remove(path + "/Contents/Resources/file" + std::to_string(i));
            raise(SIGKILL);
        });
        return real(path);
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Undo::performAndRecord(recorder(s), {FileOp::trash(beta)});
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const JournalEntry entry = Journal::read(journal).back().entries.at(0);
    EXPECT_EQ(entry.result, JournalEntry::Result::pending);
    ASSERT_FALSE(entry.wentTo.empty()) << "the whole copy is journaled before the original goes";
    EXPECT_TRUE(test::snapshot(entry.wentTo) == before) << "the copy is whole";
    EXPECT_FALSE(stdfs::exists(beta + "/Contents/Info.plist"));

    const OpReport undone = Undo::undoLast(recorder());

    EXPECT_TRUE(undone.failed.empty()) << undone.failed.front().reason;
    EXPECT_EQ(undone.succeeded, (Strings{"Moved to Trash: Beta.clap", "Put back: Beta.clap"}));
    EXPECT_EQ(undone.notes, Strings{"«Beta.clap» had been copied whole to " + entry.wentTo +
                                    " when Sorvana stopped: what was left at " + beta +
                                    " goes to the Trash, and the whole copy goes back in its place."});
    EXPECT_TRUE(test::snapshot(beta) == before) << "the whole item is back in its place";
    EXPECT_FALSE(anyStagingLeft(t.root()));
    const Strings inTrash = [&] {
        Strings names;
        for (const auto& e : stdfs::directory_iterator(t.user(".local/share/Trash/files")))
            names.push_back(e.path().filename().string());
        return names;
    }();
    EXPECT_EQ(inTrash, Strings{"Beta 2.clap"}) << "what was left of the original, set aside";
    EXPECT_EQ(Undo::undoLast(recorder()).notes, Undo::nothingToUndo().notes);
}
#endif

// The administrator's mv had copied a bundle whole into the Trash and was removing the original when
// this process died: the copy under the name journaled before the script holds all that is left, so
// undo sets the rest of the original aside in the Trash and puts the whole copy back.
TEST_F(Integrity, AdministratorMoveStoppedWhileItRemovedTheOriginalIsFinishedByUndo) {
    const std::string fakeBin = t.root() + "/.fakebin";
    t.write(fakeBin + "/mv",
            "#!/bin/sh\ncp -pR \"$1\" \"$2\" && rm -f \"$1/Contents/Info.plist\" "
            "\"$1/Contents/Resources/file0\"\n"
            "exit 1\n");
    chmod((fakeBin + "/mv").c_str(), 0755);
    const std::string bundle = t.sys("/Library/Audio/Plug-Ins/VST3/Sys.vst3");
    t.write(bundle + "/Contents/Info.plist", "plist");
    for (int i = 0; i < 10; ++i)
        t.write(bundle + "/Contents/Resources/file" + std::to_string(i), std::to_string(i));
    const test::Snapshot before = test::snapshot(bundle);
    FileSteps s = steps();
    s.moveToTrash = [](const std::string&) { return Outcome<std::string>(Failure{EACCES, "not permitted"}); };
    s.runPrivileged = [fakeBin](const std::string& script) {
        runProcess("/bin/sh", {"-c", "PATH=" + shellQuote(fakeBin) + ":\"$PATH\"; " + script});
        raise(SIGKILL);
        return ProcessResult{};
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Undo::performAndRecord(recorder(s), {FileOp::trash(bundle)});
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const JournalEntry entry = Journal::read(journal).back().entries.at(0);
    ASSERT_EQ(entry.result, JournalEntry::Result::pending);
    ASSERT_TRUE(test::snapshot(entry.wentTo) == before) << "the whole copy is under the journaled name";
    ASSERT_FALSE(stdfs::exists(bundle + "/Contents/Info.plist"));

    const OpReport undone = Undo::undoLast(recorder());

    EXPECT_TRUE(undone.failed.empty()) << undone.failed.front().reason;
    EXPECT_EQ(undone.succeeded, (Strings{"Moved to Trash: Sys.vst3", "Put back: Sys.vst3"}));
    ASSERT_EQ(undone.notes.size(), 1u);
    EXPECT_NE(undone.notes[0].find("had been copied whole to " + entry.wentTo), std::string::npos)
        << undone.notes[0];
    EXPECT_TRUE(test::snapshot(bundle) == before) << "the whole item is back in its place";
    EXPECT_TRUE(stdfs::exists(t.user(test::kUserTrash + "/Sys.vst3/Contents/Resources/file9")))
        << "what was left of the original, set aside";
    EXPECT_EQ(Undo::undoLast(recorder()).notes, Undo::nothingToUndo().notes);
}

// The administrator's mv copied the item whole into the Trash and could not remove the original:
// the copy in the Trash is the result, the report says what is left, and no third copy is made.
TEST_F(Integrity, AdministratorMoveThatLeavesPartOfTheOriginalMakesNoThirdCopy) {
    const std::string fakeBin = t.root() + "/.fakebin";
    stdfs::create_directories(fakeBin);
    t.write(fakeBin + "/mv", "#!/bin/sh\ncp -R \"$1\" \"$2\"\nexit 1\n");
    chmod((fakeBin + "/mv").c_str(), 0755);
    const std::string preset = t.sys("/Library/Audio/Presets/Maker/Stuck");
    t.write(preset + "/token", "Stuck");
    FileSteps s = steps();
    s.moveToTrash = [](const std::string&) { return Outcome<std::string>(Failure{EACCES, "not permitted"}); };
    s.runPrivileged = [fakeBin](const std::string& script) {
        return runProcess("/bin/sh", {"-c", "PATH=" + shellQuote(fakeBin) + ":\"$PATH\"; " + script});
    };

    const OpReport report = Undo::performAndRecord(recorder(s), {FileOp::trash(preset)});

    EXPECT_EQ(report.succeeded, Strings{"Moved to Trash: Stuck"});
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("what is left there is an incomplete copy"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(t.user(FileActions::fallbackFolderName())));
    const JournalEntry entry = Journal::read(journal).back().entries[0];
    EXPECT_EQ(test::readAll(entry.wentTo + "/token"), "Stuck");
    EXPECT_EQ(tokens(t.root())["Stuck"].size(), 2u);  // the whole one in the Trash, the remains
}

// A move across disks that left part of the original behind: the whole item where it went is the
// result, journaled there, and the report says what is left.
TEST_F(Integrity, MoveThatLeftPartOfTheOriginalCountsWhereTheItemIsWhole) {
    const std::string delta = bundleOf("Delta");
    const std::string alphaTo = ops[0].to();
    FileSteps s = steps();
    s.move = [real = s.move](const std::string& from, const std::string& to) -> Outcome<void> {
        if (Outcome<void> done = real(from, to); !done) return done;
        return Failure{EPERM, "part of the original stayed", FailureKind::originalRemains, to};
    };
    s.moveToTrash = [real = s.moveToTrash](const std::string& path) -> Outcome<std::string> {
        Outcome<std::string> done = real(path);
        if (!done) return done;
        return Failure{EPERM, "part of the original stayed", FailureKind::originalRemains, *done};
    };

    const OpReport report = Undo::performAndRecord(recorder(s), {ops[0], FileOp::trash(delta)});

    EXPECT_EQ(report.succeeded, (Strings{"Disabled: Alpha.vst3", "Moved to Trash: Delta"}));
    ASSERT_EQ(report.notes.size(), 2u);
    EXPECT_NE(report.notes[0].find("is whole in " + alphaTo), std::string::npos) << report.notes[0];
    const JournalBatch batch = Journal::read(journal).back();
    EXPECT_EQ(batch.entries[0].wentTo, alphaTo);
    EXPECT_EQ(test::readAll(batch.entries[1].wentTo + "/token"), "Delta");
    EXPECT_TRUE(Undo::undoLast(recorder()).failed.empty());
    expectAllBack("undone");
}

TEST_F(Integrity, ReceiptKeptForAToolThatDidNotAnswerSaysSo) {
    FileSteps s = steps();
    s.safeToForget = [](const std::string&, const Strings&) { return Receipts::ForgetVerdict::noAnswer; };
    const OpReport report = FileActions::perform({FileOp::forgetReceipt("com.maker.pkg")}, s);
    EXPECT_EQ(
        report.notes,
        Strings{"Kept the receipt com.maker.pkg: the installer database did not answer, so it cannot be "
                "told whether other plugins still need it."});
    EXPECT_TRUE(report.failed.empty());
}

// A history that cannot be written stops the batch before anything moves.
TEST_F(Integrity, NothingMovesWhenTheHistoryCannotBeWritten) {
    t.write(t.user("blocked"), "a file, not a folder");
    journal = t.user("blocked/history.jsonl");
    const test::Snapshot before = test::snapshot(t.root());
    const OpReport report = Undo::performAndRecord(recorder(), ops);
    EXPECT_TRUE(report.succeeded.empty());
    EXPECT_EQ(report.failed.size(), ops.size());
    EXPECT_EQ(
        report.failed[0].reason.rfind("Nothing was changed because the history could not be updated. ", 0),
        0u)
        << report.failed[0].reason;
    EXPECT_EQ(test::snapshot(t.root()), before);
}

}  // namespace
}  // namespace sorvana
