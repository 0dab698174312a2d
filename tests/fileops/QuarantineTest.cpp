// Releasing bundles from quarantine and putting them back: the planner, the labels, a real tree
// released as the user, through the administrator script, and half-way, and the history that lets
// undo write back exactly the values that were taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ExecutorSupport.h"
#include "demo/TreeBuilder.h"
#include "fileops/Executor.h"
#include "fileops/Journal.h"
#include "fileops/Privileged.h"
#include "fileops/Undo.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
namespace xattr = platform::xattr;
using Marks = std::vector<SavedAttribute>;

PluginBundle bundleAt(std::string url, bool quarantined) {
    PluginBundle b;
    b.url = std::move(url);
    b.isQuarantined = quarantined;
    return b;
}

// The order in which a tree is walked is not fixed, so marks are sorted before they are compared.
// The path is enough as a key, since an item has one value for a given attribute.
Marks sorted(Marks marks) {
    std::sort(marks.begin(), marks.end(),
              [](const SavedAttribute& a, const SavedAttribute& b) { return a.path < b.path; });
    return marks;
}

TEST(QuarantinePlan, ReleasesOnlyQuarantinedBundlesInTheirOrder) {
    // The unmarked component sits between the two marked bundles, so the plan must drop it and
    // keep the others in their given order.
    const std::vector<PluginBundle> bundles = {bundleAt("/P/B.vst3", true), bundleAt("/P/A.component", false),
                                               bundleAt("/P/C.clap", true)};
    EXPECT_EQ(FileActions::releaseQuarantineOps(bundles),
              (std::vector<FileOp>{FileOp::releaseQuarantine("/P/B.vst3"),
                                   FileOp::releaseQuarantine("/P/C.clap")}));
    EXPECT_TRUE(FileActions::canReleaseQuarantine(bundles));
    // Without a marked bundle there is nothing to offer, and an empty selection gives the same
    // answer.
    EXPECT_FALSE(FileActions::canReleaseQuarantine({bundles[1]}));
    EXPECT_FALSE(FileActions::canReleaseQuarantine({}));
    EXPECT_TRUE(FileActions::releaseQuarantineOps({bundles[1]}).empty());
}

TEST(QuarantinePlan, LabelsKindsAndAudioUnits) {
    const FileOp release = FileOp::releaseQuarantine("/L/Components/Big Synth.component");
    // A restore carries the saved path and value pairs with it, since the disk no longer holds
    // them once the release is done.
    const FileOp back =
        FileOp::restoreQuarantine("/L/VST3/Big Synth.vst3", {{"/L/VST3/Big Synth.vst3", "v"}});
    const struct {
        const char* lang;
        const char* release;
        const char* back;
    } rows[] = {
        {"en", "Released from quarantine: Big Synth.component", "Put back in quarantine: Big Synth.vst3"},
        {"it", "Tolto dalla quarantena: Big Synth.component", "Rimesso in quarantena: Big Synth.vst3"},
        {"de", "Aus der Quarantäne genommen: Big Synth.component", "Wieder in Quarantäne: Big Synth.vst3"},
    };
    for (const auto& row : rows) {
        L10n::useLanguage(row.lang);
        EXPECT_EQ(release.label(), row.release);
        EXPECT_EQ(back.label(), row.back);
    }
    // This test has no fixture to reset the language, so it goes back to English before later
    // tests run.
    L10n::useLanguage("en");
    EXPECT_TRUE(release.touchesAU());
    // The extension counts in capitals too.
    EXPECT_TRUE(FileOp::releaseQuarantine("/L/X.COMPONENT").touchesAU());
    EXPECT_FALSE(back.touchesAU());
    // The case name is the same in each language, unlike the label.
    EXPECT_EQ(release.caseName(), "releaseQuarantine");
    EXPECT_EQ(back.caseName(), "restoreQuarantine");
    EXPECT_FALSE(release.isMove());
    // The values written back are part of the operation.
    EXPECT_NE(back, FileOp::restoreQuarantine(back.path, {{back.path, "w"}}));
    // Unequal objects may share a hash, but here the saved values are expected to enter it, so a
    // restore with values hashes differently from one without.
    EXPECT_NE(std::hash<FileOp>{}(back), std::hash<FileOp>{}(FileOp::restoreQuarantine(back.path, {})));
}

