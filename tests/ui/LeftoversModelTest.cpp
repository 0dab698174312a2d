// The leftovers view's rules without widgets: the rows of receipt-only and preset groups, a path
// met in two groups, sizes arriving one by one and never from an older scan, the rescan after every
// new inventory, one scan at a time, and the clean-up handed to the Store.
#include <QAbstractItemModelTester>
#include <QThreadPool>

#include "LeftoversSupport.h"
#include "UiSupport.h"
#include "ui/common/LinkedRows.h"
#include "ui/leftovers/LeftoversListModel.h"
#include "ui/leftovers/LeftoversModel.h"

namespace sorvana {
namespace {

using Kind = ui::LeftoversListModel::RowKind;
using test::FakeWork;
using test::item;
using test::package;
using test::presets;

// Runs the leftovers model against a fake worker and a recording Store, so no test needs a window.
// A test gives FakeWork its groups and sizes, starts a scan through the helpers, and spins the
// event loop until the model says the work has ended. It then reads the outcome from the model
// itself and from the list model on top of it, whose rows run header, items, receipt for each
// group. Holding a scan or a path in FakeWork freezes the work halfway, which is how the
// in-between states are checked. What a clean-up hands over ends in the recorder's batches.
class LeftoversModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        store = std::make_unique<Store>(recorder.services(tmp));
        // The two callbacks are all the model knows of the disk: one finds the groups, the other
        // measures a path. Both capture the fixture, so work has to outlive any task still running
        // in the pool.
        model = std::make_unique<ui::LeftoversModel>(
            *store,
            [this](const std::vector<PluginProduct>& p, platform::StopToken stop) {
                return work.scan(p, stop);
            },
            [this](const std::string& path) { return work.measure(path); });
        // The list keeps a reference to the model, so it is made after it and goes before it.
        list = std::make_unique<ui::LeftoversListModel>(*model);
        // Every rebuild, size and tick of every test goes through the model checker.
        new QAbstractItemModelTester(list.get(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     list.get());
    }
    // The order matters. Held work is let go first, or the wait for the pool would never end; the
    // list goes before the model it reads, and the model before the Store it refers to. The pool
    // is drained while the recorder and FakeWork still exist, since late tasks call into them.
    void TearDown() override {
        work.releaseAll();
        list.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        store.reset();
    }

    // Runs a leftover scan with these groups and waits for its result (not for the sizes).
    void leftoverScan(std::vector<LeftoverGroup> groups) {
        // The groups are set before the scan starts, as the worker may ask for them at once. The
        // wait relies on scanning() being true as soon as scan() returns; it ends after a failed
        // scan too. An ASSERT in a helper leaves only the helper, so the test itself goes on after
        // a timeout.
        work.setGroups(std::move(groups));
        model->scan();
        ASSERT_TRUE(test::spinUntil([&] { return !model->scanning(); }));
    }
    void storeScan() {
        // The count is taken before the rescan, so that the wait ends only after a new scan has
        // really run and not because the Store happens to be idle at the first look.
        const int before = recorder.scans;
        store->rescan();
        ASSERT_TRUE(test::spinUntil([&] { return recorder.scans > before && !store->isScanning(); }));
    }
    void waitForSizes() {
        // leftoverScan() returns while sizes may still be missing; a test that compares sizes or
        // sums calls this afterwards.
        ASSERT_TRUE(test::spinUntil([&] { return !model->measuring(); }));
    }
    std::vector<Kind> kinds() {
        std::vector<Kind> out;
        for (int r = 0; r < list->rowCount(); ++r) out.push_back(list->kind(r));
        return out;
    }
    // Finds the first row with this display text, or gives -1 when no row shows it, which is how a
    // test tells that a group is hidden.
    int rowOf(const std::string& label) {
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->index(r).data().toString().toStdString() == label) return r;
        return -1;
    }
    // Ticks through setData() as a view would, so the row's own handling is tested along with the
    // model's; the row has to accept the change. It works for items, receipts and group headers
    // alike.
    void tickRow(int row) { ASSERT_TRUE(list->setData(list->index(row), Qt::Checked, Qt::CheckStateRole)); }

    test::TempRoot tmp;
    test::Recorder recorder;
    FakeWork work;
    std::unique_ptr<Store> store;
    std::unique_ptr<ui::LeftoversModel> model;
    std::unique_ptr<ui::LeftoversListModel> list;
};

