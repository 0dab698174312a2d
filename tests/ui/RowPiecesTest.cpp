// The pieces that lists of related files share: sizes measured one at a time, and the row that
// ticks and reveals.
#include <QListView>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>

#include "UiSupport.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/SizeQueue.h"

namespace sorvana {
namespace {

using test::spinUntil;

// A measure that answers only when the test lets it, and counts how many run at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // A running total of permits, not a flag: the measure that started as number k, counting from
    // 0, may return once this exceeds k.
    int released = 0;
    std::atomic<int> running{0}, most{0}, started{0};

    std::int64_t measure(const std::string& path) {
        // Counted before the lock is taken and until after the wait, so that measures blocked at
        // the same time show up in most.
        const int now = ++running;
        most = std::max(most.load(), now);
        std::unique_lock lock(mutex);
        // After release(3), numbers 0, 1 and 2 pass without blocking even if they start later;
        // number 3 waits for a further release.
        const int mine = started++;
        cv.wait(lock, [&] { return released > mine; });
        --running;
        // The path's length serves as its size, so /bb gives 3 and a result can be matched to its
        // path.
        return static_cast<std::int64_t>(path.size());
    }
    void release(int n = 1) {
        {
            // The total changes under the mutex; otherwise a measure between checking it and going
            // to sleep could miss the wake-up.
            std::lock_guard lock(mutex);
            released += n;
        }
        cv.notify_all();
    }
};

class SizeQueueTest : public ::testing::Test {
protected:
    void SetUp() override { test::widgetsApplication(); }
    void TearDown() override {
        // Must come before waitForDone, which would otherwise hang on a measure still blocked in
        // the gate. Events are processed last, while the gate still exists.
        gate.release(100);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    Gate gate;
};

TEST_F(SizeQueueTest, MeasuresInOrderOneAtATime) {
    ui::SizeQueue queue([this](const std::string& p) { return gate.measure(p); });
    std::vector<std::pair<std::string, std::int64_t>> got;
    bool done = false;
    queue.start(
        {"/a", "/bb", "/ccc"}, [&](const std::string& p, std::int64_t n) { got.emplace_back(p, n); },
        [&] { done = true; });
    // All three may return at once, so the order and the peak of one come from the queue and not
    // from the gate.
    gate.release(3);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int64_t>>{{"/a", 2}, {"/bb", 3}, {"/ccc", 4}}));
    EXPECT_EQ(gate.most, 1);
    EXPECT_FALSE(queue.isRunning());
}

TEST_F(SizeQueueTest, NothingOfAnEarlierListArrivesAfterARestartOrCancel) {
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "cancel");
        // A fresh gate for each pass, so that started counts from 0 again and reaching 1 means
        // this pass's /old1.
        Gate local;
        ui::SizeQueue queue([&](const std::string& p) { return local.measure(p); });
        std::vector<std::string> got;
        queue.start({"/old1", "/old2"}, [&](const std::string& p, std::int64_t) { got.push_back(p); });
        ASSERT_TRUE(spinUntil([&] { return local.started == 1; }));  // /old1 is being measured
        if (restart)
            queue.start({"/new"}, [&](const std::string& p, std::int64_t) { got.push_back(p); });
        else
            queue.cancel();
        // Enough for /old1 and, after a restart, /new, with a permit to spare so that an
        // unexpected /old2 would not block the wait below.
        local.release(3);
        QThreadPool::globalInstance()->waitForDone();
        spinUntil([&] { return !queue.isRunning(); });
        // Delivers whatever is still queued, so that a late /old1 would show up in got.
        QCoreApplication::processEvents();
        EXPECT_EQ(got, restart ? std::vector<std::string>{"/new"} : std::vector<std::string>{});
    }
}