TEST(QuarantineJournal, ValuesRoundTripAndOldLinesStillRead) {
    const std::string odd = "/a/\xFF name";
    JournalBatch b{"r1", "2026-12-16T11:58:00Z", std::nullopt, {}};
    // The length 16 is given because the value contains a zero byte: 14 visible characters, then
    // the zero, then FE. Built from a plain literal, the string would stop at the zero and the
    // test would lose the bytes it is about.
    b.entries.push_back({FileOp::releaseQuarantine(odd),
                         JournalEntry::Result::succeeded,
                         "",
                         {{odd, std::string("0083;1;Safari;\0\xFE", 16)}, {odd + "/x", "plain"}}});
    b.entries.push_back({FileOp::releaseQuarantine("/a/none"), JournalEntry::Result::succeeded, ""});
    const std::optional<JournalBatch> read = Journal::decode(Journal::encode(b));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, b);
    // A release has no destination, so wentTo is empty. It is the saved attributes of the first
    // entry that make the batch count as a change.
    EXPECT_TRUE(b.movedSomething());
    // A release that found nothing to take changed nothing.
    EXPECT_FALSE((JournalBatch{"r2", "t", std::nullopt, {b.entries[1]}}.movedSomething()));

    JournalBatch undo{"u1", "2026-12-16T11:59:00Z", "r1", {}};
    const FileOp restore = FileOp::restoreQuarantine(odd, b.entries[0].attributes);
    // The values stand both in the operation and in the entry's own attributes. Equality of
    // operations includes them, so the check below fails if decoding rebuilds the restore without
    // its values.
    undo.entries.push_back({restore, JournalEntry::Result::succeeded, "", restore.attributes});
    const std::optional<JournalBatch> undoRead = Journal::decode(Journal::encode(undo));
    ASSERT_TRUE(undoRead);
    EXPECT_EQ(undoRead->entries[0].op, restore);

    // Written before releases existed.
    const std::optional<JournalBatch> old = Journal::decode(
        R"({"id":"o","time":"2025-01-01T00:00:00Z","undoes":null,"entries":[{"op":"move","path":"/a","to":"/b",)"
        R"("result":"succeeded","wentTo":"/b"}]})");
    // The old line has no key for attributes at all, and reading it must give an empty list, not
    // reject the batch.
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->entries[0].attributes.empty());
}

// Builds real bundles with real marks under a temporary root and runs releases and undos on them
// through the same steps the executor uses. Tests replace single steps, such as unmark or
// runPrivileged, to make the user's own pass fail, and then compare the marks on disk, the history
// and the scripts that were sent.
class QuarantineRelease : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::useLanguage("en");
        SKIP_WITHOUT_ATTRIBUTES(t.root());
        // Privileged scripts call the tool at /usr/bin/xattr under this root, so it has to be
        // there before any of them can run.
        ASSERT_TRUE(demo::installXattrStandIn(t.root()));
        // Counts the restart and leaves the machine's real registrar alone.
        steps.restartRegistrar = [this] { ++restarts; };
        // Keeps the text for the tests and then really runs it. The true asks for the in-process
        // shape, without a final newline.
        steps.runPrivileged = [this](const std::string& script) {
            scripts.push_back(script);
            return Privileged::run(*shell, script, true);
        };
    }

    // A bundle marked all through with a value of its own per item, a link inside to a marked file
    // outside, and an unmarked file.
    std::string quarantinedBundle(const std::string& name, demo::Format format) {
        demo::BundleRecipe r;
        r.format = format;
        r.name = name;
        r.extraFiles = 1;
        const std::string bundle = builder.addBundle(r);
        t.write(bundle + "/Contents/Resources/Nested/deep.bin", "d");
        // Marks the bundle folder itself, its executable, a nested file and the folder that holds
        // it, four items in all. Each value ends in the item's own path, such as
        // 0083;5f;Safari;Thing/Contents/MacOS/Thing, so a value written back to the wrong item
        // would show up.
        for (const std::string& item : {std::string(), std::string("/Contents/MacOS/") + name,
                                        std::string("/Contents/Resources/Nested/deep.bin"),
                                        std::string("/Contents/Resources/Nested")}) {
            EXPECT_TRUE(xattr::set(bundle + item, xattr::kQuarantine, "0083;5f;Safari;" + name + item));
            // Remembers what was set, so that later checks compare the disk with this record and
            // not with another reading of the disk.
            expected[bundle].push_back({bundle + item, "0083;5f;Safari;" + name + item});
        }
        t.write(t.root() + "/Downloads/" + name + ".txt", "outside");
        EXPECT_TRUE(xattr::set(t.root() + "/Downloads/" + name + ".txt", xattr::kQuarantine, "outside"));
        // A walk that followed this link would leave the bundle and strip the mark of a file that
        // is not part of it.
        stdfs::create_symlink(t.root() + "/Downloads/" + name + ".txt",
                              bundle + "/Contents/Resources/Readme");
        return bundle;
    }

    Marks marksIn(const std::string& bundle) const { return sorted(markedItems(bundle, xattr::kQuarantine)); }
    // Not const, because looking up a bundle with operator[] adds an empty entry when there is
    // none.
    Marks marksExpected(const std::string& bundle) { return sorted(expected[bundle]); }
    std::string outsideMark(const std::string& name) const {
        // A lost mark reads as an empty string, which then differs from the "outside" the tests
        // expect.
        return xattr::get(t.root() + "/Downloads/" + name + ".txt", xattr::kQuarantine).value_or("");
    }

    // Bundles what Undo needs: how to perform operations while reporting to the journal, where the
    // history lies, and whether a path exists. The lambdas read steps through this at call time,
    // so a step replaced between the release and the undo takes effect.
    Undo::Recorder recorder() {
        return {[this](const std::vector<FileOp>& ops, const FileActions::JournalSink& sink) {
                    return FileActions::performRecorded(ops, steps, sink);
                },
                [this] { return t.user("history.jsonl"); },
                [](const std::string& p) { return platform::fs::exists(p); }};
    }

    // Must stay ahead of builder, which calls t.root() when it is constructed; members are
    // initialised in the order they are declared.
    test::TempRoot t;
    demo::TreeBuilder builder{t.root(), "tester"};
    std::shared_ptr<test::ShellScriptRoute> shell = std::make_shared<test::ShellScriptRoute>();
    // Starts from the real steps; SetUp and single tests then replace only some of them.
    FileSteps steps = FileSteps::system();
    std::vector<std::string> scripts;
    std::map<std::string, Marks> expected;
    int restarts = 0;
};