TEST_F(LeftoversModelTest, ContentFollowsTheScansAndTheButtonItsState) {
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::fresh);
    EXPECT_EQ(model->scanButtonText(), "Find leftovers");
    EXPECT_TRUE(model->canScan());

    // With the scan held, the scanning state lasts long enough to be looked at. No groups were
    // set, so once released the scan finds nothing, which is a different content from fresh, where
    // no search was made yet.
    work.holdScans(true);
    model->scan();
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::scanning);
    EXPECT_FALSE(model->canScan());
    work.releaseAll();
    ASSERT_TRUE(test::spinUntil([&] { return !model->scanning(); }));
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::nothing);
    EXPECT_EQ(model->scanButtonText(), "Search again");

    leftoverScan({presets({item("/p/A")})});
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::groups);
}

// The window quitting takes the model with it: the running scan is told to stop, so the pool the
// application waits for at its end empties without the scan being let go.
TEST_F(LeftoversModelTest, AScanRunningWhenTheModelGoesIsStopped) {
    work.holdScans(true);
    model->scan();
    // Waits until the worker is inside the scan. A scan merely queued when the model goes would
    // not show that a running one is stopped.
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 1; }));
    list.reset();
    model.reset();
    // The scan is still held here, so the pool can only empty if the stop token reaches it;
    // otherwise the wait gives up after ten seconds and returns false. TearDown() then finds the
    // list and model already null, which reset() accepts.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_EQ(work.stoppedScans(), 1);
}

