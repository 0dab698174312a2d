// The three confirmations, the report sheet, the working overlay and the unlock banner.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "UiSupport.h"
#include "ui/common/Notices.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/ReportContent.h"
#include "ui/window/ReportSheet.h"
#include "ui/window/UnlockBanner.h"
#include "ui/window/WorkingOverlay.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::Question;

// Questions are flags here: ask() raises one, confirmation() hands out the box the window opened
// for it, and asked() tells whether the flag has gone back. What then really ran is read from the
// recorder, so a test can tell a closed box from a started action.
class WindowDialogsTest : public test::WindowTest {
protected:
    // Matches the whole shown text, so it depends on the English chosen in SetUp. It gives null
    // when no button has that text or the match is not a QPushButton; callers assert on that
    // before they click.
    QPushButton* button(QMessageBox* box, const char* text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8(text)) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    void ask(Question q) { window->questions().setAsked(q, true); }
    bool asked(Question q) { return window->questions().isAsked(q); }
    // What the Store's services were asked to do, as one number per kind of action.
    int actions() { return recorder.grants + recorder.revokes + static_cast<int>(recorder.batches.size()); }
};

TEST_F(WindowDialogsTest, EachConfirmationCallsItsActionOnlyWhenConfirmed) {
    scan({Bundle("Alpha", "Acme")});
    const struct {
        Question question;
        const char* title;
        const char* confirm;
        std::function<bool(test::Recorder&)> acted;
    } rows[] = {
        {Question::resetAUCache, "Reset the Audio Unit cache?", "Reset",
         [](test::Recorder& r) {
             // The size and emptiness tests stand before back(), which needs an element. Only the
             // last operation's kind is compared, so the steps before it may change without
             // breaking this row.
             std::lock_guard lock(r.mutex);
             return r.batches.size() == 1 && !r.batches[0].empty() &&
                    r.batches[0].back().kind == FileOp::Kind::restartAURegistrar;
         }},
        {Question::unlock, "Authorise Sorvana once?", "Authorise",
         [](test::Recorder& r) { return r.grants == 1; }},
        {Question::lock, "Revoke the authorisation?", "Revoke",
         [](test::Recorder& r) { return r.revokes == 1; }},
    };
    for (const auto& r : rows) {
        // All rows share one window and one recorder. Zeroed counts let actions() be read as 0
        // after Cancel and 1 after confirming, whatever the earlier rows did.
        recorder.batches.clear();
        recorder.grants = recorder.revokes = 0;
        // Cancelled: the flag goes back, nothing runs.
        ask(r.question);
        QMessageBox* box = window->confirmation(r.question);
        ASSERT_NE(box, nullptr) << r.title;
        EXPECT_EQ(box->text(), QString::fromUtf8(r.title));
        ASSERT_NE(button(box, "Cancel"), nullptr);
        button(box, "Cancel")->click();
        QApplication::processEvents();
        EXPECT_FALSE(asked(r.question)) << r.title;
        EXPECT_EQ(window->confirmation(r.question), nullptr);
        // An action started by mistake would need time to reach the recorder; without this wait,
        // the count of 0 below could pass too early.
        settle();
        EXPECT_EQ(actions(), 0) << r.title;
        EXPECT_FALSE(store->report().has_value());

        // Confirmed: the action runs and its report follows.
        ask(r.question);
        // The box is asked for anew, since the cancelled one is no longer the window's
        // confirmation.
        box = window->confirmation(r.question);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(button(box, r.confirm), nullptr) << r.confirm;
        button(box, r.confirm)->click();
        QApplication::processEvents();
        EXPECT_FALSE(asked(r.question));
        settle();
        EXPECT_TRUE(r.acted(recorder)) << r.title;
        // acted() proves that the right action ran, the sum that no other ran beside it: for the
        // cache reset, 0 grants + 0 revokes + 1 batch = 1.
        EXPECT_EQ(actions(), 1) << r.title;
        ASSERT_TRUE(store->report().has_value());
        // The next row expects no report after its Cancel, so this one must not stay in the Store.
        store->setReport(std::nullopt);
        QApplication::processEvents();
    }
}

