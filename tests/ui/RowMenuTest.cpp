// The rows' context menu and Edit › Copy: what is offered for the rows under the click, and that
// each entry does what the detail's button or the Finder would.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "UiSupport.h"
#include "fileops/FileOp.h"
#include "ui/detail/ProductDetail.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/Commands.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::RowAction;

// Sends widget events to a shown window, then reads the outcome from the selection state, the
// clipboard and the recorder's revealed paths and file batches. SetUp scans the same four bundles
// for each test, and the table shows them as three rows. The menu tests call rightClick before
// they read an entry's state or trigger it, because both depend on the selected row. The copy test
// sets the selection directly and presses the shortcut.
class RowMenuTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->show();
        QApplication::setActiveWindow(window.get());
        // Alpha is active and quarantined, Beta disabled, Gamma has two formats.
        scan({Bundle("Alpha", "Acme").quarantined(), Bundle("Beta", "Bolt").disabled(),
              Bundle("Gamma", "Acme"), Bundle("Gamma", "Acme", PluginFormat::au)});
    }
    ui::ProductTableView& table() { return *window->content()->table(); }
    int rowOf(const std::string& name) {
        // The first match is enough, because the scanned names give one row each: Gamma's two
        // formats share a row.
        for (int r = 0; r < table().productModel().rowCount(); ++r)
            if (table().productModel().productAt(r)->name == name) return r;
        return -1;
    }
    // A right click on the row: it is selected, and the menu opens for it.
    void rightClick(const std::string& name) {
        const QPoint at = table().cellRect(rowOf(name), ui::kNameColumn).center();
        QTest::mousePress(table().viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(table().viewport(), Qt::RightButton, {}, at);
        // The menu request is an event of its own, sent by hand after the click has selected the
        // row; it carries the same point in viewport and in screen coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table().viewport()->mapToGlobal(at));
        QApplication::sendEvent(table().viewport(), &event);
        QApplication::processEvents();
    }
    QAction* entry(RowAction id) { return window->rowAction(id); }
    void closeMenu() {
        window->rowMenu()->hide();
        QApplication::processEvents();
    }
};

TEST_F(RowMenuTest, OffersWhatTheDetailOffersForTheClickedRow) {
    QStringList texts;
    // Read before any click: Release is listed although it is hidden for some rows, since hiding
    // or greying an action does not take it out of the menu. Separators become dashes so that the
    // grouping is compared too.
    for (QAction* a : window->rowMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(texts, (QStringList{"Show in Finder", "—", "Disable", "Enable", "Release from quarantine", "—",
                                  "Move to Trash…", "—", "Copy Path"}));

    const struct {
        const char* name;
        bool disable, enable, release;
    } rows[] = {
        {"Alpha", true, false, true},
        {"Beta", false, true, false},
        {"Gamma", true, false, false},
    };
    for (const auto& r : rows) {
        rightClick(r.name);
        EXPECT_TRUE(window->rowMenu()->isVisible()) << r.name;
        ASSERT_EQ(state().selectedProducts().size(), 1u) << r.name;
        EXPECT_EQ(state().selectedProducts().front().name, r.name);
        EXPECT_EQ(entry(RowAction::disable)->isEnabled(), r.disable) << r.name;
        EXPECT_EQ(entry(RowAction::enable)->isEnabled(), r.enable) << r.name;
        // Disable and Enable stay in the menu and turn grey, while Release disappears for a row
        // without quarantine, hence isVisible here.
        EXPECT_EQ(entry(RowAction::release)->isVisible(), r.release) << r.name;
        EXPECT_TRUE(entry(RowAction::trash)->isEnabled()) << r.name;
        closeMenu();
    }

    // A click beside the rows opens nothing.
    window->rowMenu()->hide();
    // Two pixels above the viewport's lower edge, which is beside the rows only while the viewport
    // is taller than the three of them.
    const QPoint below(10, table().viewport()->height() - 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, table().viewport()->mapToGlobal(below));
    QApplication::sendEvent(table().viewport(), &event);
    EXPECT_FALSE(window->rowMenu()->isVisible());
}

TEST_F(RowMenuTest, EntriesRevealCopyAndActThroughTheDetail) {
    rightClick("Gamma");
    entry(RowAction::reveal)->trigger();
    const PluginProduct gamma = state().selectedProducts().front();
    // Gamma has two bundles, yet only the first one's path is revealed; Copy Path below takes
    // both, one per line.
    EXPECT_EQ(recorder.revealed, std::vector<std::string>{gamma.bundles.front().url});

    entry(RowAction::copyPath)->trigger();
    QStringList paths;
    for (const PluginBundle& b : gamma.bundles) paths << QString::fromStdString(b.url);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), paths.join('\n'));
    closeMenu();

    // Trash asks first, with the detail's own confirmation.
    rightClick("Alpha");
    entry(RowAction::trash)->trigger();
    ui::ProductDetail* detail = window->detail()->productDetail();
    ASSERT_TRUE(test::spinUntil([&] { return detail->confirmation() != nullptr; }));
    detail->confirmation()->reject();
    QApplication::processEvents();
    // A rejected confirmation leaves no batch, so the single batch counted further down comes from
    // Disable.
    EXPECT_TRUE(recorder.batches.empty());

    // Disable moves the product's files aside, as the detail's button does.
    rightClick("Alpha");
    // Copied before the trigger, so that the expected operations are built from the bundles as
    // they were before the action.
    const PluginProduct alpha = state().selectedProducts().front();
    entry(RowAction::disable)->trigger();
    settle();
    ASSERT_EQ(recorder.batches.size(), 1u);
    // The expected value comes from disableOps itself: this proves that the menu reaches that
    // operation with the right bundles, not what the operation contains.
    EXPECT_EQ(recorder.batches.front(), FileActions::disableOps(alpha.bundles));
}

TEST_F(RowMenuTest, EditCopyPutsTheSelectedRowsAsTabbedLines) {
    QAction* copy = window->action(ui::CommandId::copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_FALSE(copy->isEnabled());  // nothing selected

    // Gamma is given first, but the lines are expected in row order, so the order of selection
    // must not matter.
    state().setSelection({table().productModel().productAt(rowOf("Gamma"))->id,
                          table().productModel().productAt(rowOf("Alpha"))->id});
    ASSERT_TRUE(copy->isEnabled());
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // In the table's order, one cell per column after the tick.
    const QStringList alpha = lines[rowOf("Alpha") < rowOf("Gamma") ? 0 : 1].split('\t');
    // The tick column yields no cell, so cell 0 is the name and cell 1 the vendor; the assert also
    // guards both index reads.
    ASSERT_EQ(alpha.size(), ui::kColumnCount - 1);
    EXPECT_EQ(alpha[0], QStringLiteral("Alpha"));
    EXPECT_EQ(alpha[1], QStringLiteral("Acme"));
}

}  // namespace
}  // namespace sorvana
