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

class LeftoversViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        store = std::make_unique<Store>(recorder.services(tmp));
        state = std::make_unique<ui::WindowState>(*store);
        state->setReveal([this](const std::string& path) { revealed.push_back(path); });
        view = std::make_unique<ui::LeftoversView>(
            *state, [this](const std::vector<PluginProduct>& p) { return work.scan(p); },
            [this](const std::string& path) { return work.measure(path); });
        view->resize(760, 700);
        view->show();
    }
    void TearDown() override {
        work.releaseAll();
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.reset();
        store.reset();
    }

    void showGroups(std::vector<LeftoverGroup> groups) {
        work.setGroups(std::move(groups));
        view->scanButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !view->model().scanning() && !view->model().measuring(); }));
        QApplication::processEvents();
    }
    QRect rowRect(int row) {
        QListView* list = view->listView();
        list->scrollTo(list->model()->index(row, 0));
        return list->visualRect(list->model()->index(row, 0));
    }
    void click(const QPoint& at) {
        QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    LinkedItem itemAt(int row) {
        return view->listView()->model()->index(row, 0).data(ui::kLinkedItemRole).value<LinkedItem>();
    }
    ui::LinkedRowLayout itemLayout(int row) {
        return ui::linkedRowLayout(ui::LeftoversDelegate::itemRect(rowRect(row)), itemAt(row),
                                   view->listView()->font());
    }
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
    std::unique_ptr<ui::LeftoversView> view;
};

TEST_F(LeftoversViewTest, TheHeaderButtonAndTheContentFollowTheScans) {
    EXPECT_EQ(view->currentContent(), view->freshPlaceholder());
    EXPECT_EQ(view->freshPlaceholder()->title(), "Find leftovers");
    EXPECT_EQ(view->scanButton()->text(), "Find leftovers");
    EXPECT_TRUE(view->scanButton()->isEnabled());
    EXPECT_FALSE(view->cleanUpButton()->isEnabled());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 0 receipts");

    // The Store scanning the plug-ins keeps the button off.
    recorder.scanGate.hold();
    store->rescan();
    EXPECT_FALSE(view->scanButton()->isEnabled());
    recorder.scanGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanning(); }));
    EXPECT_TRUE(view->scanButton()->isEnabled());
    EXPECT_EQ(work.scans(), 0);

    work.holdScans(true);
    view->scanButton()->click();
    EXPECT_EQ(view->currentContent(), view->scanningPage());
    EXPECT_FALSE(view->scanButton()->isEnabled());
    QStringList texts;
    for (QLabel* l : view->scanningPage()->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Reading the installation receipts… this may take a few tens of seconds."));
    work.holdScans(false);
    ASSERT_TRUE(test::spinUntil([&] { return !view->model().scanning(); }));
    EXPECT_EQ(view->currentContent(), view->nothingPlaceholder());
    EXPECT_EQ(view->nothingPlaceholder()->title(), "Nothing to clean up");
    EXPECT_EQ(view->scanButton()->text(), "Search again");
    EXPECT_TRUE(view->scanButton()->isEnabled());

    showGroups({presets({item("/p/Gone")})});
    EXPECT_EQ(view->currentContent(), view->listView());
}

TEST_F(LeftoversViewTest, ClickingTheBoxesTicksAndTheAlertCleansUp) {
    const std::string support = tmp.user("Library/Application Support/Gone");
    work.setSize(support, 3'000'000);
    showGroups({package("com.gone", {item(support)}), package("com.empty", {})});
    // Rows: header, item, receipt of com.gone, header, receipt of com.empty.
    ASSERT_EQ(view->listView()->model()->rowCount(), 5);

    click(ui::LeftoversDelegate::receiptBox(rowRect(4)).center());
    EXPECT_EQ(view->model().forget(), (std::set<std::string>{"com.empty"}));
    EXPECT_TRUE(view->cleanUpButton()->isEnabled());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 1 receipt");

    click(itemLayout(1).check.center());
    EXPECT_EQ(view->model().checked(), (std::set<std::string>{support}));
    EXPECT_EQ(view->summary()->text(), "1 item · 3 MB · 1 receipt");
    click(itemLayout(1).reveal.center());
    EXPECT_EQ(revealed, std::vector<std::string>{support});
    EXPECT_EQ(view->model().checked().size(), 1u) << "the magnifier does not tick";

    // Cancelling closes the alert and keeps the ticks.
    view->cleanUpButton()->click();
    ASSERT_NE(view->confirmationBox(), nullptr);
    EXPECT_EQ(view->confirmationBox()->text(), "Clean up the selected leftovers?");
    EXPECT_EQ(
        view->confirmationBox()->informativeText(),
        "1 items (3 MB) will go to the Trash and 1 receipts will be forgotten. For system files macOS will "
        "ask for your password. Forgotten receipts cannot be restored.");
    ASSERT_NE(alertButton("Cancel"), nullptr);
    alertButton("Cancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    EXPECT_FALSE(view->model().confirm());
    EXPECT_FALSE(store->isWorking());
    EXPECT_EQ(view->model().forget().size(), 1u);

    view->cleanUpButton()->click();
    ASSERT_NE(alertButton("Move to Trash"), nullptr);
    alertButton("Move to Trash")->click();
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.batches.size(), 1u);
        EXPECT_EQ(recorder.batches[0],
                  (std::vector<FileOp>{FileOp::trash(support), FileOp::forgetReceipt("com.empty")}));
    }
    // The Store's rescan after the action brings a fresh leftover scan with nothing ticked.
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 2 && !view->model().scanning(); }));
    EXPECT_TRUE(view->model().forget().empty());
    EXPECT_FALSE(view->cleanUpButton()->isEnabled());
    EXPECT_EQ(view->summary()->text(), "0 items · Zero KB · 0 receipts");
}

TEST_F(LeftoversViewTest, AnOpenAlertClosesWhenANewScanEmptiesTheTicks) {
    showGroups({package("com.gone", {})});
    view->model().setForget("com.gone", true);
    view->cleanUpButton()->click();
    ASSERT_NE(view->confirmationBox(), nullptr);
    store->rescan();
    ASSERT_TRUE(test::spinUntil([&] { return work.scans() == 2 && !view->model().scanning(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->confirmationBox(), nullptr);
    EXPECT_FALSE(store->isWorking());
    std::lock_guard lock(recorder.mutex);
    EXPECT_TRUE(recorder.batches.empty());
}

TEST_F(LeftoversViewTest, TheWindowShowsTheViewForTheLeftoversEntry) {
    ui::MainWindow window(*store);
    window.state().setEntry(SidebarItem::leftovers());
    QApplication::processEvents();
    ASSERT_NE(window.content()->leftovers(), nullptr);
    EXPECT_EQ(window.content()->currentPage(), window.content()->leftovers());
}

}  // namespace
}  // namespace sorvana
