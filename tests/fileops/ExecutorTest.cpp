// The executor's report rules, with steps that answer from the test. The runs that really move
// things are in ExecutorScriptTest.cpp and ExecutorFaultTest.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/Executor.h"
#include "fileops/Privileged.h"
#include "fileops/Undo.h"
#include "l10n/L10n.h"
#include "platform/MoveAcross.h"
#include "platform/SystemRoot.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Strings = std::vector<std::string>;

// Exit code 1 with a "-128" on the error stream is what the executor reports as "Authorisation
// cancelled.". Tests that expect no password request answer with it too: a run that was asked for
// by mistake would then fail its operations as well as raise the counter.
const ProcessResult cancelled{1, "", "User canceled. (-128)"};
// The reason of an operation the administrator's script did not answer.
const std::string kUnanswered =
    "It is not known whether it changed: the administrator's script did not say. Undo looks for it wherever "
    "it may have gone.";

// Keeps the order of the report, so comparing the result with a list checks which operations
// failed, how many there were and in what order.
std::vector<std::string> labels(const std::vector<OpFailure>& failures) {
    std::vector<std::string> out;
    for (const OpFailure& f : failures) out.push_back(f.label);
    return out;
}

// The reasons in report order. A comparison with `Strings(3, reason)` therefore also proves that
// exactly three operations failed.
std::vector<std::string> reasons(const std::vector<OpFailure>& failures) {
    std::vector<std::string> out;
    for (const OpFailure& f : failures) out.push_back(f.reason);
    return out;
}

// Steps that touch nothing: every step succeeds unless the test says otherwise, the administrator
// run is recorded and answered, and nothing is installed.
struct FakeSteps {
    // One entry per administrator run. Its size tells how many times a password would have been
    // asked for, and an empty list means the batch was finished without one.
    std::vector<std::string> scripts;
    // The default is a run that ends well but prints no marker. An operation that reaches the
    // script is then reported as unanswered, so a test that expects success from the script has to
    // set its own output.
    ProcessResult answer{0, "", ""};
    int restarts = 0;
    // When false, the user's own move fails with a plain error, code 1, which makes the executor
    // hand the operation to the administrator's script. `userTrash` does the same for the Trash.
    bool userMoves = true;
    bool userTrash = true;
    bool safe = true;

    // The lambdas that answer from a field hold `this` and read it when called. A field changed
    // after this call still counts, as `answer` may be between two batches, but the object must
    // outlive the returned steps and must not be moved elsewhere meanwhile.
    FileSteps steps() {
        FileSteps s;
        // No path exists, so no destination is ever found taken. The made-up sources are not there
        // either, which means a missing source must not be judged through this step: the
        // operations have to reach the move or Trash steps regardless.
        s.exists = [](const std::string&) { return false; };
        s.createDirectory = [](const std::string&) { return Outcome<void>(); };
        s.move = [this](const std::string&, const std::string&) {
            return userMoves ? Outcome<void>() : Outcome<void>(Failure{1, "no"});
        };
        // Gives the same place for every item. Tests that check where an item went, or that need
        // some items to fail and others not, put their own step here.
        s.moveToTrash = [this](const std::string&) {
            return userTrash ? Outcome<std::string>("/Trash/x") : Outcome<std::string>(Failure{1, "no"});
        };
        s.runPrivileged = [this](const std::string& script) {
            scripts.push_back(script);
            return answer;
        };
        s.safeToForget = [this](const std::string&, const Strings&) { return test::verdict(safe); };
        s.receiptBundles = [](const std::string&) { return Strings{}; };
        s.restartRegistrar = [this] { ++restarts; };
        // A fixed clock makes the stamp in folder and file names predictable: 2024-05-01 10.22.33.
        s.now = [] { return test::localTime(2024, 5, 1, 10, 22, 33); };
        return s;
    }
};

class ExecutorRules : public ::testing::Test {
protected:
    // The language is shared by the whole process and the expected sentences are in English. It is
    // set again after each test because `TextsInEveryLanguage` ends with German, which would
    // otherwise leak into whatever runs next.
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
    test::TempRoot t;
    FakeSteps fake;
};

