// What the window tells about the projects that use a product: the table's column, the detail's
// list, and the warnings wherever a product is disabled or trashed.
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <chrono>

#include "UiSupport.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/bulk/MultiDetailView.h"
#include "ui/common/Controls.h"
#include "ui/common/UsageWarning.h"
#include "ui/detail/ProductDetail.h"
#include "ui/detail/ProjectsList.h"
#include "ui/detail/SectionTitle.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"

namespace sorvana {
namespace {

using test::Bundle;

// Builds a project as if it had been read, with nothing on disk. Each pair becomes one reference,
// in the order given, so a product used in two formats puts two references into one project and
// must still count as one project there.
projects::ProjectFile project(const std::string& path,
                              std::vector<std::pair<std::string, PluginFormat>> plugins) {
    projects::ProjectFile p;
    p.path = path;
    p.daw = projects::Daw::reaper;
    // Noon UTC falls on 1 January in time zones from UTC-12 up to just short of UTC+12, so the day
    // expected in the captions does not hang on where the test runs.
    p.saved =
        std::chrono::system_clock::time_point(std::chrono::seconds(1767268800));  // noon, 1 January 2026
    for (const auto& [name, format] : plugins) {
        // Maker and identity codes keep their defaults: name, format and file name are enough here
        // to match a reference to the scanned product.
        projects::PluginReference r;
        r.format = format;
        r.name = name;
        r.fileName = name + "." + PluginFormats::fileExtension(format);
        p.references.push_back(r);
    }
    return p;
}

// Runs the real store and window on made-up projects. A test fills found, a scan leads the store
// to ask the recorder for projects, and the callback set below answers with a copy. Tests that
// need the moment before the answer hold recorder.projectGate and release it later, then wait for
// the store and let the event loop run before looking at any widget.
class ProjectUsageViewsTest : public test::WindowTest {
protected:
    void SetUp() override {
        // Set before the base SetUp runs, so that whatever it builds already finds the callback.
        // It returns a copy made under the lock, since a read may run on another thread while the
        // test replaces the list.
        recorder.projects = [this] {
            std::lock_guard lock(recorder.mutex);
            return found;
        };
        test::WindowTest::SetUp();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the gate held, and the read behind it
        // would still be waiting during the teardown. For tests that already let go this is a
        // second release.
        recorder.projectGate.release();
        test::WindowTest::TearDown();
    }

    // Scans the bundles, then waits for the projects to be read.
    void scanWithProjects(std::vector<PluginBundle> bundles, std::vector<projects::ProjectFile> projects) {
        {
            // The list has to be in place before the scan, because the project read that follows
            // takes its copy from it.
            std::lock_guard lock(recorder.mutex);
            found = std::move(projects);
        }
        scan(std::move(bundles));
        ASSERT_TRUE(test::spinUntil([&] { return !store->isScanningProjects(); }));
        // The store being done does not mean the widgets have caught up: events still in the queue
        // are delivered here.
        QApplication::processEvents();
    }
    // Three bundles but two products: the VST3 and the AU of Big Synth are joined into one.
    std::vector<PluginBundle> twoProducts() {
        return {Bundle("Big Synth", "Acme"), Bundle("Big Synth", "Acme", PluginFormat::au),
                Bundle("Clean EQ", "Acme")};
    }
    // Three references in two projects, all to Big Synth. Clean EQ appears in none, which makes it
    // the unused product in these tests.
    std::vector<projects::ProjectFile> twoProjects() {
        return {project("/songs/Night Drive.rpp",
                        {{"Big Synth", PluginFormat::vst3}, {"Big Synth", PluginFormat::au}}),
                project("/songs/Sunrise.rpp", {{"Big Synth", PluginFormat::au}})};
    }
    // The reference points into the store's own list, so use it at once and do not keep it across
    // a scan. An unknown name records a failure and falls back on the first product, which needs a
    // list that is not empty.
    const PluginProduct& productNamed(const std::string& name) {
        for (const PluginProduct& p : store->products())
            if (p.name == name) return p;
        ADD_FAILURE() << "no product " << name;
        return store->products().front();
    }
    // The detail follows the selection through the event loop, so the pointer is fetched after the
    // events ran. It can be null, and one from an earlier selection should not be used again.
    ui::ProductDetail* select(const std::string& name) {
        state().setSelection({productNamed(name).id});
        QApplication::processEvents();
        return window->detail()->productDetail();
    }
    ui::MarkBarView& markBar() { return *window->content()->markBar(); }
    // Finds the row by product id, so the answer is the same however the table is sorted.
    QString cell(const std::string& name, int column) {
        ui::ProductTableModel& model = window->content()->table()->productModel();
        return model.index(model.rowOf(productNamed(name).id), column).data().toString();
    }

