// Acting on many products at once: the detail of several products, the mark bar under the table
// and the confirmation of the bulk trash, first as plain view state, then as the window draws them.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include "UiSupport.h"
#include "support/FakeWorkspace.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/bulk/BulkTrashSheet.h"
#include "ui/bulk/MarkBar.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/bulk/MultiDetail.h"
#include "ui/bulk/MultiDetailView.h"
#include "ui/common/DAWWarning.h"
#include "ui/common/Palette.h"
#include "ui/common/Widgets.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;

// Sets just the three fields the tests depend on; whatever else a LinkedItem carries keeps its
// default.
LinkedItem linked(std::string path, LinkMatch match, LinkCategory category) {
    LinkedItem i;
    i.path = std::move(path);
    i.match = match;
    i.category = category;
    return i;
}

// The linker lambda handed to the Store captures this fixture and runs on worker threads, while
// the fixture's own members are destroyed before those of WindowTest, where the Store and the
// window live. TearDown therefore has to finish the background work before anything is taken
// apart.
class BulkTest : public test::WindowTest {
protected:
    // The window over a Store whose linker answers from `related` and whose running applications
    // the test decides.
    void SetUp() override {
        // The base's set-up comes first because tmp and recorder are used below; the window and
        // Store it leaves are then replaced by ones built on this fixture's services.
        WindowTest::SetUp();
        // The window goes before the Store, since a MainWindow is built on a reference to its
        // Store.
        window.reset();
        store.reset();
        // Starts from the recorder's services and overrides two of them. The recorder's own link
        // counter and gate are bypassed by this, so tests here must use the fixture's linkCalls
        // and linkGate.
        StoreServices s = recorder.services(tmp);
        s.workspace = workspace;
        // Runs on a worker thread. The stop token is ignored: a search held at the gate ends by
        // release alone, so a test that holds the gate keeps the sheet searching for exactly as
        // long as it wants.
        s.links = [this](const PluginProduct& p, const std::vector<PluginProduct>&, platform::StopToken) {
            ++linkCalls;
            linkGate.pass();
            return related(p);
        };
        store = std::make_unique<Store>(s);
        ui::WindowServices services;
        // Neither service reaches the desktop: opening a folder does nothing, and choosing a file
        // answers as if the user had cancelled.
        services.openFolder = [](const std::string&) {};
        services.chooseFile = [](const std::string&) { return std::optional<std::string>(); };
        window = std::make_unique<ui::MainWindow>(*store, services);
    }
    void TearDown() override {
        // A search still running asks this fixture for its answer.
        linkGate.release();
        // Waits until no worker can still be inside related(), which reads tmp. The gate has to be
        // open by now: a test that stopped at a failed ASSERT while holding it would otherwise
        // leave this wait without an end.
        QThreadPool::globalInstance()->waitForDone();
        WindowTest::TearDown();
    }

    // What the linker finds for a product: its own preferences and presets, a folder of its own in
    // the user's documents and an application (the user's work), and its maker's folder.
    LinkResult related(const PluginProduct& p) const {
        // Runs on the worker thread and builds every path from the product and tmp alone. For
        // Alpha the first item is Library/Preferences/com.acme.alpha.plist under the test's home.
        // "Bank A" lies inside the presets folder listed just before it, and the maker's folder is
        // the same for every product.
        LinkResult r;
        r.items = {
            linked(tmp.user("Library/Preferences/com.acme." + p.id + ".plist"), LinkMatch::product,
                   LinkCategory::preferences),
            linked(tmp.user("Library/Audio/Presets/Acme/" + p.name), LinkMatch::product,
                   LinkCategory::presets),
            linked(tmp.user("Library/Audio/Presets/Acme/" + p.name + "/Bank A"), LinkMatch::product,
                   LinkCategory::presets),
            linked(tmp.user("Documents/" + p.name + " Projects"), LinkMatch::product,
                   LinkCategory::documents),
            linked(tmp.sys("/Users/Shared/" + p.name + " Library"), LinkMatch::product,
                   LinkCategory::content),
            linked(tmp.sys("/Applications/" + p.name + ".app"), LinkMatch::product,
                   LinkCategory::application),
            linked(tmp.user("Library/Application Support/Acme"), LinkMatch::vendor, LinkCategory::support),
        };
        // The second receipt is the same for every product, so two products name four receipts of
        // which three are distinct. The tests use that to see that a shared one is listed and
        // forgotten once.
        r.receipts = {"com.acme.pkg." + p.id, "com.acme.pkg.shared"};
        return r;
    }