// Three moves in one batch with only the middle destination occupied. The first and the last must
// still go through, in order, and the refusal must not turn into a request for administrator
// rights, since those would not free the place.
TEST_F(ExecutorRules, TakenDestinationFailsAloneAndAsksNoPassword) {
    demo::TreeBuilder b(t.root(), "tester");
    std::vector<FileOp> ops;
    for (const char* name : {"One", "Two", "Three"}) {
        demo::BundleRecipe recipe;
        recipe.scope = demo::Scope::user;
        recipe.name = name;
        const std::string from = b.addBundle(recipe);
        ops.push_back(FileOp::move(
            from, b.pluginFolder(demo::Format::vst3, demo::Scope::user, true) + "/" + name + ".vst3"));
    }
    // Writing a file inside the second destination makes that bundle folder exist. Its odd content
    // is read again at the end, to show that the item in the way was neither replaced nor merged
    // with the moved one.
    t.write(ops[1].to() + "/Contents/Info.plist", "someone else's");
    // The real steps work on the temporary tree; only the administrator run is replaced, so that
    // it can be counted.
    FileSteps steps = FileSteps::system();
    int runs = 0;
    steps.runPrivileged = [&](const std::string&) {
        ++runs;
        return cancelled;
    };

    const OpReport report = FileActions::perform(ops, steps);

    EXPECT_EQ(report.succeeded, (Strings{"Disabled: One.vst3", "Disabled: Three.vst3"}));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].label, "Disabled: Two.vst3");
    EXPECT_EQ(report.failed[0].reason, "An item already exists at " + ops[1].to());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(stdfs::exists(ops[1].from()));
    EXPECT_EQ(test::readAll(ops[1].to() + "/Contents/Info.plist"), "someone else's");
}

// A failure no password changes is told as it is, and nobody is asked for one: an administrator
// would only fail the same way, in a sentence that says nothing.
TEST_F(ExecutorRules, FailuresNoAdministratorCanFixAskNoPassword) {
    const std::string bundle = t.user("Library/Audio/Plug-Ins/VST3/One.vst3");
    const std::string inTrash = t.user(test::kUserTrash + "/One.vst3");
    const std::string disabled = t.user("Library/Audio/Plug-Ins Disabled");
    // One case: `arrange` prepares the disk, `steps` may replace single steps, and `staysAt` is
    // where the item must still be afterwards. It is empty when there was no item to begin with.
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<void(FileSteps&)> steps;
        FileOp op;
        std::string reason;
        std::string staysAt;
    };
    const Row rows[] = {
        {"name too long for the Trash", [&] { t.write(bundle + "/Contents/x", "x"); },
         [](FileSteps& s) {
             // The Trash step answers with the error itself, so the case does not depend on the
             // name limits of the disk the test runs on. The sentence expected below is built from
             // the kind of failure and the path, and the text "long" does not appear in it.
             s.moveToTrash = [](const std::string& path) {
                 return Outcome<std::string>(Failure{ENAMETOOLONG, "long", FailureKind::cannotTrash, path});
             };
         },
         FileOp::trash(bundle), "Cannot move \u201C" + bundle + "\u201D to the Trash: the name is too long.",
         bundle},
        {"item gone before the Trash", [] {}, [](FileSteps&) {}, FileOp::trash(bundle),
         "\u201C" + bundle + "\u201D does not exist.", ""},
        {"folder to go back to is now a file",
         [&] {
             // The item waits in the Trash while the parent of its old folder has become a plain
             // file. The VST3 folder cannot be created below a file, whoever tries.
             t.write(inTrash + "/Contents/x", "x");
             t.write(t.user("Library/Audio/Plug-Ins"), "a file now");
         },
         [](FileSteps&) {}, FileOp::restore(inTrash, bundle),
         "The folder \u201C" + t.user("Library/Audio/Plug-Ins") +
             "\u201D it must go back to is now a file, so nothing was moved.",
         inTrash},
        {"folder to go to is a file",
         [&] {
             t.write(bundle + "/Contents/x", "x");
             t.write(disabled, "a file");
         },
         [](FileSteps&) {}, FileOp::move(bundle, disabled + "/VST3/One.vst3"),
         "The folder \u201C" + disabled + "\u201D it must go to is a file, so nothing was moved.", bundle},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts from an empty tree. The first leaves the bundle that the second needs
        // gone, and the third leaves a file at Library/Audio/Plug-Ins, where the fourth needs a
        // folder. The Trash lies outside Library on both platforms, so it is cleared separately.
        stdfs::remove_all(t.user("Library"));
        stdfs::remove_all(t.user(test::kUserTrash));
        r.arrange();
        FileSteps steps = FileSteps::system();
        int runs = 0;
        steps.runPrivileged = [&](const std::string&) {
            ++runs;
            return ProcessResult{0, "", ""};
        };
        // Applied last, so that a row can replace any of the real steps set up above.
        r.steps(steps);

        const OpReport report = FileActions::perform({r.op}, steps);

        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(report.succeeded.empty());
        EXPECT_EQ(reasons(report.failed), Strings{r.reason});
        if (!r.staysAt.empty()) {
            // Reading the file inside, rather than only asking whether the bundle exists, shows
            // that its content stayed with it.
            EXPECT_EQ(test::readAll(r.staysAt + "/Contents/x"), "x");
        }
    }
}

