// How the window tells what an action did: a banner that fades, with Undo, for a disable, enable,
// release or undo that went through; the sheet for failures, notes and trashes; the note on
// rescanning only when an open DAW loads what changed; the export's banner; and the Undo command
// that names what it puts back.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "UiSupport.h"
#include "fileops/Undo.h"
#include "ui/common/Banner.h"
#include "ui/window/Commands.h"
#include "ui/window/ReportContent.h"
#include "ui/window/ReportSheet.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::CommandId;
using ui::ReportShow;

// Each plug-in has a path in the live folder and one in its disabled counterpart. The direction of
// a move between the two is what makes it a disable or an enable.
const std::string kKeys = "/Users/ann/Library/Audio/Plug-Ins/VST3/Glass Keys.vst3";
const std::string kKeysOff = "/Users/ann/Library/Audio/Plug-Ins Disabled/VST3/Glass Keys.vst3";
const std::string kVerb = "/Users/ann/Library/Audio/Plug-Ins/Components/Sky Verb.component";
const std::string kVerbOff = "/Users/ann/Library/Audio/Plug-Ins Disabled/Components/Sky Verb.component";
// Belongs to a plug-in without being one: a folder of presets with the same name. It serves to
// show what happens when an operation touches no plug-in.
const std::string kPresets = "/Users/ann/Library/Audio/Presets/Acme/Glass Keys";

// A report as the Store publishes it: every planned operation, each succeeded unless given.
OpReport reportOf(std::vector<FileOp> ops, std::vector<OpFailure> failed = {},
                  std::vector<std::string> notes = {}) {
    OpReport r;
    for (const FileOp& op : ops) r.succeeded.push_back(op.label());
    r.failed = std::move(failed);
    r.notes = std::move(notes);
    // Moved last, because the labels above are taken from ops first.
    r.planned = std::move(ops);
    return r;
}

// Uses the shared window fixture as it is. Some tests hand finished reports to the text functions,
// which need no scan. The others go the whole way: the store performs a batch, settle lets its
// report arrive, and the window shows the banner or the sheet for it.
class ReportBannerTest : public test::WindowTest {};

TEST_F(ReportBannerTest, SuccessIsABannerAndFailuresNotesAndTrashesKeepTheSheet) {
    // One row for each kind of batch. The banner sentence and the undo flag are compared for
    // banner rows alone, so the sheet rows carry an empty text and false.
    const struct {
        const char* name;
        OpReport report;
        ReportShow shows;
        const char* banner;  // its sentence, for a banner
        bool undo;
    } rows[] = {
        {"disable", reportOf({FileOp::move(kKeys, kKeysOff)}), ReportShow::banner, "Disabled: Glass Keys",
         true},
        {"disable two", reportOf({FileOp::move(kKeys, kKeysOff), FileOp::move(kVerb, kVerbOff)}),
         ReportShow::banner, "Disabled: Glass Keys and Sky Verb", true},
        {"enable", reportOf({FileOp::move(kKeysOff, kKeys)}), ReportShow::banner, "Enabled: Glass Keys",
         true},
        {"release", reportOf({FileOp::releaseQuarantine(kKeys)}), ReportShow::banner,
         "Released from quarantine: Glass Keys", true},
        // An undo is told too, but offers no undo of itself.
        {"undo", reportOf({FileOp::restore(kKeysOff, kKeys)}), ReportShow::banner, "Put back: Glass Keys",
         false},
        {"trash", reportOf({FileOp::trash(kKeys)}), ReportShow::sheet, "", false},
        {"trash and forget", reportOf({FileOp::trash(kKeys), FileOp::forgetReceipt("com.acme.keys")}),
         ReportShow::sheet, "", false},
        {"disable that failed",
         reportOf({FileOp::move(kKeys, kKeysOff)}, {OpFailure("Glass Keys.vst3", "Permission denied.")}),
         ReportShow::sheet, "", false},
        {"disable with a note",
         reportOf({FileOp::move(kKeys, kKeysOff)}, {}, {"The history could not be updated."}),
         ReportShow::sheet, "", false},
        {"disable and trash", reportOf({FileOp::move(kKeys, kKeysOff), FileOp::trash(kPresets)}),
         ReportShow::sheet, "", false},
        // No batch behind it (the access rule): the sheet, as before.
        {"no batch", OpReport({"granted"}, {}, {}), ReportShow::sheet, "", false},
    };
    for (const auto& r : rows) {
        // Adds the row's name to a failure, which would otherwise point at the same line for each
        // row.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ui::reportShowsAs(r.report), r.shows);
        // A report meant for the sheet has no banner sentence to compare.
        if (r.shows != ReportShow::banner) continue;
        EXPECT_EQ(ui::bannerText(r.report), r.banner);
        EXPECT_EQ(ui::bannerOffersUndo(r.report), r.undo);
    }
}