TEST_F(LeftoversModelTest, AReceiptOnlyGroupOffersOnlyItsReceiptAndPresetsNoReceipt) {
    // A package without items still gets a header and its receipt row, while presets belong to no
    // package and get no receipt row. The rows are therefore 0 header, 1 receipt, 2 header, 3
    // item.
    leftoverScan({package("com.gone.synth", {}), presets({item("/p/Maker/Old", LinkMatch::product)})});
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::header, Kind::receipt, Kind::header, Kind::item}));
    EXPECT_EQ(list->index(0).data().toString(), "Title of com.gone.synth");
    EXPECT_EQ(list->index(2).data(ui::LeftoversListModel::SubtitleRole).toString(),
              "Folders in Audio/Presets without a matching plugin");
    EXPECT_EQ(list->index(1).data().toString(), "Forget the receipt com.gone.synth");
    EXPECT_EQ(list->index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(model->canCleanUp());

    tickRow(1);
    EXPECT_EQ(model->forget(), (std::set<std::string>{"com.gone.synth"}));
    EXPECT_EQ(list->index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // A receipt alone is enough for a clean-up, though no item is ticked and the size is zero.
    EXPECT_TRUE(model->canCleanUp());
    EXPECT_EQ(model->summary(), "0 items · Zero KB · 1 receipt");
    // The last sentence, about keeping receipts for undo, is there because a receipt is ticked;
    // with 0 receipts the message ends after the password.
    EXPECT_EQ(
        model->confirmation().message,
        "0 items (Zero KB) will go to the Trash and 1 receipt will be forgotten. For system files macOS "
        "will ask for your password. Forgotten receipts are kept so that undo can bring them back.");
    EXPECT_EQ(model->confirmation().title, "Clean up the selected leftovers?");
    EXPECT_EQ(model->cleanUpOps(), (std::vector<FileOp>{FileOp::forgetReceipt("com.gone.synth")}));
}

TEST_F(LeftoversModelTest, TheReceiptLabelAndTheMessageInEveryLanguage) {
    // Sizes are counted in decimal units: 1500000 bytes read as 1.5 MB, with a comma in Italian
    // and German.
    work.setSize("/x/a", 1500000);
    leftoverScan({package("com.a", {item("/x/a")})});
    waitForSizes();
    model->setChecked("/x/a", true);
    model->setForget("com.a", true);
    struct Case {
        const char* lang;
        const char* label;
        const char* summary;
        const char* message;
    };
    const Case cases[] = {
        {"it", "Dimentica la ricevuta com.a", "1 elemento · 1,5 MB · 1 ricevuta",
         "1 elemento (1,5 MB) andrà nel Cestino e 1 ricevuta verrà dimenticata. Per i file di sistema "
         "macOS ti chiederà la password. Le ricevute dimenticate vengono conservate, così Annulla può "
         "ripristinarle."},
        {"en", "Forget the receipt com.a", "1 item · 1.5 MB · 1 receipt",
         "1 item (1.5 MB) will go to the Trash and 1 receipt will be forgotten. For system files macOS "
         "will "
         "ask for your password. Forgotten receipts are kept so that undo can bring them back."},
        {"de", "Beleg com.a vergessen", "1 Objekt · 1,5 MB · 1 Beleg",
         "1 Objekt (1,5 MB) kommt in den Papierkorb, und 1 Beleg wird vergessen. Für Systemdateien "
         "fragt "
         "macOS nach deinem Passwort. Vergessene Belege werden aufbewahrt, damit Widerrufen sie "
         "zurückbringen kann."},
    };
    // Only the language changes between the rounds, with no new scan and no new tick. The label,
    // summary and message must therefore be put together when asked for; a text stored at scan
    // time would stay in English.
    for (const Case& c : cases) {
        L10n::useLanguage(c.lang);
        // Row 2 is the receipt: row 0 is the header and row 1 the item /x/a.
        EXPECT_EQ(list->index(2).data().toString().toStdString(), c.label) << c.lang;
        EXPECT_EQ(model->summary(), c.summary) << c.lang;
        EXPECT_EQ(model->confirmation().message, c.message) << c.lang;
    }
    // The language is not part of the fixture, so it is put back for the tests that compare
    // English texts. The loop uses EXPECT only, so this line is reached even when a case fails.
    L10n::useLanguage("en");
}

TEST_F(LeftoversModelTest, APathInTwoGroupsIsMeasuredCountedAndTrashedOnce) {
    work.setSize("/shared/Support", 700);
    work.setSize("/only/b", 300);
    // Rows: 0 header, 1 /shared/Support, 2 receipt, 3 header, 4 /only/b, 5 /shared/Support, 6
    // receipt.
    leftoverScan({package("com.a", {item("/shared/Support")}),
                  package("com.b", {item("/only/b"), item("/shared/Support")})});
    waitForSizes();
    // Paths are measured in the order they first appear in the groups, and the second
    // /shared/Support is left out. Its size still has to reach both items, which the loop below
    // checks.
    EXPECT_EQ(work.measured(), (std::vector<std::string>{"/shared/Support", "/only/b"}));
    for (const LeftoverGroup& g : model->groups())
        for (const LinkedItem& i : g.items) EXPECT_GT(i.size, 0) << i.path;

    // Ticking the row of one group ticks the other: the tick is the path's.
    tickRow(1);
    EXPECT_EQ(list->index(5).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    tickRow(4);
    ASSERT_EQ(model->selectedItems().size(), 2u);
    // 700 + 300 = 1000. Adding up rows instead of paths would give 1700.
    EXPECT_EQ(model->selectedSize(), 1000);
    EXPECT_EQ(model->summary(), "2 items · 1 KB · 0 receipts");
    // The operations come in path order, so /only/b is ahead of /shared/Support although the scan
    // found it later.
    EXPECT_EQ(model->cleanUpOps(),
              (std::vector<FileOp>{test::leftoverTrash("/only/b"), test::leftoverTrash("/shared/Support")}));
}

// A group's header ticks what the plug-in left, never what holds the user's work: a maker's sample
// library, documents, an application, a folder found to hold presets of the user's own. Those go
// by a tick of their own, and the confirmation names each.
TEST_F(LeftoversModelTest, AHeaderTickLeavesTheUsersWorkAndTheConfirmationNamesIt) {
    // Makes an item of a given category. userWork is separate from the category, because a folder
    // of an ordinary category such as support can hold the user's work as well.
    auto with = [](std::string path, LinkCategory category, bool userWork = false) {
        LinkedItem i = test::item(std::move(path));
        i.category = category;
        i.userWork = userWork;
        return i;
    };
    const std::vector<LinkedItem> items = {
        with(tmp.sys("/Library/Application Support/Glacier Reverb"), LinkCategory::support),
        with(tmp.sys("/Users/Shared/Glacier Samples"), LinkCategory::content),
        with(tmp.user("Documents/Glacier Mixes"), LinkCategory::documents),
        with(tmp.sys("/Applications/Glacier Editor.app"), LinkCategory::application),
        with(tmp.user("Library/Application Support/Glacier/User Presets"), LinkCategory::support, true),
        with(tmp.user("Library/Caches/com.glacier.reverb"), LinkCategory::cache),
    };
    leftoverScan({package("com.glacier.reverb", items)});
    // Of the six items only 0 and 5 are ticked. Items 1, 2 and 3 are left out for their category,
    // item 4 for its userWork flag alone, since item 0 has the same category and is taken.
    model->setGroupChecked(0, true);
    EXPECT_EQ(model->checked(), (std::set<std::string>{items[0].path, items[5].path}));
    // The header counts as fully ticked once the items it may tick are ticked; the four it leaves
    // alone do not make it mixed.
    EXPECT_EQ(model->groupTicks(0), ui::LeftoversModel::GroupTicks::all);
    EXPECT_EQ(model->confirmation().message,
              "2 items (Zero KB) will go to the Trash and 0 receipts will be forgotten. For system files "
              "macOS will ask for your password.");

    // An item ticked by itself joins the count, 2 becoming 3, and is named in the added paragraph.
    // It does not change the header's state, which was complete without it.
    model->setChecked(items[1].path, true);
    EXPECT_EQ(model->groupTicks(0), ui::LeftoversModel::GroupTicks::all);
    EXPECT_EQ(model->confirmation().message,
              "3 items (Zero KB) will go to the Trash and 0 receipts will be forgotten. For system files "
              "macOS will ask for your password.\n\nYour file: «Glacier Samples». It holds your own work "
              "and will go to the Trash too.");
    // With two such items the paragraph turns to the plural and joins the names with "and".
    model->setChecked(items[4].path, true);
    EXPECT_NE(model->confirmation().message.find(
                  "Your files: «Glacier Samples» and «User Presets». They hold your own work"),
              std::string::npos)
        << model->confirmation().message;

    // Unticking is wider than ticking: the header also clears items 1 and 4, which it would never
    // have ticked.
    model->setGroupChecked(0, false);
    EXPECT_TRUE(model->checked().empty());
    // A group of the user's work alone: its header has nothing to tick.
    model->setChecked(items[1].path, true);
    // Neither of the header's own two items is ticked now, but the sample library is. That is
    // neither none nor all, so the group is shown as mixed and the tick stays visible on the
    // header.
    EXPECT_EQ(model->groupTicks(0), ui::LeftoversModel::GroupTicks::some);
}

// The report after a clean-up tells apart leftovers of one name by their folders.
TEST_F(LeftoversModelTest, TheReportNamesEachItemWithItsFolder) {
    leftoverScan(
        {package("com.glacier.reverb", {test::item(tmp.sys("/Library/Application Support/Glacier Reverb")),
                                        test::item(tmp.user("Library/Caches/Glacier Reverb"))})});
    model->setGroupChecked(0, true);
    // The header's tick covers items only, so the receipt has to be asked for separately to appear
    // in the report.
    model->setForget("com.glacier.reverb", true);
    std::vector<std::string> labels;
    for (const FileOp& op : model->cleanUpOps()) labels.push_back(op.label());
    // Both items are called Glacier Reverb, so only the folder after the dash tells them apart;
    // the home folder is shortened to ~. The receipt has no folder and comes last.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Moved to Trash: Glacier Reverb — /Library/Application Support",
                                        "Moved to Trash: Glacier Reverb — ~/Library/Caches",
                                        "Receipt forgotten: com.glacier.reverb"}));
}