    // Looks a scanned product up by its id. An unknown id is recorded as a failure and the first
    // product is answered instead, so the test runs on; at least one product must have been
    // scanned.
    const PluginProduct& product(const std::string& id) const {
        for (const PluginProduct& p : store->products())
            if (p.id == id) return p;
        ADD_FAILURE() << "no product " << id;
        return store->products().front();
    }
    // Copies the products in the order of the ids given, which lets a test build a view or sheet
    // directly without going through the window's selection.
    std::vector<PluginProduct> products(const std::vector<std::string>& ids) const {
        std::vector<PluginProduct> out;
        for (const std::string& id : ids) out.push_back(product(id));
        return out;
    }
    // Answers the first bundle of that format. When there is none, the failure is recorded and the
    // empty path makes the caller's comparison fail as well.
    std::string urlOf(const std::string& id, PluginFormat format) const {
        for (const PluginBundle& b : product(id).bundles)
            if (b.format == format) return b.url;
        ADD_FAILURE() << "no bundle of " << id;
        return {};
    }
    // Copies under the recorder's lock, because perform appends from wherever the Store runs its
    // work. The test then reads its copy freely; a later action needs a new call to be seen.
    std::vector<std::vector<FileOp>> batches() {
        std::lock_guard lock(recorder.mutex);
        return recorder.batches;
    }

    ui::MarkBarView& markBar() { return *window->content()->markBar(); }
    // Null when the detail shows something other than several products, for instance once the
    // ticks are gone and nothing is selected. Ask again after a change of selection or ticks
    // instead of keeping the pointer.
    ui::MultiDetailView* multi() { return window->detail()->multiDetail(); }
    // Waits until the sheet knows what goes with the products.
    void found(ui::BulkTrashDialog* sheet) {
        // A failed ASSERT in here ends this helper, not the test that called it.
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::spinUntil([&] { return !sheet->isSearching(); }));
    }

    // Shared with the Store, so a test can change the running applications after the Store has
    // been built.
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    // Atomic because the count goes up on worker threads while the test reads it on its own.
    std::atomic<int> linkCalls{0};
    // Open by default. Hold it before the click that opens a sheet to catch that sheet while it is
    // still searching.
    test::Gate linkGate;
};

// --- the view state ----------------------------------------------------------------------------------

TEST_F(BulkTest, ThreeDisabledProductsOfferEnablingAndNothingToDisable) {
    // Three products but four files: Beta comes as VST3 and as AU. Files that set no size count
    // 1000 bytes each, so with Gamma's 3000 the sum is 6000, the "6 KB" expected below.
    scan({Bundle("Alpha", "Acme").disabled(), Bundle("Beta", "Acme").disabled(),
          Bundle("Beta", "Acme", PluginFormat::au).disabled(),
          Bundle("Gamma", "Acme").disabled().size(3000)});
    // The heading is passed in ready-made, while the word "selected" in the button texts follows
    // from the subject.
    ui::MultiDetail detail(*store, ui::BulkSubject::selected, "3 plugins selected",
                           products({"alpha", "beta", "gamma"}), SidebarItem::all());
    EXPECT_FALSE(detail.canDisable());
    // Plug-ins, as the heading counts them: Beta's two files are one plug-in.
    EXPECT_EQ(detail.enableText(), "Enable 3 selected plugins");
    EXPECT_TRUE(detail.canEnable());
    EXPECT_TRUE(detail.canTrash());
    const auto figures = detail.figures();
    std::vector<std::string> shown;
    for (const auto& f : figures) shown.push_back(f.value + " " + f.caption);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"4 Files", "0 Active files", "4 Disabled files", "6 KB Space"}));

    // Enabling asks for one move per disabled file, all four in a single batch, so the whole
    // choice is one action.
    detail.enable();
    settle();
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].size(), 4u);
    for (const FileOp& op : done[0]) EXPECT_EQ(op.kind, FileOp::Kind::move);
}

