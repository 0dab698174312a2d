// One mixed batch run again and again with a different step failing each time. Whatever fails,
// each operation is reported exactly once, each item is in one of the places it may be, the
// report agrees with the disk, and nothing is replaced or forgotten too early.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/Executor.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using Strings = std::vector<std::string>;
using demo::Format;
using demo::Scope;

constexpr const char* kDeltaReceipt = "com.maker.delta";  // covers only the trashed Delta.component
constexpr const char* kBetaReceipt = "com.maker.beta";    // covers Beta.vst3, which stays installed
constexpr const char* kTokenPrefix = "token:";

// Something on disk the batch may move. Its token is a file only it holds, so it can be found
// wherever it went and a replaced item shows as a missing token.
struct Item {
    std::string original;
    std::string destination;  // a move's; empty otherwise
    std::string tokenInside;  // the token's place inside the item; empty when the item is the token file
    std::string token;
    int op = -1;  // the batch operation that moves it; -1: none may
};

struct Mixed {
    std::vector<FileOp> ops;
    std::vector<Item> items;
    std::string delta;  // the bundle the safe receipt covers
};

Item tokened(const test::TempRoot& t, const std::string& path, bool folder, int op,
             std::string destination = {}) {
    Item item{path, std::move(destination), folder ? "/Contents/token" : "", kTokenPrefix + path, op};
    t.write(item.original + item.tokenInside, item.token);
    return item;
}

// Disables, an enable, a move whose destination is taken, trashes of files and folders, a
// component, a safe receipt listed before its bundle's trash, and a receipt still needed.
Mixed buildMixed(const test::TempRoot& t) {
    demo::TreeBuilder b(t.root(), "tester");
    auto bundle = [&](Format format, Scope scope, bool disabled, const char* name) {
        demo::BundleRecipe recipe;
        recipe.format = format;
        recipe.scope = scope;
        recipe.disabled = disabled;
        recipe.name = name;
        return b.addBundle(recipe);
    };
    const std::string alpha = bundle(Format::vst3, Scope::user, false, "Alpha");
    const std::string beta = bundle(Format::vst3, Scope::system, true, "Beta");
    const std::string gamma = bundle(Format::clap, Scope::system, false, "Gamma");
    const std::string delta = bundle(Format::au, Scope::system, false, "Delta");
    const std::string preset = t.sys("/Library/Audio/Presets/Maker/Init.aupreset");
    const std::string support = t.sys("/Library/Application Support/Maker");
    const std::string alphaTo = b.pluginFolder(Format::vst3, Scope::user, true) + "/Alpha.vst3";
    const std::string betaTo = b.pluginFolder(Format::vst3, Scope::system, false) + "/Beta.vst3";
    const std::string gammaTo = b.pluginFolder(Format::clap, Scope::system, true) + "/Gamma.clap";

    Mixed m;
    m.delta = delta;
    m.ops = {FileOp::move(alpha, alphaTo), FileOp::forgetReceipt(kDeltaReceipt),
             FileOp::trash(delta),         FileOp::move(beta, betaTo),
             FileOp::trash(preset),        FileOp::move(gamma, gammaTo),
             FileOp::trash(support),       FileOp::forgetReceipt(kBetaReceipt)};
    m.items = {tokened(t, alpha, true, 0, alphaTo), tokened(t, delta, true, 2),
               tokened(t, beta, true, 3, betaTo),   tokened(t, preset, false, 4),
               tokened(t, gamma, true, 5, gammaTo), tokened(t, support, true, 6),
               tokened(t, gammaTo, true, -1)};
    EXPECT_TRUE(demo::installPkgutilStandIn(t.root()));
    EXPECT_TRUE(demo::writeReceipt(
        t.root(),
        {kDeltaReceipt, "1", "Library/Audio/Plug-Ins/Components", {"Delta.component/Contents/Info.plist"}}));
    EXPECT_TRUE(demo::writeReceipt(
        t.root(), {kBetaReceipt, "1", "Library/Audio/Plug-Ins/VST3", {"Beta.vst3/Contents/Info.plist"}}));
    t.mkdirs(t.user(test::kUserTrash));
    return m;
}