TEST_F(LeftoversModelTest, SizesArriveOneByOneAndOnlyMeasuredOnesCount) {
    work.setSize("/x/a", 2000);
    work.setSize("/x/b", 5000);
    // Both paths are held before the scan, so no size can arrive until the test lets it.
    work.hold("/x/a");
    work.hold("/x/b");
    leftoverScan({package("com.a", {item("/x/a"), item("/x/b")})});
    model->setChecked("/x/a", true);
    model->setChecked("/x/b", true);
    // An item not yet measured has size -1. It counts as an item but adds nothing to the sum,
    // which would otherwise read -2 here.
    EXPECT_EQ(model->selectedSize(), 0);
    EXPECT_EQ(model->summary(), "2 items · Zero KB · 0 receipts");
    EXPECT_EQ(list->index(2).data(ui::kLinkedItemRole).value<LinkedItem>().size, -1);

    std::vector<std::string> arrived;
    // Connecting after the scan loses no signal, as both measures are still held.
    QObject::connect(model.get(), &ui::LeftoversModel::sizeMeasured,
                     [&](const std::string& path) { arrived.push_back(path); });
    work.release("/x/a");
    ASSERT_TRUE(test::spinUntil([&] { return arrived.size() == 1; }));
    EXPECT_EQ(model->selectedSize(), 2000);
    // The first size is in while the second is still open: the sum is 2000, row 2 keeps its -1,
    // and measuring() stays true until the last one has arrived.
    EXPECT_EQ(list->index(1).data(ui::kLinkedItemRole).value<LinkedItem>().size, 2000);
    EXPECT_EQ(list->index(2).data(ui::kLinkedItemRole).value<LinkedItem>().size, -1);
    EXPECT_TRUE(model->measuring());

    work.release("/x/b");
    waitForSizes();
    EXPECT_EQ(arrived, (std::vector<std::string>{"/x/a", "/x/b"}));
    EXPECT_EQ(model->selectedSize(), 7000);
    // Measuring never touches the ticks.
    EXPECT_EQ(model->checked().size(), 2u);
}

