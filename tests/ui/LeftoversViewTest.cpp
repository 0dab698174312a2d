// The leftovers view as drawn: the header button through the scans, the empty states, clicks on
// the receipt box and on an item's box and magnifier, the footer, and the alert before the clean-up.
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include "LeftoversSupport.h"
#include "UiSupport.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/Placeholder.h"
#include "ui/leftovers/LeftoversDelegate.h"
#include "ui/leftovers/LeftoversListModel.h"
#include "ui/leftovers/LeftoversView.h"
#include "ui/window/ContentColumn.h"

namespace sorvana {
namespace {

using test::FakeWork;
using test::item;
using test::package;
using test::presets;

// Drives the real view, window state, model and Store, while FakeWork stands in for the leftover
// scan and the size measure. Both fakes run on worker threads, so the tests wait with spinUntil
// for an answer before they read the view, and clicks go to positions taken from the list's own
// layout.
class LeftoversViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        store = std::make_unique<Store>(recorder.services(tmp));
        state = std::make_unique<ui::WindowState>(*store);
        // Reveal requests land in `revealed`, so a click on a magnifier can be checked by the path
        // it asked for.
        state->setReveal([this](const std::string& path) { revealed.push_back(path); });
        model = std::make_unique<ui::LeftoversModel>(
            *store,
            [this](const std::vector<PluginProduct>& p, platform::StopToken stop) {
                return work.scan(p, stop);
            },
            [this](const std::string& path) { return work.measure(path); });
        makeView();
    }
    void TearDown() override {
        // This has to come first: a held measure waits without a time limit, and waitForDone below
        // would then never return.
        work.releaseAll();
        // The view refers to the state and the model, and the model to the Store, so they go in
        // that order. The pool is drained before the fixture's members die because the workers'
        // lambdas use `work` through `this`.
        view.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.reset();
        store.reset();
    }

    // A view over the results, as the window makes one anew on a change of language.
    void makeView() {
        // Without this reset the assignment below would build the new view while the old one still
        // existed, and both would be attached to the same model for a moment.
        view.reset();
        view = std::make_unique<ui::LeftoversView>(*state, *model);
        // A fixed size and a processed show event give the rows real rectangles, which the click
        // helpers need.
        view->resize(760, 700);
        view->show();
        QApplication::processEvents();
    }
    // Gives the fake its answer before pressing the button, then waits for the scan and for the
    // measuring that follows it, so that the summary already holds the sizes. A failed ASSERT here
    // leaves only this helper; the calling test goes on.
    void showGroups(std::vector<LeftoverGroup> groups) {
        work.setGroups(std::move(groups));
        view->scanButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !view->model().scanning() && !view->model().measuring(); }));
        QApplication::processEvents();
    }
    // Scrolls before measuring, because the rectangle is in viewport coordinates and moves with
    // the list. One kept from an earlier call holds only as long as the list does not scroll.
    QRect rowRect(int row) {
        QListView* list = view->listView();
        list->scrollTo(list->model()->index(row, 0));
        return list->visualRect(list->model()->index(row, 0));
    }
    // The event goes to the viewport and not to the list itself, since visualRect answers in the
    // viewport's coordinates.
    void click(const QPoint& at) {
        QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    LinkedItem itemAt(int row) {
        return view->listView()->model()->index(row, 0).data(ui::kLinkedItemRole).value<LinkedItem>();
    }
    // Takes the box and magnifier positions from the delegate's item rectangle and the shared row
    // layout, so the tests carry no pixel offsets for them. The row must be one that holds an
    // item.
    ui::LinkedRowLayout itemLayout(int row) {
        return ui::linkedRowLayout(ui::LeftoversDelegate::itemRect(rowRect(row)), itemAt(row),
                                   view->listView()->font());
    }
    // Finds a button by its visible text, which is why the tests run in English. Answers nullptr
    // when no alert is open or no button has that text, so callers assert on it before clicking.
    QPushButton* alertButton(const char* text) {
        QMessageBox* box = view->confirmationBox();
        if (!box) return nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8(text)) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }

    test::TempRoot tmp;
    test::Recorder recorder;
    FakeWork work;
    std::vector<std::string> revealed;
    std::unique_ptr<Store> store;
    std::unique_ptr<ui::WindowState> state;
    std::unique_ptr<ui::LeftoversModel> model;
    std::unique_ptr<ui::LeftoversView> view;
};

