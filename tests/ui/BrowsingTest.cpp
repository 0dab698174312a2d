// The sidebar and the product table in the window: counts and badges, the entry kept for a maker
// that vanished, sorting by header clicks, ticks that do not select, the search, and the selection
// emptied by a change of entry.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "UiSupport.h"
#include "ui/common/Placeholder.h"
#include "ui/sidebar/SidebarModel.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;

// Helpers to drive the window and read it back. Tests feed an inventory through scan, act through
// the sidebar, the table or the search field, and then compare the window state, the model's rows
// and the title of the detail, which have to agree.
class BrowsingTest : public test::WindowTest {
protected:
    ui::ProductTableView& table() { return *window->content()->table(); }
    ui::ProductTableModel& model() { return table().productModel(); }
    ui::SidebarModel& sidebarModel() { return window->sidebar()->sidebarModel(); }

    // Read in the model's row order, so the result shows the sorting and the filtering at once.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int r = 0; r < model().rowCount(); ++r) out.push_back(model().productAt(r)->name);
        return out;
    }
    // Every row title with its badge, "Title (3)" or "Title".
    std::vector<std::string> sidebarRows(int section) {
        // Sections are found by position: the tests read 0 for the states, 2 for the formats and 3
        // for the makers. Inserting a section in the sidebar moves these numbers.
        std::vector<std::string> out;
        const QModelIndex parent = sidebarModel().index(section, 0);
        for (int r = 0; r < sidebarModel().rowCount(parent); ++r) {
            const QModelIndex i = sidebarModel().index(r, 0, parent);
            const QString badge = i.data(ui::SidebarModel::BadgeRole).toString();
            out.push_back(i.data().toString().toStdString() +
                          (badge.isEmpty() ? "" : " (" + badge.toStdString() + ")"));
        }
        return out;
    }
    void clickSidebar(const SidebarItem& item) {
        // An entry without a row gives an invalid index. The assert then leaves only this helper;
        // the test calling it records the failure and goes on.
        const QModelIndex at = sidebarModel().indexOf(item);
        ASSERT_TRUE(at.isValid());
        // Changes the current row through the selection model, so what listens to the selection
        // reacts without a mouse event or a layout.
        window->sidebar()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    }
    // Emits the header's own signal, so the result does not depend on where the column lies or
    // whether it is in view.
    void clickHeader(ui::Column column) { table().horizontalHeader()->sectionClicked(column); }
    void clickCell(int row, int column) {
        // Shown first because a real mouse click needs laid-out cells. Cell rectangles are in
        // viewport coordinates, hence the click goes to the viewport.
        table().show();
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, table().cellRect(row, column).center());
    }
    QString detailTitle() { return window->detail()->title(); }
};

TEST_F(BrowsingTest, SidebarCountsAndHidesZeroBadges) {
    // An empty inventory keeps the state and format rows but without a badge, while the makers,
    // which come from the products, have no rows at all.
    scan({});
    EXPECT_EQ(sidebarRows(0),
              (std::vector<std::string>{"All plugins", "Disabled", "Redundant VST2", "Intel only", "Damaged",
                                        "Quarantined", "Won't load on Apple Silicon", "Mixed versions",
                                        "Leftovers and orphans"}));
    EXPECT_EQ(sidebarRows(2), (std::vector<std::string>{"VST3", "AU", "CLAP", "VST2", "AAX"}));
    EXPECT_TRUE(sidebarRows(3).empty());
    EXPECT_EQ(detailTitle(), QStringLiteral("0 plugins"));

    // The three Alpha bundles are one product, so four files count as 2 plugins and Acme has 1.
    // Bundles given no format are VST3: Alpha and Beta together make VST3 (2).
    scan({Bundle("Alpha", "Acme"), Bundle("Alpha", "Acme", PluginFormat::au),
          Bundle("Alpha", "Acme", PluginFormat::clap), Bundle("Beta", "Bolt").disabled().intel()});
    EXPECT_EQ(sidebarRows(0),
              (std::vector<std::string>{"All plugins (2)", "Disabled (1)", "Redundant VST2", "Intel only (1)",
                                        "Damaged", "Quarantined", "Won't load on Apple Silicon",
                                        "Mixed versions", "Leftovers and orphans"}));
    EXPECT_EQ(sidebarRows(2), (std::vector<std::string>{"VST3 (2)", "AU (1)", "CLAP (1)", "VST2", "AAX"}));
    EXPECT_EQ(sidebarRows(3), (std::vector<std::string>{"Acme (1)", "Bolt (1)"}));
    EXPECT_EQ(detailTitle(), QStringLiteral("2 plugins"));
}