// The size of an item of an older scan, arriving after a newer scan put another item in its
// place, must not be shown on that item, nor be taken as the size of the same path in the new scan.
TEST_F(LeftoversModelTest, ASizeOfAnOlderScanNeverReachesTheNewerOne) {
    work.setSize("/old/A", 111);
    work.setSize("/new/B", 222);
    work.hold("/old/A");
    leftoverScan({package("com.a", {item("/old/A"), item("/old/C")})});
    // The first scan's worker is now inside the measure of /old/A. Only then is there an old
    // result on its way that a second scan can overtake.
    ASSERT_TRUE(test::spinUntil([&] { return work.measured().size() == 1; }));

    // Every size any item ever shows after the second scan, by path.
    std::vector<std::pair<std::string, std::int64_t>> shown;
    // Notes each size known at the moment of a signal and skips the -1 of unmeasured items, so a
    // wrong size shown only for a moment would be caught too.
    auto record = [&] {
        for (const LeftoverGroup& g : model->groups())
            for (const LinkedItem& i : g.items)
                if (i.size >= 0) shown.emplace_back(i.path, i.size);
    };
    // Held so that the new scan's measuring stops at its first item. Until it is released, any
    // size seen on the new groups could only come from the old scan.
    work.hold("/new/B");
    leftoverScan({package("com.b", {item("/new/B"), item("/old/A")})});
    QObject::connect(model.get(), &ui::LeftoversModel::sizeMeasured, record);
    QObject::connect(model.get(), &ui::LeftoversModel::groupsChanged, record);

    // The old measure returns while the new groups are shown; the new one of the same path differs.
    work.release("/old/A");
    ASSERT_TRUE(test::spinUntil([&] { return work.returned() >= 1; }));
    // Changed only after the old measure has returned its 111. The new measure of the same path
    // gives 999, so the two results can be told apart.
    work.setSize("/old/A", 999);
    // Something that must not happen cannot be waited for, so the event loop is run several times
    // to give the late result its chance to be delivered. Both items must still be at -1
    // afterwards.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(model->groups()[0].items[0].size, -1);
    EXPECT_EQ(model->groups()[0].items[1].size, -1);

    work.release("/new/B");
    waitForSizes();
    EXPECT_EQ(model->groups()[0].items[0].size, 222);
    EXPECT_EQ(model->groups()[0].items[1].size, 999);
    // The signal for /new/B notes one size, 222. The signal for /old/A then notes both items,
    // hence 222 a second time and 999. The old 111 appears nowhere.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"/new/B", 222}, {"/new/B", 222}, {"/old/A", 999}}));
}

TEST_F(LeftoversModelTest, ASizeGoesToEveryItemOfItsPath) {
    work.setSize("/shared", 4096);
    leftoverScan({package("com.a", {item("/shared")}), package("com.b", {item("/x"), item("/shared")})});
    waitForSizes();
    EXPECT_EQ(model->groups()[0].items[0].size, 4096);
    EXPECT_EQ(model->groups()[1].items[1].size, 4096);
    // /x was given no size and is measured as 0, which differs from the -1 of an item still
    // waiting.
    EXPECT_EQ(model->groups()[1].items[0].size, 0);
}

