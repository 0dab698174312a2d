/*
 * Drives a Store through scans whose list, timing and failures the test decides, and checks what
 * the Store publishes and signals. The Store's scan and rule check run on a worker thread and call
 * into the fixture's ScanControl, which can block or throw at either point. Results come back
 * through the event loop, so tests turn it with spinUntil before reading them. ScanControl's plain
 * fields are written from the test only while no scan is running, and held scans must be released
 * before the fixture goes. Running applications come from a fake workspace, and the language from
 * an in-memory preference store.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/Preferences.h"
#include "platform/Workspace.h"
#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/FakeWorkspace.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using platform::RunningApplication;

QCoreApplication& app() {
    return test::application();
}

using test::spinUntil;

// Bundles with different names become separate products, which the mark tests address in lower
// case: "Alpha" is marked as "alpha". The maker is set so that the product's vendor does not fall
// back to a translated text; the language tests reset it to get that fallback.
PluginBundle bundle(const std::string& name, PluginScope scope) {
    PluginBundle b;
    b.name = name;
    b.scope = scope;
    b.url = "/x/" + name + ".vst3";
    b.vendorAU = "Maker";
    return b;
}

// A scan the test controls: it answers the current list, can be held until released, and can
// fail. The rule check that follows the grouping can be held too, once the products are made.
struct ScanControl {
    // The first two faults strike before any bundle is returned, checkThrows only after the
    // products are made. The non-standard one throws an int, which a handler for std::exception
    // alone would let through.
    enum class Fault { none, scanThrows, scanThrowsNonStandard, checkThrows };

    std::mutex mutex;
    // One condition variable serves the held worker and waitForCheck, which wait for different
    // things, hence notify_all throughout.
    std::condition_variable cv;
    std::vector<PluginBundle> bundles;
    bool hold = false;
    bool holdCheck = false;
    int calls = 0;
    int checks = 0;
    Fault fault = Fault::none;

    // The call is counted before the wait, so a held scan already shows in `calls`. Waiting gives
    // up the mutex, which lets release() in; the fault and the list are read only afterwards.
    std::vector<PluginBundle> scan() {
        std::unique_lock lock(mutex);
        ++calls;
        cv.wait(lock, [&] { return !hold; });
        if (fault == Fault::scanThrows) throw std::runtime_error("unreadable folder");
        if (fault == Fault::scanThrowsNonStandard) throw 7;
        return bundles;
    }
    // Runs inside the isUnlocked service. The notification goes out before the wait, or
    // waitForCheck would sleep on while this thread is held.
    void check() {
        std::unique_lock lock(mutex);
        ++checks;
        cv.notify_all();
        cv.wait(lock, [&] { return !holdCheck; });
        if (fault == Fault::checkThrows) throw std::runtime_error("no listing tool");
    }
    // Opens both holds but leaves `fault` and `bundles` as they are, so a released scan can still
    // throw.
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        holdCheck = false;
        cv.notify_all();
    }
    // Until a scan has grouped its products and reached the rule check.
    void waitForCheck(int n) {
        // Blocks the test thread with no time limit and turns no event loop; this works because
        // the worker goes from scan to check without needing the test thread. `n` counts every
        // check since the ScanControl was made, not since the last call.
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return checks >= n; });
    }
};

class StoreTest : public ::testing::Test {
protected:
    // L10n's state is shared by the whole process, so each test sets English again, whatever an
    // earlier one chose. Keeping `prefs` in the fixture lets a test read back what setLanguage
    // stored.
    void SetUp() override {
        app();
        prefs = platform::memoryPreferences();
        L10n::useEnvironment({prefs, [] { return std::vector<std::string>{"en-US"}; }});
        L10n::useLanguage("en");
    }
    void TearDown() override {
        // The history is read on a worker thread; it must be done before the temporary home goes.
        control.release();
        // Waits without limit, so the release has to come first: a scan left held by a failed
        // assertion would keep it from returning. The service lambdas use `control` and `unlocked`
        // through `this`, so no worker may outlive the fixture.
        QThreadPool::globalInstance()->waitForDone();
    }

    // The stop token is ignored, so a held scan ends only through control.release(). `unlocked` is
    // read after check() returns, so the value that counts is the one at the release.
    std::unique_ptr<Store> makeStore() {
        StoreServices services;
        services.workspace = workspace;
        services.scan = [this](platform::StopToken) { return control.scan(); };
        services.isUnlocked = [this] {
            control.check();
            return unlocked.load();
        };
        return std::make_unique<Store>(services);
    }

    test::TempRoot tmp;  // the home whose history the Store reads, never the real one
    std::shared_ptr<platform::Preferences> prefs;
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    ScanControl control;
    // Atomic because the worker reads it outside ScanControl's mutex.
    std::atomic<bool> unlocked{true};
};

// The expectations inside the handler are the point: by the time scanFinished is emitted,
// products, date and the scanning flag must all have their new values.
TEST_F(StoreTest, ScanPublishesEverythingTogether) {
    control.bundles = {bundle("Alpha", PluginScope::user), bundle("Beta", PluginScope::user)};
    unlocked = false;
    auto store = makeStore();
    EXPECT_TRUE(store->systemUnlocked());  // until a scan knows better
    int finished = 0;
    QObject::connect(store.get(), &Store::scanFinished, [&] {
        ++finished;
        EXPECT_EQ(store->products().size(), 2u);
        EXPECT_FALSE(store->isScanning());
        EXPECT_TRUE(store->scanDate().has_value());
    });
    store->start();
    EXPECT_TRUE(store->isScanning());
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }));
    EXPECT_FALSE(store->systemUnlocked());
    EXPECT_FALSE(store->hasSystemPlugins());
}

// Requests made while a scan runs become one more scan once it ends; scanning does not pause
// in between.
TEST_F(StoreTest, RescansDuringAScanBecomeOneMoreScan) {
    control.hold = true;
    control.bundles = {bundle("Alpha", PluginScope::system)};
    auto store = makeStore();
    int scanningChanges = 0, finished = 0;
    QObject::connect(store.get(), &Store::isScanningChanged, [&] { ++scanningChanges; });
    QObject::connect(store.get(), &Store::scanFinished, [&] { ++finished; });
    store->rescan();
    store->rescan();
    store->rescan();
    store->rescan();
    control.release();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    // Four requests give two scans: the first is held while the other three merge into one. Each
    // scan finishes with its own signal, but the scanning flag changes just twice, on at the start
    // and off after the second scan.
    EXPECT_EQ(control.calls, 2);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(scanningChanges, 2);
    EXPECT_TRUE(store->hasSystemPlugins());
}

// The first scan has made its products in English when the language changes: the scan asked for
// by the change must still run, or the maker fallback stays English.
TEST_F(StoreTest, LanguageChangeDuringAScanReachesTheProducts) {
    control.bundles = {bundle("Alpha", PluginScope::user)};
    // With no maker in the bundle, the vendor becomes the fallback text of the language in use
    // when the products are made.
    control.bundles[0].vendorAU.reset();
    control.holdCheck = true;
    auto store = makeStore();
    store->rescan();
    // Changing the language before this point could let the first scan make German products by
    // itself, and the test would pass without the second scan mattering.
    control.waitForCheck(1);
    store->setLanguage(AppLanguage::de);
    control.release();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    EXPECT_EQ(control.calls, 2);
    ASSERT_EQ(store->products().size(), 1u);
    EXPECT_EQ(store->products()[0].vendor, "Unbekannt");
}

// A scan that throws must neither end the process nor leave the Store scanning; what was known
// before stays published.
TEST_F(StoreTest, FailedScanKeepsTheInventoryAndEndsScanning) {
    using Fault = ScanControl::Fault;
    for (Fault fault : {Fault::scanThrows, Fault::scanThrowsNonStandard, Fault::checkThrows}) {
        // A failure shows the fault as its number: 1 for scanThrows, 2 for scanThrowsNonStandard,
        // 3 for checkThrows.
        SCOPED_TRACE(static_cast<int>(fault));
        control.fault = Fault::none;
        control.bundles = {bundle("Alpha", PluginScope::system), bundle("Beta", PluginScope::user)};
        unlocked = false;
        auto store = makeStore();
        store->rescan();
        ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
        store->setMarked({"alpha"});
        const auto date = store->scanDate();

        // What the failing scan would publish differs from what is known, an empty list against
        // two products and unlocked against locked, so even a partial publication shows up below.
        // With checkThrows the empty list has already been returned and must still be dropped.
        control.fault = fault;
        control.bundles = {};
        unlocked = true;
        int finished = 0, changes = 0;
        QObject::connect(store.get(), &Store::scanFinished, [&] { ++finished; });
        QObject::connect(store.get(), &Store::productsChanged, [&] { ++changes; });
        QObject::connect(store.get(), &Store::markedChanged, [&] { ++changes; });
        QObject::connect(store.get(), &Store::systemUnlockedChanged, [&] { ++changes; });
        store->rescan();
        // scanFinished is emitted for a failed scan too, so waiting for it does not hang.
        ASSERT_TRUE(spinUntil([&] { return finished == 1; }));
        EXPECT_FALSE(store->isScanning());
        EXPECT_EQ(store->products().size(), 2u);
        EXPECT_EQ(store->marked(), std::set<std::string>{"alpha"});
        EXPECT_FALSE(store->systemUnlocked());
        EXPECT_TRUE(store->hasSystemPlugins());
        EXPECT_EQ(store->scanDate(), date);
        EXPECT_EQ(changes, 0);

        // The next scan works again.
        control.fault = Fault::none;
        store->rescan();
        ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
        // Empty because `bundles` was cleared above: this scan succeeds and its result now
        // replaces the old inventory.
        EXPECT_TRUE(store->products().empty());
    }
}

// The signal is connected after setMarked, so the single markedChanged counted is the one from
// pruning "beta".
TEST_F(StoreTest, MarksOfVanishedProductsArePruned) {
    control.bundles = {bundle("Alpha", PluginScope::user), bundle("Beta", PluginScope::user)};
    auto store = makeStore();
    store->rescan();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    store->setMarked({"alpha", "beta"});

    control.bundles = {bundle("Alpha", PluginScope::user)};
    int markSignals = 0;
    QObject::connect(store.get(), &Store::markedChanged, [&] { ++markSignals; });
    store->rescan();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    EXPECT_EQ(store->marked(), std::set<std::string>{"alpha"});
    EXPECT_EQ(markSignals, 1);
}

// The rows fix the rules: names are the Store's own ("Logic" is reported as "Logic Pro"), order
// follows the workspace's list, two processes of one application give one entry, and identifiers
// match in any case and with a trailing version part.
TEST_F(StoreTest, RunningDAWsFromTheWorkspace) {
    struct Row {
        const char* name;
        std::vector<RunningApplication> apps;
        std::vector<std::string> daws;
    };
    const Row rows[] = {
        {"two instances",
         {{"com.cockos.reaper", "REAPER", 10}, {"com.cockos.reaper", "REAPER", 11}},
         {"REAPER"}},
        {"platform order",
         {{"com.apple.logic10", "Logic", 3}, {"com.apple.mainstage3", "MainStage", 4}},
         {"Logic Pro", "MainStage"}},
        {"reverse order",
         {{"com.apple.mainstage3", "MainStage", 4}, {"com.apple.logic10", "Logic", 5}},
         {"MainStage", "Logic Pro"}},
        {"any case and suffix", {{"COM.Ableton.Live.11", "Live", 7}}, {"Ableton Live"}},
        {"no identifier, other apps", {{"", "sh", 1}, {"org.mozilla.firefox", "Firefox", 2}}, {}},
    };
    for (const Row& r : rows) {
        workspace->setApplications(r.apps);
        auto store = makeStore();
        // Takes effect before it returns, so the list is read without turning the event loop.
        store->refreshDAWs();
        EXPECT_EQ(store->runningDAWs(), r.daws) << r.name;
    }
}

TEST_F(StoreTest, LaunchAndQuitUpdateRunningDAWs) {
    workspace->setApplications({{"com.bitwig.BitwigStudio", "Bitwig Studio", 5}});
    auto store = makeStore();
    store->start();
    EXPECT_EQ(store->runningDAWs(), std::vector<std::string>{"Bitwig Studio"});

    int changes = 0;
    QObject::connect(store.get(), &Store::runningDAWsChanged, [&] { ++changes; });
    // The fake signals during this call, but the Store's refresh is queued, so the new list
    // appears only once the event loop turns.
    workspace->launch({"com.renoise.renoise", "Renoise", 9});
    ASSERT_TRUE(spinUntil([&] { return store->runningDAWs().size() == 2; }));
    EXPECT_EQ(store->runningDAWs(), (std::vector<std::string>{"Bitwig Studio", "Renoise"}));
    workspace->quit(5);
    ASSERT_TRUE(spinUntil([&] { return store->runningDAWs().size() == 1; }));
    EXPECT_EQ(store->runningDAWs(), std::vector<std::string>{"Renoise"});
    EXPECT_EQ(changes, 2);
    // An unrelated launch publishes nothing.
    workspace->launch({"org.mozilla.firefox", "Firefox", 12});
    QCoreApplication::processEvents();  // the fake notifies at once; its refresh is already queued
    EXPECT_EQ(changes, 2);
    // start() also began a scan; it is left to finish before the store is destroyed.
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
}

TEST_F(StoreTest, LanguageChangeStoresAndRescans) {
    control.bundles = {bundle("Alpha", PluginScope::user)};
    control.bundles[0].vendorAU.reset();
    auto store = makeStore();
    store->rescan();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    EXPECT_EQ(store->products()[0].vendor, "Unknown");
    EXPECT_EQ(store->language(), AppLanguage::system);

    store->setLanguage(AppLanguage::system);  // already chosen: nothing happens
    EXPECT_FALSE(store->isScanning());
    // Choosing the current language must not write the key either, not just skip the rescan.
    EXPECT_FALSE(prefs->contains("SorvanaLanguage"));

    store->setLanguage(AppLanguage::de);
    EXPECT_EQ(prefs->string("SorvanaLanguage"), "de");
    EXPECT_TRUE(store->isScanning());
    ASSERT_TRUE(spinUntil([&] { return !store->isScanning(); }));
    EXPECT_EQ(store->products()[0].vendor, "Unbekannt");
    // One scan from the explicit rescan and one from the change to German; the repeated choice of
    // the system language added none.
    EXPECT_EQ(control.calls, 2);
}

}  // namespace
}  // namespace sorvana