TEST_F(BrowsingTest, AnEmptyMacShowsTheScanThenAnEmptyTable) {
    // Looks up the current page at each call, so the same helper reads the scan page and later the
    // leftovers page.
    auto pageTexts = [&] {
        QStringList texts;
        for (QLabel* l : window->content()->currentPage()->findChildren<QLabel*>()) texts << l->text();
        return texts;
    };
    // The gate is closed before the scan starts; otherwise the scan could end before the test had
    // seen the scanning page.
    recorder.scanGate.hold();
    store->rescan();
    QApplication::processEvents();
    EXPECT_EQ(state().content(), ui::WindowState::Content::scanning);
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Reading the plugin folders…")));
    // Opened before settling, because the held scan cannot finish until then.
    recorder.scanGate.release();
    settle();
    EXPECT_EQ(state().content(), ui::WindowState::Content::table);
    // Searching from the current page proves that the table is on the page shown, not merely that
    // it exists.
    EXPECT_EQ(window->content()->currentPage()->findChild<ui::ProductTableView*>(),
              window->content()->table());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(detailTitle(), QStringLiteral("0 plugins"));

    // The leftovers entry takes the content column whatever the inventory.
    clickSidebar(SidebarItem::leftovers());
    EXPECT_EQ(state().content(), ui::WindowState::Content::leftovers);
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Leftovers and orphans")));
}

TEST_F(BrowsingTest, AMakerThatVanishesStaysChosenWithNoRows) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt")});
    clickSidebar(SidebarItem::vendor("Bolt"));
    EXPECT_EQ(state().entry(), SidebarItem::vendor("Bolt"));
    EXPECT_EQ(names(), std::vector<std::string>{"Beta"});

    // The second scan replaces the first, so Bolt has no product left. The entry stays in the
    // window state, while the sidebar has no row to show as selected.
    scan({Bundle("Alpha", "Acme")});
    EXPECT_EQ(state().entry(), SidebarItem::vendor("Bolt"));
    EXPECT_TRUE(window->sidebar()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(model().rowCount(), 0);
    // The empty table still has its headers.
    EXPECT_EQ(model().headerData(ui::kNameColumn, Qt::Horizontal, Qt::DisplayRole), QStringLiteral("Name"));
}