// In a single-format entry every bulk view counts and acts on that format only, and only the
// products with nothing else go entirely.
TEST_F(BulkTest, ASingleFormatEntryCountsAndActsOnThatFormatOnly) {
    // Each product plays one part in the VST2 entry: Alpha has a VST2 beside a VST3, Beta has only
    // a disabled VST2, and Gamma has no VST2 at all.
    scan({Bundle("Alpha", "Acme", PluginFormat::vst2), Bundle("Alpha", "Acme", PluginFormat::vst3),
          Bundle("Beta", "Acme", PluginFormat::vst2).disabled(), Bundle("Gamma", "Acme", PluginFormat::au)});
    const SidebarItem vst2 = SidebarItem::format(PluginFormat::vst2);
    const std::vector<PluginProduct> chosen = products({"alpha", "beta", "gamma"});

    ui::MultiDetail detail(*store, ui::BulkSubject::selected, "3 plugins selected", chosen, vst2);
    // Alpha's and Beta's VST2 make two files, one active and one disabled; Gamma is in the choice
    // but adds nothing to any figure.
    EXPECT_EQ(detail.figures()[0].value, "2");
    EXPECT_EQ(detail.disableText(), "Disable 1 selected plugin");
    EXPECT_EQ(detail.enableText(), "Enable 1 selected plugin");

    // The mark bar is given no products: it takes them from the Store's ticks, so these must be
    // set first.
    store->setMarked({"alpha", "beta", "gamma"});
    ui::MarkBar bar(*store, {}, vst2);
    EXPECT_EQ(bar.bundles().all.size(), 2u);
    EXPECT_EQ(bar.bundles().active.size(), 1u);
    EXPECT_EQ(bar.bundles().inactive.size(), 1u);

    ui::BulkTrashSheet sheet(*store, chosen, vst2);
    EXPECT_EQ(sheet.wholeCount(), 1);  // Beta: nothing but its VST2
    EXPECT_EQ(sheet.summary(),
              "2 plugin files, 2 KB. Actions apply only to the VST2 files of these plugins.");
    // The "1 of 3" counts all chosen products, Gamma included, although none of Gamma's files is
    // touched.
    EXPECT_EQ(sheet.optionsNote(),
              "These apply only to plugins removed entirely (1 of 3). The maker's general folders are left "
              "untouched: for those, open the single plugin.");

    // Only active files can be disabled, so of the two VST2 files in the bar just Alpha's is asked
    // for; Beta's is disabled already.
    bar.disable();
    settle();
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(done[0].size(), 1u);
    EXPECT_EQ(done[0][0].from(), urlOf("alpha", PluginFormat::vst2));  // Alpha's VST2; its VST3 stays
}

TEST_F(BulkTest, TheSheetHeadingKeepsThePluralAndStartsWithBothOptionsOn) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Acme")});
    // The English and Italian rows with one product pin the wording for a count of 1, where the
    // heading has no separate singular form.
    const struct {
        const char* lang;
        std::vector<std::string> ids;
        const char* heading;
    } rows[] = {
        {"en", {"alpha"}, "Move 1 plugins to the Trash?"},
        {"en", {"alpha", "beta"}, "Move 2 plugins to the Trash?"},
        {"it", {"alpha"}, "Spostare nel Cestino 1 plugin?"},
        {"de", {"alpha", "beta"}, "2 Plug-ins in den Papierkorb legen?"},
    };
    for (const auto& r : rows) {
        // The language is switched before the sheet is built, and each row builds its own sheet.
        L10n::useLanguage(r.lang);
        ui::BulkTrashSheet sheet(*store, products(r.ids), SidebarItem::all());
        EXPECT_EQ(sheet.heading(), r.heading);
        EXPECT_TRUE(sheet.includeLinked());
        EXPECT_TRUE(sheet.forgetReceipts());
    }
    // The language is set for the whole process, so it is put back for the tests that follow. Only
    // EXPECTs stand above, so a failed row still reaches this line.
    L10n::useLanguage("en");
}

// --- the mark bar ------------------------------------------------------------------------------------

