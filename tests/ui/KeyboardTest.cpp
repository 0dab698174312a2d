// The window driven from the keyboard alone, as on a Mac: rows are selected whole and Tab leaves
// the table, Space ticks, Delete and Command-Backspace ask for the Trash, Command-F finds and
// Escape clears, the sidebar's arrows step over its headings, and the focus stays where it was
// through work and rescans.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "UiSupport.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/detail/ProductDetail.h"
#include "ui/sidebar/SidebarModel.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;

class KeyboardTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ui::ProductTableView& table() { return *window->content()->table(); }
    std::string idAt(int row) { return table().productModel().productAt(row)->id; }
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    void scanThree() {
        scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt"), Bundle("Gamma", "Acme")});
        table().setFocus();
        ASSERT_TRUE(table().hasFocus());
    }
};

TEST_F(KeyboardTest, TheFirstArrowSelectsTheFirstOrLastRowAndTabLeavesTheTable) {
    scanThree();
    // Qt makes the first row current when the table takes the focus; that row is the one chosen.
    press(&table(), Qt::Key_Down);
    EXPECT_EQ(state().selection(), std::set<std::string>{idAt(0)});
    press(&table(), Qt::Key_Down);
    EXPECT_EQ(state().selection(), std::set<std::string>{idAt(1)});
    state().setSelection({});
    press(&table(), Qt::Key_Up);
    EXPECT_EQ(state().selection(), std::set<std::string>{idAt(2)});

    // Tab goes on to the next control instead of walking the cells of the row.
    press(&table(), Qt::Key_Tab);
    EXPECT_FALSE(table().hasFocus());
    EXPECT_EQ(state().selection(), std::set<std::string>{idAt(2)});
}

TEST_F(KeyboardTest, SpaceTicksTheSelectedRowsAllOnUnlessAllAreOn) {
    scanThree();
    store->setMarked(idAt(2), true);
    press(&table(), Qt::Key_Space);  // nothing selected: nothing changes
    EXPECT_EQ(store->marked(), std::set<std::string>{idAt(2)});

    state().setSelection({idAt(0), idAt(1)});
    store->setMarked(idAt(0), true);
    press(&table(), Qt::Key_Space);
    EXPECT_EQ(store->marked(), (std::set<std::string>{idAt(0), idAt(1), idAt(2)}));
    press(&table(), Qt::Key_Space);
    EXPECT_EQ(store->marked(), std::set<std::string>{idAt(2)});
    // Ticking never changes what is selected.
    EXPECT_EQ(state().selection(), (std::set<std::string>{idAt(0), idAt(1)}));
}

TEST_F(KeyboardTest, DeleteAndCommandBackspaceAskForTheTrashAndTrashNothing) {
    scanThree();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selected;
        bool productAlert, bulkSheet;
    } rows[] = {
        {"Delete, one row", Qt::Key_Delete, Qt::NoModifier, 1, true, false},
        {"Command-Backspace, one row", Qt::Key_Backspace, Qt::ControlModifier, 1, true, false},
        {"Command-Backspace, two rows", Qt::Key_Backspace, Qt::ControlModifier, 2, false, true},
        {"Backspace alone", Qt::Key_Backspace, Qt::NoModifier, 1, false, false},
        {"Delete, nothing selected", Qt::Key_Delete, Qt::NoModifier, 0, false, false},
    };
    for (const auto& r : rows) {
        std::set<std::string> ids;
        for (int i = 0; i < r.selected; ++i) ids.insert(idAt(i));
        state().setSelection(ids);
        table().setFocus();
        press(&table(), r.key, r.modifiers);
        ui::ProductDetail* detail = window->detail()->productDetail();
        if (r.productAlert) {
            ASSERT_NE(detail, nullptr) << r.name;
            ASSERT_TRUE(test::spinUntil([&] { return detail->confirmation() != nullptr; })) << r.name;
            detail->confirmation()->reject();
        } else if (detail) {
            EXPECT_EQ(detail->confirmation(), nullptr) << r.name;
        }
        auto* sheet = window->findChild<ui::BulkTrashDialog*>();
        EXPECT_EQ(sheet != nullptr && sheet->isVisible(), r.bulkSheet) << r.name;
        if (sheet) {
            sheet->reject();
            delete sheet;
        }
        QApplication::processEvents();
    }
    EXPECT_TRUE(recorder.batches.empty());
}