TEST_F(QuarantineRelease, ReleaseAndUndoRoundTripAsTheUser) {
    const std::string component = quarantinedBundle("Thing", demo::Format::au);
    // Makes sure that the marks were really set, since otherwise finding none after the release
    // would prove nothing.
    ASSERT_EQ(marksIn(component), marksExpected(component));

    const OpReport released = Undo::performAndRecord(recorder(), {FileOp::releaseQuarantine(component)});
    EXPECT_EQ(released.succeeded, std::vector<std::string>{"Released from quarantine: Thing.component"});
    EXPECT_TRUE(released.failed.empty());
    // The user could take off each mark alone, so no administrator was asked.
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(restarts, 1);  // an Audio Unit changed: the registry looks again
    EXPECT_TRUE(marksIn(component).empty());
    EXPECT_EQ(outsideMark("Thing"), "outside");  // the link was not followed

    const std::vector<JournalBatch> history = Journal::read(t.user("history.jsonl"));
    ASSERT_EQ(history.size(), 1u);
    // The history must hold every value taken, because undo has no other source for them once they
    // are gone from the disk.
    EXPECT_EQ(sorted(history[0].entries[0].attributes), marksExpected(component));

    const OpReport undone = Undo::undoLast(recorder());
    EXPECT_EQ(undone.succeeded, std::vector<std::string>{"Put back in quarantine: Thing.component"});
    EXPECT_TRUE(undone.failed.empty());
    // Compares values as well as paths, so a restore that wrote some generic mark would fail here.
    EXPECT_EQ(marksIn(component), marksExpected(component));
    EXPECT_EQ(outsideMark("Thing"), "outside");
    EXPECT_TRUE(scripts.empty());
    // Undone once, the release is no longer offered.
    EXPECT_EQ(Undo::undoLast(recorder()).notes, Undo::nothingToUndo().notes);
}

// A bundle that is a link is only the link: nothing of what it leads to loses its mark.
TEST_F(QuarantineRelease, BundleThatIsALinkIsNeverEntered) {
    const std::string real = quarantinedBundle("Target", demo::Format::vst3);
    const std::string elsewhere = t.root() + "/Downloads/Target.vst3";
    // Moves the real bundle away and leaves a link at its old path, so the release is asked for a
    // path that looks like a bundle but only points to one.
    stdfs::rename(real, elsewhere);
    stdfs::create_symlink(elsewhere, real);
    // Read from the disk because the record in expected still has the paths from before the
    // rename.
    const Marks before = marksIn(elsewhere);
    ASSERT_FALSE(before.empty());

    const OpReport report = Undo::performAndRecord(recorder(), {FileOp::releaseQuarantine(real)});
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(marksIn(elsewhere), before);
    EXPECT_TRUE(scripts.empty());
}