    // Guarded by recorder.mutex: tests write it, the callback in SetUp reads it.
    std::vector<projects::ProjectFile> found;
};

TEST_F(ProjectUsageViewsTest, TheProjectsColumnCountsOnceProjectsWereReadAndSortsByCount) {
    // Held before the scan starts, otherwise the read could finish before the empty cells are
    // looked at.
    recorder.projectGate.hold();
    scan(twoProducts());
    // Before any project is read, no count: zero would say no project uses it.
    EXPECT_EQ(cell("Big Synth", ui::kProjectsColumn), QString());
    EXPECT_EQ(cell("Clean EQ", ui::kProjectsColumn), QString());
    {
        // Filled while the gate still holds, so the read that goes on after the release returns
        // these two projects.
        std::lock_guard lock(recorder.mutex);
        found = twoProjects();
    }
    recorder.projectGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanningProjects(); }));
    QApplication::processEvents();
    // Night Drive refers to Big Synth twice and Sunrise once: three references, yet the cell
    // counts two projects.
    EXPECT_EQ(cell("Big Synth", ui::kProjectsColumn), QStringLiteral("2"));
    EXPECT_EQ(cell("Clean EQ", ui::kProjectsColumn), QStringLiteral("0"));

    ui::ProductTableModel& model = window->content()->table()->productModel();
    EXPECT_EQ(model.headerData(ui::kProjectsColumn, Qt::Horizontal, Qt::DisplayRole),
              QStringLiteral("Projects"));
    // Tests the one bit, as the value may also carry a vertical alignment.
    EXPECT_TRUE(model.headerData(ui::kProjectsColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                Qt::AlignRight);
    EXPECT_TRUE(model.index(0, ui::kProjectsColumn).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // With false the highest count comes first, 2 before 0. Sorting by name from A would also put
    // Big Synth on top, so it takes the reversed order below, with Clean EQ first, to show that
    // the count decides.
    state().setSortOrder({{SortField::projects, false}});
    QApplication::processEvents();
    EXPECT_EQ(model.productAt(0)->name, "Big Synth");
    state().setSortOrder({{SortField::projects, true}});
    QApplication::processEvents();
    EXPECT_EQ(model.productAt(0)->name, "Clean EQ");
}

TEST_F(ProjectUsageViewsTest, TheDetailListsTheProjectsUsingTheProductAndWarnsByItsButtons) {
    scanWithProjects(twoProducts(), twoProjects());
    ui::ProductDetail* d = select("Big Synth");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->projectsBlock()->isHidden());
    EXPECT_EQ(d->projectsTitle()->title(), QStringLiteral("Used in projects"));
    EXPECT_EQ(d->projectsTitle()->trailing(), QStringLiteral("2"));
    EXPECT_TRUE(d->projectsNote()->isHidden());
    const ui::ProjectRowsModel& rows = d->projectsList()->rowsModel();
    ASSERT_EQ(rows.rowCount(), 2);
    // The name is the path without its folder and extension: "/songs/Night Drive.rpp" gives "Night
    // Drive".
    EXPECT_EQ(rows.rows()[0].name, QStringLiteral("Night Drive"));
    // The DAW, the date saved (in this language's short form), the formats of this product it uses.
    const QString date = QLocale(QStringLiteral("en")).toString(QDate(2026, 1, 1), QLocale::ShortFormat);
    EXPECT_EQ(rows.rows()[0].caption, QStringLiteral("REAPER · ") + date + QStringLiteral(" · VST3, AU"));
    EXPECT_EQ(rows.rows()[1].caption, QStringLiteral("REAPER · ") + date + QStringLiteral(" · AU"));
    EXPECT_EQ(d->usageWarning()->text(), QStringLiteral("Used in 2 projects: Night Drive and Sunrise."));
    EXPECT_FALSE(d->usageWarning()->isHidden());

    // The row's magnifier shows the project file.
    QListView* list = d->projectsList()->list();
    // The click below goes to a position inside the list, so the list is scrolled into view and
    // laid out before its row is measured.
    d->scrollArea()->ensureWidgetVisible(list);
    QApplication::processEvents();
    const QRect row = list->visualRect(rows.index(1));
    const QSize reveal = ui::revealButtonSize();
    // Aims at the middle of the magnifier, which sits one pixel in from the row's right edge. With
    // a right edge at 299 and a button 20 wide, x is 299 - 1 - 10 = 288.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 1 - reveal.width() / 2, row.center().y()));
    EXPECT_EQ(recorder.revealed, std::vector<std::string>{"/songs/Sunrise.rpp"});

    // The confirmation says it too; nothing is refused.
    QTest::mouseClick(d->trashButton(), Qt::LeftButton);
    ASSERT_NE(d->confirmation(), nullptr);
    // The two line breaks make the warning a paragraph of its own. The text before it is not this
    // test's concern, hence contains.
    EXPECT_TRUE(d->confirmation()->informativeText().contains(
        QStringLiteral("\n\nUsed in 2 projects: Night Drive and Sunrise.")))
        << d->confirmation()->informativeText().toStdString();
    // Closed before the selection changes, so that the confirmation found for Clean EQ further
    // down is a new one.
    d->confirmation()->reject();
    QApplication::processEvents();

    d = select("Clean EQ");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->projectsNote()->text(), QStringLiteral("Not used by any project"));
    EXPECT_FALSE(d->projectsNote()->isHidden());
    EXPECT_TRUE(d->projectsList()->isHidden());
    EXPECT_TRUE(d->usageWarning()->isHidden());
    QTest::mouseClick(d->trashButton(), Qt::LeftButton);
    ASSERT_NE(d->confirmation(), nullptr);
    // Not even the word may appear: a product without projects gets no sentence about them, such
    // as one with a count of zero.
    EXPECT_FALSE(d->confirmation()->informativeText().contains(QStringLiteral("project")));
    d->confirmation()->reject();
}

