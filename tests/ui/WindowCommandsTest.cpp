// The menu bar and the toolbar: entries, shortcuts and when each is offered, also while the Store
// works or scans.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "UiSupport.h"
#include "platform/SystemRoot.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/Commands.h"
#include "ui/window/ContentColumn.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::CommandId;
using ui::Question;
using ui::ToolbarButton;

// Works the main window through its actions as a user would and reads the effect from the enabled
// states, the questions and the recorder. The usual path is to set the recorder's fields, call
// scan() so that the Store and the window take them over, trigger an action, call settle() and
// compare. startWork() and the scan gate freeze the Store in the middle of an action or a scan,
// and a test that freezes it lets it go again before it ends or moves on. Counts such as
// recorder.scans are compared with a value read shortly before, since scan() adds to them too.
class WindowCommandsTest : public test::WindowTest {};

// Separators come back as a dash, so comparing one list checks the texts, their order and the
// places where the groups are divided.
QStringList entryTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return texts;
}

TEST_F(WindowCommandsTest, FileMenuHoldsTheGroupInOrderWithItsShortcuts) {
    const QStringList expected = {QStringLiteral("Rescan plugins"),
                                  QStringLiteral("Export inventory as CSV…"),
                                  QStringLiteral("—"),
                                  QStringLiteral("Reset Audio Unit cache…"),
                                  QStringLiteral("—"),
                                  QStringLiteral("Authorise changes to system plugins…"),
                                  QStringLiteral("Revoke authorisation…"),
                                  QStringLiteral("Open the plugin folder")};
    // Only the first eight entries are compared, so entries further down the menu do not matter
    // here. A menu with fewer than eight gives a shorter list and fails.
    EXPECT_EQ(entryTexts(window->fileMenu()).mid(0, expected.size()), expected);
    // Qt's "Ctrl" stands for the Command key on the Mac, so this is Command-R there.
    EXPECT_EQ(window->action(CommandId::rescan)->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(window->action(CommandId::exportCSV)->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(window->action(CommandId::resetAUCache)->shortcut().isEmpty());

    QStringList languages;
    for (QAction* a : window->languageActions()) languages << a->text();
    EXPECT_EQ(window->languageMenu()->title(), QStringLiteral("Language"));
    EXPECT_EQ(languages.size(), 4);
    EXPECT_EQ(window->searchField()->placeholderText(), QStringLiteral("Search plugins or makers"));
    EXPECT_EQ(window->toolbarAction(ToolbarButton::rescan)->toolTip(),
              QStringLiteral("Rescan the plugin folders"));
}

TEST_F(WindowCommandsTest, EntriesFollowTheAuthorisationAndTheStoresWork) {
    // Before the first scan the Store takes the folders for authorised.
    EXPECT_FALSE(window->action(CommandId::authorise)->isEnabled());
    EXPECT_TRUE(window->action(CommandId::revoke)->isEnabled());

    // The first two flags are the input, the last three the expected enabled states. Authorise and
    // revoke exclude each other while the Store is idle, and work in progress turns both off
    // whatever the authorisation is.
    const struct {
        const char* name;
        bool unlocked, working;
        bool authorise, revoke, others;
    } rows[] = {
        {"authorised", true, false, false, true, true},
        {"not authorised", false, false, true, false, true},
        {"working, authorised", true, true, false, false, false},
        {"working, not authorised", false, true, false, false, false},
    };
    for (const auto& r : rows) {
        // Set before scan(), because the entries are expected to follow the authorisation once a
        // scan has gone through. Each row sets it again, so no row depends on the one before.
        recorder.unlocked = r.unlocked;
        scan({Bundle("Alpha", "Acme")});
        // A failed ASSERT inside scan() or startWork() leaves only that helper, not this test, so
        // the checks below would still run and fail with the row's name.
        if (r.working) startWork();
        EXPECT_EQ(window->action(CommandId::authorise)->isEnabled(), r.authorise) << r.name;
        EXPECT_EQ(window->action(CommandId::revoke)->isEnabled(), r.revoke) << r.name;
        for (CommandId id : {CommandId::rescan, CommandId::exportCSV, CommandId::resetAUCache})
            EXPECT_EQ(window->action(id)->isEnabled(), r.others) << r.name << " " << static_cast<int>(id);
        EXPECT_EQ(window->toolbarAction(ToolbarButton::rescan)->isEnabled(), r.others) << r.name;
        EXPECT_EQ(window->toolbarAction(ToolbarButton::exportCSV)->isEnabled(), r.others) << r.name;
        for (QAction* a : window->languageActions()) EXPECT_EQ(a->isEnabled(), r.others) << r.name;
        // Opening a folder starts nothing.
        EXPECT_TRUE(window->action(CommandId::openPluginFolder)->isEnabled()) << r.name;
        // The gate has to open before the next row, whose scan() expects an idle Store. This also
        // removes the report of the held action.
        if (r.working) finishWork();
    }
}

TEST_F(WindowCommandsTest, WhileWorkingNoCommandStartsAnything) {
    scan({Bundle("Alpha", "Acme")});
    startWork();
    // Read after scan() and startWork(), so that the scan made above is not counted against the
    // commands below.
    const int scans = recorder.scans;
    for (CommandId id : {CommandId::rescan, CommandId::exportCSV, CommandId::resetAUCache, CommandId::revoke})
        window->action(id)->trigger();
    window->toolbarAction(ToolbarButton::rescan)->trigger();
    // The shortcut is tried as a real key event on the window, a different way in from trigger(),
    // so the window must be on screen first.
    window->show();
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(recorder.scans, scans);
    // The count alone could miss a scan that has begun but is not recorded yet.
    EXPECT_FALSE(store->isScanning());
    // Reset and revoke ask before they act, so a command that got through would show up as a
    // raised question and not yet as a recorded action.
    EXPECT_FALSE(window->questions().isAsked(Question::resetAUCache));
    EXPECT_FALSE(window->questions().isAsked(Question::lock));
    finishWork();
}

TEST_F(WindowCommandsTest, ToolbarRescanWaitsForTheScanAndTheMenuEntriesAct) {
    // Held before rescan() is called, so the scan cannot finish before the checks made during it.
    recorder.scanGate.hold();
    store->rescan();
    ASSERT_TRUE(store->isScanning());
    QApplication::processEvents();
    // During a scan only the toolbar's rescan button is off; export and the menu's rescan entry
    // stay on. While the Store works, all of them are off.
    EXPECT_FALSE(window->toolbarAction(ToolbarButton::rescan)->isEnabled());
    EXPECT_TRUE(window->toolbarAction(ToolbarButton::exportCSV)->isEnabled());
    EXPECT_TRUE(window->action(CommandId::rescan)->isEnabled());
    recorder.scanGate.release();
    settle();
    EXPECT_TRUE(window->toolbarAction(ToolbarButton::rescan)->isEnabled());

    window->action(CommandId::resetAUCache)->trigger();
    EXPECT_TRUE(window->questions().isAsked(Question::resetAUCache));
    // The flag is taken back by hand, as no dialog is answered here, so that the next question is
    // not raised on top of this one.
    window->questions().setAsked(Question::resetAUCache, false);
    window->action(CommandId::revoke)->trigger();
    EXPECT_TRUE(window->questions().isAsked(Question::lock));
    window->questions().setAsked(Question::lock, false);
    window->action(CommandId::openPluginFolder)->trigger();
    // Comparing the whole vector also shows that the folder was opened exactly once. The next
    // check shows that systemPath() led into the test's temporary root and not to the Mac's own
    // folder.
    EXPECT_EQ(recorder.opened, std::vector<std::string>{platform::systemPath("/Library/Audio/Plug-Ins")});
    EXPECT_EQ(recorder.opened.front(), tmp.root() + "/Library/Audio/Plug-Ins");

    const int scans = recorder.scans;
    window->toolbarAction(ToolbarButton::rescan)->trigger();
    settle();
    EXPECT_EQ(recorder.scans, scans + 1);
}

TEST_F(WindowCommandsTest, UndoPutsBackTheLastBatchOnlyWhenThereIsOne) {
    recorder.journaled = true;
    scan({Bundle("Alpha", "Acme")});
    QAction* undo = window->action(CommandId::undo);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(window->editMenu()->title(), QStringLiteral("Edit"));
    EXPECT_FALSE(undo->isEnabled());

    const std::string from = tmp.user("Library/Audio/Plug-Ins/VST3/Alpha.vst3");
    const std::string to = tmp.user("Library/Audio/Plug-Ins Disabled/VST3/Alpha.vst3");
    store->perform({FileOp::move(from, to)}, false);
    settle();
    EXPECT_TRUE(undo->isEnabled());
    // Takes away the report of the move, so that its sheet does not get the key press below and
    // the report checked at the end can only come from the undo.
    store->setReport(std::nullopt);

    window->show();
    // Keyboard focus counts within the active window, so the window is activated before the table
    // takes the focus.
    QApplication::setActiveWindow(window.get());
    // The search field keeps Command-Z for its own text.
    window->content()->table()->setFocus();
    QTest::keyClick(window->content()->table(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    // The first batch is the move made above, the second its undo. The restore names the same two
    // paths the other way round: out of the disabled folder, back to where the bundle was.
    ASSERT_EQ(recorder.batches.size(), 2u);
    EXPECT_EQ(recorder.batches.back(), std::vector<FileOp>{FileOp::restore(to, from)});
    ASSERT_TRUE(store->report().has_value());
    EXPECT_EQ(store->report()->succeeded, std::vector<std::string>{FileOp::restore(to, from).label()});
    // The batch is put back: nothing is left to undo.
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(WindowCommandsTest, EditWindowAndHelpMenusHoldTheMacEntries) {
    // Here the whole menu is compared, unlike the File menu, so an added entry fails the test.
    EXPECT_EQ(entryTexts(window->editMenu()),
              (QStringList{QStringLiteral("Undo"), QStringLiteral("—"), QStringLiteral("Copy"),
                           QStringLiteral("—"), QStringLiteral("Find")}));
    EXPECT_EQ(window->action(CommandId::find)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(window->windowMenu()->title(), QStringLiteral("Window"));
    EXPECT_EQ(entryTexts(window->windowMenu()),
              (QStringList{QStringLiteral("Minimize"), QStringLiteral("Zoom")}));
    EXPECT_EQ(window->action(CommandId::minimize)->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));

    // The guide opens once, however often it is asked for, and closes on a change of language.
    QAction* guide = window->action(CommandId::guide);
    EXPECT_EQ(guide->text(), QStringLiteral("Sorvana Help"));
    guide->trigger();
    // A QPointer turns null when the dialog is deleted, which is what the wait after the change of
    // language looks for; a plain pointer would dangle.
    QPointer<QDialog> open = window->guide();
    ASSERT_NE(open, nullptr);
    guide->trigger();
    EXPECT_EQ(window->guide(), open.data());
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->windowTitle(), QStringLiteral("Sorvana Help"));
    store->setLanguage(AppLanguage::de);
    settle();
    // The dialog may be deleted only in a later turn of the event loop, so the test spins until it
    // is gone.
    ASSERT_TRUE(test::spinUntil([&] { return open.isNull(); }));
    // The same QAction as before the change: its text is translated in place, so pointers to
    // actions stay valid.
    EXPECT_EQ(guide->text(), QStringLiteral("Sorvana-Hilfe"));
    store->setLanguage(AppLanguage::en);
    settle();
}

}  // namespace
}  // namespace sorvana