TEST_F(BrowsingTest, HeaderClicksSortByBytesAndByNameWithNumbers) {
    // Names chosen to catch plain text order: Synth 2 must come before Synth 10, and alpha before
    // Synth in spite of its lower case.
    scan({Bundle("Synth 10", "Acme").size(1'200'000), Bundle("Synth 2", "Acme").size(900'000),
          Bundle("Zeta", "Acme").size(5'000'000), Bundle("alpha", "Acme").size(50'000)});
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Synth 2", "Synth 10", "Zeta"}));

    // Ascending size gives the same rows as the name order did, so the sort order and the
    // indicator are what prove the first click. The second click reverses the rows. Compared as
    // text, 1200000 would come before 50000.
    clickHeader(ui::kSizeColumn);
    EXPECT_EQ(state().sortOrder().front(), (SortComparator{SortField::size, true}));
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Synth 2", "Synth 10", "Zeta"}));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(), ui::kSizeColumn);
    clickHeader(ui::kSizeColumn);
    EXPECT_EQ(names(), (std::vector<std::string>{"Zeta", "Synth 10", "Synth 2", "alpha"}));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The tick column sorts nothing.
    clickHeader(ui::kCheckColumn);
    EXPECT_EQ(state().sortOrder().front(), (SortComparator{SortField::size, false}));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(), ui::kSizeColumn);
}

// The rule without a window: a clicked field moves to the front, ascending, and the others keep
// their order and direction as tie-breakers. Only a field already in front changes direction. In
// the third case name was descending but comes back ascending, while size stays descending behind
// it.
TEST_F(BrowsingTest, AClickOnAHeaderPutsItsColumnFirst) {
    const struct {
        const char* name;
        SortOrder before;
        SortField clicked;
        SortOrder after;
    } rows[] = {
        {"another column",
         {{SortField::name, true}},
         SortField::size,
         {{SortField::size, true}, {SortField::name, true}}},
        {"the first column again",
         {{SortField::size, true}, {SortField::name, true}},
         SortField::size,
         {{SortField::size, false}, {SortField::name, true}}},
        {"a later column comes first, ascending",
         {{SortField::size, false}, {SortField::name, false}},
         SortField::name,
         {{SortField::name, true}, {SortField::size, false}}},
        {"no order yet", {}, SortField::arch, {{SortField::arch, true}}},
    };
    for (const auto& r : rows) EXPECT_EQ(ui::clickedHeader(r.before, r.clicked), r.after) << r.name;
}

TEST_F(BrowsingTest, TickingMarksWithoutSelecting) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt")});
    // A tick is kept in the Store and the selection in the window state. With nothing selected,
    // the detail falls back to counting the ticks.
    clickCell(0, ui::kCheckColumn);
    EXPECT_TRUE(store->isMarked(model().productAt(0)->id));
    EXPECT_TRUE(state().selection().empty());
    EXPECT_TRUE(table().selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(detailTitle(), QStringLiteral("1 plugin ticked"));

    // Selecting a row keeps the tick; a tick with a row selected keeps the selection.
    clickCell(1, ui::kNameColumn);
    EXPECT_EQ(state().selection(), std::set<std::string>{model().productAt(1)->id});
    // Ticks Beta while it is selected, which makes two marks and leaves the selection alone.
    clickCell(1, ui::kCheckColumn);
    EXPECT_EQ(state().selection(), std::set<std::string>{model().productAt(1)->id});
    EXPECT_EQ(store->marked().size(), 2u);
    // A second click on the same box takes Alpha's tick away. Beta is selected and ticked, and the
    // title names the selected product instead of counting ticks.
    clickCell(0, ui::kCheckColumn);
    EXPECT_FALSE(store->isMarked(model().productAt(0)->id));
    EXPECT_EQ(detailTitle(), QStringLiteral("Beta"));
    // Several selected rows are counted in the plural form, whatever the marks.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table().cellRect(0, ui::kNameColumn).center());
    EXPECT_EQ(state().selection().size(), 2u);
    EXPECT_EQ(detailTitle(), QStringLiteral("2 plugins selected"));
}

TEST_F(BrowsingTest, SearchOfSpacesShowsTheWholeEntry) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt"), Bundle("Gamma", "Acme")});
    // The state keeps the text as typed and the spaces are ignored when matching: blanks alone
    // filter nothing, and "  acme " finds the two products of Acme whatever the case.
    window->searchField()->setText(QStringLiteral("   "));
    EXPECT_EQ(state().search(), "   ");
    EXPECT_EQ(model().rowCount(), 3);
    window->searchField()->setText(QStringLiteral("  acme "));
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Gamma"}));
}

TEST_F(BrowsingTest, AnotherEntryEmptiesTheSelectionAndKeepsTheMarks) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt", PluginFormat::au)});
    clickCell(0, ui::kNameColumn);
    ASSERT_EQ(state().selection().size(), 1u);
    // Beta is marked while it is still row 1; in the AU entry below it becomes row 0. Alpha, being
    // selected, still has the detail.
    store->setMarked(model().productAt(1)->id, true);
    EXPECT_EQ(detailTitle(), QStringLiteral("Alpha"));

    clickSidebar(SidebarItem::format(PluginFormat::au));
    // Alpha has no AU, but the selection goes because the entry changed. The mark on Beta survives
    // and gives the detail its title.
    EXPECT_TRUE(state().selection().empty());
    EXPECT_EQ(store->marked().size(), 1u);
    EXPECT_EQ(names(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(detailTitle(), QStringLiteral("1 plugin ticked"));

    // A product the search hides leaves the detail, which falls back to the ticks; the row is
    // selected again when the search shows it again.
    clickCell(0, ui::kNameColumn);
    EXPECT_EQ(detailTitle(), QStringLiteral("Beta"));
    window->searchField()->setText(QStringLiteral("zzz"));
    // The hidden product remains in the state's selection although the detail no longer shows it.
    // That is what lets clearing the search bring the row back selected.
    EXPECT_EQ(state().selection().size(), 1u);
    EXPECT_EQ(detailTitle(), QStringLiteral("1 plugin ticked"));
    window->searchField()->clear();
    EXPECT_EQ(detailTitle(), QStringLiteral("Beta"));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);

    // The leftovers entry names the detail itself, even though a mark is still set.
    clickSidebar(SidebarItem::leftovers());
    EXPECT_EQ(detailTitle(), QStringLiteral("Leftovers and orphans"));
}

TEST_F(BrowsingTest, CellsCarryTheirToneAndTheModelsHoldTogether) {
    // Attached before the first scan, so the testers see the changes of rows that follow and abort
    // at the first inconsistent one.
    QAbstractItemModelTester tableTester(&model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester sidebarTester(&sidebarModel(),
                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
    Bundle noVersion("Alpha", "Acme");
    // Sorted by name, the rows are Alpha at 0, Beta at 1 and Gamma at 2; the checks below rely on
    // that order.
    scan({noVersion, Bundle("Beta", "Bolt").intel(), Bundle("Gamma", "Acme").disabled()});
    // The model hands the tone out as an integer under its own role, so it is cast back to the
    // enum.
    auto tone = [&](int row, ui::Column column) {
        return static_cast<ui::Tone>(model().index(row, column).data(ui::kToneRole).toInt());
    };
    EXPECT_EQ(model().index(0, ui::kVersionColumn).data().toString(), QStringLiteral("—"));
    EXPECT_EQ(tone(0, ui::kNameColumn), ui::Tone::primary);
    EXPECT_EQ(tone(0, ui::kArchColumn), ui::Tone::secondary);
    EXPECT_EQ(tone(1, ui::kArchColumn), ui::Tone::warning);
    EXPECT_EQ(tone(2, ui::kNameColumn), ui::Tone::secondary);
    // Sizes ask for tabular figures, makers do not.
    EXPECT_TRUE(model().index(0, ui::kSizeColumn).data(ui::kTabularRole).toBool());
    EXPECT_FALSE(model().index(0, ui::kMakerColumn).data(ui::kTabularRole).toBool());
    // Replaces all the rows while a search is active. Nothing is expected here by name: the two
    // testers fail the test if the models announce the change wrongly.
    window->searchField()->setText(QStringLiteral("a"));
    scan({Bundle("Delta", "Dune")});
}

}  // namespace
}  // namespace sorvana
