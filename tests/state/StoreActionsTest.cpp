// The Store's actions: the common frame (busy, background work, marks, report, rescan), what each
// action plans, and the journal written before a report is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "demo/Receipts.h"
#include "fileops/Journal.h"
#include "fileops/SystemAccess.h"
#include "l10n/L10n.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/RecordingServices.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;

// Only the text of the path is used, so nothing has to exist on disk. The name is the path's stem:
// "/p/Whole.vst3" and "/p/Whole.vst" both become "Whole", which gives the two formats of one
// plugin the same name.
PluginBundle bundleAt(const std::string& url, PluginFormat format = PluginFormat::vst3) {
    PluginBundle b;
    b.url = url;
    b.format = format;
    b.name = stdfs::path(url).stem().string();
    return b;
}

// The id doubles as the name, so a test can mark a product by the same word it is built with, and
// the faked link search can form its paths from it.
PluginProduct productOf(std::string id, std::vector<PluginBundle> bundles) {
    PluginProduct p;
    p.id = id;
    p.name = id;
    p.bundles = std::move(bundles);
    return p;
}

// Drives a Store whose services are recorded instead of carried out. A test reads the scan count,
// starts an action, waits in finish() and then looks at the recorded batches, the marks and the
// report.
class StoreActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startInEnglish();
        // Set before the services are built, because PerformRunsTheCommonFrame reads the history
        // file back from below the temporary home.
        recorded.journaled = true;
        // For the id "whole" this finds "/support/whole" as a product match, "/support/Maker" as a
        // vendor match and "/receipt/whole" as a receipt match. Having one of each kind shows
        // which of them a bulk trash picks up. One receipt belongs to the product alone, the other
        // comes back for whichever product is asked about.
        recorded.links = [](const PluginProduct& p) {
            LinkResult r;
            r.items = {
                LinkedItem{"/support/" + p.id, LinkMatch::product, {}, -1, true, LinkCategory::support},
                LinkedItem{"/support/Maker", LinkMatch::vendor, {}, -1, true, LinkCategory::support},
                LinkedItem{"/receipt/" + p.id, LinkMatch::receipt, {}, -1, true, LinkCategory::other}};
            r.receipts = {"com.maker.pkg." + p.id, "com.maker.pkg.shared"};
            return r;
        };
        store = std::make_unique<Store>(recorded.services(tmp));
    }

    // Waits for the action's report and the rescan that follows it.
    void finish(int scansBefore) {
        // All three conditions are needed. Between the end of the work and the start of the rescan
        // the Store may be neither working nor scanning, and only the higher scan count tells that
        // moment from the real end. The caller must therefore read the count before it starts the
        // action. A failed assertion here leaves only this helper, and the test itself runs on.
        ASSERT_TRUE(test::spinUntil(
            [&] { return !store->isWorking() && recorded.scans > scansBefore && !store->isScanning(); }));
    }

    // Members are destroyed in reverse order, so the Store goes first, while the recorder and the
    // temporary home it was built on still exist.
    test::TempRoot tmp;
    test::RecordingServices recorded;
    std::unique_ptr<Store> store;
};

TEST_F(StoreActionsTest, PerformRunsTheCommonFrame) {
    // Two marks are set and clearing is asked for, so a count that is still 2 proves that the
    // empty batch ended before the step that clears marks.
    store->setMarked({"a", "b"});
    // An empty batch does nothing at all.
    store->perform({}, true);
    EXPECT_FALSE(store->isWorking());
    EXPECT_FALSE(store->report().has_value());
    EXPECT_EQ(store->marked().size(), 2u);

    for (bool clearMarks : {false, true}) {
        store->setMarked({"a"});
        const int scans = recorded.scans;
        // The journal holds the batch by the time its report is published.
        bool journaledFirst = false, marksCleared = false;
        // The checks run inside the signal, because the order is the point: once finish() returns,
        // the journal is written and the marks are pruned whichever came first. The last batch in
        // the journal must carry the id of the report being published. A signal without a report
        // is skipped, since there is no id to compare.
        auto connection = QObject::connect(store.get(), &Store::reportChanged, [&] {
            if (!store->report()) return;
            marksCleared = store->marked().empty();  // the rescan after it prunes marks of its own accord
            const auto batches = Journal::read(tmp.user("Library/Application Support/Sorvana/history.jsonl"));
            journaledFirst = !batches.empty() && batches.back().id == store->report()->id.text();
        });
        store->perform({FileOp::move("/a/X.vst3", "/b/X.vst3")}, clearMarks);
        // The Store must count as busy as soon as perform() returns, before the test lets the
        // event loop run.
        EXPECT_TRUE(store->isWorking());
        finish(scans);
        // The slot holds references to variables of this round. Left connected, it would write to
        // dead ones in the next round.
        QObject::disconnect(connection);
        EXPECT_TRUE(journaledFirst);
        ASSERT_TRUE(store->report().has_value());
        EXPECT_EQ(store->report()->succeeded, std::vector<std::string>{"Enabled: X.vst3"});
        EXPECT_EQ(marksCleared, clearMarks) << clearMarks;
    }
}