TEST_F(ReportBannerTest, TheWindowShowsTheBannerForADisableAndTheSheetForATrash) {
    scan({Bundle("Glass Keys", "Acme")});
    // The whole path this time: the store runs the move through the recorder and publishes the
    // report the window reacts to.
    store->perform({FileOp::move(kKeys, kKeysOff)}, false);
    settle();
    ui::Banner* banner = window->banner();
    ASSERT_NE(banner, nullptr);
    // isVisibleTo asks whether the banner would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(banner->isVisibleTo(window.get()));
    EXPECT_EQ(window->reportSheet(), nullptr) << "no modal sheet for a change that went through";
    EXPECT_EQ(banner->text(), QStringLiteral("Disabled: Glass Keys"));
    EXPECT_TRUE(banner->detail().isEmpty()) << "no DAW is open";
    EXPECT_TRUE(banner->actionButton()->isVisibleTo(banner));
    EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Undo"));
    EXPECT_TRUE(banner->isCountingDown()) << "it fades on its own";
    // The report is the banner's until it goes.
    ASSERT_TRUE(store->report().has_value());
    // Closing the banner must also clear the report in the store, as the checks below show. A
    // report left there would outlive the message that told it.
    banner->closeButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    EXPECT_FALSE(store->report().has_value());

    // A trash keeps the sheet, and a newer report sends the banner away.
    store->perform({FileOp::move(kKeys, kKeysOff)}, false);
    settle();
    ASSERT_TRUE(banner->isVisibleTo(window.get()));
    // Performed while the banner for the disable is still up, so the window has to take that one
    // down and open the sheet.
    store->perform({FileOp::trash(kKeys)}, false);
    settle();
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    ASSERT_NE(window->reportSheet(), nullptr);
    EXPECT_EQ(window->reportSheet()->heading(), QStringLiteral("Done"));

    // A failure too.
    window->reportSheet()->accept();
    // The old sheet is closed and its events delivered, so that the sheet found after the failure
    // is a new one.
    QApplication::processEvents();
    // The move is the same one that gave a banner earlier, so what brings the sheet this time is
    // the failure and not the kind of operation.
    recorder.throwInPerform = true;
    store->perform({FileOp::move(kKeys, kKeysOff)}, false);
    settle();
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    ASSERT_NE(window->reportSheet(), nullptr);
}

TEST_F(ReportBannerTest, TheBannersUndoPutsBackWhatItTold) {
    // Makes the recorder keep a history. Undo works from the recorded batch, so without it the
    // button would have nothing to put back.
    recorder.journaled = true;
    scan({Bundle("Glass Keys", "Acme")});
    store->perform({FileOp::move(kKeys, kKeysOff)}, false);
    settle();
    ui::Banner* banner = window->banner();
    ASSERT_TRUE(banner->isVisibleTo(window.get()));
    ASSERT_TRUE(banner->actionButton()->isEnabled());
    banner->actionButton()->click();
    settle();
    // The disable is the first batch and its undo the second: an undo is performed like any other
    // change and leaves a batch too.
    ASSERT_EQ(recorder.batches.size(), 2u);
    // The restore names the place where the plug-in is now and the place it goes back to, the
    // reverse of the move's two paths.
    EXPECT_EQ(recorder.batches.back(), std::vector<FileOp>{FileOp::restore(kKeysOff, kKeys)});
    // The undo is told in its turn, without an Undo of its own.
    ASSERT_TRUE(banner->isVisibleTo(window.get()));
    EXPECT_EQ(banner->text(), QStringLiteral("Put back: Glass Keys"));
    // Otherwise undoing an undo could go on back and forth between the two folders.
    EXPECT_FALSE(banner->actionButton()->isVisibleTo(banner));
}