TEST_F(BulkTest, MarkBarWithoutTicksShowsTheHintAndCannotClear) {
    scan({});
    ui::MarkBarView& view = markBar();
    // Nothing to tick and nothing to clear: neither button is there.
    EXPECT_FALSE(view.tickAllButton()->isVisibleTo(&view));
    // isVisibleTo asks whether the button would show if the bar did. The fixture never shows its
    // window, so isVisible would be false for every widget and prove nothing.
    EXPECT_FALSE(view.clearButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.hintLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.hintLabel()->text(), QStringLiteral("Tick plugins to act on several at once"));

    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt"), Bundle("Gamma", "Acme")});
    // The search also matches the maker: Alpha and Gamma are by Acme and stay, Beta by Bolt drops
    // out, which gives the "2 visible".
    window->searchField()->setText(QStringLiteral("acme"));
    EXPECT_EQ(view.tickAllButton()->text(), QStringLiteral("Tick the 2 visible"));
    EXPECT_TRUE(view.tickAllButton()->isVisibleTo(&view));
    for (QWidget* w : std::initializer_list<QWidget*>{view.countLabel(), view.disableButton(),
                                                      view.enableButton(), view.trashButton()})
        EXPECT_FALSE(w->isVisibleTo(&view));

    // Ticks the rows the search leaves and no others, so Beta stays unticked.
    view.tickAllButton()->click();
    EXPECT_EQ(store->marked(), (std::set<std::string>{"alpha", "gamma"}));
    EXPECT_FALSE(view.hintLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("2 plugins ticked"));
    EXPECT_FALSE(view.tickAllButton()->isVisibleTo(&view)) << "both rows shown are ticked already";
    EXPECT_TRUE(view.clearButton()->isVisibleTo(&view));
    EXPECT_EQ(view.disableButton()->text(), QStringLiteral("Disable 2 ticked plugins"));
    EXPECT_TRUE(view.disableButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.enableButton()->isVisibleTo(&view)) << "nothing ticked is disabled";
    EXPECT_EQ(view.trashButton()->text(), QStringLiteral("Move 2 ticked plugins to Trash…"));
    view.clearButton()->click();
    EXPECT_TRUE(store->marked().empty());
    EXPECT_TRUE(view.hintLabel()->isVisibleTo(&view));
}

// The bar acts on every ticked product, also those the entry hides, and the ticks go once done.
TEST_F(BulkTest, DisableFromTheMarkBarClearsTheTicks) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt", PluginFormat::au)});
    store->setMarked({"alpha", "beta"});
    // The entry hides Beta, which is by Bolt, yet the batch below has two operations: Alpha's file
    // and Beta's.
    state().setEntry(SidebarItem::vendor("Acme"));
    ui::MarkBarView& view = markBar();
    ASSERT_TRUE(view.disableButton()->isVisibleTo(&view));
    view.disableButton()->click();
    settle();
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].size(), 2u);
    EXPECT_TRUE(store->marked().empty());
}

TEST_F(BulkTest, ReleaseIsOfferedOnlyWhereAFileActedOnCarriesTheMark) {
    // Only Alpha's VST3 is quarantined. Its AU and both Bolt products are not, so whether release
    // is offered depends on the ticks and on the entry together.
    scan({Bundle("Alpha", "Acme").quarantined(), Bundle("Alpha", "Acme", PluginFormat::au),
          Bundle("Beta", "Bolt"), Bundle("Gamma", "Bolt")});
    ui::MarkBarView& bar = markBar();
    store->setMarked({"beta"});
    // Lets queued updates run before the button is read.
    QApplication::processEvents();
    EXPECT_FALSE(bar.releaseButton()->isVisibleTo(&bar));

    // In the AU entry the bar acts on the AU only, which carries no mark.
    store->setMarked({"alpha", "beta"});
    state().setEntry(SidebarItem::format(PluginFormat::au));
    QApplication::processEvents();
    EXPECT_FALSE(bar.releaseButton()->isVisibleTo(&bar));

    state().setEntry(SidebarItem::all());
    QApplication::processEvents();
    ASSERT_TRUE(bar.releaseButton()->isVisibleTo(&bar));
    bar.releaseButton()->click();
    settle();
    // A bundle described with the same name, maker and format has the same path as the scanned
    // one, so the expected path need not be spelled out.
    const std::string vst3 = Bundle("Alpha", "Acme").b.url;
    // Compares everything recorded so far: one batch with one operation. Neither Alpha's AU nor
    // Beta's file may appear in it, since they carry no mark.
    EXPECT_EQ(batches(), std::vector<std::vector<FileOp>>{{FileOp::releaseQuarantine(vst3)}});
    EXPECT_TRUE(store->marked().empty());

    state().setSelection({"beta", "gamma"});
    ASSERT_NE(multi(), nullptr);
    EXPECT_TRUE(multi()->releaseButton()->isHidden());
    // Alpha can be released a second time because the recorder only notes the request and changes
    // no file, so the scan still finds it quarantined.
    state().setSelection({"alpha", "beta"});
    ASSERT_NE(multi(), nullptr);
    EXPECT_FALSE(multi()->releaseButton()->isHidden());
    multi()->releaseButton()->click();
    settle();
    EXPECT_EQ(batches().size(), 2u);
}