TEST_F(ProjectUsageViewsTest, WhileTheFirstReadRunsTheDetailSaysSoAndALongListShowsItsStart) {
    recorder.projectGate.hold();
    std::vector<projects::ProjectFile> many;
    // The numbers run from 10 to 20, all with two digits, so that order by text and order by
    // number agree. "Song 9" would sort after "Song 10".
    for (int i = 0; i < 11; ++i)
        many.push_back(
            project("/songs/Song " + std::to_string(10 + i) + ".rpp", {{"Big Synth", PluginFormat::vst3}}));
    {
        std::lock_guard lock(recorder.mutex);
        found = many;
    }
    scan(twoProducts());
    ui::ProductDetail* d = select("Big Synth");
    ASSERT_NE(d, nullptr);
    // Until the read ends, the detail claims neither use nor non-use: a note stands in for the
    // list and the warning stays away.
    EXPECT_EQ(d->projectsNote()->text(), QStringLiteral("Reading projects…"));
    EXPECT_TRUE(d->projectsList()->isHidden());
    EXPECT_TRUE(d->usageWarning()->isHidden());

    recorder.projectGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanningProjects(); }));
    QApplication::processEvents();
    ASSERT_EQ(window->detail()->productDetail(), d);  // the same detail, filled in
    EXPECT_TRUE(d->projectsNote()->isHidden());
    ui::ProjectsList* list = d->projectsList();
    EXPECT_EQ(list->shownRows(), ui::ProjectsList::kFirstRows);
    // Of 11 projects 3 are left over, so kFirstRows has to be 8 for this text to hold.
    EXPECT_EQ(list->moreButton()->text(), QStringLiteral("Show 3 more projects"));
    // The warning has its own limit, apart from the list's: five names, then the rest as a number,
    // 11 - 5 = 6.
    EXPECT_EQ(d->usageWarning()->text(),
              QStringLiteral("Used in 11 projects: Song 10, Song 11, Song 12, Song 13, Song 14 and 6 more."));
    // One click opens the whole list, not a further portion of it.
    list->moreButton()->click();
    EXPECT_EQ(list->shownRows(), 11);
    EXPECT_TRUE(list->moreButton()->isHidden());
}