struct Scenario {
    std::string name{};
    std::string step{};          // the user step that fails: exists, createDirectory, move, moveToTrash
    int call = -1;               // which of its calls, from 0; -1: every call
    bool existsAnswer = false;   // what a failing existence check answers
    bool userPassFails = false;  // every move and trash fails as the user
    std::optional<ProcessResult> adminAnswer{};  // the administrator run answers this and runs nothing
    std::string failingTool{};                   // a tool of the administrator script that always fails
    bool noTrashFolder = false;
    bool fallbackTaken = false;  // a file where the fallback folder should be
    bool everyReceiptSafe = false;
    int failures = -1;    // how many operations must fail; -1: not looked at
    int inFallback = -1;  // how many items must end in the fallback folder; -1: not looked at
};

struct Counts {
    std::map<std::string, int> calls;
    int runs = 0;
    int restarts = 0;
};

// The real steps with the scenario's fault, the administrator script run by `route`.
FileSteps injected(const Scenario& s, Counts& counts, std::shared_ptr<platform::PrivilegedRoute> route) {
    const FileSteps real = FileSteps::system(std::move(route));
    FileSteps steps = real;
    auto fails = [&counts, s](const char* step) {
        const int n = counts.calls[step]++;
        return s.step == step && (s.call < 0 || s.call == n);
    };
    const Failure refused{1, "injected"};
    steps.exists = [=](const std::string& path) {
        return fails("exists") ? s.existsAnswer : real.exists(path);
    };
    steps.createDirectory = [=](const std::string& path) {
        return fails("createDirectory") ? Outcome<void>(refused) : real.createDirectory(path);
    };
    steps.move = [=](const std::string& from, const std::string& to) {
        return fails("move") || s.userPassFails ? Outcome<void>(refused) : real.move(from, to);
    };
    steps.moveToTrash = [=](const std::string& path) {
        return fails("moveToTrash") || s.userPassFails ? Outcome<std::string>(refused)
                                                       : real.moveToTrash(path);
    };
    steps.runPrivileged = [s, &counts, script = real.runPrivileged](const std::string& text) {
        ++counts.runs;
        return s.adminAnswer ? *s.adminAnswer : script(text);
    };
    if (s.everyReceiptSafe)
        steps.safeToForget = [](const std::string&, const Strings&) { return Receipts::ForgetVerdict::safe; };
    steps.restartRegistrar = [&counts] { ++counts.restarts; };
    return steps;
}

// Token text -> every file holding it.
std::map<std::string, Strings> tokensOnDisk(const std::string& root) {
    std::map<std::string, Strings> found;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file() || it->is_symlink() || it->file_size() > 4096) continue;
        const std::string text = test::readAll(it->path().string());
        if (text.rfind(kTokenPrefix, 0) == 0) found[text].push_back(it->path().string());
    }
    return found;
}

enum class Place { original, destination, trash, fallback, elsewhere };

std::ostream& operator<<(std::ostream& out, Place place) {
    const char* names[] = {"original", "destination", "trash", "fallback", "elsewhere"};
    return out << names[static_cast<int>(place)];
}

Place placeOf(const Item& item, const std::string& location, const test::TempRoot& t) {
    if (location == item.original) return Place::original;
    if (!item.destination.empty() && location == item.destination) return Place::destination;
    const std::string_view parent = platform::path::parent(location);
    if (parent == t.user(".local/share/Trash/files") || parent == t.user(".Trash")) return Place::trash;
    if (parent == t.user(FileActions::fallbackFolderName())) return Place::fallback;
    return Place::elsewhere;
}

std::string keptNote(const std::string& id) {
    return "Kept the receipt " + id + ": it also covers plugins that remain installed.";
}

// Where the folder for its copy cannot be made, a receipt is kept too.
std::string uncopiedNote(const std::string& id) {
    return "Kept the receipt " + id +
           ": it could not be copied so that undo can bring it back, so it was not forgotten.";
}

