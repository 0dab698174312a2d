// A change of language re-renders every text of the window and keeps what the user was looking at.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

#include "UiSupport.h"
#include "ui/common/Placeholder.h"
#include "ui/sidebar/SidebarModel.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/QtTranslations.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::CommandId;
using ui::ToolbarButton;

// Switches the language of a running window through its menu actions and reads the texts again
// once the window has settled. The first test builds up a view state in English (entry, search,
// sort order, selection), changes to German and checks that the texts differ while the state does
// not. The panes are replaced by the switch, so the table has to be fetched again afterwards. The
// second test follows a text of Qt's own through several switches.
class LanguageTest : public test::WindowTest {};

TEST_F(LanguageTest, EveryTextChangesAndTheViewStateStays) {
    // Both Acme plug-ins match the AU entry and the search "alp", while Beta does not match the
    // search, so the table shows two of three.
    scan({Bundle("Alpha", "Acme", PluginFormat::au), Bundle("Alpine", "Acme", PluginFormat::au).size(5000),
          Bundle("Beta", "Bolt")});
    state().setEntry(SidebarItem::format(PluginFormat::au));
    window->searchField()->setText(QStringLiteral("alp"));
    // Descending by size puts Alpine, with 5000, first. By name Alpha would lead, so the first row
    // shows which order is in force.
    state().setSortOrder({{SortField::size, false}});
    ui::ProductTableView* table = window->content()->table();
    // The id is copied because the table it is read from does not outlive the switch.
    const std::string alpine = table->productModel().productAt(0)->id;
    state().setSelection({alpine});
    ASSERT_EQ(table->productModel().productAt(0)->name, "Alpine");

    // The language radio of the menu is what the user touches.
    window->languageActions()[3]->trigger();
    settle();
    // Stops here if the menu action did not reach the Store, since every check below would then
    // fail for that one reason.
    ASSERT_EQ(store->language(), AppLanguage::de);

    EXPECT_EQ(window->fileMenu()->title(), QStringLiteral("Ablage"));
    EXPECT_EQ(window->languageMenu()->title(), QStringLiteral("Sprache"));
    EXPECT_EQ(window->action(CommandId::rescan)->text(), QStringLiteral("Plug-ins neu einlesen"));
    EXPECT_EQ(window->action(CommandId::authorise)->text(),
              QStringLiteral("Änderungen an System-Plug-ins erlauben…"));
    EXPECT_EQ(window->toolbarAction(ToolbarButton::exportCSV)->text(), QStringLiteral("CSV exportieren"));
    EXPECT_EQ(window->toolbarAction(ToolbarButton::rescan)->toolTip(),
              QStringLiteral("Plug-in-Ordner neu einlesen"));
    EXPECT_EQ(window->searchField()->placeholderText(), QStringLiteral("Plug-ins oder Hersteller suchen"));
    EXPECT_TRUE(window->languageActions()[3]->isChecked());
    ui::SidebarModel& sidebar = window->sidebar()->sidebarModel();
    EXPECT_EQ(sidebar.index(0, 0).data().toString(), QStringLiteral("Sammlung"));
    // The sidebar is a tree: the first top-level index is a heading, and its first child is the
    // first entry.
    EXPECT_EQ(sidebar.index(0, 0, sidebar.index(0, 0)).data().toString(), QStringLiteral("Alle Plug-ins"));

    // The panes are new, and so are their texts; the state is the same.
    table = window->content()->table();
    EXPECT_EQ(table->productModel().headerData(ui::kMakerColumn, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("Hersteller"));
    EXPECT_EQ(table->productModel().headerData(ui::kSizeColumn, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("Größe"));
    EXPECT_EQ(state().entry(), SidebarItem::format(PluginFormat::au));
    EXPECT_EQ(state().search(), "alp");
    EXPECT_EQ(window->searchField()->text(), QStringLiteral("alp"));
    EXPECT_EQ(state().sortOrder(), (SortOrder{{SortField::size, false}}));
    EXPECT_EQ(state().selection(), std::set<std::string>{alpine});
    ASSERT_EQ(table->productModel().rowCount(), 2);
    EXPECT_EQ(table->productModel().productAt(0)->name, "Alpine");
    // The state kept the selection above; this checks that the new table also shows it.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), ui::kSizeColumn);
    // The sidebar's highlighted row has to match the entry in the state, not just exist.
    EXPECT_EQ(window->sidebar()->sidebarModel().indexOf(SidebarItem::format(PluginFormat::au)),
              window->sidebar()->selectionModel()->currentIndex());

    // With nothing selected the detail column shows its placeholder, whose text depends on both
    // the language and the count.
    state().setSelection({});
    // The two rows the table shows, not the three of the inventory.
    EXPECT_EQ(window->detail()->placeholder()->title(), QStringLiteral("2 Plug-ins"));
    EXPECT_TRUE(window->detail()->placeholder()->text().startsWith(QStringLiteral("Wähle ein Plug-in")));
}

// Qt's own texts (the standard buttons, a text field's context menu) follow the Language menu too.
TEST_F(LanguageTest, QtsOwnTextsFollowTheLanguageMenu) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Only Italian and German need a catalogue file; "Cancel" is the source text itself, so
    // English works without one.
    for (const char* code : {"it", "de"})
        if (!QFile::exists(folder + QStringLiteral("/qtbase_%1.qm").arg(QLatin1String(code))))
            GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString();
    scan({Bundle("Alpha", "Acme")});
    // Looks the text up afresh on each call, so it shows the translators installed at that moment.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const struct {
        std::size_t action;
        const char* cancel;
    } rows[] = {{3, "Abbrechen"}, {1, "Annulla"}, {2, "Cancel"}, {3, "Abbrechen"}};
    // German comes first and last: it must give way to Italian and English and then come back. The
    // English step fails if an earlier translator is left installed.
    for (const auto& r : rows) {
        window->languageActions()[r.action]->trigger();
        settle();
        EXPECT_EQ(cancel(), QString::fromUtf8(r.cancel)) << r.action;
    }
    // Translators belong to the application and not to the window, so they would otherwise stay
    // German for later tests.
    ui::useQtTranslations("en");
}

}  // namespace
}  // namespace sorvana
