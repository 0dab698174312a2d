// One subject per view, and counts that agree with what the view shows: the detail takes only
// selected rows the table shows, the hint counts the rows shown, the bulk buttons name whom they act
// on and count plug-ins, a button that would act on nothing is not there, an entry emptied by an
// action says so, and the mark bar fits a narrow column.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "UiSupport.h"
#include "l10n/L10n.h"
#include "ui/bulk/BulkBundles.h"
#include "ui/bulk/MarkBar.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/bulk/MultiDetailView.h"
#include "ui/common/Placeholder.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/DetailState.h"
#include "ui/window/EmptyTable.h"

namespace sorvana {
namespace {

using test::Bundle;

class SelectionCountsTest : public test::WindowTest {
protected:
    void TearDown() override {
        L10n::useLanguage("en");
        WindowTest::TearDown();
    }
    std::vector<std::string> ids(const std::vector<PluginProduct>& products) {
        std::vector<std::string> out;
        for (const PluginProduct& p : products) out.push_back(p.id);
        return out;
    }
    ui::MarkBarView& markBar() { return *window->content()->markBar(); }
    std::string emptyTitle() {
        const std::optional<ui::EmptyTable> e = ui::emptyTable(state());
        return e ? e->title : "(none)";
    }
};

// --- the selection -----------------------------------------------------------------------------------

TEST_F(SelectionCountsTest, TheDetailTakesOnlySelectedRowsTheTableShows) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt"), Bundle("Gamma", "Acme")});
    state().setSelection({"beta"});
    ASSERT_NE(window->detail()->productDetail(), nullptr);

    // The search hides Beta: no detail of a product the list no longer shows, nothing to act on it.
    window->searchField()->setText(QStringLiteral("acme"));
    ui::DetailContent d = ui::detailContent(state());
    EXPECT_EQ(d.which, ui::DetailContent::Case::hint);
    EXPECT_EQ(d.title, "2 plugins");
    EXPECT_EQ(window->detail()->productDetail(), nullptr);
    ASSERT_NE(window->detail()->placeholder(), nullptr);
    EXPECT_EQ(window->detail()->placeholder()->title(), QStringLiteral("2 plugins"));

    // Of three selected, the two shown are the subject, counted as such.
    state().setSelection({"alpha", "beta", "gamma"});
    d = ui::detailContent(state());
    EXPECT_EQ(d.which, ui::DetailContent::Case::selected);
    EXPECT_EQ(d.title, "2 plugins selected");
    EXPECT_EQ(ids(d.products), (std::vector<std::string>{"alpha", "gamma"}));
    ASSERT_NE(window->detail()->multiDetail(), nullptr);
    EXPECT_EQ(window->detail()->multiDetail()->trashButton()->text(),
              QStringLiteral("Move 2 selected plugins to Trash…"));

    // One shown of two selected is that one product's detail.
    state().setSelection({"alpha", "beta"});
    d = ui::detailContent(state());
    EXPECT_EQ(d.which, ui::DetailContent::Case::product);
    EXPECT_EQ(d.title, "Alpha");

    // A sidebar entry that hides the product empties the selection.
    state().setEntry(SidebarItem::vendor("Bolt"));
    EXPECT_TRUE(state().selection().empty());
    EXPECT_EQ(ui::detailContent(state()).which, ui::DetailContent::Case::hint);
}

TEST_F(SelectionCountsTest, TheHintCountsTheRowsShown) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt"), Bundle("Gamma", "Acme")});
    const struct {
        SidebarItem entry;
        const char* search;
        const char* title;
    } rows[] = {
        {SidebarItem::all(), "", "3 plugins"},
        {SidebarItem::all(), "acme", "2 plugins"},
        {SidebarItem::vendor("Bolt"), "", "1 plugin"},
        {SidebarItem::vendor("Bolt"), "acme", "0 plugins"},
    };
    for (const auto& r : rows) {
        state().setEntry(r.entry);
        state().setSearch(r.search);
        EXPECT_EQ(ui::detailContent(state()).title, r.title) << r.search;
        EXPECT_EQ(window->detail()->title().toStdString(), r.title) << r.search;
    }
}

