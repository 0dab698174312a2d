// The window over a demo tree, with the real scanner, linker, executor, package tool stand-in and
// history. Only the administrator route is a test's: it runs the script with /bin/sh, and what lies
// outside the home folder can only change through it, as on a Mac without the authorisation.
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <filesystem>

#include "UiSupport.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/ExecutorSupport.h"
#include "fileops/FileSteps.h"
#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/FakeWorkspace.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/detail/ProductDetail.h"
#include "ui/detail/ProductDetailModel.h"
#include "ui/leftovers/LeftoversListModel.h"
#include "ui/leftovers/LeftoversView.h"
#include "ui/window/Commands.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using test::spinUntil;

// Runs the real window over a demo plug-in tree in a temporary folder, then checks the disk, the
// store and the report. SetUp() wraps the file steps so that a move, trash, mark or unmark outside
// the home folder fails with EACCES, and counts the runs of the privileged step. The tests pick
// something, click its button, confirm where asked, and call finish(), which waits for the store
// to go idle and takes the report. inside() draws the border: with folder "/h/ann", the path
// "/h/ann/x" is inside, while "/h/anna/x" and "/h/ann" itself are not.
bool inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// GoogleTest builds a new fixture object for each test, so each one gets its own tree, journal,
// store and window, and privilegedRuns starts at 0.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before any widget is built: the tests find buttons and check messages by their
        // English text.
        test::startWidgetsInEnglish();
        demo::TreeBuilder builder(tmp.root(), "tester");
        demo::buildDemoInventory(builder);
        stdfs::create_directories(tmp.user(".local/share"));

        FileSteps steps = FileSteps::system(shell);
        const std::string home = tmp.home();
        // Yields the bare Failure because the steps return different types: Outcome<void> for
        // move, mark and unmark, Outcome<std::string> for moveToTrash. Each wrapper builds its own
        // Outcome from it.
        auto refused = [] { return Failure{EACCES, "Permission denied"}; };
        // Copied before the overrides, so the wrappers reach the unwrapped steps through it. Going
        // through `steps` itself by reference would make a wrapper call itself without end.
        const FileSteps real = steps;
        steps.move = [real, home, refused](const std::string& from, const std::string& to) {
            // One end outside the home folder is enough to refuse, since a move changes the folder
            // it leaves as well as the one it enters.
            if (!inside(from, home) || !inside(to, home)) return Outcome<void>(refused());
            return real.move(from, to);
        };
        steps.moveToTrash = [real, home, refused](const std::string& path) {
            if (!inside(path, home)) return Outcome<std::string>(refused());
            return real.moveToTrash(path);
        };
        steps.unmark = [real, home, refused](const std::string& path, const std::string& name) {
            if (!inside(path, home)) return Outcome<void>(refused());
            return real.unmark(path, name);
        };
        steps.mark = [real, home, refused](const std::string& path, const std::string& name,
                                           const std::string& value) {
            if (!inside(path, home)) return Outcome<void>(refused());
            return real.mark(path, name, value);
        };
        // Counts before running the script, so a script that fails is counted too. Capturing
        // `this` is fine because TearDown() destroys the store, which holds this step, while the
        // fixture still exists.
        steps.runPrivileged = [this, administrator = real.runPrivileged](const std::string& script) {
            ++privilegedRuns;
            return administrator(script);
        };
        // Left empty so that no test runs the real step on the machine it is running on.
        steps.restartRegistrar = [] {};

        StoreServices services;
        services.workspace = std::make_shared<test::FakeWorkspace>();
        services.route = shell;
        // Takes `steps` by value: the store calls this when a test clicks, long after the local
        // variable in SetUp() is gone.
        services.perform = [steps](const std::vector<FileOp>& ops) {
            return FileActions::performRecorded(ops, steps);
        };
        // The history lies under the temporary home, so undo in one test cannot pick up an action
        // recorded by another test or by the user's own copy of the application.
        const std::string journal = tmp.user("Library/Application Support/Sorvana/history.jsonl");
        services.journalFile = [journal] { return journal; };
        store = std::make_unique<Store>(services);
        ui::WindowServices windowServices;
        windowServices.openFolder = [](const std::string&) {};
        windowServices.reveal = [](const std::string&) {};
        window = std::make_unique<ui::MainWindow>(*store, windowServices);
        window->show();
        // The first scan starts here and settle() waits for it; without that wait product() could
        // return nullptr for products that are in the tree.
        store->start();
        settle();
    }
    void TearDown() override {
        // The window was built on a reference to the store, so it has to go first. Draining the
        // thread pool comes last, so that no task is still at work in the temporary folder when
        // the fixture deletes it.
        window.reset();
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void settle() {
        // Both flags must be down, because an action is followed by a scan and the product list is
        // current only after it. On a timeout ASSERT_TRUE leaves just this function: the test is
        // marked as failed but carries on. GoogleTest allows ASSERT_* only in functions returning
        // void.
        ASSERT_TRUE(spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
        // Delivers what is still queued for the widgets, so that buttons and actions reflect the
        // finished work before a test looks at them.
        QApplication::processEvents();
    }
    // The action's report is read, then closed as the user does.
    OpReport finish() {
        settle();
        EXPECT_TRUE(store->report().has_value());
        // A missing report has already failed the check above; the empty one returned instead
        // keeps the caller from reading an empty optional. The copy is made before setReport()
        // clears the original.
        OpReport report = store->report().value_or(OpReport());
        store->setReport(std::nullopt);
        QApplication::processEvents();
        return report;
    }
    // The pointer leads into the store's own list, which changes with the scan after an action.
    // Tests therefore copy the bundles before they click and call this again afterwards; nullptr
    // means the product is not in the list.
    const PluginProduct* product(const std::string& id) const {
        for (const PluginProduct& p : store->products())
            if (p.id == id) return &p;
        return nullptr;
    }
    // A null box gives nullptr as well, so a confirmation that did not open and a button that is
    // not there both fail at the caller's ASSERT_NE instead of crashing. The text has to match
    // exactly.
    static QPushButton* button(QMessageBox* box, const QString& text) {
        if (box)
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // For "com.acmeaudio.pkg.glasskeys" this is the file com.acmeaudio.pkg.glasskeys.info in the
    // demo tree's receipts folder.
    std::string receipt(const std::string& pkg) const {
        return demo::receiptsFolder(tmp.root()) + "/" + pkg + ".info";
    }

    // Members are destroyed in reverse order, so being declared first makes the folder outlast
    // everything that works in it.
    test::TempRoot tmp;
    std::shared_ptr<test::ShellScriptRoute> shell = std::make_shared<test::ShellScriptRoute>();
    int privilegedRuns = 0;
    std::unique_ptr<Store> store;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(EndToEndTest, TrashingAProductFromItsDetailThenUndoingPutsItBack) {
    const PluginProduct* eclipse = product("eclipse");
    ASSERT_NE(eclipse, nullptr);
    // A copy, since `eclipse` must not be used once the trash has changed the product list, and
    // the paths are needed to check the disk after both the trash and the undo.
    const std::vector<PluginBundle> bundles = eclipse->bundles;
    window->state().setSelection({"eclipse"});
    QApplication::processEvents();
    ui::ProductDetail* detail = window->detail()->productDetail();
    ASSERT_NE(detail, nullptr);
    // The related files and receipts arrive after the detail has opened; the lists read below are
    // complete only when loading has ended.
    ASSERT_TRUE(spinUntil([&] { return !detail->model().loading(); }));

    // Every format and exactly the «Specific» files are ticked; the receipt goes with them.
    ui::ProductDetailModel& model = detail->model();
    EXPECT_EQ(model.selectedBundles().size(), bundles.size());
    std::vector<std::string> specific, kept;
    for (const LinkedItem& item : model.linked())
        (item.match == LinkMatch::product ? specific : kept).push_back(item.path);
    // Were either list empty, the loops over it after the trash would pass without having checked
    // a single path.
    ASSERT_FALSE(specific.empty());
    ASSERT_FALSE(kept.empty());
    std::vector<std::string> ticked;
    for (const LinkedItem& item : model.selectedLinked()) ticked.push_back(item.path);
    // Vector equality compares the order too, so selectedLinked() has to keep the order of
    // linked().
    EXPECT_EQ(ticked, specific);
    const std::vector<std::string> receipts = model.receipts();
    ASSERT_EQ(receipts, std::vector<std::string>{"nl.orbitalinstruments.pkg.eclipse"});
    ASSERT_TRUE(model.forgetReceipts());

    // click() returns with the confirmation open instead of blocking in it, which is why the next
    // line can already look for a button in the box.
    detail->trashButton()->click();
    QPushButton* trash = button(detail->confirmation(), QStringLiteral("Move to Trash"));
    ASSERT_NE(trash, nullptr);
    trash->click();
    const OpReport trashed = finish();
    ASSERT_TRUE(trashed.failed.empty()) << trashed.failed.front().reason;
    EXPECT_EQ(privilegedRuns, 1);  // the system bundles and folders, in one authorisation
    for (const PluginBundle& b : bundles) EXPECT_FALSE(stdfs::exists(b.url)) << b.url;
    for (const std::string& path : specific) EXPECT_FALSE(stdfs::exists(path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(stdfs::exists(path)) << path;
    EXPECT_FALSE(stdfs::exists(receipt(receipts.front())));
    EXPECT_EQ(product("eclipse"), nullptr);

    QAction* undo = window->action(ui::CommandId::undo);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    // Undo reports one success for each thing put back: with, say, 3 bundles and 4 specific files
    // plus the 1 receipt asserted earlier, the sum compared below is 8.
    const OpReport undone = finish();
    // The forgotten receipt comes back with the rest, so the leftovers are found through it again.
    EXPECT_EQ(undone.succeeded.size(), bundles.size() + specific.size() + receipts.size());
    for (const PluginBundle& b : bundles) EXPECT_TRUE(stdfs::exists(b.url)) << b.url;
    for (const std::string& path : specific) EXPECT_TRUE(stdfs::exists(path)) << path;
    EXPECT_TRUE(stdfs::exists(receipt(receipts.front())));
    EXPECT_TRUE(undone.failed.empty() && undone.notes.empty());
    ASSERT_NE(product("eclipse"), nullptr);
    // Looked up afresh, as the scan after the undo filled the list again. It must give equal
    // bundles in the same order as before the trash.
    EXPECT_EQ(product("eclipse")->bundles, bundles);
    // The trash was the only action recorded in this test's journal, so once it is undone nothing
    // is left to undo.
    EXPECT_FALSE(undo->isEnabled());
}

// Glass Keys has a project folder of the user's named after it in the home folder: a «Specific»
// match, never ticked for the user. The confirmation names it only while the user ticks it, and the
// default trash leaves it on disk.
TEST_F(EndToEndTest, TheDefaultTrashLeavesTheUsersProjectFolderAlone) {
    const PluginProduct* keys = product("glasskeys");
    ASSERT_NE(keys, nullptr);
    const std::vector<PluginBundle> bundles = keys->bundles;
    const std::string projects = tmp.user("Glass Keys Projects");
    ASSERT_TRUE(stdfs::is_directory(projects));
    window->state().setSelection({"glasskeys"});
    QApplication::processEvents();
    ui::ProductDetail* detail = window->detail()->productDetail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !detail->model().loading(); }));
    ui::ProductDetailModel& model = detail->model();

    std::vector<std::string> specific, usersOwn;
    bool listed = false;
    for (const LinkedItem& item : model.linked()) {
        // Sorted out before the match is looked at: the folder is a product match too, and in
        // `specific` it would break the comparison with the preselected files below.
        if (item.path == projects) {
            listed = true;
            EXPECT_EQ(item.match, LinkMatch::product);
            EXPECT_EQ(item.category, LinkCategory::content);
        } else if (item.match == LinkMatch::product) {
            // The user's own presets are listed to be ticked by hand, never preselected.
            (item.userWork ? usersOwn : specific).push_back(item.path);
        }
    }
    ASSERT_TRUE(listed);
    ASSERT_FALSE(specific.empty());
    std::vector<std::string> ticked;
    for (const LinkedItem& item : model.selectedLinked()) ticked.push_back(item.path);
    EXPECT_EQ(ticked, specific);

    // Opens the confirmation and returns its text, leaving the box open for the caller to cancel
    // or accept. Without a box the result is an empty string.
    const auto ask = [&] {
        detail->trashButton()->click();
        return detail->confirmation() ? detail->confirmation()->informativeText().toStdString()
                                      : std::string();
    };
    model.setLinkedChecked(projects, true);
    const std::string named = ask();
    EXPECT_NE(named.find("Your file: «Glass Keys Projects». It holds your own work"), std::string::npos)
        << named;
    // The project folder is ticked at this point but is named apart from the related files: with 5
    // specific files the text says "5 related files", not 6.
    EXPECT_NE(named.find(std::to_string(specific.size()) + " related files"), std::string::npos) << named;
    EXPECT_NE(named.find("Forgotten receipts are kept so that undo can bring them back."), std::string::npos)
        << named;
    ASSERT_NE(button(detail->confirmation(), QStringLiteral("Cancel")), nullptr);
    // Cancelling performs nothing and so leaves no report; finish() would fail here, and handling
    // the pending events is enough.
    button(detail->confirmation(), QStringLiteral("Cancel"))->click();
    QApplication::processEvents();
    // Brings back the selection the detail started with, so that what is trashed next is the
    // default.
    model.setLinkedChecked(projects, false);

    const std::string unnamed = ask();
    // An empty text would pass this too; the button lookup that follows is what shows that the box
    // opened.
    EXPECT_EQ(unnamed.find("Glass Keys Projects"), std::string::npos) << unnamed;
    QPushButton* trash = button(detail->confirmation(), QStringLiteral("Move to Trash"));
    ASSERT_NE(trash, nullptr);
    trash->click();
    const OpReport trashed = finish();
    ASSERT_TRUE(trashed.failed.empty()) << trashed.failed.front().reason;
    for (const PluginBundle& b : bundles) EXPECT_FALSE(stdfs::exists(b.url)) << b.url;
    for (const std::string& path : specific) EXPECT_FALSE(stdfs::exists(path)) << path;
    for (const std::string& path : usersOwn) EXPECT_TRUE(stdfs::exists(path)) << path;
    EXPECT_TRUE(stdfs::is_directory(projects));
    EXPECT_FALSE(stdfs::exists(receipt("com.acmeaudio.pkg.glasskeys")));
}

TEST_F(EndToEndTest, ReleasingASystemPluginFromQuarantineThenUndoingPutsTheMarkBack) {
    // The test reads and compares extended attributes, which not every file system stores.
    SKIP_WITHOUT_ATTRIBUTES(tmp.root());
    const PluginProduct* moth = product("mothchorus");
    ASSERT_NE(moth, nullptr);
    ASSERT_TRUE(moth->isQuarantined());
    // Keeps the value of each mark, not just its presence, so the end of the test can tell a
    // restored mark from a new one. The optional is the type xattr::get() returns, which lets the
    // two be compared directly.
    std::map<std::string, std::optional<std::string>> marks;
    for (const PluginBundle& b : moth->bundles) {
        // With a bundle in the home folder the release could partly succeed without the
        // administrator; with system bundles alone, one privileged run has to cover them all.
        ASSERT_EQ(b.scope, PluginScope::system);
        marks[b.url] = platform::xattr::get(b.url, platform::xattr::kQuarantine);
        ASSERT_TRUE(marks[b.url].has_value()) << b.url;
    }
    window->state().setSelection({"mothchorus"});
    QApplication::processEvents();
    ui::ProductDetail* detail = window->detail()->productDetail();
    ASSERT_NE(detail, nullptr);
    // isVisibleTo() asks whether the button would show whenever the window does, so the answer
    // does not depend on the window really being on screen.
    ASSERT_TRUE(detail->releaseButton()->isVisibleTo(window.get()));
    ASSERT_TRUE(detail->releaseButton()->isEnabled());
    detail->releaseButton()->click();
    const OpReport released = finish();
    ASSERT_TRUE(released.failed.empty()) << released.failed.front().reason;
    EXPECT_EQ(privilegedRuns, 1);  // system files: the tool in the one authorisation
    // Back to zero so that the undo is counted by itself: it too must manage with one
    // authorisation.
    privilegedRuns = 0;
    for (const auto& [url, mark] : marks)
        EXPECT_FALSE(platform::xattr::has(url, platform::xattr::kQuarantine)) << url;
    ASSERT_NE(product("mothchorus"), nullptr);
    EXPECT_FALSE(product("mothchorus")->isQuarantined());

    window->action(ui::CommandId::undo)->trigger();
    const OpReport undone = finish();
    EXPECT_TRUE(undone.failed.empty());
    EXPECT_EQ(privilegedRuns, 1);
    for (const auto& [url, mark] : marks)
        EXPECT_EQ(platform::xattr::get(url, platform::xattr::kQuarantine), mark) << url;
    EXPECT_TRUE(product("mothchorus")->isQuarantined());
}

TEST_F(EndToEndTest, TheMarkBarDisablesAndEnablesTickedProducts) {
    const PluginProduct* eclipse = product("eclipse");
    ASSERT_NE(eclipse, nullptr);
    const std::vector<PluginBundle> before = eclipse->bundles;
    // With a single bundle, the count of authorisations below could not tell one per batch from
    // one per file.
    ASSERT_GE(before.size(), 2u);
    ui::MarkBarView* bar = window->content()->markBar();

    store->setMarked("eclipse", true);
    QApplication::processEvents();
    ASSERT_TRUE(bar->disableButton()->isEnabled());
    bar->disableButton()->click();
    const OpReport disabled = finish();
    EXPECT_TRUE(disabled.failed.empty());
    // The system copies went through one authorisation for the whole batch.
    const bool system = std::any_of(before.begin(), before.end(),
                                    [](const PluginBundle& b) { return b.scope == PluginScope::system; });
    EXPECT_EQ(privilegedRuns, system ? 1 : 0);
    // The action clears the marks, which is why the product is marked again before it is enabled.
    EXPECT_TRUE(store->marked().empty());
    ASSERT_NE(product("eclipse"), nullptr);
    for (const PluginBundle& b : product("eclipse")->bundles) EXPECT_TRUE(b.isDisabled) << b.url;
    // Disabling moves a bundle to another path, so nothing is left at the old one. `before` keeps
    // the old paths, and enabling has to bring the bundles back to exactly those.
    for (const PluginBundle& b : before) EXPECT_FALSE(stdfs::exists(b.url)) << b.url;

    store->setMarked("eclipse", true);
    QApplication::processEvents();
    ASSERT_TRUE(bar->enableButton()->isEnabled());
    bar->enableButton()->click();
    const OpReport enabled = finish();
    EXPECT_TRUE(enabled.failed.empty());
    for (const PluginBundle& b : before) EXPECT_TRUE(stdfs::exists(b.url)) << b.url;
    EXPECT_EQ(product("eclipse")->bundles, before);
}

TEST_F(EndToEndTest, CleaningALeftoverGroupTrashesItsFilesAndForgetsItsReceipt) {
    window->state().setEntry(SidebarItem::leftovers());
    QApplication::processEvents();
    ui::LeftoversView* view = window->content()->leftovers();
    view->scanButton()->click();
    // Both conditions are needed: before the scan has got that far measuring() may be false as
    // well, and would end the wait too early.
    ASSERT_TRUE(spinUntil([&] { return view->model().scanned() && !view->model().measuring(); }));

    const LeftoverGroup* group = nullptr;
    // There is no break, so the last group with both a package and files is taken; any such group
    // serves the test.
    for (const LeftoverGroup& g : view->model().groups())
        if (g.pkgID && !g.items.empty()) group = &g;
    ASSERT_NE(group, nullptr);
    // Copied out, because the clean-up is followed by a new scan that replaces the groups `group`
    // points into.
    const std::string pkg = *group->pkgID;
    const std::vector<LinkedItem> items = group->items;
    ASSERT_TRUE(stdfs::exists(receipt(pkg))) << receipt(pkg);
    for (const LinkedItem& item : items) view->model().setChecked(item.id(), true);
    view->model().setForget(pkg, true);
    QApplication::processEvents();

    view->cleanUpButton()->click();
    QPushButton* trash = button(view->confirmationBox(), QStringLiteral("Move to Trash"));
    ASSERT_NE(trash, nullptr);
    trash->click();
    const OpReport report = finish();
    ASSERT_TRUE(report.failed.empty()) << report.failed.front().reason;
    // An upper bound, since the group comes from the scan and is not one fixed by name.
    EXPECT_LE(privilegedRuns, 1);
    for (const LinkedItem& item : items) EXPECT_FALSE(stdfs::exists(item.path)) << item.path;
    EXPECT_FALSE(stdfs::exists(receipt(pkg)));
    // The next leftover scan no longer finds the package.
    ASSERT_TRUE(spinUntil([&] { return !view->model().scanning() && !view->model().measuring(); }));
    // pkgID is optional, so a group without a package compares as different and passes.
    for (const LeftoverGroup& g : view->model().groups()) EXPECT_NE(g.pkgID, std::optional<std::string>(pkg));
}

}  // namespace
}  // namespace sorvana
