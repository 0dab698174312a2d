// The detail of one selected product in the window: made anew only when the product's bundles
// change, never reached by the linker of a product shown before, its related list ticking through
// its rows, the trash button asking first, and the rows that show files in the file manager.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <condition_variable>
#include <map>

#include "UiSupport.h"
#include "l10n/Phrases.h"
#include "state/SidebarEntries.h"
#include "support/FakeWorkspace.h"
#include "ui/common/Controls.h"
#include "ui/common/DAWWarning.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/Palette.h"
#include "ui/detail/BundleRow.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/ProductDetail.h"
#include "ui/detail/ProductDetailModel.h"
#include "ui/detail/RelatedList.h"
#include "ui/detail/SectionTitle.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::ProductDetail;

class ProductDetailTest : public test::WindowTest {
protected:
    ProductDetailTest() {
        recorder.workspace = workspace;
        // Counts the call before waiting, so askedFor can tell that a linker has started even
        // while it is held. The lock covers only the count and the wait; answers is read after it
        // is dropped, which works because nobody writes to that map once workers run. That is also
        // why it uses count and at: operator[] would insert a missing name and so change the map
        // under other workers.
        recorder.links = [this](const PluginProduct& p) {
            {
                std::unique_lock lock(linkMutex);
                ++asked[p.name];
                // The predicate looks up this product's own name, so a linker that isn't held
                // passes straight through, and one woken for no reason goes back to waiting.
                linkOpen.wait(lock, [&] { return !held.count(p.name); });
            }
            return answers.count(p.name) ? answers.at(p.name) : LinkResult{};
        };
    }
    void TearDown() override {
        // Must come first: a linker still held would otherwise sleep on a condition variable that
        // is destroyed with the fixture. It matters above all when a failed ASSERT leaves a test
        // before its own release.
        release();
        test::WindowTest::TearDown();
    }

    // The linker of this product waits until released.
    void hold(const std::string& name) {
        std::lock_guard lock(linkMutex);
        held.insert(name);
    }
    // Lets go of every held name at once. It notifies all waiters because each may be waiting for
    // a different name and checks its own.
    void release() {
        std::lock_guard lock(linkMutex);
        held.clear();
        linkOpen.notify_all();
    }
    // Takes the lock because workers raise the counts meanwhile. A name never asked for gives 0,
    // since operator[] adds a zero entry.
    int askedFor(const std::string& name) {
        std::lock_guard lock(linkMutex);
        return asked[name];
    }

    // An unknown name records a failure but doesn't stop the test, so a product must still be
    // returned: the first one, which requires that the store is not empty. Since it gives a
    // reference, a caller that goes on to change the store should copy the product or look it up
    // again.
    const PluginProduct& productNamed(const std::string& name) {
        for (const PluginProduct& p : store->products())
            if (p.name == name) return p;
        ADD_FAILURE() << "no product " << name;
        return store->products().front();
    }
    // The detail is there as soon as the selection is set, but its related files may still be
    // loading; wait for loaded before reading them.
    ProductDetail* select(const std::string& name) {
        state().setSelection({productNamed(name).id});
        return window->detail()->productDetail();
    }
    ProductDetail* detail() { return window->detail()->productDetail(); }
    // False also when no detail is shown, so it can be polled at any moment.
    bool loaded() { return detail() && !detail()->model().loading(); }

    // Path and match are the parts that vary between items. The match therefore accounts for the
    // first ticks seen in the related list: product starts ticked, receipt and vendor do not.
    LinkedItem item(const std::string& path, LinkMatch match) {
        return LinkedItem{path, match, {}, -1, true, LinkCategory::support};
    }
    // Finds a button by its exact visible text, so the language must be the one the text is
    // written in. Gives null if no button has that text.
    QPushButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // Returns a copy made under the recorder's lock, so a test can compare it while workers may
    // still be recording.
    std::vector<std::vector<FileOp>> batches() {
        std::lock_guard lock(recorder.mutex);
        return recorder.batches;
    }