bool contains(const Strings& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void checkRun(const Mixed& m, const OpReport& report, const test::TempRoot& t, const Counts& counts) {
    // Each operation exactly once, and nothing else but the one fallback note.
    std::size_t kept = 0;
    bool alternative = false;
    for (const FileOp& op : m.ops) {
        const bool note =
            op.kind == FileOp::Kind::forgetReceipt && (contains(report.notes, keptNote(op.receipt())) ||
                                                       contains(report.notes, uncopiedNote(op.receipt())));
        kept += note;
        EXPECT_EQ(test::appearances(report, op) + int(note), 1) << op.label();
        alternative |= contains(report.succeeded, op.label() + " (in «Sorvana - to delete»)");
    }
    EXPECT_EQ(report.succeeded.size() + report.failed.size() + kept, m.ops.size());
    EXPECT_EQ(report.notes.size(), kept + (alternative ? 1 : 0));
    EXPECT_EQ(counts.restarts, 1);
    EXPECT_LE(counts.runs, 1);

    // Every item found exactly once, in a place it may be, and where the report says it is.
    const std::map<std::string, Strings> tokens = tokensOnDisk(t.root());
    for (const Item& item : m.items) {
        const auto found = tokens.find(item.token);
        ASSERT_TRUE(found != tokens.end() && found->second.size() == 1) << item.original << " lost or copied";
        const std::string& token = found->second.front();
        const Place place = placeOf(item, token.substr(0, token.size() - item.tokenInside.size()), t);
        if (item.op < 0) {
            EXPECT_EQ(place, Place::original) << item.original;
            continue;
        }
        const FileOp& op = m.ops[std::size_t(item.op)];
        const bool isMove = op.kind == FileOp::Kind::move;
        Place reported = Place::original;
        if (contains(report.succeeded, op.label())) reported = isMove ? Place::destination : Place::trash;
        if (contains(report.succeeded, op.label() + " (in «Sorvana - to delete»)"))
            reported = Place::fallback;
        EXPECT_EQ(place, reported) << op.label();
    }

    // A receipt goes only with its report line, and only once its bundle is gone.
    const std::string receipts = demo::receiptsFolder(t.root());
    const bool deltaForgotten = !stdfs::exists(receipts + "/" + kDeltaReceipt + ".info");
    EXPECT_EQ(deltaForgotten, contains(report.succeeded, std::string("Receipt forgotten: ") + kDeltaReceipt));
    if (deltaForgotten) {
        EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(m.delta)));
    }
    EXPECT_TRUE(stdfs::exists(receipts + "/" + kBetaReceipt + ".info"));
}

OpReport runScenario(const Scenario& s, Counts& counts, const test::TempRoot& t, const Mixed& m) {
    const std::string fakeBin = t.root() + "/.fakebin";
    if (!s.failingTool.empty()) test::writeFailingTool(fakeBin, s.failingTool);
    if (s.noTrashFolder) {
        // A file where the Trash should be: neither the user nor the administrator can use it.
        stdfs::remove_all(t.user(test::kUserTrash));
        t.write(t.user(test::kUserTrash), "no Trash here");
    }
    if (s.fallbackTaken) t.write(t.user(FileActions::fallbackFolderName()), "not a folder");
    auto route = std::make_shared<test::ShellScriptRoute>(s.failingTool.empty() ? std::string() : fakeBin);
    return FileActions::perform(m.ops, injected(s, counts, route));
}