// The filter lets everything through except "Part.vst3", so "whole" loses both of its bundles and
// "part" keeps one. Only "whole" may then bring along its related files and receipts, although the
// flags are the same for both products.
TEST_F(StoreActionsTest, BulkTrashTakesRelatedFilesAndReceiptsOnlyOfWholeProducts) {
    const PluginProduct whole =
        productOf("whole", {bundleAt("/p/Whole.vst3"), bundleAt("/p/Whole.vst", PluginFormat::vst2)});
    const PluginProduct part =
        productOf("part", {bundleAt("/p/Part.vst3"), bundleAt("/p/Part.vst", PluginFormat::vst2)});
    // Each row switches on at most one of the flags, so an extra operation can be traced to its
    // flag. The batches are expected in path order with receipts last, although "whole" is handed
    // over first and lists its VST3 before its VST2. Of the three items found for "whole", only
    // the product match "/support/whole" is taken; the vendor's folder and the receipt match stay.
    const struct {
        const char* name;
        bool includeLinked, forgetReceipts;
        std::vector<FileOp> expected;
    } rows[] = {
        {"bundles only",
         false,
         false,
         {FileOp::trash("/p/Part.vst"), FileOp::trash("/p/Whole.vst"), FileOp::trash("/p/Whole.vst3")}},
        {"with related files",
         true,
         false,
         {FileOp::trash("/p/Part.vst"), FileOp::trash("/p/Whole.vst"), FileOp::trash("/p/Whole.vst3"),
          FileOp::trash("/support/whole")}},
        {"with receipts",
         false,
         true,
         {FileOp::trash("/p/Part.vst"), FileOp::trash("/p/Whole.vst"), FileOp::trash("/p/Whole.vst3"),
          FileOp::forgetReceipt("com.maker.pkg.shared"), FileOp::forgetReceipt("com.maker.pkg.whole")}},
    };
    for (const auto& r : rows) {
        store->setMarked({"whole"});
        const int scans = recorded.scans;
        {
            // The lock ends with this block. Were it still held while finish() waits, work that
            // needs the same mutex to record its batch could not go on.
            std::lock_guard lock(recorded.mutex);
            recorded.batches.clear();
        }
        // Everything of the first product, only the VST2 of the second.
        store->trashProducts(
            {whole, part}, [](const PluginBundle& b) { return b.url.find("Part.vst3") == std::string::npos; },
            r.includeLinked, r.forgetReceipts);
        finish(scans);
        std::lock_guard lock(recorded.mutex);
        // One batch for both products, so the whole bulk trash is a single entry to report and to
        // undo.
        ASSERT_EQ(recorded.batches.size(), 1u) << r.name;
        EXPECT_EQ(recorded.batches[0], r.expected) << r.name;
        EXPECT_TRUE(store->marked().empty()) << r.name;
    }
    // With no products the action must end before the Store becomes busy, whatever the missing
    // filter and the two flags say.
    store->trashProducts({}, nullptr, true, true);
    EXPECT_FALSE(store->isWorking());
}