TEST_F(LeftoversViewTest, TheHeaderButtonAndTheContentFollowTheScans) {
    EXPECT_EQ(view->currentContent(), view->freshPlaceholder());
    EXPECT_EQ(view->freshPlaceholder()->title(), "Find leftovers");
    EXPECT_EQ(view->scanButton()->text(), "Find leftovers");
    EXPECT_TRUE(view->scanButton()->isEnabled());
    EXPECT_FALSE(view->cleanUpButton()->isEnabled());
    // Nothing is counted before anything was looked for.
    EXPECT_TRUE(view->summary()->isHidden());

    // The Store scanning the plug-ins keeps the button off.
    recorder.scanGate.hold();
    // The gate is already closed here, so this scan cannot end before the button is read.
    store->rescan();
    EXPECT_FALSE(view->scanButton()->isEnabled());
    recorder.scanGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanning(); }));
    EXPECT_TRUE(view->scanButton()->isEnabled());
    // A scan by the Store does not start a leftover search as long as the user has not asked for
    // one. Once there are results it does, as the later tests show by counting two scans.
    EXPECT_EQ(work.scans(), 0);

    work.holdScans(true);
    view->scanButton()->click();
    EXPECT_EQ(view->currentContent(), view->scanningPage());
    EXPECT_FALSE(view->scanButton()->isEnabled());
    QStringList texts;
    // The labels are collected by type and the sentence may be in any of them, so the test does
    // not depend on the page's layout.
    for (QLabel* l : view->scanningPage()->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Reading the installation receipts… this may take a few tens of seconds."));
    // No groups were set, so the released scan answers an empty list and leads to the page for
    // nothing found.
    work.holdScans(false);
    ASSERT_TRUE(test::spinUntil([&] { return !view->model().scanning(); }));
    EXPECT_EQ(view->currentContent(), view->nothingPlaceholder());
    EXPECT_EQ(view->nothingPlaceholder()->title(), "Nothing to clean up");
    EXPECT_EQ(view->scanButton()->text(), "Search again");
    EXPECT_TRUE(view->scanButton()->isEnabled());
    EXPECT_FALSE(view->summary()->isHidden());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 0 receipts");

    showGroups({presets({item("/p/Gone")})});
    EXPECT_EQ(view->currentContent(), view->listView());
}

TEST_F(LeftoversViewTest, ClickingTheBoxesTicksAndTheAlertCleansUp) {
    const std::string support = tmp.user("Library/Application Support/Gone");
    // Sizes are counted in decimal units: 3,000,000 bytes read as 3 MB in the summary and the
    // alert. A path without a size set here measures 0 and reads as Zero KB.
    work.setSize(support, 3'000'000);
    showGroups({package("com.gone", {item(support)}), package("com.empty", {})});
    // Rows: header, item, receipt of com.gone, header, receipt of com.empty.
    ASSERT_EQ(view->listView()->model()->rowCount(), 5);

    // Row 4 is the receipt of the package without items. Ticking it fills the forget set and
    // leaves the item count at 0.
    click(ui::LeftoversDelegate::receiptBox(rowRect(4)).center());
    EXPECT_EQ(view->model().forget(), (std::set<std::string>{"com.empty"}));
    EXPECT_TRUE(view->cleanUpButton()->isEnabled());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 1 receipt");

    click(itemLayout(1).check.center());
    EXPECT_EQ(view->model().checked(), (std::set<std::string>{support}));
    EXPECT_EQ(view->summary()->text(), "1 item · 3 MB · 1 receipt");
    // The magnifier lies in the same row as the box just ticked, so a click handled for the whole
    // row would untick it and the size check below would catch that.
    click(itemLayout(1).reveal.center());
    EXPECT_EQ(revealed, std::vector<std::string>{support});
    EXPECT_EQ(view->model().checked().size(), 1u) << "the magnifier does not tick";

    // Cancelling closes the alert and keeps the ticks.
    view->cleanUpButton()->click();
    ASSERT_NE(view->confirmationBox(), nullptr);
    EXPECT_EQ(view->confirmationBox()->text(), "Clean up the selected leftovers?");
    EXPECT_EQ(
        view->confirmationBox()->informativeText(),
        "1 item (3 MB) will go to the Trash and 1 receipt will be forgotten. For system files macOS will "
        "ask for your password. Forgotten receipts are kept so that undo can bring them back.");
    ASSERT_NE(alertButton("Cancel"), nullptr);
    alertButton("Cancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    // The model's own flag has to fall together with the box, or the alert and the model would
    // disagree on whether a question is open.
    EXPECT_FALSE(view->model().confirm());
    EXPECT_FALSE(store->isWorking());
    EXPECT_EQ(view->model().forget().size(), 1u);

    view->cleanUpButton()->click();
    ASSERT_NE(alertButton("Move to Trash"), nullptr);
    alertButton("Move to Trash")->click();
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    // The clean-up is followed by a rescan of the Store, so both flags must be down before the
    // batches are read.
    ASSERT_TRUE(test::spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
    {
        // The recorder's mutex guards the batches. The block ends the lock before the next wait,
        // during which workers may need it.
        std::lock_guard lock(recorder.mutex);
        // A single batch also proves that the cancelled alert handed over nothing.
        ASSERT_EQ(recorder.batches.size(), 1u);
        EXPECT_EQ(recorder.batches[0],
                  (std::vector<FileOp>{test::leftoverTrash(support), FileOp::forgetReceipt("com.empty")}));
    }
    // The Store's rescan after the action brings a fresh leftover scan with nothing ticked.
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 2 && !view->model().scanning(); }));
    // The fake still answers the same two groups, so com.empty is listed again. Its tick is gone
    // because of the fresh scan, not because its row went away.
    EXPECT_TRUE(view->model().forget().empty());
    EXPECT_FALSE(view->cleanUpButton()->isEnabled());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 0 receipts");
}