TEST_F(LeftoversModelTest, ANewInventoryScansAgainOnlyAfterTheFirstScanAndClearsTheTicks) {
    // A new inventory alone starts no search for leftovers: until the user has asked for the first
    // one, the view stays fresh.
    storeScan();
    EXPECT_EQ(work.scans(), 0);
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::fresh);

    leftoverScan({package("com.a", {item("/x/a")})});
    waitForSizes();
    model->setChecked("/x/a", true);
    model->setForget("com.a", true);
    // The confirmation is left open on purpose, to see what a new inventory does to it.
    model->askCleanUp();
    ASSERT_TRUE(model->confirm());

    // Set before the Store's scan, because the model starts the second leftover scan by itself
    // when the new inventory arrives.
    work.setGroups({package("com.a", {item("/x/a")}), package("com.b", {})});
    storeScan();
    // storeScan() waits for the Store only, so the model's own scan that follows it is waited for
    // here.
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 2 && !model->scanning(); }));
    EXPECT_EQ(model->groups().size(), 2u);
    // The ticks go even though /x/a and com.a are offered again, and the open confirmation closes
    // with them: its question was about the old groups.
    EXPECT_TRUE(model->checked().empty());
    EXPECT_TRUE(model->forget().empty());
    EXPECT_FALSE(model->confirm());
    EXPECT_FALSE(model->canCleanUp());
    EXPECT_EQ(list->index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
}

TEST_F(LeftoversModelTest, OneScanAtATimeAndNoneWhileTheStoreScans) {
    work.holdScans(true);
    model->scan();
    // The second call comes while the first scan is held and is dropped, not queued: the count is
    // still 1 after the first has ended.
    model->scan();
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 1; }));
    work.holdScans(false);
    ASSERT_TRUE(test::spinUntil([&] { return !model->scanning(); }));
    EXPECT_EQ(work.scans(), 1);

    int changes = 0;
    QObject::connect(model.get(), &ui::LeftoversModel::contentChanged, [&] { ++changes; });
    // The gate keeps the Store scanning while the model is looked at. The model has to tell of the
    // change by contentChanged, or a button bound to canScan() would keep its old state.
    recorder.scanGate.hold();
    store->rescan();
    EXPECT_FALSE(model->canScan());
    EXPECT_GE(changes, 1);
    recorder.scanGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanning(); }));
    // The new inventory sets off a leftover scan of the model's own, as one was made before.
    // canScan() is true again only after that has ended too.
    ASSERT_TRUE(test::spinUntil([&] { return !model->scanning(); }));
    EXPECT_TRUE(model->canScan());
}

TEST_F(LeftoversModelTest, CleanUpTrashesTheTickedItemsThenForgetsTheReceiptsSortedKeepingTheMarks) {
    {
        // The lock is held for this block only and given up before the Store's scan starts, which
        // reads these bundles from the recorder.
        std::lock_guard lock(recorder.mutex);
        recorder.bundles = {test::Bundle("Synth", "Maker")};
    }
    storeScan();
    ASSERT_EQ(store->products().size(), 1u);
    const std::string marked = store->products()[0].id;
    store->setMarked(marked, true);
    const std::string support = tmp.user("Library/Application Support/Gone");
    const std::string prefs = tmp.user("Library/Preferences/com.gone.plist");
    leftoverScan({package("com.zeta", {item(support), item(prefs)}), package("com.alpha", {}),
                  presets({item(tmp.user("Library/Audio/Presets/Gone"), LinkMatch::vendor)})});
    waitForSizes();
    // Ticked in the opposite order to the one expected below, items and receipts alike, so the
    // batch can only match if it is sorted. The preset folder is offered but not ticked and must
    // not turn up.
    model->setChecked(prefs, true);
    model->setChecked(support, true);
    model->setForget("com.zeta", true);
    model->setForget("com.alpha", true);

    // Cancelling changes nothing.
    model->askCleanUp();
    ASSERT_TRUE(model->confirm());
    // Answering no closes the question without starting any work. The ticks stay, as the second
    // question below goes ahead with them.
    model->answer(false);
    EXPECT_FALSE(model->confirm());
    EXPECT_FALSE(store->isWorking());

    model->askCleanUp();
    model->answer(true);
    EXPECT_FALSE(model->confirm());
    // The Store may scan again after its work, so both have to be over before the result is read.
    ASSERT_TRUE(test::spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
    std::lock_guard lock(recorder.mutex);
    // Items and receipts go over in one batch, with the files ahead of the receipts.
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.batches[0],
              (std::vector<FileOp>{test::leftoverTrash(support), test::leftoverTrash(prefs),
                                   FileOp::forgetReceipt("com.alpha"), FileOp::forgetReceipt("com.zeta")}));
    // The product marked before the clean-up is still marked: the leftovers do not go through the
    // Store's marks.
    EXPECT_TRUE(store->isMarked(marked));
}