TEST_F(ProjectUsageViewsTest, TheMarkBarAndTheBulkSheetWarnOnlyWhenATickedProductIsUsed) {
    scanWithProjects(twoProducts(), twoProjects());
    ui::MarkBarView& bar = markBar();
    store->setMarked(productNamed("Clean EQ").id, true);
    QApplication::processEvents();
    EXPECT_TRUE(bar.usageWarning()->isHidden());
    bar.trashButton()->click();
    ASSERT_NE(bar.sheet(), nullptr);
    // The sheet has no warning label at all here, whereas the bar keeps its label and hides it.
    EXPECT_EQ(bar.sheet()->usageWarning(), nullptr);
    bar.sheet()->reject();
    // A closed sheet may be gone or merely hidden, so both count as closed. Waiting keeps the next
    // trash click from meeting the old sheet.
    ASSERT_TRUE(test::spinUntil([&] { return bar.sheet() == nullptr || !bar.sheet()->isVisible(); }));

    store->setMarked(productNamed("Big Synth").id, true);
    QApplication::processEvents();
    EXPECT_FALSE(bar.usageWarning()->isHidden());
    // Two products are ticked now, and the number is that of ticked products in use, not of
    // projects: Big Synth is in two projects and still gives 1.
    EXPECT_EQ(bar.usageWarning()->text(), QStringLiteral("1 used in projects"));
    EXPECT_EQ(bar.usageWarning()->toolTip(),
              QStringLiteral("1 of these plugins is used in projects: Big Synth."));
    // The ticked products' detail says it above its buttons.
    ASSERT_NE(window->detail()->multiDetail(), nullptr);
    ASSERT_NE(window->detail()->multiDetail()->usageWarning(), nullptr);
    EXPECT_EQ(window->detail()->multiDetail()->usageWarning()->text(),
              QStringLiteral("1 of these plugins is used in projects: Big Synth."));
    bar.trashButton()->click();
    ASSERT_NE(bar.sheet(), nullptr);
    ASSERT_NE(bar.sheet()->usageWarning(), nullptr);
    EXPECT_EQ(bar.sheet()->usageWarning()->text(),
              QStringLiteral("1 of these plugins is used in projects: Big Synth."));
    bar.sheet()->reject();
}

// Leaves recorder.projects unset, which is the whole difference from the fixture above, whose
// SetUp would install the callback.
class NoProjectsTest : public test::WindowTest {};

TEST_F(NoProjectsTest, WithoutProjectReadingTheDetailHasNoProjectsBlock) {
    scan({Bundle("Big Synth", "Acme")});
    state().setSelection({store->products().front().id});
    QApplication::processEvents();
    ui::ProductDetail* d = window->detail()->productDetail();
    ASSERT_NE(d, nullptr);
    // The whole block goes, title included. A note that no project uses the product would be a
    // claim nobody checked.
    EXPECT_TRUE(d->projectsBlock()->isHidden());
    EXPECT_TRUE(d->usageWarning()->isHidden());
}

}  // namespace
}  // namespace sorvana