TEST_F(ReportBannerTest, TheRescanNoteNamesTheOpenDAWsOnlyWhenAPluginChanged) {
    // The note needs two things at once, a changed plug-in and an open DAW. The first three checks
    // below take away one or the other and expect an empty note.
    const OpReport plugin = reportOf({FileOp::move(kKeys, kKeysOff)});
    const OpReport presetsOnly = reportOf({FileOp::trash(kPresets)});
    const std::vector<std::string> none, live = {"Ableton Live"}, two = {"Logic Pro", "REAPER"};
    EXPECT_EQ(ui::dawRescanNote(plugin, none), "");
    EXPECT_EQ(ui::dawRescanNote(presetsOnly, live), "") << "a DAW does not load presets at launch";
    // This report has no planned operations, so no plug-in is known to have changed, whatever is
    // open.
    EXPECT_EQ(ui::dawRescanNote(OpReport({"granted"}, {}, {}), live), "");
    // One DAW takes the singular, and its own menu path for rescanning is added at the end.
    EXPECT_EQ(ui::dawRescanNote(plugin, live),
              "Ableton Live is open and reads plugins at launch: restart it or rescan its plugins to see the "
              "change. In Ableton Live, use Preferences › Plug-Ins › Rescan.");
    // Two names are joined by "and" and the verbs turn plural. No menu path follows here.
    EXPECT_EQ(
        ui::dawRescanNote(plugin, two),
        "Logic Pro and REAPER are open and read plugins at launch: restart them or rescan their plugins "
        "to see the change.");
    // The sheet shows it only then.
    EXPECT_EQ(ui::reportContent(plugin).footnote, "");
    // Built without a list of open DAWs, which counts as none being open. The next sheet gets the
    // same report with one open, so the footnote comes from the list alone.
    ui::ReportSheet quiet(reportOf({FileOp::trash(kKeys)}), window.get());
    EXPECT_TRUE(quiet.footnote().isEmpty());
    ui::ReportSheet told(reportOf({FileOp::trash(kKeys)}), window.get(), live);
    EXPECT_TRUE(told.footnote().startsWith(QStringLiteral("Ableton Live is open")));
}

TEST_F(ReportBannerTest, AnExportSaysWhereTheFileWentAndShowsIt) {
    const std::string file = tmp.user("Desktop/Sorvana inventory.csv");
    // The export writes a real file, so its folder has to exist in the temporary root.
    tmp.mkdirs(tmp.user("Desktop"));
    // The services are passed when a window is built, so a new window is needed for the chooser
    // below. The old one goes first, so that two windows do not react to the same store.
    window.reset();
    ui::WindowServices services;
    // Answers with the path at once, in place of a save dialog.
    services.chooseFile = [file](const std::string&) { return std::optional<std::string>(file); };
    services.reveal = [this](const std::string& path) { recorder.revealed.push_back(path); };
    window = std::make_unique<ui::MainWindow>(*store, services);
    scan({Bundle("Glass Keys", "Acme")});
    window->action(CommandId::exportCSV)->trigger();
    QApplication::processEvents();
    ui::Banner* banner = window->banner();
    ASSERT_TRUE(banner->isVisibleTo(window.get()));
    EXPECT_EQ(banner->text(), QStringLiteral("Inventory exported to «Sorvana inventory.csv»."));
    // The sentence names just the file, and the full path goes on the second line.
    EXPECT_EQ(banner->detail(), QString::fromStdString(file));
    // The same button that offers Undo after a disable has another text and task here.
    EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Show in Finder"));
    EXPECT_EQ(window->reportSheet(), nullptr);
    // Showing the file also ends the banner, as its message has served its purpose.
    banner->actionButton()->click();
    EXPECT_EQ(recorder.revealed, std::vector<std::string>{file});
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
}