// The confirmation lists what goes; the trash moves exactly that, even when a second search of the
// disk would find more by now.
TEST_F(StoreActionsTest, BulkTrashMovesTheRelatedFilesTheConfirmationShowed) {
    const PluginProduct a = productOf("a", {bundleAt("/p/A.vst3")});
    const PluginProduct b = productOf("b", {bundleAt("/p/B.vst3")});
    // These paths differ from those of the faked search, which would answer "/support/a". An
    // operation on "/shown/a" can therefore come only from the list handed over.
    LinkResult shownForA;
    shownForA.items = {
        LinkedItem{"/shown/a", LinkMatch::product, {}, -1, true, LinkCategory::presets},
        LinkedItem{"/shown/a-docs", LinkMatch::product, {}, -1, true, LinkCategory::documents}};
    shownForA.receipts = {"com.maker.pkg.a"};
    const int scans = recorded.scans;
    store->setMarked({"a"});
    // Product "b" has no entry in the map. That counts as nothing found and must not start a
    // search of its own, or the count of link calls below would not be 0.
    store->trashProducts({a, b}, SidebarItem::all(), true, true,
                         std::map<std::string, LinkResult>{{"a", shownForA}});  // b: nothing was found
    finish(scans);
    EXPECT_EQ(recorded.linkCalls, 0);
    EXPECT_TRUE(store->marked().empty());
    std::lock_guard lock(recorded.mutex);
    ASSERT_EQ(recorded.batches.size(), 1u);
    // "/shown/a-docs" is missing although it is a product match like "/shown/a": its category is
    // documents, and those are left where they are.
    EXPECT_EQ(recorded.batches[0],
              (std::vector<FileOp>{FileOp::trash("/p/A.vst3"), FileOp::trash("/p/B.vst3"),
                                   FileOp::trash("/shown/a"), FileOp::forgetReceipt("com.maker.pkg.a")}));
}

// Ticked products need not belong to the entry they are trashed from: in the redundant-VST2 entry
// a product whose VST2 is its only copy keeps it.
TEST_F(StoreActionsTest, BulkTrashInTheRedundantVST2EntryTakesOnlyRedundantCopies) {
    // "twin" has a VST3 beside its VST2, which makes the VST2 redundant. "only" has nothing but
    // the VST2.
    const PluginProduct twin =
        productOf("twin", {bundleAt("/p/Twin.vst3"), bundleAt("/p/Twin.vst", PluginFormat::vst2)});
    const PluginProduct only = productOf("only", {bundleAt("/p/Only.vst", PluginFormat::vst2)});
    const int scans = recorded.scans;
    // Both flags are on, yet the batch holds a single operation: "twin" keeps its VST3 and "only"
    // loses nothing, so neither qualifies for related files or receipts.
    store->trashProducts({twin, only}, SidebarItem::vst2Redundant(), true, true);
    finish(scans);
    EXPECT_EQ(recorded.linkCalls, 0);  // neither goes whole
    std::lock_guard lock(recorded.mutex);
    ASSERT_EQ(recorded.batches.size(), 1u);
    EXPECT_EQ(recorded.batches[0], std::vector<FileOp>{FileOp::trash("/p/Twin.vst")});
}

TEST_F(StoreActionsTest, AudioUnitCacheResetTrashesWhatExistsAndAlwaysRestarts) {
    int scans = recorded.scans;
    store->resetAUCache();
    finish(scans);
    // The first reset ran without a cache folder and so plans the restart alone. With this file in
    // place the second one trashes the folder as a whole, not the file, and does so before the
    // restart.
    tmp.write(tmp.user("Library/Caches/AudioUnitCache/com.apple.audiounits.cache"), "c");
    scans = recorded.scans;
    store->resetAUCache();
    finish(scans);
    std::lock_guard lock(recorded.mutex);
    ASSERT_EQ(recorded.batches.size(), 2u);
    EXPECT_EQ(recorded.batches[0], std::vector<FileOp>{FileOp::restartAURegistrar()});
    EXPECT_EQ(recorded.batches[1],
              (std::vector<FileOp>{FileOp::trash(tmp.user("Library/Caches/AudioUnitCache")),
                                   FileOp::restartAURegistrar()}));
}

TEST_F(StoreActionsTest, AuthoriseAndRevokeReportTheirOwnOutcome) {
    int scans = recorded.scans;
    store->unlockSystemFolders();
    finish(scans);
    EXPECT_EQ(store->report()->succeeded, std::vector<std::string>{"granted"});
    // The count is read again for the second action. The older number is already exceeded by the
    // first rescan, so finish() could return before the second rescan has begun.
    scans = recorded.scans;
    store->lockSystemFolders();
    finish(scans);
    EXPECT_EQ(store->report()->succeeded, std::vector<std::string>{"revoked"});
    EXPECT_EQ(recorded.grants, 1);
    EXPECT_EQ(recorded.revokes, 1);
}