TEST_F(LeftoversModelTest, AFailedScanEndsTheScanningAndKeepsWhatWasShown) {
    work.setSize("/x/a", 4000);
    leftoverScan({package("com.a", {item("/x/a")})});
    waitForSizes();
    model->setChecked("/x/a", true);

    work.failScans(true);
    // A second measure of /x/a would hang here and show up in the count below.
    work.hold("/x/a");
    leftoverScan({});
    // The count shows that the second scan did run and fail. Its empty result must not replace the
    // groups, and the tick and the measured 4000 stay with them.
    EXPECT_EQ(work.scans(), 2);
    EXPECT_TRUE(model->canScan());
    EXPECT_EQ(model->content(), ui::LeftoversModel::Content::groups);
    EXPECT_EQ(model->checked(), (std::set<std::string>{"/x/a"}));
    EXPECT_EQ(model->selectedSize(), 4000);
    EXPECT_EQ(work.measured().size(), 1u) << "a measured item is not measured again";
}

TEST_F(LeftoversModelTest, NothingTickedAsksNothing) {
    leftoverScan({package("com.a", {item("/x/a")})});
    // Without a tick no question is opened, and an answer without an open question does nothing,
    // not even a yes.
    model->askCleanUp();
    EXPECT_FALSE(model->confirm());
    model->answer(true);
    EXPECT_FALSE(store->isWorking());
}