// A disabled folder that is a link, or lies behind one, is never followed: the plug-in stays, nothing
// lands where the link leads, and no password is asked for it either.
TEST_F(ExecutorRules, DisabledFolderBehindALinkTakesNothing) {
    const std::string bundle = t.user("Library/Audio/Plug-Ins/VST3/One.vst3");
    const std::string disabled = t.user("Library/Audio/Plug-Ins Disabled");
    const std::string outside = t.sys("/etc-stand-in");
    // The link sits either directly at the destination's parent or one level higher. In the second
    // case the path to VST3 looks ordinary and only its beginning leads elsewhere, so checking the
    // last folder alone would miss it.
    const struct {
        const char* name;
        std::string link;
    } rows[] = {{"format folder", disabled + "/VST3"}, {"disabled folder", disabled}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        stdfs::remove_all(t.user("Library"));
        // Needed besides the line above: `remove_all` deletes a link and not what it points to, so
        // anything the previous row had left behind the link would survive and spoil the check for
        // emptiness.
        stdfs::remove_all(outside);
        t.mkdirs(outside);
        t.write(bundle + "/Contents/x", "x");
        t.mkdirs(disabled);
        // In the first row nothing is there yet and this does nothing. In the second the path is
        // the folder just made, which must go because a link cannot be created over an existing
        // folder.
        stdfs::remove_all(r.link);
        stdfs::create_directory_symlink(outside, r.link);
        FileSteps steps = FileSteps::system();
        int runs = 0;
        steps.runPrivileged = [&](const std::string&) {
            ++runs;
            return ProcessResult{0, "", ""};
        };

        const OpReport report =
            FileActions::perform({FileOp::move(bundle, disabled + "/VST3/One.vst3")}, steps);

        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(report.succeeded.empty());
        // The sentence names the link itself, which differs between the rows, and not the
        // destination that was asked for.
        EXPECT_EQ(reasons(report.failed),
                  Strings{"\u201C" + r.link +
                          "\u201D is a link to another place, not a folder, so nothing was moved."});
        EXPECT_EQ(test::readAll(bundle + "/Contents/x"), "x");
        // Catches an empty VST3 folder as well: in the second row, creating the destination's
        // parent through the link would already have left one here.
        EXPECT_TRUE(stdfs::is_empty(outside));
    }
}

// A plug-in folder kept on another drive through a link is the user's own setup: enabling goes there.
TEST_F(ExecutorRules, ActiveFolderThatIsALinkTakesItsPluginBack) {
    const std::string disabledBundle = t.user("Library/Audio/Plug-Ins Disabled/VST3/One.vst3");
    const std::string drive = t.sys("/Volumes/Plugins");
    const std::string active = t.user("Library/Audio/Plug-Ins");
    t.write(disabledBundle + "/Contents/x", "x");
    t.mkdirs(drive + "/VST3");
    // Library/Audio already exists, because the disabled bundle was written below it. Creating a
    // link does not create missing parents, so that write has to come first.
    stdfs::create_directory_symlink(drive, active);

    const OpReport report =
        FileActions::perform({FileOp::move(disabledBundle, active + "/VST3/One.vst3")}, FileSteps::system());

    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? "" : report.failed.front().reason);
    // Read by the path on the drive and not through the link, which proves that the item landed
    // there and that the link was not replaced by a real folder.
    EXPECT_EQ(test::readAll(drive + "/VST3/One.vst3/Contents/x"), "x");
    EXPECT_FALSE(stdfs::exists(disabledBundle));
}

// A link in the way is an item, even one that leads to an unplugged drive: a move never replaces it.
TEST_F(ExecutorRules, LinkToNowhereAtTheDestinationIsTaken) {
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe recipe;
    recipe.scope = demo::Scope::user;
    recipe.name = "One";
    const std::string from = b.addBundle(recipe);
    const std::string to = b.pluginFolder(demo::Format::vst3, demo::Scope::user, true) + "/One.vst3";
    t.mkdirs(stdfs::path(to).parent_path());
    // `exists` follows links and answers false for this one, as its target is missing. A check
    // built on it alone would call the destination free; the executor has to look at the link
    // itself.
    stdfs::create_directory_symlink(t.sys("/Volumes/Unplugged/One.vst3"), to);

    const OpReport report = FileActions::perform({FileOp::move(from, to)}, FileSteps::system());

    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].reason, "An item already exists at " + to);
    EXPECT_TRUE(stdfs::exists(from));
    // The link must still be a link, so it was neither removed nor replaced by the bundle.
    EXPECT_TRUE(stdfs::is_symlink(to));
}