TEST_F(SizeQueueTest, AQueueGoneBeforeItsResultDropsIt) {
    bool called = false;
    {
        ui::SizeQueue queue([this](const std::string& p) { return gate.measure(p); });
        queue.start({"/a"}, [&](const std::string&, std::int64_t) { called = true; });
        // The queue is destroyed while /a is blocked in the gate, which opens only after this
        // scope; a destructor that waited for the measure would hang here.
        ASSERT_TRUE(spinUntil([&] { return gate.started == 1; }));
    }
    gate.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// A list of two related items over the shared row delegate.
class LinkedRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::widgetsApplication();
        for (const char* path :
             {"/Users/ann/Library/Application Support/Frost", "/Library/Application Support/Frost"}) {
            auto* row = new QStandardItem;
            LinkedItem item;
            item.path = path;
            item.match = LinkMatch::product;
            item.receipts = {"com.nordwave.frost"};
            row->setData(QVariant::fromValue(item), ui::kLinkedItemRole);
            row->setData(Qt::Unchecked, Qt::CheckStateRole);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            model.appendRow(row);
        }
        // The view takes ownership of neither the model nor the delegate; both are members of the
        // fixture.
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setSelectionMode(QAbstractItemView::NoSelection);
        view.resize(600, 200);
        view.show();
        // Lets the shown view lay out its rows, since layoutOf relies on the rectangles from
        // visualRect.
        QCoreApplication::processEvents();
    }
    // Computes the parts of a row from the view's own rectangle and font, so that a test can click
    // the middle of the box, the name or the button.
    ui::LinkedRowLayout layoutOf(int row) {
        const QModelIndex index = model.index(row, 0);
        QStyleOptionViewItem option;
        option.font = view.font();
        return ui::linkedRowLayout(view.visualRect(index),
                                   index.data(ui::kLinkedItemRole).value<LinkedItem>(), option.font);
    }
    // Members are built in this order and before SetUp runs, so the call there would come too late
    // for view.
    QApplication& app = test::widgetsApplication();  // before any widget
    QStandardItemModel model;
    QListView view;
    ui::LinkedRowDelegate delegate;
};

TEST_F(LinkedRowTest, TheBoxTicksTheRevealButtonRevealsTheRestDoesNothing) {
    std::vector<QString> revealed;
    QObject::connect(&delegate, &ui::LinkedRowDelegate::revealRequested,
                     [&](const QString& p) { revealed.push_back(p); });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, layoutOf(1).check.center());
    EXPECT_EQ(model.item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(model.item(0)->checkState(), Qt::Unchecked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, layoutOf(1).name.center());
    EXPECT_EQ(model.item(1)->checkState(), Qt::Checked);
    EXPECT_TRUE(revealed.empty());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, layoutOf(0).reveal.center());
    EXPECT_EQ(revealed, std::vector<QString>{"/Users/ann/Library/Application Support/Frost"});
    EXPECT_EQ(model.item(0)->checkState(), Qt::Unchecked);
}

TEST_F(LinkedRowTest, OnlyAnItemOutsideTheHomeFolderHasTheLock) {
    test::TempRoot tmp;  // home is /Users/... of the temporary root
    EXPECT_EQ(ui::linkedRowHelp(model.item(0)->data(ui::kLinkedItemRole).value<LinkedItem>()),
              "/Users/ann/Library/Application Support/Frost\nInstaller: com.nordwave.frost");
    LinkedItem inside;
    inside.path = Paths::home() + "/Library/Presets/Frost";
    LinkedItem outside;
    outside.path = "/Library/Application Support/Frost";
    const QRect row(0, 0, 600, 40);
    // A null rectangle is how the layout says that there is no lock.
    EXPECT_TRUE(ui::linkedRowLayout(row, inside, view.font()).lock.isNull());
    EXPECT_FALSE(ui::linkedRowLayout(row, outside, view.font()).lock.isNull());
    // QRect::right() is the last pixel column inside, so this row, 600 wide from 0, ends at 599. A
    // strict comparison therefore means no shared column, and the last one lets the button touch
    // the row's edge.
    const ui::LinkedRowLayout l = ui::linkedRowLayout(row, outside, view.font());
    // Left to right, without overlaps, inside the row.
    EXPECT_LT(l.check.right(), l.icon.left());
    EXPECT_LT(l.icon.right(), l.name.left());
    EXPECT_LT(l.lock.right(), l.pill.left());
    EXPECT_LT(l.pill.right(), l.size.left());
    EXPECT_LT(l.size.right(), l.reveal.left());
    EXPECT_LE(l.reveal.right(), row.right());
}

}  // namespace
}  // namespace sorvana