// --- the detail of several products --------------------------------------------------------------------

TEST_F(BulkTest, TheDetailShowsSeveralSelectedOrTheTickedProducts) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt").disabled(), Bundle("Gamma", "Acme")});
    state().setSelection({"alpha", "beta"});
    ui::MultiDetailView* view = multi();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), QStringLiteral("2 plugins selected"));
    EXPECT_EQ(view->disableButton()->text(), QStringLiteral("Disable 1 selected plugin"));
    EXPECT_EQ(view->enableButton()->text(), QStringLiteral("Enable 1 selected plugin"));
    EXPECT_EQ(view->trashButton()->text(), QStringLiteral("Move 2 selected plugins to Trash…"));
    EXPECT_EQ(view->dawWarning(), nullptr);

    // A tick in the list is a mark; the view stays and only its ticks follow.
    QAbstractItemModel* list = view->list()->model();
    // Checks the model's contract on every change from here on and aborts the run on a breach. The
    // model is its parent, so the two are deleted together.
    new QAbstractItemModelTester(list, QAbstractItemModelTester::FailureReportingMode::Fatal, list);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(1, 0).data().toString(), QStringLiteral("Beta"));
    list->setData(list->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(store->isMarked("beta"));
    // The same pointer as before: a tick must not rebuild the view, or the user would lose the
    // place in the list.
    EXPECT_EQ(multi(), view);
    EXPECT_EQ(list->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    store->setMarked({"alpha", "beta", "gamma"});
    // With nothing selected the ticked products become the subject, so the title changes from
    // "selected" to "ticked" and Gamma joins the list.
    state().setSelection({});
    ASSERT_NE(multi(), nullptr);
    EXPECT_EQ(multi()->title(), QStringLiteral("3 plugins ticked"));
    EXPECT_EQ(multi()->list()->model()->rowCount(), 3);
    // The ticked ones, as the mark bar names them: one subject, one wording.
    EXPECT_EQ(multi()->disableButton()->text(), QStringLiteral("Disable 2 ticked plugins"));
    EXPECT_EQ(multi()->disableButton()->text(), markBar().disableButton()->text());
    EXPECT_EQ(multi()->enableButton()->text(), QStringLiteral("Enable 1 ticked plugin"));
    multi()->enableButton()->click();
    settle();
    EXPECT_TRUE(store->marked().empty());
    // Enabling cleared the ticks and nothing is selected, so there is no group left to show and
    // the detail falls back to the count of all three plugins.
    EXPECT_EQ(multi(), nullptr);
    EXPECT_EQ(window->detail()->title(), QStringLiteral("3 plugins"));
}

// --- the confirmation ----------------------------------------------------------------------------------

// A DAW started since the last look is named in the sheet; cancelling changes nothing.
TEST_F(BulkTest, OpeningTheSheetListsTheRunningDAWsAndCancelChangesNothing) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Acme")});
    store->setMarked({"alpha", "beta"});
    // The DAW starts after the Store was built. The Store has not noticed it by the next line;
    // opening the sheet is what makes it look again.
    workspace->setApplications({{"com.ableton.live", "Live", 42}});
    EXPECT_TRUE(store->runningDAWs().empty());

    markBar().trashButton()->click();
    ui::BulkTrashDialog* sheet = markBar().sheet();
    ASSERT_NE(sheet, nullptr);
    // The name shown differs from the application's own, "Live", so it is not simply passed
    // through.
    EXPECT_EQ(store->runningDAWs(), std::vector<std::string>{"Ableton Live"});
    EXPECT_TRUE(sheet->findChild<ui::DAWWarning*>() != nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 540);
    EXPECT_EQ(sheet->heading(), QStringLiteral("Move 2 plugins to the Trash?"));
    found(sheet);

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Closing may delete the sheet or only hide it, so either counts as closed.
    EXPECT_TRUE(
        test::spinUntil([&] { return markBar().sheet() == nullptr || !markBar().sheet()->isVisible(); }));
    // Gives an action started by mistake the time to reach the recorder; without this the empty
    // batches would prove little.
    settle();
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(store->marked(), (std::set<std::string>{"alpha", "beta"}));
}