TEST_F(WindowDialogsTest, TheAuthoriseMessageHasTwoParagraphs) {
    const ui::Confirmation c = ui::confirmationOf(Question::unlock);
    const auto gap = c.message.find("\n\n");
    // Must stop the test here: npos + 2 wraps round to 1, and substr would then compare text from
    // the wrong place.
    ASSERT_NE(gap, std::string::npos);
    // Skips the two line breaks and takes 9 characters, the length of "It is the".
    EXPECT_EQ(c.message.substr(gap + 2, 9), "It is the");
    EXPECT_NE(c.message.find("File \u203A Revoke authorisation."), std::string::npos);
    EXPECT_TRUE(ui::confirmationOf(Question::lock).destructive);
    EXPECT_FALSE(ui::confirmationOf(Question::resetAUCache).destructive);
}

TEST_F(WindowDialogsTest, EveryNewReportOpensTheSheetAndReturnClosesIt) {
    store->setReport(OpReport({"Enabled: A.vst3", "Enabled: A.vst3"}, {}, {"a note"}));
    QApplication::processEvents();
    ui::ReportSheet* sheet = window->reportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->heading(), QStringLiteral("Done"));
    // Equal lines are all listed.
    EXPECT_EQ(sheet->lines(), (QStringList{QStringLiteral("Enabled: A.vst3"),
                                           QStringLiteral("Enabled: A.vst3"), QStringLiteral("a note")}));
    // Return does two things, checked below: the sheet goes, and the Store's report is cleared
    // with it.
    QTest::keyClick(sheet, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(window->reportSheet(), nullptr);
    EXPECT_FALSE(store->report().has_value());

    // The next report opens it again; one that arrives while a sheet is open replaces it.
    OpReport failed({"Disabled: B.vst3"}, {OpFailure("C.vst3", "No permission")}, {});
    // Kept in a variable, as is the next one, so that the sheet's reportId() can be compared with
    // the id of the report it should show.
    store->setReport(failed);
    QApplication::processEvents();
    ASSERT_NE(window->reportSheet(), nullptr);
    EXPECT_EQ(window->reportSheet()->heading(), QStringLiteral("Completed with some errors"));
    EXPECT_EQ(window->reportSheet()->reportId(), failed.id);
    const OpReport next({"Enabled: D.vst3"}, {}, {});
    // Set while the first sheet is still open. Closing a sheet by Return clears the Store's
    // report, so the replaced sheet must go without doing the same to its successor.
    store->setReport(next);
    QApplication::processEvents();
    ASSERT_NE(window->reportSheet(), nullptr);
    EXPECT_EQ(window->reportSheet()->reportId(), next.id);
    EXPECT_TRUE(store->report().has_value()) << "closing the old sheet must not drop the new report";
    QTest::keyClick(window->reportSheet(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(store->report().has_value());
}

TEST_F(WindowDialogsTest, ReportContentListsSuccessesThenFailuresThenNotes) {
    const ui::ReportContent empty = ui::reportContent(OpReport());
    EXPECT_EQ(empty.heading, "Done");
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.footnote, "") << "no DAW is open and no plugin changed";
    EXPECT_EQ(empty.button, "OK");

    const ui::ReportContent mixed =
        ui::reportContent(OpReport({"ok 1", "ok 2"}, {OpFailure("bad", "why")}, {"note"}));
    EXPECT_EQ(mixed.heading, "Completed with some errors");
    EXPECT_EQ(mixed.headingColor, "orange");
    // Two successes, one failure and one note make 4 lines: indexes 0 and 1, then 2, then 3. The
    // assert guards the indexing below.
    ASSERT_EQ(mixed.lines.size(), 4u);
    EXPECT_EQ(mixed.lines[0].text, "ok 1");
    EXPECT_EQ(mixed.lines[2].kind, ui::ReportLine::Kind::failed);
    EXPECT_EQ(mixed.lines[2].reason, "why");
    EXPECT_EQ(mixed.lines[3].symbol, "info.circle");
}

TEST_F(WindowDialogsTest, TheOverlayKeepsClicksFromTheWindowWhileWorking) {
    // The banner needs both: no rule in place and a system plug-in among the scanned bundles.
    recorder.unlocked = false;
    scan({Bundle("Alpha", "Acme").system()});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QPushButton* authorise = window->content()->banner()->button();
    ASSERT_TRUE(authorise->isVisible());
    // Taken in window coordinates while the button is in sight, so both clicks below land on the
    // same point.
    const QPoint at = authorise->mapTo(window.get(), authorise->rect().center());

    startWork();
    QApplication::processEvents();
    ASSERT_TRUE(window->overlay()->isVisible());
    EXPECT_EQ(window->overlay()->geometry(), window->rect());
    // Sent to the native window and not to the button, so Qt itself picks the widget under the
    // point. A click sent straight to the button would bypass the overlay and prove nothing.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_FALSE(asked(Question::unlock)) << "a click went through the overlay";

    finishWork();
    EXPECT_FALSE(window->overlay()->isVisible());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(asked(Question::unlock)) << "the same click reaches the banner once the work is done";
    ASSERT_NE(window->confirmation(Question::unlock), nullptr);
    window->confirmation(Question::unlock)->reject();
    QApplication::processEvents();
    EXPECT_FALSE(asked(Question::unlock));
}

// Quitting while a batch runs: the window stays and says it is finishing, closes once the batch
// has ended and its outcome is in, and a close without work closes at once.
TEST_F(WindowDialogsTest, QuittingWhileWorkingFinishesTheBatchFirst) {
    scan({Bundle("Alpha", "Acme")});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startWork();
    ASSERT_TRUE(window->overlay()->isVisible());
    EXPECT_EQ(window->overlay()->text(), QStringLiteral("Working…"));

    // close() returns false when the window refuses its close event; the request is remembered, as
    // the end of the batch shows.
    EXPECT_FALSE(window->close());
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->overlay()->text(),
              QStringLiteral("Sorvana is finishing the changes to your files, then it quits…"));
    // Still 0 because the action waits at the gate, so the refusal was given with the work
    // unfinished.
    EXPECT_EQ(recorder.grants, 0);

    // Opens only the gate. finishWork() would also clear the report, which is expected below to be
    // there.
    recorder.actionGate.release();
    // No second close() is made: the window has to hide by itself once the work has ended.
    ASSERT_TRUE(test::spinUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(recorder.grants, 1);
    EXPECT_TRUE(store->report().has_value());
    EXPECT_EQ(window->overlay()->text(), QStringLiteral("Working…"));

    // Shown again for the other case: with nothing running, close() is accepted at once.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    EXPECT_TRUE(window->close());
}

TEST_F(WindowDialogsTest, TheBannerShowsOnlyForSystemPluginsWithoutTheRule) {
    const struct {
        const char* name;
        bool system, unlocked, shown;
    } rows[] = {
        {"system plugins, no rule", true, false, true},
        {"system plugins, rule in place", true, true, false},
        {"no system plugins", false, false, false},
    };
    for (const auto& r : rows) {
        recorder.unlocked = r.unlocked;
        Bundle b("Alpha", "Acme");
        if (r.system) b.system();
        scan({b});
        // isHidden() and not isVisible(): this test never shows the window, and a child of an
        // unshown window is never visible, even when the banner is meant to be there.
        EXPECT_EQ(!window->content()->banner()->isHidden(), r.shown) << r.name;
        EXPECT_EQ(window->state().showsUnlockBanner(), r.shown) << r.name;
    }
}

TEST_F(WindowDialogsTest, NoticesSpeakInTheNumberOfTheApplications) {
    EXPECT_EQ(ui::dawWarningText({}), "");
    EXPECT_EQ(
        ui::dawWarningText({"Logic Pro"}),
        "Logic Pro is open. Close it before disabling or removing plugins: it may keep them in use or miss "
        "the change.");
    EXPECT_EQ(
        ui::dawWarningText({"Ableton Live", "Logic Pro"}),
        "Ableton Live and Logic Pro are open. Close them before disabling or removing plugins: they may "
        "keep them in use or miss the change.");
    // Three names check the list form too: a comma between the first two, "und" before the last.
    L10n::useLanguage("de");
    EXPECT_EQ(
        ui::dawWarningText({"Ableton Live", "Logic Pro", "REAPER"}),
        "Ableton Live, Logic Pro und REAPER sind geöffnet. Schließe sie, bevor du Plug-ins deaktivierst "
        "oder entfernst: Sie könnten sie in Gebrauch halten oder die Änderung nicht bemerken.");
    // The language is set by a static call and would outlast the check above. That check is an
    // EXPECT, so this line is reached even when it fails.
    L10n::useLanguage("en");
}

}  // namespace
}  // namespace sorvana