// --- the bulk buttons --------------------------------------------------------------------------------

// The detail acts on the selected products, the bar on the ticked ones: their buttons never read
// the same, in any language, for any count.
TEST_F(SelectionCountsTest, BulkButtonsNameTheirSubjectInEveryLanguage) {
    using ui::BulkAction;
    using ui::BulkSubject;
    const struct {
        const char* language;
        BulkAction action;
        BulkSubject subject;
        long long n;
        const char* text;
    } rows[] = {
        {"en", BulkAction::trash, BulkSubject::ticked, 3, "Move 3 ticked plugins to Trash…"},
        {"en", BulkAction::trash, BulkSubject::selected, 1, "Move 1 selected plugin to Trash…"},
        {"en", BulkAction::disable, BulkSubject::ticked, 1, "Disable 1 ticked plugin"},
        {"en", BulkAction::releaseQuarantine, BulkSubject::ticked, 2,
         "Release 2 ticked plugins from quarantine"},
        {"it", BulkAction::trash, BulkSubject::ticked, 3, "Sposta nel Cestino 3 plugin spuntati…"},
        {"it", BulkAction::enable, BulkSubject::selected, 1, "Riattiva 1 plugin selezionato"},
        {"de", BulkAction::trash, BulkSubject::ticked, 3, "3 abgehakte Plug-ins in den Papierkorb legen…"},
        {"de", BulkAction::disable, BulkSubject::selected, 1, "1 ausgewähltes Plug-in deaktivieren"},
        {"de", BulkAction::enable, BulkSubject::ticked, 1, "1 abgehaktes Plug-in reaktivieren"},
    };
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        EXPECT_EQ(ui::bulkActionText(r.action, r.subject, r.n), r.text) << r.language;
    }
    for (const char* language : {"it", "en", "de"}) {
        L10n::useLanguage(language);
        for (BulkAction action :
             {BulkAction::disable, BulkAction::enable, BulkAction::releaseQuarantine, BulkAction::trash})
            for (long long n : {1LL, 2LL})
                EXPECT_NE(ui::bulkActionText(action, BulkSubject::selected, n),
                          ui::bulkActionText(action, BulkSubject::ticked, n))
                    << language << " " << static_cast<int>(action);
    }
}

// Two files of one plug-in are one plug-in; a button with nothing to act on is not there at all.
TEST_F(SelectionCountsTest, ButtonsCountPluginsAndOnlyWhatTheyActOnIsOffered) {
    scan({Bundle("Alpha", "Acme"), Bundle("Alpha", "Acme", PluginFormat::au),
          Bundle("Beta", "Bolt").disabled(), Bundle("Gamma", "Acme").quarantined()});
    ui::MarkBarView& bar = markBar();
    store->setMarked({"alpha", "beta"});
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("2 plugins ticked"));
    EXPECT_EQ(bar.disableButton()->text(), QStringLiteral("Disable 1 ticked plugin"));
    EXPECT_EQ(bar.enableButton()->text(), QStringLiteral("Enable 1 ticked plugin"));
    EXPECT_EQ(bar.trashButton()->text(), QStringLiteral("Move 2 ticked plugins to Trash…"));
    EXPECT_FALSE(bar.releaseButton()->isVisibleTo(&bar));

    const struct {
        std::set<std::string> ticked;
        bool disable, enable, release, tickAll;
    } rows[] = {
        {{"beta"}, false, true, false, true},
        {{"alpha"}, true, false, false, true},
        {{"gamma"}, true, false, true, true},
        {{"alpha", "beta", "gamma"}, true, true, true, false},
    };
    for (const auto& r : rows) {
        store->setMarked(r.ticked);
        const std::string name = *r.ticked.begin() + " and " + std::to_string(r.ticked.size() - 1) + " more";
        EXPECT_EQ(bar.disableButton()->isVisibleTo(&bar), r.disable) << name;
        EXPECT_EQ(bar.enableButton()->isVisibleTo(&bar), r.enable) << name;
        EXPECT_EQ(bar.releaseButton()->isVisibleTo(&bar), r.release) << name;
        EXPECT_EQ(bar.tickAllButton()->isVisibleTo(&bar), r.tickAll) << name;
        EXPECT_TRUE(bar.trashButton()->isVisibleTo(&bar)) << name;
    }

    store->setMarked({});
    state().setSelection({"beta", "gamma"});
    ui::MultiDetailView* multi = window->detail()->multiDetail();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->disableButton()->text(), QStringLiteral("Disable 1 selected plugin"));
    EXPECT_EQ(multi->enableButton()->text(), QStringLiteral("Enable 1 selected plugin"));
    EXPECT_EQ(multi->releaseButton()->text(), QStringLiteral("Release 1 selected plugin from quarantine"));
    state().setSelection({"alpha", "gamma"});
    multi = window->detail()->multiDetail();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->disableButton()->text(), QStringLiteral("Disable 2 selected plugins"));
    EXPECT_TRUE(multi->enableButton()->isHidden());
    EXPECT_FALSE(multi->disableButton()->isHidden());
}