// The sheet lists every related file and receipt that goes, found once as it opens; Return moves
// exactly those, never the user's documents, content or applications, never the maker's folder.
TEST_F(BulkTest, TheSheetListsWhatGoesAndTheTrashMovesExactlyThat) {
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Acme"), Bundle("Beta", "Acme", PluginFormat::au)});
    state().setSelection({"alpha", "beta"});
    // Held before the click, because the search starts as the sheet opens and could be over before
    // the checks for a running search are made.
    linkGate.hold();
    multi()->trashButton()->click();
    ui::BulkTrashDialog* sheet = multi()->sheet();
    ASSERT_NE(sheet, nullptr);
    QAbstractItemModel* related = sheet->relatedList()->model();
    new QAbstractItemModelTester(related, QAbstractItemModelTester::FailureReportingMode::Fatal, related);
    // Still searching: the options need the list, so the trash waits for it.
    EXPECT_TRUE(sheet->isSearching());
    EXPECT_FALSE(sheet->trashButton()->isEnabled());
    // Return must do nothing while the trash button is disabled. That shows only later, when the
    // batches are still empty after the search has ended.
    QTest::keyClick(sheet, Qt::Key_Return);
    linkGate.release();
    found(sheet);
    EXPECT_TRUE(batches().empty());
    ASSERT_TRUE(sheet->trashButton()->isEnabled());
    // One search for each of the two products.
    EXPECT_EQ(linkCalls, 2);

    // The preferences of each product; the presets in the user's own folder are the user's work and stay.
    EXPECT_EQ(sheet->relatedDisclosure()->text(), QStringLiteral("Show the 2 related files"));
    EXPECT_FALSE(sheet->relatedList()->isVisibleTo(sheet));
    sheet->relatedDisclosure()->click();
    EXPECT_TRUE(sheet->relatedList()->isVisibleTo(sheet));
    QStringList listed;
    for (int r = 0; r < sheet->relatedList()->model()->rowCount(); ++r)
        listed << sheet->relatedList()->model()->index(r, 0).data().toString();
    const auto user = [&](const std::string& p) { return QString::fromStdString(tmp.user(p)); };
    // The linker names seven items per product, fourteen in all, and just the two preferences
    // files are listed.
    EXPECT_EQ(listed, (QStringList{user("Library/Preferences/com.acme.alpha.plist"),
                                   user("Library/Preferences/com.acme.beta.plist")}));
    EXPECT_EQ(sheet->receiptsDisclosure()->text(), QStringLiteral("Show the 3 receipts to forget"));
    EXPECT_EQ(sheet->receiptsList()->text(),
              QStringLiteral("com.acme.pkg.alpha\ncom.acme.pkg.beta\ncom.acme.pkg.shared"));

    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_EQ(linkCalls, 2);  // the Store did not search again
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    // A receipt operation carries the receipt's id in its path field, so one loop can sort both
    // kinds by that field.
    std::vector<std::string> trashed, forgotten;
    for (const FileOp& op : done[0])
        (op.kind == FileOp::Kind::forgetReceipt ? forgotten : trashed).push_back(op.path);
    std::vector<std::string> expected = {tmp.user("Library/Preferences/com.acme.alpha.plist"),
                                         tmp.user("Library/Preferences/com.acme.beta.plist")};
    for (const char* id : {"alpha", "beta"})
        for (const PluginBundle& b : product(id).bundles) expected.push_back(b.url);
    // Sorted because the order of the files is not what is tested here. The receipts below are
    // compared as they come, so their order is checked too.
    std::sort(expected.begin(), expected.end());
    std::sort(trashed.begin(), trashed.end());
    // Five paths: two preferences files, Alpha's one bundle and Beta's two.
    EXPECT_EQ(trashed, expected);
    EXPECT_EQ(forgotten,
              (std::vector<std::string>{"com.acme.pkg.alpha", "com.acme.pkg.beta", "com.acme.pkg.shared"}));
}

TEST_F(BulkTest, TheOptionsDecideWhatTheSheetListsAndWhatGoes) {
    scan({Bundle("Alpha", "Acme")});
    store->setMarked({"alpha"});
    markBar().trashButton()->click();
    ui::BulkTrashDialog* sheet = markBar().sheet();
    found(sheet);
    // The click comes after the search has ended, so the list of related files is already there
    // and must disappear again.
    sheet->includeLinkedCheck()->box()->click();
    EXPECT_FALSE(sheet->relatedDisclosure()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->receiptsDisclosure()->isVisibleTo(sheet));
    sheet->trashButton()->click();
    settle();
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    // Compared in order: the plugin file comes first and the receipts after it. The preferences
    // file the linker found is absent because its option is off.
    EXPECT_EQ(done[0], (std::vector<FileOp>{FileOp::trash(product("alpha").bundles[0].url),
                                            FileOp::forgetReceipt("com.acme.pkg.alpha"),
                                            FileOp::forgetReceipt("com.acme.pkg.shared")}));
    EXPECT_TRUE(store->marked().empty());
}