// The administrator takes off only the marks the user read and saved: one the user could not read
// stays, so undo writes back exactly what went and claims nothing more.
TEST_F(QuarantineRelease, MarkTheUserCouldNotReadIsLeftAlone) {
    const std::string a = quarantinedBundle("Hidden", demo::Format::vst3);
    const std::string unseen = a + "/Contents/Resources/Nested/deep.bin";
    // Hides one of the four marks from the user's pass, as if that item could not be read, while
    // the mark itself stays on the disk.
    steps.marked = [unseen](const std::string& path, const std::string& name) {
        std::vector<SavedAttribute> seen = markedItems(path, name);
        std::erase_if(seen, [&](const SavedAttribute& s) { return s.path == unseen; });
        return seen;
    };
    // Refuses each removal, so the three marks the user did see are left to the administrator
    // script.
    steps.unmark = [](const std::string&, const std::string&) -> Outcome<void> {
        return Failure{1, "not permitted"};
    };

    const OpReport report = Undo::performAndRecord(recorder(), {FileOp::releaseQuarantine(a)});
    ASSERT_EQ(scripts.size(), 1u);
    // The script must not name the hidden item. If it did, a mark would go whose value nobody had
    // saved, and undo could not bring it back.
    EXPECT_EQ(scripts[0].find(unseen), std::string::npos) << scripts[0];
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(marksIn(a), (Marks{{unseen, "0083;5f;Safari;Hidden/Contents/Resources/Nested/deep.bin"}}));
    const JournalEntry entry = Journal::read(t.user("history.jsonl")).back().entries[0];
    // Three of the four marks were saved, as many as were taken off.
    EXPECT_EQ(entry.attributes.size(), marksExpected(a).size() - 1);

    // Undo runs with the real reader again. It writes three values back, and the fourth never
    // left, so the bundle ends with its full set.
    steps.marked = &markedItems;
    const OpReport undone = Undo::undoLast(recorder());
    EXPECT_TRUE(undone.failed.empty());
    EXPECT_EQ(marksIn(a), marksExpected(a));
}

TEST_F(QuarantineRelease, WhatFailsAsTheUserGoesThroughOneScript) {
    const std::string a = quarantinedBundle("Alpha", demo::Format::vst3);
    const std::string b = quarantinedBundle("Beta", demo::Format::clap);
    // The executables keep their mark for the user: a system file the user may not change.
    steps.unmark = [](const std::string& path, const std::string& name) -> Outcome<void> {
        if (path.find("/Contents/MacOS/") != std::string::npos) return Failure{1, "not permitted"};
        return xattr::remove(path, name);
    };

    const OpReport report = Undo::performAndRecord(
        recorder(), FileActions::releaseQuarantineOps({bundleAt(a, true), bundleAt(b, true)}));
    // Both bundles needed help, yet there is one script, so the user is asked for a password once
    // and not per bundle.
    ASSERT_EQ(scripts.size(), 1u);
    // Only the marks the user read and saved go, each item by name: none is taken unseen.
    EXPECT_NE(scripts[0].find("'" + t.root() + "/usr/bin/xattr' -ds com.apple.quarantine '" + a +
                              "/Contents/MacOS/Alpha' ) "),
              std::string::npos)
        << scripts[0];
    EXPECT_NE(scripts[0].find("'" + t.root() + "/usr/bin/xattr' -ds com.apple.quarantine '" + b +
                              "/Contents/MacOS/Beta' ) "),
              std::string::npos)
        << scripts[0];
    // The recursive form would also take marks that were never read or saved.
    EXPECT_EQ(scripts[0].find(" -drs "), std::string::npos) << scripts[0];
    EXPECT_EQ(report.succeeded, (std::vector<std::string>{"Released from quarantine: Alpha.vst3",
                                                          "Released from quarantine: Beta.clap"}));
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(marksIn(a).empty());
    EXPECT_TRUE(marksIn(b).empty());
    EXPECT_EQ(outsideMark("Alpha"), "outside");
    // Neither a VST3 nor a CLAP bundle is an Audio Unit, so the registrar is left alone.
    EXPECT_EQ(restarts, 0);

    const std::vector<JournalBatch> history = Journal::read(t.user("history.jsonl"));
    ASSERT_EQ(history.size(), 1u);
    // The entry joins both passes: the three marks removed by the user and the one removed by the
    // script.
    EXPECT_EQ(sorted(history[0].entries[0].attributes), marksExpected(a));
    EXPECT_EQ(sorted(history[0].entries[1].attributes), marksExpected(b));

    // Writing back fails as the user too; the administrator writes every value back, byte for byte.
    steps.mark = [](const std::string&, const std::string&, const std::string&) -> Outcome<void> {
        return Failure{1, "not permitted"};
    };
    const OpReport undone = Undo::undoLast(recorder());
    // The count includes the script of the release, so undoing both bundles took just one more.
    EXPECT_EQ(scripts.size(), 2u);
    EXPECT_EQ(undone.succeeded.size(), 2u);
    EXPECT_TRUE(undone.failed.empty());
    EXPECT_EQ(marksIn(a), marksExpected(a));
    EXPECT_EQ(marksIn(b), marksExpected(b));
}