    // Shared with the recorder, so a change made here during a test, such as a newly started
    // application, is seen by whatever asks the recorder's workspace.
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    // Guards held and asked, which both the test and the linker's workers touch.
    std::mutex linkMutex;
    std::condition_variable linkOpen;
    std::set<std::string> held;
    std::map<std::string, int> asked;
    std::map<std::string, LinkResult> answers;  // set before the first scan; read by workers
};

// Follows one product through a rescan with the same bundles, a rescan with one more, a language
// change and an empty selection. The QPointer turns null when its detail is destroyed, which
// proves a rebuild better than comparing addresses, as a new widget may get the old one's address.
TEST_F(ProductDetailTest, TheDetailLivesAsLongAsTheProductsBundles) {
    scan({Bundle("Sky Verb", "Acme").size(1000), Bundle("Sky Verb", "Acme", PluginFormat::au).size(2000)});
    QPointer<ProductDetail> shown = select("Sky Verb");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(window->detail()->placeholder(), nullptr);
    EXPECT_EQ(shown->title(), QStringLiteral("Sky Verb"));
    // Sizes count in thousands: 1000 + 2000 bytes give 3 KB here, and 1000 + 5000 give 6 KB after
    // the rescan.
    EXPECT_EQ(shown->subtitle(), QStringLiteral("Acme · Unknown type · 3 KB"));
    EXPECT_EQ(shown->bundlesTitle()->trailing(), QStringLiteral("2"));
    ASSERT_EQ(shown->bundleRows().size(), 2u);
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));

    // A click on the box unticks the AU.
    ui::BundleRow* au = shown->bundleRows()[1];
    ASSERT_EQ(au->bundle().format, PluginFormat::au);
    QTest::mouseClick(au->tick(), Qt::LeftButton);
    EXPECT_FALSE(shown->model().isBundleChecked(au->bundle().id()));
    // With the AU unticked, the VST3's 1000 bytes are what remains in the status, while the
    // subtitle goes on giving the size of the whole product.
    EXPECT_EQ(shown->statusLabel()->fullText(), QStringLiteral("1 item · 1 KB"));

    // The same bundles rescanned with a new size: the same detail, the tick kept, the size new.
    scan({Bundle("Sky Verb", "Acme").size(1000), Bundle("Sky Verb", "Acme", PluginFormat::au).size(5000)});
    ASSERT_EQ(detail(), shown);
    // Still one call: a new size alone does not send the linker out again.
    EXPECT_EQ(askedFor("Sky Verb"), 1);
    EXPECT_FALSE(shown->model().isBundleChecked(shown->bundleRows()[1]->bundle().id()));
    EXPECT_FALSE(shown->bundleRows()[1]->tick()->isChecked());
    EXPECT_EQ(shown->bundleRows()[1]->sizeText(), QStringLiteral("5 KB"));
    EXPECT_EQ(shown->subtitle(), QStringLiteral("Acme · Unknown type · 6 KB"));

    // Another bundle: a new detail, every format ticked again, the linker asked again.
    scan({Bundle("Sky Verb", "Acme").size(1000), Bundle("Sky Verb", "Acme", PluginFormat::au).size(5000),
          Bundle("Sky Verb", "Acme", PluginFormat::clap)});
    ASSERT_NE(detail(), nullptr);
    // The old detail is gone by the time the scan returns, and with it the unticked AU; the new
    // model starts with its three bundles ticked.
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(detail()->model().checkedBundles().size(), 3u);
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    EXPECT_EQ(askedFor("Sky Verb"), 2);

    // A language change rebuilds it too, in the new language.
    QPointer<ProductDetail> english = detail();
    store->setLanguage(AppLanguage::de);
    settle();
    ASSERT_NE(detail(), nullptr);
    EXPECT_TRUE(english.isNull());
    EXPECT_EQ(detail()->bundlesTitle()->title(), QStringLiteral("Plug-in-Dateien"));
    EXPECT_EQ(detail()->trashButton()->text(), QStringLiteral("In den Papierkorb…"));

    // No product selected: the placeholder again, the detail gone.
    QPointer<ProductDetail> german = detail();
    state().setSelection({});
    EXPECT_EQ(detail(), nullptr);
    EXPECT_TRUE(german.isNull());
    ASSERT_NE(window->detail()->placeholder(), nullptr);
}