// --- an empty table ----------------------------------------------------------------------------------

TEST_F(SelectionCountsTest, AnEntryEmptiedByAnActionSaysSoInASentence) {
    scan({Bundle("Twin", "Acme"), Bundle("Twin", "Acme", PluginFormat::vst2),
          Bundle("Solo", "Acme", PluginFormat::vst2)});
    state().setEntry(SidebarItem::vst2Redundant());
    ui::ContentColumn& content = *window->content();
    EXPECT_EQ(content.emptyTable(), nullptr);
    EXPECT_FALSE(content.table()->isHidden());

    // The last redundant VST2 went; the scan after the action finds only the VST3 and the lone VST2.
    scan({Bundle("Twin", "Acme"), Bundle("Solo", "Acme", PluginFormat::vst2)});
    ASSERT_NE(content.emptyTable(), nullptr);
    EXPECT_EQ(content.emptyTable()->title(), QStringLiteral("No redundant VST2 plugins left."));
    EXPECT_EQ(content.emptyTable()->text(), QStringLiteral("Your other plugins are under “All plugins”."));
    EXPECT_TRUE(content.table()->isHidden());
    EXPECT_FALSE(markBar().tickAllButton()->isVisibleTo(&markBar())) << "no \"Tick the 0 visible\"";

    state().setEntry(SidebarItem::all());
    EXPECT_EQ(content.emptyTable(), nullptr);
    EXPECT_FALSE(content.table()->isHidden());
    window->searchField()->setText(QStringLiteral("zzz"));
    ASSERT_NE(content.emptyTable(), nullptr);
    EXPECT_EQ(content.emptyTable()->title(), QStringLiteral("Nothing here matches “zzz”."));
    window->searchField()->clear();
    EXPECT_EQ(content.emptyTable(), nullptr);
}