// An exception in the background work must not leave the Store busy, or finish() would run out of
// time. The error becomes one failed entry in the report, and the rescan still follows.
TEST_F(StoreActionsTest, WorkThatThrowsStillEndsWithAReport) {
    recorded.throwInPerform = true;
    const int scans = recorded.scans;
    store->perform({FileOp::trash("/a/X.vst3")}, false);
    finish(scans);
    ASSERT_TRUE(store->report().has_value());
    EXPECT_EQ(store->report()->failed.size(), 1u);
}

// A real tree with one system plug-in and one user preset, a Store over it with the real executor,
// and a way to run an action until the rescan after it has ended.
class StoreUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        L10n::useLanguage("en");
        tmp.write(active + "/Contents/Info.plist", "p");
        tmp.write(preset + "/a.aupreset", "a");
        services.scan = [this](platform::StopToken) {
            ++scans;
            return std::vector<PluginBundle>{};
        };
        services.isUnlocked = [] { return true; };
    }

    template <typename Action>
    void run(Store& store, Action action) {
        const int before = scans;
        action();
        ASSERT_TRUE(
            test::spinUntil([&] { return !store.isWorking() && scans > before && !store.isScanning(); }));
    }

    test::TempRoot tmp;
    const std::string active = tmp.sys("/Library/Audio/Plug-Ins/VST3/Sky.vst3");
    const std::string disabled = tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3/Sky.vst3");
    const std::string preset = tmp.user("Library/Audio/Presets/Sky");
    std::atomic<int> scans{0};
    StoreServices services;
};

// Undo with the real executor on a real tree: a disable and a trash are put back, newest batch
// first, and what the journal cannot bring back is said.
TEST_F(StoreUndoTest, PutsBackTheLastBatchesOneAtATime) {
    Store store(services);
    run(store, [&] { store.perform({FileOp::move(active, disabled)}, false); });
    run(store, [&] { store.perform({FileOp::trash(preset)}, false); });
    ASSERT_TRUE(stdfs::exists(disabled));
    ASSERT_FALSE(stdfs::exists(preset));

    run(store, [&] { store.undoLast(); });
    EXPECT_TRUE(stdfs::exists(preset + "/a.aupreset"));
    EXPECT_EQ(store.report()->succeeded, std::vector<std::string>{"Put back: Sky"});
    EXPECT_TRUE(stdfs::exists(disabled));

    run(store, [&] { store.undoLast(); });
    EXPECT_TRUE(stdfs::exists(active + "/Contents/Info.plist"));
    EXPECT_FALSE(stdfs::exists(disabled));
    EXPECT_EQ(store.report()->succeeded, std::vector<std::string>{"Put back: Sky.vst3"});

    run(store, [&] { store.undoLast(); });
    EXPECT_TRUE(store.report()->succeeded.empty());
    EXPECT_EQ(store.report()->notes, std::vector<std::string>{"There is nothing to undo."});
}

// The Undo command's title names the batch its action reaches: when the newest can no longer come
// back, the action says why and re-enables nothing, and the title then names the batch before it.
TEST_F(StoreUndoTest, TitleAndActionReachTheSameBatch) {
    Store store(services);
    run(store, [&] { store.perform({FileOp::move(active, disabled)}, false); });
    run(store, [&] { store.perform({FileOp::trash(preset)}, false); });
    const std::vector<JournalBatch> history = Journal::read(Journal::defaultFile());
    ASSERT_EQ(history.size(), 2u);
    stdfs::rename(history[1].entries[0].wentTo, tmp.user("emptied"));  // emptied from the Trash
    run(store, [&] { store.rescan(); });
    ASSERT_TRUE(store.undoable());
    EXPECT_EQ(store.undoable()->id, history[1].id);

    run(store, [&] { store.undoLast(); });
    ASSERT_EQ(store.report()->failed.size(), 1u);
    EXPECT_TRUE(store.report()->succeeded.empty());
    EXPECT_TRUE(stdfs::exists(disabled));
    ASSERT_TRUE(store.undoable());
    EXPECT_EQ(store.undoable()->id, history[0].id);

    run(store, [&] { store.undoLast(); });
    EXPECT_EQ(store.report()->succeeded, std::vector<std::string>{"Put back: Sky.vst3"});
    EXPECT_TRUE(stdfs::exists(active + "/Contents/Info.plist"));
    EXPECT_FALSE(store.undoable());
}