// Alpha's linker is held while Beta is selected and loaded, then let go, so the stale answer
// arrives last, when it could do the most harm.
TEST_F(ProductDetailTest, ALinkerStillRunningForTheLastProductNeverReachesTheNext) {
    answers["Alpha"].items = {item(tmp.user("Library/Application Support/Alpha"), LinkMatch::product)};
    // Alpha has a receipt and Beta has none, so a leaked answer would show in the receipts as well
    // as in the list of files.
    answers["Alpha"].receipts = {"com.acme.alpha"};
    answers["Beta"].items = {item(tmp.user("Library/Preferences/com.bolt.beta.plist"), LinkMatch::product)};
    scan({Bundle("Alpha", "Acme"), Bundle("Beta", "Bolt")});
    hold("Alpha");
    QPointer<ProductDetail> alpha = select("Alpha");
    ASSERT_NE(alpha, nullptr);
    // Waits until Alpha's linker has really begun. If the selection changed earlier, there might
    // be no running linker to test.
    ASSERT_TRUE(test::spinUntil([&] { return askedFor("Alpha") == 1; }));
    // Asks whether the row would show if the detail did, so the window need not be on screen.
    EXPECT_TRUE(alpha->loadingRow()->isVisibleTo(alpha));
    // While loading there is no number at all; a finished search without results shows 0 instead.
    EXPECT_FALSE(alpha->relatedTitle()->trailing().has_value());

    ProductDetail* beta = select("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(alpha.isNull());
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    release();
    // First lets the pool's threads finish, then runs the event loop so that anything they queued
    // for this thread is delivered. The second pass takes up events posted during the first.
    // Without this the checks below could pass simply because Alpha's answer had not arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    QApplication::processEvents();

    ASSERT_EQ(detail(), beta);
    ASSERT_EQ(beta->model().linked().size(), 1u);
    EXPECT_EQ(beta->model().linked()[0].path, answers["Beta"].items[0].path);
    EXPECT_TRUE(beta->model().receipts().empty());
    EXPECT_TRUE(beta->receiptsBlock()->isHidden());
    EXPECT_EQ(beta->relatedList()->model()->rowCount(), 1);
}

// Gives the product one item of each kind of match and works through the list's model, as a view
// would, then checks that the detail's model and labels follow.
TEST_F(ProductDetailTest, TheRelatedListShowsEveryItemAndTicksThroughItsRows) {
    answers["Sky Verb"].items = {
        item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product),
        item(tmp.sys("/Library/Application Support/Acme/Shared"), LinkMatch::receipt),
        item(tmp.user("Library/Application Support/Acme"), LinkMatch::vendor)};
    answers["Sky Verb"].receipts = {"com.acme.skyverb", "com.acme.shared"};
    scan(
        {Bundle("Sky Verb", "Acme"), Bundle("Sky Verb", "Acme", PluginFormat::au), Bundle("Lonely", "Bolt")});
    ProductDetail* d = select("Sky Verb");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));

    EXPECT_FALSE(d->loadingRow()->isVisibleTo(d));
    EXPECT_TRUE(d->explanation()->isVisibleTo(d));
    EXPECT_FALSE(d->noRelatedFiles()->isVisibleTo(d));
    EXPECT_EQ(d->relatedTitle()->trailing(), QStringLiteral("3"));
    QAbstractItemModel& rows = *d->relatedList()->model();
    // Checks the model's contract now and again at each change it signals, and aborts at the first
    // breach, so the setData below is covered too.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows.rowCount(), 3);
    const std::vector<Qt::CheckState> ticks = {Qt::Checked, Qt::Unchecked, Qt::Unchecked};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows.index(r, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), ticks[r]) << r;
        EXPECT_TRUE(rows.flags(rows.index(r, 0)) & Qt::ItemIsUserCheckable);
        EXPECT_EQ(rows.index(r, 0).data(ui::kLinkedItemRole).value<LinkedItem>().path,
                  answers["Sky Verb"].items[r].path);
    }
    // The list is as tall as its rows: the detail is what scrolls.
    EXPECT_EQ(d->relatedList()->height(),
              3 * (ui::LinkedRowDelegate::rowHeight(d->relatedList()->font()) + 1));

    // The maker folder ticked through its row: the model, the status and the confirmation know.
    ASSERT_TRUE(rows.setData(rows.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(d->model().isLinkedChecked(answers["Sky Verb"].items[2].path));
    EXPECT_EQ(d->statusLabel()->fullText().left(7), QStringLiteral("4 items"));

    // The receipts and their check box, which only a whole product may use.
    std::vector<QString> receipts;
    for (QLabel* l : d->receiptLabels()) receipts.push_back(l->text());
    EXPECT_EQ(receipts, (std::vector<QString>{"com.acme.skyverb", "com.acme.shared"}));
    EXPECT_TRUE(d->forgetReceiptsBox()->isEnabled());
    EXPECT_TRUE(d->forgetReceiptsBox()->isChecked());
    // With one of two bundles unticked the product is no longer whole, so the box is disabled. The
    // next click ticks the bundle again, which is needed because a disabled box ignores the click
    // that follows.
    QTest::mouseClick(d->bundleRows()[0]->tick(), Qt::LeftButton);
    EXPECT_FALSE(d->forgetReceiptsBox()->isEnabled());
    QTest::mouseClick(d->bundleRows()[0]->tick(), Qt::LeftButton);
    QTest::mouseClick(d->forgetReceiptsBox(), Qt::LeftButton);
    EXPECT_FALSE(d->model().forgetReceipts());

    // A product without related files says so.
    QPointer<ProductDetail> before = d;
    // Lonely has no entry in answers, so the linker returns an empty result. The previous detail
    // is destroyed by this selection, so d must not be used from here on.
    ProductDetail* lonely = select("Lonely");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    EXPECT_TRUE(before.isNull());
    EXPECT_TRUE(lonely->noRelatedFiles()->isVisibleTo(lonely));
    EXPECT_EQ(lonely->noRelatedFiles()->text(), QStringLiteral("No related files found."));
    EXPECT_FALSE(lonely->relatedList()->isVisibleTo(lonely));
    EXPECT_FALSE(lonely->explanation()->isVisibleTo(lonely));
    EXPECT_EQ(lonely->relatedTitle()->trailing(), QStringLiteral("0"));
}

// Opens the confirmation twice, first to cancel and then to accept, and checks that cancelling
// leaves both the ticks and the disk operations untouched.
TEST_F(ProductDetailTest, TheTrashButtonAsksWithTheDAWsOfNowAndCancelKeepsEverything) {
    answers["Sky Verb"].items = {
        item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product)};
    scan({Bundle("Sky Verb", "Acme"), Bundle("Sky Verb", "Acme", PluginFormat::au).disabled()});
    ProductDetail* d = select("Sky Verb");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    EXPECT_EQ(d->dawWarning(), nullptr);
    // One ticked bundle is active and the other disabled, so both actions have something to work
    // on.
    EXPECT_TRUE(d->disableButton()->isEnabled());
    EXPECT_TRUE(d->enableButton()->isEnabled());
    EXPECT_FALSE(d->disableButton()->toolTip().isEmpty());
    EXPECT_TRUE(d->enableButton()->toolTip().isEmpty());

    // A DAW started without the launch notice reaching the Store yet.
    workspace->setApplications({{"com.ableton.live", "Live", 42}});
    QTest::mouseClick(d->trashButton(), Qt::LeftButton);
    // The click returns with the box still open, so the box does not block and the test can read
    // it and press its buttons.
    QMessageBox* box = d->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Move to Trash?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("2 plugin files and 1 related file (2 KB) will go to the Trash.\n\n"
                             "Ableton Live is still open."));
    // Pressing Return must not move anything to the Trash.
    EXPECT_EQ(box->defaultButton(), button(box, QStringLiteral("Cancel")));
    // What will go is listed, collapsed until asked for; Cancel sits left of the red Move to Trash.
    {
        const PluginProduct& p = productNamed("Sky Verb");
        // One path per line, bundles first and related files after them, the same order as the
        // operations checked at the end.
        EXPECT_EQ(box->detailedText().toStdString(),
                  p.bundles[0].url + "\n" + p.bundles[1].url + "\n" + answers["Sky Verb"].items[0].path);
        QPushButton* trash = button(box, QStringLiteral("Move to Trash"));
        QPushButton* cancel = button(box, QStringLiteral("Cancel"));
        ASSERT_TRUE(trash && cancel);
        // Both corners are mapped into the box, since a button's own position is relative to its
        // parent.
        EXPECT_LT(cancel->mapTo(box, QPoint()).x(), trash->mapTo(box, QPoint()).x());
        EXPECT_EQ(trash->palette().color(QPalette::Active, QPalette::ButtonText), ui::namedColor("red"));
    }
    ASSERT_NE(d->dawWarning(), nullptr);
    EXPECT_TRUE(d->dawWarning()->text().startsWith(QStringLiteral("Ableton Live is open.")));

    // Copies, not references, so they keep the state from before the cancel.
    const auto ticks = d->model().checkedBundles();
    const auto linked = d->model().checkedLinked();
    button(box, QStringLiteral("Cancel"))->click();
    // Lets the box finish closing before the detail is asked whether it still has one.
    QApplication::processEvents();
    EXPECT_EQ(d->confirmation(), nullptr);
    EXPECT_FALSE(d->model().confirmTrash());
    EXPECT_FALSE(store->isWorking());
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(d->model().checkedBundles(), ticks);
    EXPECT_EQ(d->model().checkedLinked(), linked);

    QTest::mouseClick(d->trashButton(), Qt::LeftButton);
    ASSERT_NE(d->confirmation(), nullptr);
    button(d->confirmation(), QStringLiteral("Move to Trash"))->click();
    settle();
    const PluginProduct& p = productNamed("Sky Verb");
    // One batch in total: the cancelled round recorded nothing, and bundles and related files go
    // together.
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_EQ(batches()[0], FileActions::trashOps(
                                {p.bundles[0].url, p.bundles[1].url, answers["Sky Verb"].items[0].path}, {}));
}