// System folders do not mean a password by themselves. Here they lie in the temporary tree, where
// the user may write, so the ordinary move and Trash steps succeed and the script is never built.
TEST_F(ExecutorRules, SystemPluginsMovedAsTheUserAskNoPassword) {
    demo::TreeBuilder b(t.root(), "tester");
    demo::BundleRecipe vst3, au;
    vst3.name = "Sys";
    au.format = demo::Format::au;
    au.name = "Unit";
    const std::string a = b.addBundle(vst3), c = b.addBundle(au);
    FileSteps steps = FileSteps::system();
    int runs = 0, restarts = 0;
    steps.runPrivileged = [&](const std::string&) {
        ++runs;
        return cancelled;
    };
    // Counts the restarts instead of really ending a process. One is expected, and it comes from
    // the trashed component: the VST3 move needs none.
    steps.restartRegistrar = [&] { ++restarts; };

    const OpReport report = FileActions::perform(
        {FileOp::move(a, b.pluginFolder(demo::Format::vst3, demo::Scope::system, true) + "/Sys.vst3"),
         FileOp::trash(c)},
        steps);

    EXPECT_EQ(report.succeeded, (Strings{"Disabled: Sys.vst3", "Moved to Trash: Unit.component"}));
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(stdfs::exists(c));
}

// The receipt has no step of its own that runs as the user, so even alone it needs the script. The
// apostrophe in the package name and the space in a bundle path check the quoting: `com.x's` must
// become `'com.x'\''s'`.
TEST_F(ExecutorRules, SafeReceiptAloneAsksOnceAndIsForgottenAfterItsGuard) {
    fake.answer = {0, "OK:0", ""};
    FileSteps steps = fake.steps();
    // Both places are reported for the package, so the guard must test both before anything is
    // forgotten.
    steps.receiptBundles = [](const std::string&) { return Strings{"/L/X.vst3", "/L D/X.vst3"}; };

    const OpReport report = FileActions::perform({FileOp::forgetReceipt("com.x's")}, steps);

    EXPECT_EQ(report.succeeded, (Strings{"Receipt forgotten: com.x's"}));
    ASSERT_EQ(fake.scripts.size(), 1u);
    // The guard, then the copy for undo, then the forgetting; a copy that fails keeps the receipt.
    const std::string& script = fake.scripts[0];
    // The guard passes only if neither bundle is there any more. Each path is tested twice because
    // `-e` is false for a link whose target is missing, and `-L` finds that link.
    const std::string guard =
        "if ( true && [ ! -e '/L/X.vst3' ] && [ ! -L '/L/X.vst3' ] && [ ! -e '/L D/X.vst3' ] && "
        "[ ! -L '/L D/X.vst3' ] ) >/dev/null 2>&1; then if ( ";
    // The closing branches run from the inside out: a failed forgetting prints KO:0, a failed copy
    // prints KEPT:0, and a failed guard prints KO:0. OK:0 is printed only when all three parts
    // succeeded.
    const std::string forget = " ) >/dev/null 2>&1; then if ( '" + t.root() +
                               "/usr/sbin/pkgutil' --forget 'com.x'\\''s' ) >/dev/null 2>&1; then "
                               "echo OK:0; else echo KO:0; fi; else echo KEPT:0; fi; else echo KO:0; fi";
    EXPECT_EQ(script.rfind(guard, 0), 0u) << script;
    // Must stop the test here: the sizes are unsigned, so with a shorter script the subtraction
    // below would wrap to a huge number and `substr` would throw.
    ASSERT_GT(script.size(), forget.size());
    EXPECT_EQ(script.substr(script.size() - forget.size()), forget) << script;
    const std::string copy = script.substr(guard.size(), script.size() - guard.size() - forget.size());
    EXPECT_NE(
        copy.find("cp -p \"$f\" '" + FileActions::keptReceiptsFolder() + "/2024-05-01 10.22.33'/\"$name\""),
        std::string::npos)
        << copy;
}

TEST_F(ExecutorRules, ReceiptStillNeededIsOnlyANote) {
    fake.safe = false;
    std::vector<Strings> asked;
    FileSteps steps = fake.steps();
    steps.safeToForget = [&](const std::string& pkg, const Strings& removing) {
        asked.push_back(removing);
        // Puts the package name before the paths, so one list records the whole question. For this
        // batch it is com.b followed by /A/B.vst3.
        asked.back().insert(asked.back().begin(), pkg);
        return Receipts::ForgetVerdict::stillNeeded;
    };

    const OpReport report =
        FileActions::perform({FileOp::trash("/A/./B.vst3"), FileOp::forgetReceipt("com.b")}, steps);

    EXPECT_EQ(report.notes,
              (Strings{"Kept the receipt com.b: it also covers plugins that remain installed."}));
    EXPECT_EQ(report.succeeded, (Strings{"Moved to Trash: B.vst3"}));
    EXPECT_TRUE(report.failed.empty());
    // The Trash step worked as the user and the receipt was held back, so nothing was left for the
    // administrator and no password was asked for.
    EXPECT_TRUE(fake.scripts.empty());
    // Judged against the standardised paths of the batch's trash operations.
    EXPECT_EQ(asked, (std::vector<Strings>{{"com.b", "/A/B.vst3"}}));
}