TEST(ExecutorFaults, AnySingleStepFailingLosesNothing) {
    L10n::useLanguage("en");
    Counts clean;
    {
        test::TempRoot t;
        const Mixed m = buildMixed(t);
        Scenario none;
        none.name = "no fault";
        const OpReport report = runScenario(none, clean, t, m);
        SCOPED_TRACE("no fault");
        checkRun(m, report, t, clean);
        // Everything but the receipts done as the user; Gamma's destination is taken.
        EXPECT_EQ(report.failed.size(), 1u);
        EXPECT_EQ(clean.runs, 1);
    }

    // Each call of each user step made to fail on its own, then every call of it. A failing
    // existence check answers wrongly either way.
    std::vector<Scenario> scenarios;
    const std::pair<const char*, bool> steps[] = {{"exists", false},
                                                  {"exists", true},
                                                  {"createDirectory", false},
                                                  {"move", false},
                                                  {"moveToTrash", false}};
    for (const auto& [step, answer] : steps) {
        for (int call = -1; call < clean.calls[step]; ++call) {
            const std::string which = call < 0 ? "every call" : "call " + std::to_string(call);
            scenarios.push_back({.name = std::string(step) + (answer ? " says yes, " : " fails, ") + which,
                                 .step = step,
                                 .call = call,
                                 .existsAnswer = answer});
        }
    }
    const ProcessResult dismissed{1, "", "User canceled. (-128)"};
    const ProcessResult garbage{0, "OK:abc\n\nALT\nKO:1:2\nOK: 0\n\x01\xFF", ""};
    // Nothing done as the user: three moves, three trashes and Delta's receipt are left to the
    // script. Gamma's move always fails; Beta's receipt is a note unless every receipt is judged
    // safe. The package tool stand-in needs mv and mkdir too.
    const Scenario admin[] = {
        {.name = "the script runs", .userPassFails = true, .failures = 1, .inFallback = 0},
        {.name = "no Trash folder",
         .userPassFails = true,
         .noTrashFolder = true,
         .failures = 1,
         .inFallback = 3},
        {.name = "no Trash folder, no fallback folder made as the user",
         .step = "createDirectory",
         .userPassFails = true,
         .noTrashFolder = true,
         .failures = 1,
         .inFallback = 3},
        {.name = "nowhere to put the trash",
         .userPassFails = true,
         .noTrashFolder = true,
         .fallbackTaken = true,
         .failures = 5,
         .inFallback = 0},
        {.name = "mv fails", .userPassFails = true, .failingTool = "mv", .failures = 7, .inFallback = 0},
        {.name = "chown fails",
         .userPassFails = true,
         .failingTool = "chown",
         .failures = 1,
         .inFallback = 0},
        {.name = "chown fails, no Trash folder",
         .userPassFails = true,
         .failingTool = "chown",
         .noTrashFolder = true,
         .failures = 1,
         .inFallback = 3},
        // The folder for the receipt's copy cannot be made either: the receipt is kept, not failed.
        {.name = "mkdir fails",
         .userPassFails = true,
         .failingTool = "mkdir",
         .failures = 3,
         .inFallback = 0},
        {.name = "dialog dismissed", .userPassFails = true, .adminAnswer = dismissed, .failures = 7},
        {.name = "run failed",
         .userPassFails = true,
         .adminAnswer = ProcessResult{1, "", "boom"},
         .failures = 7},
        {.name = "no markers", .userPassFails = true, .adminAnswer = ProcessResult{0, "", ""}, .failures = 7},
        {.name = "garbage", .userPassFails = true, .adminAnswer = garbage, .failures = 7},
        {.name = "every receipt judged safe", .userPassFails = true, .everyReceiptSafe = true, .failures = 2},
        {.name = "every receipt judged safe, mv fails",
         .userPassFails = true,
         .failingTool = "mv",
         .everyReceiptSafe = true,
         .failures = 8},
        {.name = "every receipt judged safe, all done as the user", .everyReceiptSafe = true, .failures = 2},
    };
    scenarios.insert(scenarios.end(), std::begin(admin), std::end(admin));

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        test::TempRoot t;
        const Mixed m = buildMixed(t);
        Counts counts;
        const OpReport report = runScenario(s, counts, t, m);
        checkRun(m, report, t, counts);
        if (s.failures >= 0) {
            EXPECT_EQ(report.failed.size(), std::size_t(s.failures));
        }
        if (s.inFallback >= 0) {
            EXPECT_EQ(std::count_if(report.succeeded.begin(), report.succeeded.end(),
                                    [](const std::string& line) {
                                        return line.ends_with("(in «Sorvana - to delete»)");
                                    }),
                      s.inFallback);
        }
    }
}

}  // namespace
}  // namespace sorvana