TEST_F(QuarantineRelease, CancelledHalfWayKeepsAndPutsBackWhatTheUserTook) {
    const std::string a = quarantinedBundle("Gamma", demo::Format::vst3);
    const std::string exe = a + "/Contents/MacOS/Gamma";
    // The user's pass succeeds for three items and fails for the executable, which leaves the
    // bundle half released when the administrator step starts.
    steps.unmark = [&](const std::string& path, const std::string& name) -> Outcome<void> {
        if (path == exe) return Failure{1, "not permitted"};
        return xattr::remove(path, name);
    };
    // Records the script but never runs it, and answers as a dismissed dialog does. The -128 is
    // what turns into "Authorisation cancelled." in the report.
    steps.runPrivileged = [this](const std::string& script) {
        scripts.push_back(script);
        return ProcessResult{1, "", "User canceled. (-128)"};
    };

    const OpReport report = Undo::performAndRecord(recorder(), {FileOp::releaseQuarantine(a)});
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].label, "Released from quarantine: Gamma.vst3");
    EXPECT_EQ(report.failed[0].reason, "Authorisation cancelled.");
    // What the user's pass took is not put back on cancelling; only the executable still has its
    // mark.
    EXPECT_EQ(marksIn(a), (Marks{{exe, "0083;5f;Safari;Gamma/Contents/MacOS/Gamma"}}));

    const std::vector<JournalBatch> history = Journal::read(t.user("history.jsonl"));
    ASSERT_EQ(history.size(), 1u);
    // The entry is recorded as failed and still keeps the three values already taken. Dropping
    // them along with the failure would leave nothing to restore from.
    EXPECT_EQ(history[0].entries[0].result, JournalEntry::Result::failed);
    EXPECT_EQ(history[0].entries[0].attributes.size(), 3u);  // all but the executable's

    // A failed entry with saved values can be undone. The three marks return and the executable
    // never lost its own, so the bundle is complete again.
    const OpReport undone = Undo::undoLast(recorder());
    EXPECT_EQ(undone.succeeded, std::vector<std::string>{"Put back in quarantine: Gamma.vst3"});
    EXPECT_EQ(marksIn(a), marksExpected(a));
}

TEST_F(QuarantineRelease, UndoOfABundleThatIsGoneSaysSo) {
    const std::string a = quarantinedBundle("Delta", demo::Format::vst3);
    ASSERT_TRUE(Undo::performAndRecord(recorder(), {FileOp::releaseQuarantine(a)}).failed.empty());
    // The bundle still exists under another name, but undo knows only the recorded path and must
    // not go looking for it.
    stdfs::rename(a, t.root() + "/Delta moved.vst3");
    const OpReport undone = Undo::undoLast(recorder());
    ASSERT_EQ(undone.failed.size(), 1u);
    EXPECT_EQ(undone.failed[0].label, "Put back in quarantine: Delta.vst3");
    // The reason has to name the missing path, so the user can see which bundle was expected and
    // where.
    EXPECT_NE(undone.failed[0].reason.find(a), std::string::npos);
    EXPECT_TRUE(undone.succeeded.empty());
}

TEST_F(QuarantineRelease, DryRunScriptNamesTheToolUnderTheRoot) {
    const std::string a = quarantinedBundle("Echo", demo::Format::vst3);
    FileOp release = FileOp::releaseQuarantine(a);
    // Filled in by hand because no user pass runs here. The script is built from these saved items
    // alone, which is why it names the bundle folder and not the other three marked items.
    release.attributes = {{a, "0083;5f;Safari;"}};  // what the user pass saved and could not take off
    const std::string script = FileActions::privilegedScript({release}, steps);
    // The tool's own output is thrown away, so the only line on standard output is OK:0 or KO:0,
    // chosen by the exit status of the bracketed command. Each path is quoted by itself.
    EXPECT_EQ(script, "if ( '" + t.root() + "/usr/bin/xattr' -ds com.apple.quarantine '" + a +
                          "' ) >/dev/null 2>&1; then echo OK:0; else echo KO:0; fi");
    // Nothing changed.
    EXPECT_EQ(marksIn(a), marksExpected(a));
}

}  // namespace
}  // namespace sorvana