// The restart belongs to the batch and not to an operation: a trashed component together with an
// explicit restart still gives one restart, while both lines appear among the successes. The
// extension is compared without regard to case, so Y.COMPONENT counts as an Audio Unit.
TEST_F(ExecutorRules, RegistrarRestartsOnlyWhenAudioUnitsAreTouched) {
    const struct {
        const char* name;
        std::vector<FileOp> ops;
        int restarts;
        Strings succeeded;
    } rows[] = {
        {"trashing a component", {FileOp::trash("/a/X.component")}, 1, {"Moved to Trash: X.component"}},
        {"the cache reset",
         {FileOp::trash("/a/X.component"), FileOp::restartAURegistrar()},
         1,
         {"Moved to Trash: X.component", "Audio Unit registry restarted"}},
        {"the restart alone", {FileOp::restartAURegistrar()}, 1, {"Audio Unit registry restarted"}},
        {"a component in capitals moved",
         {FileOp::move("/a/Y.COMPONENT", "/b/Y.COMPONENT")},
         1,
         {"Enabled: Y.COMPONENT"}},
        {"no Audio Unit",
         {FileOp::trash("/a/X.vst3"), FileOp::move("/a/Y.clap", "/b/Y.clap")},
         0,
         {"Moved to Trash: X.vst3", "Enabled: Y.clap"}},
    };
    for (const auto& row : rows) {
        // New steps for each row, so that the counts of restarts and scripts start from zero.
        FakeSteps f;
        const OpReport report = FileActions::perform(row.ops, f.steps());
        EXPECT_EQ(f.restarts, row.restarts) << row.name;
        EXPECT_EQ(report.succeeded, row.succeeded) << row.name;
        EXPECT_TRUE(f.scripts.empty()) << row.name;
    }
}