// A forgotten receipt cannot come back: the sheet says so whenever it would forget one, and only then.
TEST_F(BulkTest, TheSheetWarnsWhileItWouldForgetReceipts) {
    scan({Bundle("Alpha", "Acme")});
    store->setMarked({"alpha"});
    // Holding the search makes the moment visible in which the option is on but no receipt is
    // known yet.
    linkGate.hold();
    markBar().trashButton()->click();
    ui::BulkTrashDialog* sheet = markBar().sheet();
    ASSERT_NE(sheet, nullptr);
    // Nothing is known to be forgotten while the search runs.
    EXPECT_FALSE(sheet->receiptsWarning()->isVisibleTo(sheet));
    linkGate.release();
    found(sheet);
    EXPECT_TRUE(sheet->receiptsWarning()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->receiptsWarning()->text(),
              QStringLiteral("Forgotten receipts are kept so that undo can bring them back."));
    // Switching the option off and on again must take the warning with it both ways, without the
    // sheet being opened anew.
    sheet->forgetReceiptsCheck()->box()->click();
    EXPECT_FALSE(sheet->receiptsWarning()->isVisibleTo(sheet));
    sheet->forgetReceiptsCheck()->box()->click();
    EXPECT_TRUE(sheet->receiptsWarning()->isVisibleTo(sheet));
    sheet->reject();
}

// A ticked product whose VST2 is its only copy is not the redundant-VST2 entry's business.
TEST_F(BulkTest, TheRedundantVST2EntryLeavesAnOnlyCopyAlone) {
    scan({Bundle("Twin", "Acme", PluginFormat::vst3), Bundle("Twin", "Acme", PluginFormat::vst2),
          Bundle("Solo", "Acme", PluginFormat::vst2)});
    store->setMarked({"twin", "solo"});
    state().setEntry(SidebarItem::vst2Redundant());
    ui::MarkBarView& view = markBar();
    // Of the three files of the ticked products only Twin's VST2 has another format beside it.
    EXPECT_EQ(view.bar().bundles().all.size(), 1u);

    view.trashButton()->click();
    ui::BulkTrashDialog* sheet = view.sheet();
    ASSERT_NE(sheet, nullptr);
    // Twin keeps its VST3 and Solo is not touched, so no product goes entirely. That is why the
    // sheet does not search and the linker is never called.
    EXPECT_EQ(sheet->sheet().wholeCount(), 0);
    EXPECT_EQ(sheet->sheet().bundles().all.size(), 1u);
    EXPECT_FALSE(sheet->isSearching());
    sheet->trashButton()->click();
    settle();
    EXPECT_EQ(linkCalls, 0);
    auto done = batches();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::vector<FileOp>{FileOp::trash(urlOf("twin", PluginFormat::vst2))});

    ui::MultiDetail detail(*store, ui::BulkSubject::selected, "2 plugins selected",
                           products({"twin", "solo"}), SidebarItem::vst2Redundant());
    // The detail follows the same rule as the bar and the sheet: two products are chosen, but only
    // Twin has a file to act on here.
    EXPECT_EQ(detail.disableText(), "Disable 1 selected plugin");
}

