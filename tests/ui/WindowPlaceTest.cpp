// The window's place across launches (size, split, sidebar entry, kept in the preferences), and
// the split's own rules: the sidebar as wide as its longest title, the table taking the detail's
// share while the detail shows only a placeholder.
#include <QHeaderView>
#include <QSplitter>
#include <QStyleOption>
#include <QTest>

#include "UiSupport.h"
#include "platform/Preferences.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"

namespace sorvana {
namespace {

using test::Bundle;

// Each test scans products into the fixture's store, opens a real window over it and reads pane
// widths straight from the two splitters. Preferences are the only thing carried from one window
// to the next, so a restart is played by closing one window and opening another on the same
// in-memory object. The detail pane's stored width shows only while a product is selected, which
// is why tests select one before measuring it. The last two tests switch language on a live window
// and measure again.
class WindowPlaceTest : public test::WindowTest {
protected:
    // A window over the same Store that keeps its place in `preferences`, shown.
    std::unique_ptr<ui::MainWindow> open(std::shared_ptr<platform::Preferences> preferences) {
        // The fixture's own window goes first, so it is not alive beside the one built here on the
        // same store.
        window.reset();
        ui::WindowServices services;
        services.reveal = [](const std::string&) {};
        services.preferences = std::move(preferences);
        auto w = std::make_unique<ui::MainWindow>(*store, services);
        w->show();
        // Layout runs on pending events; without this the splitters could still report sizes from
        // before the window was laid out.
        QApplication::processEvents();
        return w;
    }
    static int detailWidth(const ui::MainWindow& w) { return w.detailSplit()->sizes().value(1); }
    static int sidebarWidth(const ui::MainWindow& w) { return w.sidebarSplit()->sizes().value(0); }
    // Needs at least one row in the table, since the result for row 0 is dereferenced unchecked.
    static std::string firstId(const ui::MainWindow& w) {
        return w.content()->table()->productModel().productAt(0)->id;
    }
};

TEST_F(WindowPlaceTest, SizeSplitAndEntryComeBackAtTheNextLaunch) {
    scan({Bundle("Alpha", "Acme").intel(), Bundle("Beta", "Bolt")});
    auto prefs = platform::memoryPreferences();
    {
        auto first = open(prefs);
        first->resize(1300, 700);
        first->state().setEntry(SidebarItem::intelOnly());
        first->state().setSelection({firstId(*first)});
        const QList<int> outer = first->sidebarSplit()->sizes();
        first->sidebarSplit()->setSizes({outer[0] + 40, outer[1] - 40});
        const QList<int> panes = first->detailSplit()->sizes();
        // The new sizes keep the old sum, so QSplitter has nothing to redistribute: panes of 700
        // and 300 become 540 and 460.
        first->detailSplit()->setSizes({panes[0] + panes[1] - 460, 460});
        // The split is the user's once moved by the handle; setSizes is what the drag ends with.
        emit first->detailSplit()->splitterMoved(panes[0] + panes[1] - 460, 1);
        // Index 1 is the handle between the first and second pane, and the position is the first
        // pane's new width.
        emit first->sidebarSplit()->splitterMoved(outer[0] + 40, 1);
        first->close();
    }
    // The stored width is the reference, not outer[0] + 40, because QSplitter may adjust a request
    // to the panes' limits. A missing key becomes 0 and fails the next check.
    const int sidebar = std::stoi(prefs->string("window/sidebarWidth").value_or("0"));
    EXPECT_GT(sidebar, 0);

    auto second = open(prefs);
    EXPECT_EQ(second->size(), QSize(1300, 700));
    EXPECT_EQ(second->state().entryOrAll(), SidebarItem::intelOnly());
    EXPECT_EQ(sidebarWidth(*second), sidebar);
    // Nothing selected yet: the placeholder stands aside; a product brings the user's width back.
    EXPECT_LE(detailWidth(*second), 400);
    second->state().setSelection({firstId(*second)});
    EXPECT_EQ(detailWidth(*second), 460);
    // Clearing the selection must narrow the pane again, even after the 460 was restored.
    second->state().setSelection({});
    EXPECT_LE(detailWidth(*second), 400);
}

// However the placeholder comes back (a product let go, another view and back), it stands as
// narrow as at launch, measured by itself and not by what the detail showed before it.
TEST_F(WindowPlaceTest, ThePlaceholderStandsAsNarrowAfterAProduct) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt")});
    auto w = open(platform::memoryPreferences());
    w->resize(1200, 640);
    QApplication::processEvents();
    const int atLaunch = detailWidth(*w);
    ASSERT_GT(atLaunch, 0);
    w->state().setSelection({firstId(*w)});
    ASSERT_GT(detailWidth(*w), atLaunch);
    w->state().setSelection({});
    EXPECT_EQ(detailWidth(*w), atLaunch);
    w->state().setSelection({firstId(*w)});
    w->state().setEntry(SidebarItem::leftovers());
    w->state().setEntry(SidebarItem::all());
    EXPECT_EQ(detailWidth(*w), atLaunch);
}

TEST_F(WindowPlaceTest, UnreadablePreferencesGiveTheFirstLaunchsWindow) {
    scan({Bundle("Alpha", "Acme")});
    auto fresh = open(platform::memoryPreferences());
    const QSize size = fresh->size();
    // The detail width is taken with a product selected, the same state in which it is compared at
    // the end.
    fresh->state().setSelection({firstId(*fresh)});
    const int detail = detailWidth(*fresh);
    fresh.reset();

    auto prefs = platform::memoryPreferences();
    // Each value is bad in its own way: "wide" is no number, "-5" parses but cannot be a width,
    // and "vendor:" has nothing after its colon.
    prefs->setString("window/geometry", "not a geometry");
    prefs->setString("window/sidebarWidth", "wide");
    prefs->setString("window/detailWidth", "-5");
    prefs->setString("window/entry", "vendor:");
    auto w = open(prefs);
    EXPECT_EQ(w->size(), size);
    EXPECT_EQ(w->state().entryOrAll(), SidebarItem::all());
    EXPECT_GE(sidebarWidth(*w), w->sidebar()->neededWidth());
    w->state().setSelection({firstId(*w)});
    EXPECT_EQ(detailWidth(*w), detail);
}

TEST_F(WindowPlaceTest, TheSidebarFitsItsLongestTitleInEachLanguage) {
    scan({Bundle("Alpha", "Acme").intel()});
    auto w = open(platform::memoryPreferences());
    for (AppLanguage language : {AppLanguage::it, AppLanguage::de, AppLanguage::en}) {
        store->setLanguage(language);
        settle();
        ui::SidebarView* sidebar = w->sidebar();
        int widest = 0;
        // Top-level rows are sections; only the entries beneath them are measured, not the section
        // rows themselves.
        for (int r = 0; r < sidebar->model()->rowCount(); ++r) {
            const QModelIndex section = sidebar->model()->index(r, 0);
            for (int i = 0; i < sidebar->model()->rowCount(section); ++i)
                widest = std::max(widest,
                                  sidebar->sizeHintForIndex(sidebar->model()->index(i, 0, section)).width());
        }
        EXPECT_GE(sidebarWidth(*w), widest) << static_cast<int>(language);
    }
}

TEST_F(WindowPlaceTest, HeaderTitlesKeepRoomForTheSortArrowInTheSmallestWindow) {
    scan({Bundle("Alpha", "Acme")});
    auto w = open(platform::memoryPreferences());
    w->resize(w->minimumSize());
    for (AppLanguage language : {AppLanguage::it, AppLanguage::de, AppLanguage::en}) {
        store->setLanguage(language);
        settle();
        QApplication::processEvents();
        QHeaderView* header = w->content()->table()->horizontalHeader();
        for (int c = ui::kNameColumn; c < ui::kColumnCount; ++c) {
            // Where the style draws the title of a section that shows the arrow.
            QStyleOptionHeader option;
            // initFrom also fills in the rect and state from the whole header, so it has to
            // precede the lines that narrow them to one section.
            option.initFrom(header);
            option.state |= QStyle::State_Horizontal;
            option.rect = QRect(0, 0, header->sectionSize(c), header->height());
            // Every column is measured as if sorted, since the arrow takes room from the title: a
            // 90 pixel section might leave 66, too little for a 70 pixel title.
            option.sortIndicator = QStyleOptionHeader::SortDown;
            option.text = header->model()->headerData(c, Qt::Horizontal).toString();
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            EXPECT_GE(label.width(), header->fontMetrics().horizontalAdvance(option.text))
                << option.text.toStdString() << " " << static_cast<int>(language);
        }
    }
}

}  // namespace
}  // namespace sorvana