TEST_F(ExecutorRules, RealRestartKillsTheRegistrarWithTheToolUnderTheRoot) {
    const std::string log = t.root() + "/killall.log";
    t.write(t.sys("/usr/bin/killall"), "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log + "'\n");
    // Without the right to execute it, the file could not be started as a tool.
    stdfs::permissions(t.sys("/usr/bin/killall"), stdfs::perms::owner_all);

    const OpReport report = FileActions::perform({FileOp::restartAURegistrar()}, FileSteps::system());

    EXPECT_EQ(report.succeeded, Strings{"Audio Unit registry restarted"});
    EXPECT_EQ(test::readAll(log), "-9|AudioComponentRegistrar|");
}

TEST_F(ExecutorRules, FailedAdministratorRunFailsEveryPrivilegedOperationOnly) {
    const struct {
        const char* name;
        ProcessResult answer;
        std::string reason;
    } rows[] = {
        {"dialog dismissed", cancelled, "Authorisation cancelled."},
        {"cancel number inside the tool's line",
         {1, "", "0:0: execution error: User canceled. (-128)\n"},
         "Authorisation cancelled."},
        // The script may have run part-way: nothing it did not answer counts as failed, and each says so.
        {"another error, trimmed", {1, "", " \n\tsh: 1: boom\n\n"}, kUnanswered + " Error: sh: 1: boom."},
        {"no reason at all", {1, "", ""}, kUnanswered},
    };
    for (const auto& row : rows) {
        FakeSteps f;
        f.answer = row.answer;
        FileSteps steps = f.steps();
        // Only Easy.vst3 can be trashed by the user. The other two items fail with a plain error
        // and join the receipt in the script, which makes three operations that depend on its
        // answer.
        steps.moveToTrash = [](const std::string& path) {
            return path == "/a/Easy.vst3" ? Outcome<std::string>("/Trash/Easy.vst3")
                                          : Outcome<std::string>(Failure{1, "no"});
        };
        const OpReport report =
            FileActions::perform({FileOp::trash("/a/Hard.vst3"), FileOp::trash("/a/Easy.vst3"),
                                  FileOp::trash("/b/Other.component"), FileOp::forgetReceipt("com.a"),
                                  FileOp::restartAURegistrar()},
                                 steps);
        // Easy.vst3 was already in the Trash when the script failed, and the restart does not go
        // through the script, so the failed run must take neither of them back.
        EXPECT_EQ(report.succeeded, (Strings{"Moved to Trash: Easy.vst3", "Audio Unit registry restarted"}))
            << row.name;
        EXPECT_EQ(labels(report.failed),
                  (Strings{"Moved to Trash: Hard.vst3", "Moved to Trash: Other.component",
                           "Receipt forgotten: com.a"}))
            << row.name;
        EXPECT_EQ(reasons(report.failed), Strings(3, row.reason)) << row.name;
        // Three operations share one script, hence one password.
        EXPECT_EQ(f.scripts.size(), 1u) << row.name;
        EXPECT_EQ(f.restarts, 1) << row.name;
    }
}

TEST_F(ExecutorRules, MarkersDecideEachOperation) {
    // With both user steps failing, all six operations reach the script, and the marker numbers
    // match their positions in the batch.
    fake.userMoves = false;
    fake.userTrash = false;
    // Index 0 a move, 1 a trash, 2 a trash, 3 a receipt, 4 a move.
    fake.answer = {0, "ALT:1\nKO:0\nOK:0\n  OK:3\t\nMAYBE:4\nALT:2\nOK:2", ""};
    // Traced through the answer: 0 has KO and then OK, and the later line wins; 1 is ALT, the
    // fallback folder; 2 has ALT and then OK, so it carries no suffix; 3 counts despite the blanks
    // around it. MAYBE for 4 and no line at all for 5 both leave the result unknown.
    const OpReport report =
        FileActions::perform({FileOp::move("/a/M.vst3", "/b/M.vst3"), FileOp::trash("/a/T.vst3"),
                              FileOp::trash("/a/U.vst3"), FileOp::forgetReceipt("com.r"),
                              FileOp::move("/a/N.vst3", "/b/N.vst3"), FileOp::trash("/a/Never.vst3")},
                             fake.steps());

    EXPECT_EQ(report.succeeded,
              (Strings{"Enabled: M.vst3", "Moved to Trash: T.vst3 (in «Sorvana - to delete»)",
                       "Moved to Trash: U.vst3", "Receipt forgotten: com.r"}));
    EXPECT_EQ(labels(report.failed), (Strings{"Enabled: N.vst3", "Moved to Trash: Never.vst3"}));
    EXPECT_EQ(reasons(report.failed), Strings(2, kUnanswered)) << "only KO says it failed";
    // The note comes from operation 1 alone, whose final marker is ALT. The ALT of operation 2 was
    // replaced and adds nothing.
    EXPECT_EQ(report.notes,
              (Strings{"Some items could not go to the Trash and were moved to the «Sorvana - to "
                       "delete» folder in your home folder: empty it when you are sure."}));
}

// A line counts when, trimmed and split at the colons with empty pieces dropped, it leaves exactly
// two pieces and the second is a number that fits. So "::OK::3::" gives 3, "OK:" has one piece
// only, and in "OK: 2" the blank stays in the second piece and spoils the number.
TEST(ExecutorMarkers, OnlyWellFormedLinesCount) {
    using Markers = std::map<std::size_t, std::string>;
    const struct {
        const char* name;
        std::string out;
        Markers markers;
    } rows[] = {
        {"one per line", "OK:0\nALT:1\nKO:2", {{0, "OK"}, {1, "ALT"}, {2, "KO"}}},
        {"blank lines and extra text", "\n\nstarting\nOK:0\n\n  \ndone: yes\n", {{0, "OK"}}},
        {"blanks and tabs around a line", " \tOK:4 \t", {{4, "OK"}}},
        {"blanks inside the pieces are kept", "OK :1\nOK: 2", {{1, "OK "}}},
        {"an index that is no number", "OK:abc\nOK:1x\nOK:-1\nOK:", {}},
        {"a plus sign is a number's", "OK:+7", {{7, "OK"}}},
        {"an index too large for any batch", "OK:99999999999999999999999", {}},
        {"empty pieces dropped", "::OK::3::", {{3, "OK"}}},
        {"three pieces", "OK:1:2", {}},
        {"a later line replaces an earlier one", "KO:0\nOK:0\nOK:1\nKO:1", {{0, "OK"}, {1, "KO"}}},
        {"any marker word is read, only OK and ALT succeed", "MAYBE:0", {{0, "MAYBE"}}},
        {"Windows and old Mac line ends", "OK:0\r\nKO:1\rALT:2", {{0, "OK"}, {1, "KO"}, {2, "ALT"}}},
        {"Unicode line separators",
         "OK:0\u2028KO:1\u2029ALT:2\u0085OK:3",
         {{0, "OK"}, {1, "KO"}, {2, "ALT"}, {3, "OK"}}},
        {"nothing", "", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(FileActions::parseMarkers(row.out), row.markers) << row.name;
}

// The time is built and printed in the same local zone, so the result does not depend on where the
// test runs. Single digits are padded, as in 2031-01-02 03.04.05, which keeps the width constant.
TEST(ExecutorStamp, LocalWallClockWithDots) {
    EXPECT_EQ(FileActions::timeStamp(test::localTime(2024, 5, 1, 10, 22, 33)), "2024-05-01 10.22.33");
    EXPECT_EQ(FileActions::timeStamp(test::localTime(1999, 12, 31, 23, 59, 59)), "1999-12-31 23.59.59");
    EXPECT_EQ(FileActions::timeStamp(test::localTime(2031, 1, 2, 3, 4, 5)), "2031-01-02 03.04.05");
}

TEST_F(ExecutorRules, TextsInEveryLanguage) {
    const struct {
        const char* language;
        const char* exists;
        const char* kept;
        const char* cancelledReason;
        const char* error;
        const char* administrator;
        const char* fallback;
        const char* note;
    } rows[] = {
        {"it", "Esiste già un elemento in /b/Taken.vst3",
         "Ricevuta com.k mantenuta: riguarda anche plugin che restano installati.",
         "Autorizzazione annullata.",
         "Non si sa se è cambiato: lo script dell'amministratore non l'ha detto. Annulla lo cerca dove può "
         "essere andato. Errore: boom.",
         "Non è stato possibile completare l'operazione nemmeno come amministratore.",
         "Nel Cestino: T.vst3 (in «Sorvana - da eliminare»)",
         "Alcuni elementi non potevano entrare nel Cestino e sono stati spostati nella cartella «Sorvana - "
         "da "
         "eliminare» nella tua cartella Inizio: svuotala quando sei sicuro."},
        {"en", "An item already exists at /b/Taken.vst3",
         "Kept the receipt com.k: it also covers plugins that remain installed.", "Authorisation cancelled.",
         "It is not known whether it changed: the administrator's script did not say. Undo looks for it "
         "wherever it may have gone. Error: boom.", "The operation could not be completed, even as administrator.",
         "Moved to Trash: T.vst3 (in «Sorvana - to delete»)",
         "Some items could not go to the Trash and were moved to the «Sorvana - to delete» folder in your "
         "home "
         "folder: empty it when you are sure."},
        {"de", "An /b/Taken.vst3 existiert bereits ein Objekt",
         "Beleg com.k behalten: Er betrifft auch Plug-ins, die installiert bleiben.",
         "Autorisierung abgebrochen.",
         "Ob es sich geändert hat, ist nicht bekannt: Das Administrator-Skript hat es nicht gemeldet. "
         "Widerrufen sucht es dort, wo es hingekommen sein kann. Fehler: boom.",
         "Der Vorgang ließ sich auch als Administrator nicht abschließen.",
         "Im Papierkorb: T.vst3 (in «Sorvana - zu löschen»)",
         "Einige Objekte konnten nicht in den Papierkorb und wurden in den Ordner «Sorvana - zu löschen» in "
         "deinem "
         "Benutzerordner verschoben: Leere ihn, wenn du sicher bist."},
    };
    // Each row runs three batches: one mixing a taken place, a kept receipt, a fallback and a
    // failure, then one cancelled and one ending in an error.
    for (const auto& row : rows) {
        L10n::useLanguage(row.language);
        FakeSteps f;
        f.userTrash = false;
        // The move is refused for its destination and the receipt is kept, so neither enters the
        // script. T.vst3 is therefore number 0 there and U.vst3 number 1, although they are third
        // and fourth in the batch.
        f.answer = {0, "ALT:0\nKO:1", ""};
        FileSteps steps = f.steps();
        steps.exists = [](const std::string& path) { return path == "/b/Taken.vst3"; };
        steps.safeToForget = [](const std::string& pkg, const Strings&) {
            return test::verdict(pkg != "com.k");
        };
        OpReport report = FileActions::perform(
            {FileOp::move("/a/Taken.vst3", "/b/Taken.vst3"), FileOp::forgetReceipt("com.k"),
             FileOp::trash("/a/T.vst3"), FileOp::trash("/a/U.vst3")},
            steps);
        ASSERT_EQ(report.failed.size(), 2u) << row.language;
        EXPECT_EQ(report.failed[0].reason, row.exists) << row.language;
        EXPECT_EQ(report.failed[1].reason, row.administrator) << row.language;
        EXPECT_EQ(report.succeeded, Strings{row.fallback}) << row.language;
        EXPECT_EQ(report.notes, (Strings{row.kept, row.note})) << row.language;
        // The folder name inside the script must be the translated one, or the item would land in
        // a folder other than the one the note tells the user to empty.
        EXPECT_NE(f.scripts.at(0).find(std::string("/") + FileActions::fallbackFolderName() + "/"),
                  std::string::npos)
            << row.language;

        // `userTrash` is still false, so the single item goes to the script again and receives
        // this answer.
        f.answer = cancelled;
        report = FileActions::perform({FileOp::trash("/a/T.vst3")}, f.steps());
        EXPECT_EQ(reasons(report.failed), Strings{row.cancelledReason}) << row.language;
        f.answer = {1, "", "boom\n"};
        report = FileActions::perform({FileOp::trash("/a/T.vst3")}, f.steps());
        EXPECT_EQ(reasons(report.failed), Strings{row.error}) << row.language;
    }
}

TEST_F(ExecutorRules, StepsLeftOutAreTheRealOnes) {
    // Only the administrator run is replaced: the move must still happen on disk.
    t.write(t.user("a/X.vst3/Contents/Info.plist"), "x");
    // Steps left empty are filled in by the executor. The destination folder b does not exist yet,
    // so the real step that creates folders has to work here too, not only the real move.
    FileSteps steps;
    steps.runPrivileged = [](const std::string&) { return cancelled; };
    steps.restartRegistrar = [] {};
    const OpReport report =
        FileActions::perform({FileOp::move(t.user("a/X.vst3"), t.user("b/X.vst3"))}, steps);
    EXPECT_EQ(report.succeeded, Strings{"Enabled: X.vst3"});
    EXPECT_TRUE(stdfs::exists(t.user("b/X.vst3/Contents/Info.plist")));
}

}  // namespace
}  // namespace sorvana

namespace sorvana {
namespace {

// The journal learns where every item went, in the order the operations were given.
TEST(ExecutorRecords, EachOperationSaysWhereItsItemWent) {
    // These tests do not use the fixture, so they have to choose the language themselves before
    // any label or folder name is made.
    L10n::useLanguage("en");
    test::TempRoot t;
    FakeSteps fake;
    fake.userMoves = false;  // the move goes through the script
    // The numbers count only what reaches the script. Easy.vst3 is trashed by the user, so 0 is
    // the move, 1 is Hard.vst3, 2 is Gone and 3 is the receipt.
    fake.answer = {0, "OK:0\nALT:1\nKO:2\nOK:3\n", ""};
    FileSteps steps = fake.steps();
    steps.moveToTrash = [](const std::string& path) {
        return path == "/a/Easy.vst3" ? Outcome<std::string>("/T/Easy.vst3")
                                      : Outcome<std::string>(Failure{1, "no"});
    };
    fake.safe = true;
    const std::vector<FileOp> ops = {FileOp::trash("/a/Easy.vst3"), FileOp::move("/a/M.vst3", "/b/M.vst3"),
                                     FileOp::trash("/a/Hard.vst3"), FileOp::trash("/a/Gone"),
                                     FileOp::forgetReceipt("com.a")};
    const FileActions::BatchOutcome outcome = FileActions::performRecorded(ops, steps);
    ASSERT_EQ(outcome.entries.size(), ops.size());
    using R = JournalEntry::Result;
    const std::string stamp = "2024-05-01 10.22.33";
    // Where an item went depends on the way it took: the place the Trash step returned, the move's
    // own destination, the fallback folder, nothing after a failure, or the folder with the
    // receipt's copy. The "-1" in the fallback name is the number in the script, not the position
    // in the batch, which is 2.
    const std::vector<JournalEntry> expected = {
        {ops[0], R::succeeded, "/T/Easy.vst3"},
        {ops[1], R::succeeded, "/b/M.vst3"},
        {ops[2], R::succeeded,
         t.home() + "/" + FileActions::fallbackFolderName() + "/Hard (" + stamp + "-1).vst3"},
        {ops[3], R::failed, ""},
        {ops[4], R::succeeded, FileActions::keptReceiptsFolder() + "/" + stamp},
    };
    EXPECT_EQ(outcome.entries, expected);
    EXPECT_EQ(outcome.report.failed.size(), 1u);
}

// A move to another volume tells the history where its whole copy is before the original goes; when
// the original is then put back and the copy dropped, the history no longer names that place.
TEST(ExecutorRecords, ACopyThatWasDroppedAgainIsNoLongerWhereTheItemWent) {
    L10n::useLanguage("en");
    test::TempRoot t;
    const std::string journal = t.user("history.jsonl");
    FakeSteps fake;
    fake.userTrash = false;
    fake.answer = {0, "KO:0", ""};
    FileSteps steps = fake.steps();
    // Imitates a move between volumes that reports its finished copy and then fails with the
    // original still whole. The history has heard of /Trash/Hard.vst3 by then, so the final result
    // has to clear that place again.
    steps.moveToTrash = [](const std::string& path) {
        platform::fs::detail::systemMoveSteps().copied("/Trash/Hard.vst3");
        return Outcome<std::string>(
            Failure{EPERM, "the original was left whole", FailureKind::cannotMove, path});
    };
    // The recorder is given the real batch function with the fake steps, a journal inside the
    // temporary tree, and a last function that answers false for every path. The sink must be
    // passed on, because it is how places reach the journal while the batch is still running.
    const Undo::Recorder recorder{
        [steps](const std::vector<FileOp>& ops, const FileActions::JournalSink& sink) {
            return FileActions::performRecorded(ops, steps, sink);
        },
        [journal] { return journal; }, [](const std::string&) { return false; }};

    const OpReport report = Undo::performAndRecord(recorder, {FileOp::trash("/a/Hard.vst3")});

    EXPECT_EQ(report.failed.size(), 1u);
    // Read back from the file and not taken from memory, because the file is what a later undo has
    // to rely on. `at` throws if the batch or its entry was not written.
    const JournalEntry entry = Journal::read(journal).at(0).entries.at(0);
    EXPECT_EQ(entry.result, JournalEntry::Result::failed);
    EXPECT_EQ(entry.wentTo, "");
    // The identity must go together with the place: it would describe a copy that is no longer
    // there.
    EXPECT_FALSE(entry.identity);
}

}  // namespace
}  // namespace sorvana