TEST_F(ProductDetailTest, DisableAndEnableActOnTheTickedBundlesOnly) {
    scan({Bundle("Sky Verb", "Acme"), Bundle("Sky Verb", "Acme", PluginFormat::au).disabled(),
          Bundle("Sky Verb", "Acme", PluginFormat::clap)});
    ProductDetail* d = select("Sky Verb");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    QTest::mouseClick(d->bundleRows()[0]->tick(), Qt::LeftButton);  // the VST3 stays
    // Copied on purpose: the expected operations are worked out from the bundles as they were
    // before the two actions.
    const PluginProduct p = productNamed("Sky Verb");
    QTest::mouseClick(d->disableButton(), Qt::LeftButton);
    settle();
    // Asks for the detail afresh, because the first action may have led to a new one.
    QTest::mouseClick(detail()->enableButton(), Qt::LeftButton);
    settle();
    std::vector<PluginBundle> clap, au;
    for (const PluginBundle& b : p.bundles) {
        if (b.format == PluginFormat::clap) clap.push_back(b);
        if (b.format == PluginFormat::au) au.push_back(b);
    }
    // The AU and the CLAP are ticked. Disabling takes just the CLAP, as the AU is disabled
    // already, and enabling takes just the AU; the unticked VST3 is in neither batch.
    EXPECT_EQ(batches(),
              (std::vector<std::vector<FileOp>>{FileActions::disableOps(clap), FileActions::enableOps(au)}));

    // Nothing ticked: no action is offered.
    for (ui::BundleRow* row : detail()->bundleRows())
        if (row->tick()->isChecked()) QTest::mouseClick(row->tick(), Qt::LeftButton);
    EXPECT_FALSE(detail()->disableButton()->isEnabled());
    EXPECT_FALSE(detail()->enableButton()->isEnabled());
    EXPECT_FALSE(detail()->trashButton()->isEnabled());
    EXPECT_EQ(detail()->statusLabel()->fullText(), QStringLiteral("0 items · Zero KB"));
}