TEST_F(ReportBannerTest, UndoNamesWhatItPutsBackAndSaysWhyWhenItCannot) {
    recorder.journaled = true;
    scan({Bundle("Glass Keys", "Acme")});
    QAction* undo = window->action(CommandId::undo);
    // The history is empty: the command keeps its plain name, is disabled and gives the reason in
    // its tooltip.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_EQ(undo->toolTip(),
              QStringLiteral("Nothing to undo: the history holds no change that can still be put back."));
    // Qt menus do not show the tooltips of their actions unless told to, and the reason would then
    // stay unseen.
    EXPECT_TRUE(window->editMenu()->toolTipsVisible());

    // Two paths of one product, the plug-in and its presets. Both end in "Glass Keys", and the
    // title names it once.
    store->perform({FileOp::trash(kKeys), FileOp::trash(kPresets)}, false);
    settle();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Move to Trash of Glass Keys"));
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Sorvana keeps the history: undo works after a relaunch too."));
    L10n::useLanguage("de");
    // The title is composed at each call, so it follows a change of language at once. German puts
    // the verb last and the action in quotation marks.
    EXPECT_EQ(ui::undoTitle(*store), "„In den Papierkorb legen“ von Glass Keys widerrufen");
    L10n::useLanguage("en");
    // A trash opens the sheet, which is closed before the undo brings its own report.
    window->reportSheet()->accept();
    store->undoLast();
    settle();
    // The one batch has been put back and the undo cannot itself be undone, so the command returns
    // to its first state.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
}

TEST_F(ReportBannerTest, TheUndoTitleNamesTheActionAndItsPlugins) {
    // Builds a history batch with each operation marked as succeeded. The id, the time and the
    // "/x" in the entries are fillers that no title below shows.
    auto batch = [](std::vector<FileOp> ops, std::string time = "2026-12-16T11:58:00Z") {
        JournalBatch b{"id", std::move(time), std::nullopt, {}};
        for (FileOp& op : ops) b.entries.push_back({std::move(op), JournalEntry::Result::succeeded, "/x"});
        return b;
    };
    const struct {
        const char* name;
        JournalBatch batch;
        // Whether the batch is from before this launch. It adds "(previous session)" to the title
        // and changes nothing else.
        bool earlier;
        const char* title;
    } rows[] = {
        {"trash with its files", batch({FileOp::trash(kKeys), FileOp::trash(kPresets)}), false,
         "Undo Move to Trash of Glass Keys"},
        {"disable", batch({FileOp::move(kKeys, kKeysOff), FileOp::move(kVerb, kVerbOff)}), false,
         "Undo Disable of Glass Keys and Sky Verb"},
        {"enable", batch({FileOp::move(kKeysOff, kKeys)}), false, "Undo Enable of Glass Keys"},
        {"release", batch({FileOp::releaseQuarantine(kKeys)}), false,
         "Undo Release from Quarantine of Glass Keys"},
        {"leftovers only", batch({FileOp::trash(kPresets)}), false, "Undo Move to Trash of Glass Keys"},
        {"many", batch({FileOp::trash(kKeys), FileOp::trash(kVerb), FileOp::trash("/a/Cosmos.vst")}), false,
         "Undo Move to Trash of Glass Keys and 2 more"},
        {"from before this launch", batch({FileOp::trash(kKeys)}), true,
         "Undo Move to Trash of Glass Keys (previous session)"},
    };
    // Up to two plug-ins are named in full. With three, the first is named and the rest counted, 3
    // - 1 = 2, hence "and 2 more". A batch of leftovers alone takes its name from the folder's
    // last part.
    for (const auto& r : rows) EXPECT_EQ(Undo::undoTitle(r.batch, r.earlier), r.title) << r.name;
}

}  // namespace
}  // namespace sorvana