TEST_F(SelectionCountsTest, EveryEmptyTableHasItsSentence) {
    scan({Bundle("Alpha", "Acme")});
    const std::string longSearch(60, 'x');
    const struct {
        const char* language;
        SidebarItem entry;
        std::string search;
        const char* title;
    } rows[] = {
        {"en", SidebarItem::all(), "", "(none)"},
        {"en", SidebarItem::damaged(), "", "No damaged plugins left."},
        {"en", SidebarItem::armUnsigned(), "", "No plugins left that won't load on Apple Silicon."},
        {"en", SidebarItem::format(PluginFormat::aax), "", "No plugins left in “AAX”."},
        {"en", SidebarItem::damaged(), "alp", "Nothing here matches “alp”."},
        {"en", SidebarItem::all(), longSearch,
         "Nothing here matches “xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…”."},
        {"de", SidebarItem::vst2Redundant(), "", "Keine überflüssigen VST2-Plug-ins mehr."},
        {"de", SidebarItem::all(), "zz", "Hier passt nichts zu „zz“."},
        {"it", SidebarItem::intelOnly(), "", "Non restano plugin solo Intel."},
        {"en", SidebarItem::leftovers(), "", "(none)"},  // the leftovers view is no table
    };
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        state().setEntry(r.entry);
        state().setSearch(r.search);
        EXPECT_EQ(emptyTitle(), r.title) << r.language << " " << r.search;
    }

    L10n::useLanguage("en");
    state().setEntry(SidebarItem::all());
    state().setSearch("");
    scan({});
    EXPECT_EQ(emptyTitle(), "No plugins found.");
    // While a scan runs over an empty inventory, the column shows the scan, not an empty table.
    recorder.scanGate.hold();
    store->rescan();
    QApplication::processEvents();
    ASSERT_TRUE(store->isScanning());
    EXPECT_EQ(emptyTitle(), "(none)");
    recorder.scanGate.release();
    settle();
    EXPECT_EQ(emptyTitle(), "No plugins found.");
}

// --- the mark bar in a narrow column -----------------------------------------------------------------

// German at a narrow width: every offered action stays reachable, as a button inside the bar or in
// its menu, the trash first of all; nothing is drawn past the bar's edges.
TEST_F(SelectionCountsTest, TheMarkBarFitsANarrowColumn) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt").disabled(), Bundle("Gamma", "Acme").quarantined(),
          Bundle("Delta", "Dune")});
    L10n::useLanguage("de");
    store->setMarked({"alpha", "beta", "gamma"});
    // In a column, as in the window: the column decides the width, the bar fits into it.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto& bar = *new ui::MarkBarView(state(), &column);
    layout->addWidget(&bar);
    column.show();
    const std::vector<QPushButton*> offered = {bar.trashButton(),   bar.disableButton(), bar.enableButton(),
                                               bar.releaseButton(), bar.tickAllButton(), bar.clearButton()};
    for (int width : {3000, 700, 420, 240}) {
        column.resize(width, bar.sizeHint().height());
        QApplication::processEvents();
        ASSERT_EQ(bar.width(), width);
        int inMenu = 0;
        for (QPushButton* b : offered) {
            const bool button = b->isVisible();
            const bool menu = bar.menuAction(b)->isVisible();
            EXPECT_NE(button, menu) << width << " " << b->text().toStdString();
            inMenu += menu;
            if (button) {
                EXPECT_GE(b->geometry().left(), 0) << width << " " << b->text().toStdString();
                EXPECT_LE(b->geometry().right(), width) << width << " " << b->text().toStdString();
                EXPECT_TRUE(b->isEnabled());
            }
        }
        EXPECT_EQ(bar.moreButton()->isVisible(), inMenu > 0) << width;
        if (bar.moreButton()->isVisible()) {
            EXPECT_LE(bar.moreButton()->geometry().right(), width) << width;
        }
        if (width == 3000) {
            EXPECT_EQ(inMenu, 0);
        }
        if (width <= 700) {
            EXPECT_GT(inMenu, 0) << width;
        }
        if (width >= 700) {
            EXPECT_TRUE(bar.trashButton()->isVisible()) << width;
        }
        // The trash is the last to go.
        if (!bar.trashButton()->isVisible()) {
            EXPECT_EQ(inMenu, static_cast<int>(offered.size())) << width;
        }
    }
    EXPECT_LE(bar.minimumSizeHint().width(), 240);

    // An action taken from the menu is the button's own.
    column.resize(240, bar.sizeHint().height());
    QApplication::processEvents();
    ASSERT_TRUE(bar.menuAction(bar.clearButton())->isVisible());
    bar.menuAction(bar.clearButton())->trigger();
    EXPECT_TRUE(store->marked().empty());
}

}  // namespace
}  // namespace sorvana