TEST_F(LeftoversViewTest, AClickOnAGroupsBoxOrTitleTicksItsItems) {
    showGroups({package("com.gone", {item("/x/a"), item("/x/b")}), package("com.empty", {})});
    // Rows: header, /x/a, /x/b, receipt of com.gone, header, receipt of com.empty.
    ASSERT_EQ(view->listView()->model()->rowCount(), 6);
    const QFont font = view->listView()->font();
    auto checkState = [&](int row) {
        return view->listView()->model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
    };
    // The flag says whether the group has items and so a box; the group without any is asked with
    // false further down.
    const QRect box = ui::LeftoversDelegate::headerBox(rowRect(0), true, font);

    click(box.center());
    EXPECT_EQ(view->model().checked(), (std::set<std::string>{"/x/a", "/x/b"}));
    EXPECT_EQ(view->summary()->text(), "2 items · Zero KB · 0 receipts");
    // Unticking /x/b leaves only /x/a ticked, one of two, which makes the header's box mixed.
    click(itemLayout(2).check.center());
    EXPECT_EQ(checkState(0), Qt::PartiallyChecked);
    // A mixed box ticks everything, as on a Mac; then the title, its label, unticks.
    click(box.center());
    EXPECT_EQ(view->model().checked().size(), 2u);
    // Twenty pixels to the right of the box at the same height falls on the title.
    click(QPoint(box.right() + 20, box.center().y()));
    EXPECT_TRUE(view->model().checked().empty());
    // The header acts on the items alone: the receipt of com.gone is not ticked along with them.
    EXPECT_TRUE(view->model().forget().empty());

    // Where a box would be, a group without items takes no click.
    click(ui::LeftoversDelegate::headerBox(rowRect(4), false, font).center());
    EXPECT_TRUE(view->model().checked().empty());
    EXPECT_TRUE(view->model().forget().empty());
}

// The window makes its columns anew on a change of language: the results, the ticks and the
// search live on in the model it keeps.
TEST_F(LeftoversViewTest, TheResultsOutlastTheViewAndFollowTheSearch) {
    // Each group takes three rows, a header, one item and a receipt, so the list has six rows
    // unfiltered and three when the search keeps one group.
    showGroups({package("com.alpha", {item("/x/a")}), package("com.beta", {item("/x/b")})});
    view->model().setChecked("/x/b", true);
    state->setSearch("beta");
    QApplication::processEvents();
    EXPECT_EQ(view->listView()->model()->rowCount(), 3);

    makeView();
    EXPECT_EQ(view->currentContent(), view->listView());
    EXPECT_EQ(view->scanButton()->text(), "Search again");
    ASSERT_EQ(view->listView()->model()->rowCount(), 3);
    // The search was set before this view existed, so the new view has to read it from the state
    // and not wait for a change.
    EXPECT_EQ(view->listView()->model()->index(0, 0).data().toString(), "Title of com.beta");
    EXPECT_EQ(view->summary()->text(), "1 item · Zero KB · 0 receipts");
    EXPECT_EQ(work.scans(), 1) << "nothing is looked for again";

    state->setSearch("gamma");
    // No events are processed after setSearch, so the page has to change within that call.
    EXPECT_EQ(view->currentContent(), view->noMatchPlaceholder());
    EXPECT_EQ(view->noMatchPlaceholder()->title(), "No matching leftovers");
    EXPECT_TRUE(view->cleanUpButton()->isEnabled()) << "the hidden tick still counts";
    state->setSearch("");
    EXPECT_EQ(view->currentContent(), view->listView());
    EXPECT_EQ(view->listView()->model()->rowCount(), 6);
}

TEST_F(LeftoversViewTest, AnOpenAlertClosesWhenANewScanEmptiesTheTicks) {
    // A group without items leaves the receipt as the only thing to tick, and that tick alone
    // enables the button.
    showGroups({package("com.gone", {})});
    view->model().setForget("com.gone", true);
    view->cleanUpButton()->click();
    ASSERT_NE(view->confirmationBox(), nullptr);
    // The Store's rescan sets off the second leftover scan, which drops the tick the open alert
    // was asking about.
    store->rescan();
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 2 && !view->model().scanning(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    EXPECT_FALSE(store->isWorking());
    std::lock_guard lock(recorder.mutex);
    // Closing the alert this way must not count as a confirmation.
    EXPECT_TRUE(recorder.batches.empty());
}

TEST_F(LeftoversViewTest, TheWindowShowsTheViewForTheLeftoversEntry) {
    // The window gets only the Store, so the entry is set on the window's own state and not on the
    // fixture's. As a local it is destroyed before TearDown resets the Store.
    ui::MainWindow window(*store);
    window.state().setEntry(SidebarItem::leftovers());
    QApplication::processEvents();
    ASSERT_NE(window.content()->leftovers(), nullptr);
    EXPECT_EQ(window.content()->currentPage(), window.content()->leftovers());
}

}  // namespace
}  // namespace sorvana