// A group's box: its items, all or some ticked; a path two groups offer is one tick; the receipt
// is never part of it, and a group without items has no box.
TEST_F(LeftoversModelTest, AGroupsBoxTicksItsItemsAndIsMixedWhileSomeAre) {
    using Ticks = ui::LeftoversModel::GroupTicks;
    leftoverScan({package("com.a", {item("/a"), item("/shared")}), package("com.b", {item("/shared")}),
                  package("com.c", {})});
    // Rows: header a, /a, /shared, receipt a, header b, /shared, receipt b, header c, receipt c.
    ASSERT_EQ(list->rowCount(), 9);
    // Returns the raw variant, so that a row without a box, whose value is invalid, can be told
    // from an unticked one.
    auto box = [&](int row) { return list->index(row).data(Qt::CheckStateRole); };
    int changes = 0;
    QObject::connect(model.get(), &ui::LeftoversModel::ticksChanged, [&] { ++changes; });

    EXPECT_EQ(box(0).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(box(7).isValid()) << "a group without items has no box";
    EXPECT_FALSE(list->flags(list->index(7)).testFlag(Qt::ItemIsUserCheckable));
    // The missing box is kept up in all three places: no check state, no checkable flag, and a
    // tick that is refused.
    EXPECT_FALSE(list->setData(list->index(7), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(list->flags(list->index(0)).testFlag(Qt::ItemIsUserCheckable));

    // The header of com.a ticks two paths in a single change. /shared is also the only item of
    // com.b, so that group becomes fully ticked without being touched.
    tickRow(0);
    EXPECT_EQ(changes, 1) << "one change for the whole group";
    EXPECT_EQ(model->checked(), (std::set<std::string>{"/a", "/shared"}));
    EXPECT_TRUE(model->forget().empty()) << "forgetting a receipt is never ticked along";
    EXPECT_EQ(model->groupTicks(0), Ticks::all);
    EXPECT_EQ(model->groupTicks(1), Ticks::all) << "its only item is the shared path";
    EXPECT_EQ(box(4).value<Qt::CheckState>(), Qt::Checked);

    model->setChecked("/a", false);
    EXPECT_EQ(model->groupTicks(0), Ticks::some);
    EXPECT_EQ(box(0).value<Qt::CheckState>(), Qt::PartiallyChecked);
    // /shared is still ticked, so com.b stays full while com.a has turned mixed.
    EXPECT_EQ(box(4).value<Qt::CheckState>(), Qt::Checked);

    // Unticking com.b takes /shared away from both groups. /a was already off, so com.a goes from
    // mixed to none. tickRow() only ticks, hence the direct call.
    ASSERT_TRUE(list->setData(list->index(4), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model->checked().empty());
    EXPECT_EQ(model->groupTicks(0), Ticks::none);
    const int before = changes;
    model->setGroupChecked(1, false);
    EXPECT_EQ(changes, before) << "nothing changed, nothing told";
    // An empty group is none, although "all of its items are ticked" would hold for it trivially.
    EXPECT_EQ(model->groupTicks(2), Ticks::none);
}

// Before the first scan nothing is counted; after it, even a scan that found nothing is.
TEST_F(LeftoversModelTest, TheSumsAreSaidOnlyOnceSomethingWasLookedFor) {
    EXPECT_EQ(model->summary(), "");
    // An empty result still counts as a search made, so the sums are shown as zeros and no longer
    // left blank.
    leftoverScan({});
    EXPECT_EQ(model->summary(), "0 items · Zero KB · 0 receipts");
}

TEST_F(LeftoversModelTest, TheSearchShowsTheGroupsWhoseNameOrPackageContainsIt) {
    const LeftoverGroup glacier{
        "fi.polarbits.pkg.glacier", "Glacier Reverb", "VST3", {item("/g")}, "fi.polarbits.pkg.glacier"};
    const LeftoverGroup tape{
        "com.retro.tapeghost", "Tape Ghost", "VST3", {item("/t")}, "com.retro.tapeghost"};
    leftoverScan({glacier, tape, presets({item("/p")})});
    // Each case lists the positions of the groups that stay: 0 Glacier Reverb, 1 Tape Ghost, 2 the
    // presets. Case is ignored and blanks around the text are dropped; "polarbits" appears only in
    // the package name, and an empty search shows all three.
    const struct {
        const char* search;
        std::vector<std::size_t> shown;
    } cases[] = {
        {"", {0, 1, 2}},    {"glacier", {0}}, {"GLACIER REV", {0}}, {"  tape\t", {1}},
        {"polarbits", {0}}, {"presets", {2}}, {"e", {0, 1, 2}},     {"zzz", {}},
    };
    for (const auto& c : cases) {
        model->setFilter(c.search);
        EXPECT_EQ(model->shownGroups(), c.shown) << c.search;
        // A search that hides all groups gives noMatch, which is kept apart from nothing, the
        // content after a scan without results.
        EXPECT_EQ(model->content(), c.shown.empty() ? ui::LeftoversModel::Content::noMatch
                                                    : ui::LeftoversModel::Content::groups)
            << c.search;
        // The list shows a header per shown group, and nothing of the others.
        int headers = 0;
        for (Kind k : kinds()) headers += k == Kind::header;
        EXPECT_EQ(headers, static_cast<int>(c.shown.size())) << c.search;
    }

    // A hidden tick stays and counts, as a hidden product's mark does.
    model->setFilter("");
    model->setChecked("/t", true);
    model->setFilter("glacier");
    EXPECT_EQ(rowOf("Tape Ghost"), -1);
    EXPECT_EQ(model->checked(), (std::set<std::string>{"/t"}));
    EXPECT_EQ(model->summary(), "1 item · Zero KB · 0 receipts");
    EXPECT_TRUE(model->canCleanUp());

    // The next scan's groups are filtered too.
    leftoverScan({tape, glacier});
    // The groups come back in the other order and the filter is still "glacier", so the position
    // shown moves from 0 to 1. The list numbers its rows by what is shown, so that group's header
    // is row 0.
    EXPECT_EQ(model->shownGroups(), (std::vector<std::size_t>{1}));
    EXPECT_EQ(list->index(0).data().toString(), "Glacier Reverb");
}

}  // namespace
}  // namespace sorvana