// Answers every script with a fixed result and keeps what it was handed.
class RecordingRoute final : public platform::PrivilegedRoute {
public:
    ProcessResult run(const std::string& script, const std::string& /*prompt*/) override {
        // Scripts may arrive from a worker thread while the test reads them, so both methods lock,
        // and taken() hands out a copy instead of a reference.
        std::lock_guard lock(mutex);
        scripts.push_back(script);
        return {0, {}, {}};
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return scripts;
    }

private:
    std::mutex mutex;
    std::vector<std::string> scripts;
};

// Without fakes for them, the unlock state, authorising, revoking and the executor's administrator
// pass all go through the route and the user the Store is handed, and through nothing else.
TEST(StoreAdministratorTest, HandedRouteAndUserDoAllTheAdministratorWork) {
    test::application();
    L10n::useLanguage("en");
    test::TempRoot tmp;
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    tmp.mkdirs(vst3);
    // The rule is in place for daemon only: the handed user decides whether the folders are unlocked.
#if defined(__APPLE__)
    ASSERT_EQ(runProcess("/bin/chmod", {"+a", SystemAccess::ace("daemon"), vst3}).status, 0);
#else
    ASSERT_EQ(runProcess("/usr/bin/setfacl", {"-m", "u:daemon:rwx", vst3}).status, 0);
#endif
    ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
    ASSERT_TRUE(demo::writeReceipt(tmp.root(),
                                   {"com.gone.pkg", "1", "Library/Audio/Plug-Ins/VST3", {"Gone.vst3/x"}}));

    struct Row {
        const char* user;
        bool unlocked;
    };
    for (const Row& row : {Row{"daemon", true}, Row{"nobody", false}}) {
        SCOPED_TRACE(row.user);
        auto route = std::make_shared<RecordingRoute>();
        std::atomic<int> scans{0};
        StoreServices services;
        services.scan = [&](platform::StopToken) {
            ++scans;
            return std::vector<PluginBundle>{};
        };
        services.route = route;
        services.user = row.user;
        const std::string journal = tmp.user("history-" + std::string(row.user) + ".jsonl");
        services.journalFile = [journal] { return journal; };
        Store store(services);
        auto run = [&](auto action) {
            const int before = scans;
            action();
            ASSERT_TRUE(
                test::spinUntil([&] { return !store.isWorking() && scans > before && !store.isScanning(); }));
        };

        run([&] { store.rescan(); });
        EXPECT_EQ(store.systemUnlocked(), row.unlocked);
        run([&] { store.unlockSystemFolders(); });
        run([&] { store.lockSystemFolders(); });
        run([&] { store.perform({FileOp::forgetReceipt("com.gone.pkg")}, false); });
        const std::vector<std::string> scripts = route->taken();
        ASSERT_EQ(scripts.size(), 3u);
        EXPECT_EQ(scripts[0], SystemAccess::grantScript(row.user));
        EXPECT_EQ(scripts[1], SystemAccess::revokeScript(row.user));
        EXPECT_NE(scripts[2].find("--forget 'com.gone.pkg'"), std::string::npos) << scripts[2];
    }

    // Handed no route, the Store asks nobody and says why.
    StoreServices services;
    services.scan = [](platform::StopToken) { return std::vector<PluginBundle>{}; };
    services.isUnlocked = [] { return false; };
    Store store(services);
    store.unlockSystemFolders();
    ASSERT_TRUE(test::spinUntil([&] { return !store.isWorking() && store.report().has_value(); }));
    ASSERT_EQ(store.report()->failed.size(), 1u);
    EXPECT_EQ(store.report()->failed[0].label, "Unlocking the plugin folders");
    EXPECT_EQ(store.report()->failed[0].reason, "Administrator rights are not available here.");
    ASSERT_TRUE(test::spinUntil([&] { return !store.isScanning(); }));
}

}  // namespace
}  // namespace sorvana
