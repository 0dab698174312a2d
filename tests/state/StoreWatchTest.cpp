// The Store following the plug-in folders: with a watcher whose notices the test gives by hand,
// and with the platform's watcher on a temporary tree.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FolderWatcher.h"
#include "platform/Preferences.h"
#include "related/Paths.h"
#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// What the fake watcher shares with the test.
struct Folders {
    std::function<void()> changed;  // while a watcher lives
    std::vector<std::vector<std::string>> armed;
    std::atomic<int> armings{0};
    int queued = 0;  // notices the kernel holds that the event loop has not read yet

    // A notice read by the event loop.
    void change() {
        if (changed) changed();
    }
    void changes(int n) {
        for (int i = 0; i < n; ++i) change();
    }
    // The notices held so far reach the event loop.
    void deliver() {
        for (; queued > 0; --queued) change();
    }
};

class FakeWatcher final : public platform::FolderWatcher {
public:
    FakeWatcher(Folders& folders, std::function<void()> changed) : folders_(folders) {
        folders_.changed = std::move(changed);
    }
    ~FakeWatcher() override { folders_.changed = nullptr; }
    void watch(const std::vector<std::string>& folders) override {
        folders_.armed.push_back(folders);
        ++folders_.armings;
    }
    void absorbPending() override { folders_.queued = 0; }

private:
    Folders& folders_;
};

// Holds a background step while closed.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++passes_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Whether the step has been reached `n` times in all, turning the event loop meanwhile.
    bool reached(int n) {
        return test::spinUntil([&] {
            std::lock_guard lock(mutex_);
            return passes_ >= n;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = true;
    int passes_ = 0;
};

// Turns the event loop for many quiet intervals: long enough for a rescan that a change wrongly
// started to show, never a condition of passing.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

class StoreWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startInEnglish();
    }
    void TearDown() override {
        // A failed assertion must not leave background work waiting for ever.
        scanGate.open();
        performGate.open();
    }

    StoreServices services() {
        StoreServices s;
        s.scan = [this](platform::StopToken) {
            armedAtScan.push_back(folders.armings.load());
            scanGate.pass();
            ++scans;
            return std::vector<PluginBundle>{};
        };
        s.isUnlocked = [] { return true; };
        s.perform = [this](const std::vector<FileOp>& ops) {
            performGate.pass();
            FileActions::BatchOutcome outcome;
            for (const FileOp& op : ops) {
                outcome.report.succeeded.push_back(op.label());
                outcome.entries.push_back({op, JournalEntry::Result::succeeded, op.to()});
            }
            return outcome;
        };
        const std::string journal = tmp.user("Library/Application Support/Sorvana/history.jsonl");
        s.journalFile = [journal] { return journal; };
        s.folderWatcher = [this](std::function<void()> changed) {
            return std::make_unique<FakeWatcher>(folders, std::move(changed));
        };
        s.quietInterval = 5ms;
        return s;
    }

    // Started, with its first scan published.
    void startStore() {
        store = std::make_unique<Store>(services());
        store->start();
        ASSERT_TRUE(idleAfter(1));
    }

    bool idleAfter(int n) {
        return test::spinUntil([&] { return scans >= n && !store->isScanning() && !store->isWorking(); });
    }

    void disableSomething() { store->perform({FileOp::move("/p/A.vst3", "/q/A.vst3")}, false); }

    test::TempRoot tmp;
    Folders folders;
    Gate scanGate, performGate;
    std::atomic<int> scans{0};
    std::vector<int> armedAtScan;  // written by the scan, read once it is over
    std::unique_ptr<Store> store;
};

TEST_F(StoreWatchTest, ABurstOfChangesIsOneRescan) {
    startStore();
    folders.changes(10);
    ASSERT_TRUE(idleAfter(2));
    settle();
    EXPECT_EQ(scans, 2);

    // During a scan, which may have read a folder before it changed: one more once it ends.
    scanGate.close();
    store->rescan();
    ASSERT_TRUE(scanGate.reached(3));
    folders.changes(10);
    settle();
    scanGate.open();
    ASSERT_TRUE(idleAfter(4));
    settle();
    EXPECT_EQ(scans, 4);
}

// A folder that some program keeps changing would otherwise put the rescan off for ever.
TEST_F(StoreWatchTest, ChangesThatNeverStopStillGetARescan) {
    startStore();
    bool rescanned = false;
    for (int turn = 0; turn < 5000 && !rescanned; ++turn) {
        folders.change();
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);  // shorter than the quiet interval
        loop.exec();
        rescanned = scans >= 2;
    }
    EXPECT_TRUE(rescanned);
}