TEST_F(KeyboardTest, CommandFFindsAndEscapeClears) {
    scanThree();
    QLineEdit* search = window->searchField();
    press(&table(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("alp"));
    EXPECT_EQ(table().productModel().rowCount(), 1);
    press(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(table().productModel().rowCount(), 3);
    EXPECT_TRUE(search->hasFocus());
    // Command-F again selects what is typed, so the next search replaces it.
    QTest::keyClicks(search, QStringLiteral("beta"));
    table().setFocus();
    press(&table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(search->selectedText(), QStringLiteral("beta"));
}

TEST_F(KeyboardTest, SidebarArrowsStepOverTheHeadings) {
    scan({Bundle("Alpha", "Acme").intel(), Bundle("Beta", "Bolt").disabled(), Bundle("Gamma", "Acme")});
    ui::SidebarView* sidebar = window->sidebar();
    ui::SidebarModel& model = sidebar->sidebarModel();
    std::vector<SidebarItem> everyRow;
    for (const ui::SidebarListSection& section : model.list())
        for (const ui::SidebarListRow& row : section.rows) everyRow.push_back(row.item);
    ASSERT_GT(model.list().size(), 2u);

    sidebar->setFocus();
    ASSERT_EQ(state().entryOrAll(), everyRow.front());
    // Up at the top stays; each Down is the next entry, across the headings.
    press(sidebar, Qt::Key_Up);
    EXPECT_EQ(state().entryOrAll(), everyRow.front());
    for (std::size_t i = 1; i < everyRow.size(); ++i) {
        press(sidebar, Qt::Key_Down);
        EXPECT_EQ(state().entryOrAll(), everyRow[i]) << i;
    }
    // And back up from the first row of the second section to the last of the first.
    const SidebarItem secondSection = model.list()[1].rows.front().item;
    state().setEntry(secondSection);
    press(sidebar, Qt::Key_Up);
    EXPECT_EQ(state().entryOrAll(), model.list()[0].rows.back().item);
    press(sidebar, Qt::Key_End);
    press(sidebar, Qt::Key_Home);
    EXPECT_EQ(state().entryOrAll(), everyRow.front());
}

TEST_F(KeyboardTest, TheFocusStaysThroughARescanAndTheStoresWork) {
    scanThree();
    press(&table(), Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(table().hasFocus());

    startWork();
    EXPECT_FALSE(table().hasFocus());  // the working overlay holds it meanwhile
    finishWork();
    // The action's report came in a sheet; once it is closed the window is active again (the
    // offscreen platform does not hand activation back by itself).
    EXPECT_EQ(window->focusWidget(), &table());
    window->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(table().hasFocus());

    // A control disabled while it has the focus takes it back once enabled, as "Find leftovers"
    // does around its search; not when the user has put the focus elsewhere meanwhile.
    state().setSelection({idAt(0)});
    QApplication::processEvents();  // the new detail is shown
    QPushButton* button = window->detail()->productDetail()->disableButton();
    ASSERT_TRUE(button->isEnabled());
    button->setFocus();
    button->setEnabled(false);
    EXPECT_FALSE(button->hasFocus());
    button->setEnabled(true);
    EXPECT_TRUE(button->hasFocus());
    button->setEnabled(false);
    table().setFocus();
    window->searchField()->setFocus();
    button->setEnabled(true);
    EXPECT_TRUE(window->searchField()->hasFocus());
}

}  // namespace
}  // namespace sorvana