// Clicks a real button in the bundle row, but a painted spot in the related list, whose position
// has to be computed.
TEST_F(ProductDetailTest, EveryMagnifierShowsItsFileInTheFileManager) {
    answers["Sky Verb"].items = {
        item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product)};
    scan({Bundle("Sky Verb", "Acme")});
    ProductDetail* d = select("Sky Verb");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    // The list needs real geometry, otherwise visualRect would have no useful place to click.
    window->show();
    d->relatedList()->show();
    QApplication::processEvents();
    d->bundleRows()[0]->revealButton()->click();
    QListView* list = d->relatedList();
    const QModelIndex first = list->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(list);
    // Leaves out the bottom pixel, in keeping with the rowHeight + 1 that each row takes up in the
    // list's height.
    const QRect row = list->visualRect(first).adjusted(0, 0, 0, -1);
    const QPoint at = ui::linkedRowLayout(row, answers["Sky Verb"].items[0], list->font()).reveal.center();
    // Goes to the viewport, since visualRect is in its coordinates and it is the widget that
    // receives the view's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(recorder.revealed, (std::vector<std::string>{productNamed("Sky Verb").bundles[0].url,
                                                           answers["Sky Verb"].items[0].path}));
}

// Each pill that flags a problem says why and what to do, with the text of its sidebar entry; a
// damaged bundle's pill and row also name the file at fault.
TEST(BundlePillsTest, FlagPillsExplainThemselves) {
    // There is no window fixture here, and a BundleRow is a widget, which Qt allows only once an
    // application exists.
    test::widgetsApplication();
    using Case = SidebarItem::Case;
    for (const char* language : {"en", "de"}) {
        L10n::useLanguage(language);
        PluginBundle b = Bundle("Glass Keys", "M").intel().damaged().quarantined();
        b.isArmUnsigned = true;
        b.damage = BundleDamage::executableMissing;
        b.damagedFile = "Contents/MacOS/Glass Keys";
        std::map<std::string, std::string> help;
        // Keyed by colour and text together, so finding a key checks both at once.
        for (const ui::BundlePill& pill : ui::bundlePills(b)) help[pill.color + " " + pill.text] = pill.help;
        const std::string reason = ui::damageText(b);
        EXPECT_NE(reason.find("Contents/MacOS/Glass Keys"), std::string::npos) << language;
        // Built inside the loop because the pill texts depend on the language just chosen.
        const struct {
            Case flag;
            std::string pill;
        } rows[] = {
            {Case::intelOnly, "orange " + b.archLabel()},
            {Case::quarantined, "orange " + tr(phrase::quarantined)},
            {Case::damaged, "red " + tr("Danneggiato", "Damaged", "Beschädigt")},
        };
        for (const auto& r : rows) {
            // Must precede the lookup below, which would quietly add an empty help text for a
            // missing pill.
            ASSERT_EQ(help.count(r.pill), 1u) << r.pill;
            EXPECT_NE(help[r.pill].find(SidebarEntries::help(r.flag)), std::string::npos) << r.pill;
        }
        // rfind from position 0 returns 0 only if the help begins with the reason, so the file at
        // fault is named before the general advice.
        EXPECT_EQ(help["red " + tr("Danneggiato", "Damaged", "Beschädigt")].rfind(reason, 0), 0u);
        // Plain pills (state, scope) have nothing to explain.
        EXPECT_TRUE(help["teal " + PluginScopes::title(b.scope)].empty());

        ui::BundleRow row(b, true);
        auto* shown = row.findChild<QLabel*>(QStringLiteral("damageReason"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text().toStdString(), reason);
    }
    // The language is shared by the whole process: the texts below are in English, and later tests
    // should not inherit German.
    L10n::useLanguage("en");
    PluginBundle plist = Bundle("A", "M").damaged();
    plist.damage = BundleDamage::infoUnreadable;
    plist.damagedFile = "Contents/Info.plist";
    EXPECT_EQ(ui::damageText(plist), "«Contents/Info.plist» is missing or unreadable.");
    EXPECT_EQ(ui::damageText(Bundle("A", "M")), "");
    ui::BundleRow healthy(Bundle("A", "M"), true);
    // A healthy bundle has no reason label at all, not just an empty one.
    EXPECT_EQ(healthy.findChild<QLabel*>(QStringLiteral("damageReason")), nullptr);
}

TEST(BundlePillsTest, EachStateHasItsPillInItsColour) {
    test::widgetsApplication();
    L10n::useLanguage("en");
    const struct {
        const char* name;
        PluginBundle bundle;
        std::vector<ui::BundlePill> pills;
    } rows[] = {
        {"active, user, universal",
         Bundle("A", "M"),
         {{"Active", "green"}, {"User", "teal"}, {"Universal", "secondary"}}},
        {"disabled, system, Intel, damaged",
         Bundle("A", "M").system().disabled().intel().damaged(),
         {{"Disabled", "gray"}, {"System", "indigo"}, {"Intel only", "orange"}, {"Damaged", "red"}}},
    };
    for (const auto& row : rows) {
        std::vector<ui::BundlePill> pills = ui::bundlePills(row.bundle);
        // Help is part of the comparison and the expected pills have none, so it is cleared first.
        for (ui::BundlePill& pill : pills) pill.help.clear();  // read below
        EXPECT_EQ(pills, row.pills) << row.name;
    }

    PluginBundle versioned = Bundle("A", "M");
    versioned.version = "2.1.0";
    // Without architectures that pill drops out, leaving state, scope and version; with the
    // version emptied too, two remain.
    versioned.archs.clear();
    EXPECT_EQ(ui::bundlePills(versioned),
              (std::vector<ui::BundlePill>{{"Active", "green"}, {"User", "teal"}, {"v2.1.0", "secondary"}}));
    versioned.version = "";
    EXPECT_EQ(ui::bundlePills(versioned).size(), 2u);
}

TEST_F(ProductDetailTest, TheDetailScrollsNoFurtherThanItsLastLine) {
    answers["Sky Verb"].items = {
        item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product)};
    answers["Sky Verb"].receipts = {"com.acme.skyverb"};
    // Three formats of a long name and a quarantined one: pills and texts that wrap.
    scan({Bundle("Sky Verb", "Acme").quarantined(), Bundle("Sky Verb", "Acme", PluginFormat::au),
          Bundle("Sky Verb", "Acme", PluginFormat::clap)});
    window->resize(1200, 640);
    window->show();
    ProductDetail* d = select("Sky Verb");
    ASSERT_TRUE(test::spinUntil([&] { return loaded(); }));
    // Lets the layout settle, because the scroll range is not final before that.
    QApplication::processEvents();
    QScrollArea* scroll = d->scrollArea();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);  // the case worth looking at
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // At the end of the scroll, the last line sits above the bottom by the column's margin only.
    const QWidget* last = d->forgetReceiptsBox();
    // The box's lower edge in viewport coordinates. In a viewport 600 high, a bottom of 580 leaves
    // 20 and passes; 560 leaves 40 and means empty space below the last line; 610 means that line
    // is cut off.
    const int bottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
    EXPECT_LE(bottom, scroll->viewport()->height());
    EXPECT_LE(scroll->viewport()->height() - bottom, 24);
}

}  // namespace
}  // namespace sorvana