// Whenever the action's own moves are noticed, the rescan that ends the action is the only one.
TEST_F(StoreWatchTest, AnActionsOwnChangesStartNoSecondRescan) {
    enum class When { before, during, queuedAtTheEnd, whileTheReportIsShown };
    const std::pair<When, const char*> cases[] = {
        {When::before, "a change just before the action, still waiting for quiet"},
        {When::during, "changes noticed while the action works"},
        {When::queuedAtTheEnd, "changes the kernel still holds when the action ends"},
        {When::whileTheReportIsShown, "a change noticed while a view shows the report"},
    };
    int performs = 0;
    for (const auto& [when, what] : cases) {
        SCOPED_TRACE(what);
        scans = 0;
        startStore();
        QMetaObject::Connection shown;
        if (when == When::whileTheReportIsShown)
            shown = QObject::connect(store.get(), &Store::reportChanged, [&] { folders.changes(3); });
        performGate.close();
        if (when == When::before) folders.changes(3);
        disableSomething();
        EXPECT_TRUE(store->isWorking());
        ASSERT_TRUE(performGate.reached(++performs));
        if (when == When::during) folders.changes(3);
        if (when == When::queuedAtTheEnd) folders.queued = 3;
        performGate.open();
        ASSERT_TRUE(idleAfter(2));
        EXPECT_TRUE(store->report().has_value());
        folders.deliver();
        settle();
        EXPECT_EQ(scans, 2);
        QObject::disconnect(shown);
        store.reset();
    }
}

TEST_F(StoreWatchTest, AChangeAfterTheActionsRescanStartedLeadsToOneMore) {
    startStore();
    scanGate.close();
    disableSomething();
    ASSERT_TRUE(scanGate.reached(2));  // the action is over, its rescan is reading the folders
    EXPECT_FALSE(store->isWorking());
    folders.change();
    settle();
    scanGate.open();
    ASSERT_TRUE(idleAfter(3));
    settle();
    EXPECT_EQ(scans, 3);
}

TEST_F(StoreWatchTest, ArmsThePluginFoldersBeforeTheFirstScanAndAgainAfterEach) {
    startStore();
    store->rescan();
    ASSERT_TRUE(idleAfter(2));
    // Arming before the scan reads the folders is what lets nothing slip between the two.
    EXPECT_EQ(armedAtScan, (std::vector<int>{1, 2}));
    ASSERT_EQ(folders.armed.size(), 3u);
    for (const auto& list : folders.armed) EXPECT_EQ(list, Paths::pluginRootPaths());
    EXPECT_EQ(folders.armed.front().size(), 18u);
    EXPECT_EQ(folders.armed.front().front(), tmp.sys("/Library/Audio/Plug-Ins/Components"));
}

// The platform's watcher on a real tree: installs and removals by other programs appear by
// themselves, and an action's own moves are rescanned for once.
TEST_F(StoreWatchTest, FollowsWhatOtherProgramsInstallAndRemove) {
    demo::TreeBuilder tree(tmp.root(), "tester");
    tree.createPluginFolders();
    // Bundles are made aside and moved in at once, so that no scan meets half a bundle.
    demo::TreeBuilder aside(tmp.root() + "/aside", "tester");
    demo::BundleRecipe recipe;
    recipe.name = "Newcomer";
    const std::string made = aside.addBundle(recipe);
    const std::string vst3 = tree.pluginFolder(demo::Format::vst3, demo::Scope::system, false);

    StoreServices s = services();
    s.scan = [this](platform::StopToken) {
        ++scans;
        return Scanner::scanAll();
    };
    s.perform = {};  // the real executor
    s.folderWatcher = &platform::makeFolderWatcher;
    store = std::make_unique<Store>(s);
    store->start();
    ASSERT_TRUE(idleAfter(1));
    EXPECT_TRUE(store->products().empty());

    const auto newcomer = [&]() -> const PluginProduct* {
        for (const auto& p : store->products())
            if (p.name == "Newcomer") return &p;
        return nullptr;
    };
    stdfs::rename(made, vst3 + "/Newcomer.vst3");
    ASSERT_TRUE(test::spinUntil([&] { return newcomer() != nullptr; }));
    ASSERT_TRUE(idleAfter(scans));

    // Disabling makes the disabled folder, which nothing waited in before.
    const int before = scans;
    const PluginBundle bundle = newcomer()->bundles.front();
    store->perform({FileOp::move(bundle.url, bundle.disabledURL())}, false);
    ASSERT_TRUE(test::spinUntil([&] {
        return !store->isWorking() && !store->isScanning() && newcomer() &&
               newcomer()->bundles.front().isDisabled;
    }));
    settle();
    EXPECT_EQ(scans, before + 1);

    stdfs::rename(bundle.disabledURL(), aside.root() + "/Newcomer.vst3");
    EXPECT_TRUE(test::spinUntil([&] { return newcomer() == nullptr; }));
}

}  // namespace
}  // namespace sorvana