// An option that applies to nothing (no product goes whole) is off and greyed, and says why.
TEST_F(BulkTest, OptionsThatApplyToNothingAreOffAndSayWhy) {
    scan({Bundle("Alpha", "Acme", PluginFormat::vst2), Bundle("Alpha", "Acme", PluginFormat::vst3),
          Bundle("Gamma", "Acme", PluginFormat::au)});
    const SidebarItem vst2 = SidebarItem::format(PluginFormat::vst2);
    // In the first row Alpha keeps its VST3, so nothing goes whole; in the second both products
    // lose all their files.
    const struct {
        const char* name;
        std::vector<std::string> ids;
        SidebarItem item;
        bool apply;
    } rows[] = {
        {"only Alpha's VST2 goes", {"alpha"}, vst2, false},
        {"Gamma goes whole", {"alpha", "gamma"}, SidebarItem::all(), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ui::BulkTrashSheet sheet(*store, products(r.ids), r.item);
        EXPECT_EQ(sheet.optionsApply(), r.apply);
        ui::BulkTrashDialog dialog(sheet, {}, window.get());
        for (ui::WrappingCheck* check : {dialog.includeLinkedCheck(), dialog.forgetReceiptsCheck()}) {
            // One flag decides all three checks: where the options apply the box is ticked,
            // enabled and without a tooltip; where they don't it is unticked, greyed and explains
            // itself in the tooltip.
            EXPECT_EQ(check->box()->isChecked(), r.apply);
            EXPECT_EQ(check->isEnabled(), r.apply);
            EXPECT_EQ(check->toolTip().isEmpty(), r.apply);
        }
        // Where the options apply, the button must wait for the search, which may or may not be
        // over by now, so it is compared with the dialog's own state. Where they don't apply it
        // must be enabled at once.
        EXPECT_EQ(dialog.trashButton()->isEnabled(), !r.apply || !dialog.isSearching());
    }
    ui::BulkTrashSheet none(*store, products({"alpha"}), vst2);
    EXPECT_EQ(
        none.optionsNote(),
        "Neither option applies here: the plugin is not removed entirely, so there are no related files "
        "or receipts to take with it.");
    L10n::useLanguage("de");
    // Alpha keeps its VST3 and Gamma has no VST2, so none of the two goes entirely; this pins the
    // wording for several products, where the one above is for a single one.
    EXPECT_EQ(
        ui::BulkTrashSheet(*store, products({"alpha", "gamma"}), vst2).optionsNote(),
        "Keine der beiden Optionen gilt hier: Keines der 2 Plug-ins wird vollständig entfernt, daher gibt "
        "es keine zugehörigen Dateien oder Belege, die mitgehen.");
    L10n::useLanguage("en");
}

// Both trash confirmations read alike: Cancel at the left, the red destructive button at the right.
TEST_F(BulkTest, TrashConfirmationsPutCancelLeftAndTheRedTrashRight) {
    scan({Bundle("Alpha", "Acme")});
    // Button positions mean something only once the dialogs are laid out, so the windows are
    // really shown and the events processed before anything is measured.
    window->show();
    ui::BulkTrashDialog dialog(ui::BulkTrashSheet(*store, products({"alpha"}), SidebarItem::all()), {},
                               window.get());
    dialog.show();
    QApplication::processEvents();
    const QColor red = ui::namedColor("red");
    EXPECT_LT(dialog.cancelButton()->mapTo(&dialog, QPoint()).x(),
              dialog.trashButton()->mapTo(&dialog, QPoint()).x());
    EXPECT_EQ(dialog.trashButton()->palette().color(QPalette::Active, QPalette::ButtonText), red);

    for (bool destructive : {true, false}) {
        SCOPED_TRACE(destructive);
        bool answered = false;
        // The callback writes to a local of this turn of the loop, so the box has to be answered
        // before the turn ends.
        QMessageBox* box =
            ui::openAlert(window.get(), QStringLiteral("Move to Trash?"), QStringLiteral("1 item."),
                          QStringLiteral("Move to Trash"), QStringLiteral("Cancel"), destructive,
                          [&](bool) { answered = true; });
        QApplication::processEvents();
        QPushButton *yes = nullptr, *no = nullptr;
        // Found by their text, not by their place in the list, since the place on screen is what
        // is being tested.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("Move to Trash")) yes = qobject_cast<QPushButton*>(b);
            if (b->text() == QStringLiteral("Cancel")) no = qobject_cast<QPushButton*>(b);
        }
        ASSERT_TRUE(yes && no);
        EXPECT_LT(no->mapTo(box, QPoint()).x(), yes->mapTo(box, QPoint()).x());
        // Red and a default of Cancel belong to the destructive alert only; the harmless one must
        // have neither.
        EXPECT_EQ(yes->palette().color(QPalette::Active, QPalette::ButtonText) == red, destructive);
        EXPECT_EQ(box->defaultButton() == no, destructive) << "Return never destroys";
        no->click();
        QApplication::processEvents();
        // Cancelling calls the callback as well, so a caller has to look at the answer it is given
        // and not take the call as a yes.
        EXPECT_TRUE(answered);
    }
}

}  // namespace
}  // namespace sorvana
