// The window's side of the user's projects: the Settings window and its folders, the missing
// plug-ins view, the sidebar's project entries and the progress line.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "UiSupport.h"
#include "projects/ProjectIndex.h"
#include "state/SidebarEntries.h"
#include "ui/common/Placeholder.h"
#include "ui/common/ProjectTexts.h"
#include "ui/common/ShownPath.h"
#include "ui/common/Text.h"
#include "ui/missing/MissingList.h"
#include "ui/missing/MissingView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/sidebar/SidebarList.h"
#include "ui/sidebar/SidebarModel.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/window/ContentColumn.h"

namespace sorvana {
namespace {

using test::Bundle;
using test::spinUntil;
using ui::CommandId;

// The maker is always "Acme" and the file name is built from name and format, so a caller sets
// only what its case needs. The class id and Audio Unit codes keep their defaults; a test that
// checks identities fills them in on the returned value.
projects::PluginReference reference(const std::string& name, PluginFormat format = PluginFormat::vst3) {
    projects::PluginReference r;
    r.format = format;
    r.name = name;
    r.maker = "Acme";
    r.fileName = name + "." + PluginFormats::fileExtension(format);
    return r;
}

// No unreadable reason is set, so the project counts as read, even with an empty reference list.
projects::ProjectFile project(const std::string& path, std::vector<projects::PluginReference> refs) {
    projects::ProjectFile p;
    p.path = path;
    p.daw = projects::Daw::reaper;
    p.references = std::move(refs);
    return p;
}

// Setting the reason makes this a project that was found but not read. It carries no references,
// so it adds to the unreadable count and names no plug-in.
projects::ProjectFile unreadable(const std::string& path, projects::Unreadable why) {
    projects::ProjectFile p;
    p.path = path;
    p.daw = projects::Daw::ableton;
    p.unreadable = why;
    return p;
}

// Runs a real Store and MainWindow over recorded plug-in scans and a fake project scan. A test
// fills found before start(), the fake scan returns it, and the test then checks the window, the
// Store and the recorded calls. A later change to found reaches the window only through another
// project scan.
class ProjectsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        // Only Alpha and Beta are installed, so a reference to any other name ends up missing, and
        // either of these two counts as unused when no project that was read refers to it.
        recorder.bundles = {Bundle("Alpha", "Acme"), Bundle("Beta", "Acme")};
        StoreServices s = recorder.services(tmp);
        // The folder goes directly to the Store and is not written to the preferences here. Stored
        // folders and folders in use are therefore separate things the tests can compare.
        s.projectFolders = std::vector<std::string>{"/songs"};
        s.scanProjects = [this](const std::vector<std::string>& folders,
                                const StoreServices::ProjectProgress&, platform::StopToken) {
            // found and askedFolders are shared with the test, so the callback holds the mutex
            // while it copies them. The counter rises before the result is returned, so a count
            // alone does not show that the Store has finished with the scan.
            std::lock_guard lock(mutex);
            ++projectScans;
            askedFolders = folders;
            projects::IndexResult r;
            r.projects = found;
            return r;
        };
        store = std::make_unique<Store>(std::move(s));
        ui::WindowServices services;
        services.preferences = preferences;
        // An empty optional stands for a cancelled file dialog, so no real dialog opens during a
        // test.
        services.chooseFile = [](const std::string&) { return std::optional<std::string>(); };
        services.reveal = [this](const std::string& path) { revealed.push_back(path); };
        // chosen is read at each call, so a test can change the answer between two clicks; an
        // empty value acts as a cancelled dialog.
        services.chooseFolder = [this] { return chosen; };
        window = std::make_unique<ui::MainWindow>(*store, services);
    }
    // The window was built on *store, so it must go first. Waiting for the global thread pool
    // comes before the fixture's members are destroyed, because the scan callback reaches the
    // mutex, found and the counter through this.
    void TearDown() override {
        window.reset();
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Starts the Store and waits for the project scan after its first plug-in scan.
    void start() {
        store->start();
        // All three conditions are needed: the counter shows that the project scan was reached,
        // and the two flags show that neither scan is still running. The flags alone could both be
        // false before the project scan has begun.
        ASSERT_TRUE(spinUntil(
            [&] { return projectScans >= 1 && !store->isScanning() && !store->isScanningProjects(); }));
        QApplication::processEvents();
    }
    // n is the total since SetUp, not the number of further scans. start() accounts for the first,
    // so the first change after it waits for 2.
    void waitForProjectScan(int n) {
        ASSERT_TRUE(spinUntil([&] { return projectScans >= n && !store->isScanningProjects(); }));
        QApplication::processEvents();
    }
    std::vector<std::string> storedFolders() const {
        // "(none)" tells an absent setting apart from a stored but empty list.
        return ui::storedProjectFolders(*preferences).value_or(std::vector<std::string>{"(none)"});
    }

    test::TempRoot tmp;
    test::Recorder recorder;
    std::shared_ptr<platform::Preferences> preferences = platform::memoryPreferences();
    std::mutex mutex;
    std::vector<projects::ProjectFile> found;
    std::vector<std::string> askedFolders;
    // Atomic because the waiting loops read it without taking the mutex.
    std::atomic<int> projectScans{0};
    std::optional<std::string> chosen;
    std::vector<std::string> revealed;
    std::unique_ptr<Store> store;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(ProjectsWindowTest, SettingsKeepTheFoldersAndEachChangeReadsTheProjectsAgain) {
    // Two readable files and one corrupt one give the summary "2 projects read, 1 could not be
    // read." and a single row in the unreadable list.
    found = {project("/songs/a.rpp", {reference("Alpha")}), project("/songs/b.rpp", {reference("Alpha")}),
             unreadable("/songs/Broken.als", projects::Unreadable::corrupt)};
    start();
    QAction* open = window->action(CommandId::settings);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(open->menuRole(), QAction::PreferencesRole);
    open->trigger();
    ui::SettingsWindow* settings = window->settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(settings->isModal());
    open->trigger();
    EXPECT_EQ(window->settings(), settings) << "one Settings window";

    ASSERT_EQ(settings->folderList()->count(), 1);
    EXPECT_EQ(settings->folderList()->item(0)->text(), ui::shownPath("/songs"));
    EXPECT_EQ(settings->summary()->text(), QStringLiteral("2 projects read, 1 could not be read."));
    ASSERT_EQ(settings->unreadableList()->topLevelItemCount(), 1);
    EXPECT_EQ(settings->unreadableList()->topLevelItem(0)->text(0), QStringLiteral("Broken.als"));
    EXPECT_EQ(settings->unreadableList()->topLevelItem(0)->text(1),
              ui::qs(projects::UnreadableReasons::text(projects::Unreadable::corrupt)));
    EXPECT_FALSE(settings->defaultsButton()->isEnabled()) << "the defaults are in use";

    // Added: stored, handed to the Store, read again.
    chosen = "/more";
    settings->addButton()->click();
    waitForProjectScan(2);
    EXPECT_EQ(storedFolders(), (std::vector<std::string>{"/songs", "/more"}));
    EXPECT_EQ(store->projectFolders(), (std::vector<std::string>{"/songs", "/more"}));
    EXPECT_EQ(askedFolders, (std::vector<std::string>{"/songs", "/more"}));
    EXPECT_EQ(settings->folderList()->count(), 2);
    // Choosing one already there, or cancelling, changes nothing.
    settings->addButton()->click();
    // With chosen empty, the next click takes the cancel path; the click before it offered "/more"
    // a second time.
    chosen.reset();
    settings->addButton()->click();
    EXPECT_EQ(storedFolders(), (std::vector<std::string>{"/songs", "/more"}));

    // Removed.
    EXPECT_FALSE(settings->removeButton()->isEnabled());
    // Remove needs a current row. Row 0 is "/songs", so "/more" is what remains.
    settings->folderList()->setCurrentRow(0);
    ASSERT_TRUE(settings->removeButton()->isEnabled());
    settings->removeButton()->click();
    waitForProjectScan(3);
    EXPECT_EQ(storedFolders(), std::vector<std::string>{"/more"});
    EXPECT_EQ(askedFolders, std::vector<std::string>{"/more"});

    // The next launch starts from what is stored.
    {
        StoreServices s;
        // This Store gets its folders from the preferences alone and is never started, so the
        // check covers only what its constructor takes over.
        s.projectFolders = ui::storedProjectFolders(*preferences);
        Store next(std::move(s));
        EXPECT_EQ(next.projectFolders(), std::vector<std::string>{"/more"});
    }

    // Back to the defaults: nothing stored any more.
    ASSERT_TRUE(settings->defaultsButton()->isEnabled());
    settings->defaultsButton()->click();
    waitForProjectScan(4);
    // Going back to the defaults removes the key instead of storing the default list, so an absent
    // key is what means "use the defaults".
    EXPECT_FALSE(preferences->contains(ui::kProjectFoldersKey));
    EXPECT_EQ(store->projectFolders(), projects::defaultFolders());
    EXPECT_FALSE(settings->defaultsButton()->isEnabled());

    // Escape closes it.
    QPointer<ui::SettingsWindow> guard(settings);
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(ProjectsWindowTest, MissingPluginsViewListsEachPluginWithItsProjects) {
    // The same name and maker appear as VST3 in a.rpp and as AU in b.rpp, which must merge into
    // one row with two formats, two identities and two projects. Alpha is installed and must not
    // appear.
    projects::PluginReference vapor = reference("Vapor Tape");
    vapor.maker = "Ghostline";
    vapor.classId = "56A9F0E2C31B4D7A9E0F112233445566";
    projects::PluginReference vaporAu = reference("Vapor Tape", PluginFormat::au);
    vaporAu.maker = "Ghostline";
    vaporAu.au = projects::AuCodes{"aufx", "Vapr", "Ghst"};
    found = {project("/songs/a.rpp", {vapor, reference("Gone")}),
             project("/songs/b.rpp", {reference("Alpha"), vaporAu})};
    start();
    window->state().setEntry(SidebarItem::missingPlugins());
    QApplication::processEvents();

    // The model: one row per plug-in, with every format and identity, projects in path order.
    const std::vector<ui::MissingRow> rows = ui::missingRows(store->projectUsage());
    ASSERT_EQ(rows.size(), 2u);
    // Vapor Tape comes before Gone in a.rpp, so this order shows that rows are sorted by name and
    // not by first appearance.
    EXPECT_EQ(rows[0].name, "Gone");
    EXPECT_EQ(rows[1].name, "Vapor Tape");
    EXPECT_EQ(rows[1].maker, "Ghostline");
    EXPECT_EQ(rows[1].formats, (std::vector<PluginFormat>{PluginFormat::vst3, PluginFormat::au}));
    EXPECT_EQ(rows[1].identities,
              (std::vector<std::string>{"VST3 56A9F0E2C31B4D7A9E0F112233445566", "AU aufx Vapr Ghst"}));
    ASSERT_EQ(rows[1].projects.size(), 2u);
    EXPECT_EQ(rows[1].projects[0].name, "a");
    EXPECT_EQ(rows[1].projects[0].daw, "REAPER");
    EXPECT_EQ(rows[1].projects[1].path, "/songs/b.rpp");
    EXPECT_EQ(ui::missingSubtitle(rows[1]), "Ghostline · VST3, AU");

    // The view shows them, and a project is shown in the Finder.
    ui::MissingView* view = window->content()->missingPlugins();
    ASSERT_EQ(window->content()->currentPage(), view);
    EXPECT_EQ(view->placeholder(), nullptr);
    ASSERT_EQ(view->tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* tape = view->tree()->topLevelItem(1);
    EXPECT_EQ(tape->text(0), QStringLiteral("Vapor Tape \u2014 Ghostline · VST3, AU · 2 projects"));
    EXPECT_EQ(tape->toolTip(0), QStringLiteral("VST3 56A9F0E2C31B4D7A9E0F112233445566\nAU aufx Vapr Ghst"));
    ASSERT_EQ(tape->childCount(), 2);
    EXPECT_FALSE(view->revealButton()->isEnabled());
    // Reveal is enabled once a project row is current. Child 1 is the second project in path
    // order, so the recorded path must be "/songs/b.rpp".
    view->tree()->setCurrentItem(tape->child(1));
    ASSERT_TRUE(view->revealButton()->isEnabled());
    view->revealButton()->click();
    EXPECT_EQ(revealed, std::vector<std::string>{"/songs/b.rpp"});
    // Projects are counted once however many plug-ins they lack: a.rpp lacks two and b.rpp one,
    // which gives 2 plugins in 2 projects.
    EXPECT_EQ(view->summary()->text(), QStringLiteral("2 missing plugins in 2 projects of 2 read."));

    // The sidebar counts them, and lists the unused entry now that projects were read.
    const auto list = ui::sidebarList(store->products(), int(store->projectUsage().missing.size()));
    ASSERT_GE(list.size(), 2u);
    ASSERT_EQ(list[1].rows.size(), 2u);
    EXPECT_EQ(list[1].rows[0].title, "Unused by projects");
    // Beta is the one unused plug-in, since b.rpp refers to Alpha.
    EXPECT_EQ(list[1].rows[0].badge, "1");
    EXPECT_EQ(list[1].rows[1].badge, "2");
    EXPECT_TRUE(window->sidebar()->sidebarModel().indexOf(SidebarItem::missingPlugins()).isValid());

    // Nothing missing any more: the view says so.
    {
        // The lock ends with this block, before the rescan, because the scan callback takes the
        // same mutex.
        std::lock_guard lock(mutex);
        found = {project("/songs/a.rpp", {reference("Alpha")})};
    }
    store->rescanProjects();
    waitForProjectScan(2);
    ASSERT_NE(view->placeholder(), nullptr);
    EXPECT_EQ(view->placeholder()->title(), QStringLiteral("Every plugin your projects use is installed."));
    EXPECT_EQ(view->placeholder()->text(), QStringLiteral("1 project read."));
}

TEST_F(ProjectsWindowTest, BeforeAnyProjectIsReadTheViewSaysWhyAndUnusedIsNotListed) {
    // found is still empty, so the project scan does run and finish, but it returns no projects.
    start();
    window->state().setEntry(SidebarItem::missingPlugins());
    QApplication::processEvents();
    ui::MissingView* view = window->content()->missingPlugins();
    ASSERT_NE(view->placeholder(), nullptr);
    EXPECT_EQ(view->placeholder()->title(), QStringLiteral("No project was read yet"));
    EXPECT_NE(view->placeholder()->text().indexOf(QStringLiteral("Settings")), -1);
    auto& model = window->sidebar()->sidebarModel();
    EXPECT_TRUE(model.indexOf(SidebarItem::missingPlugins()).isValid());
    EXPECT_FALSE(model.indexOf(SidebarItem::unusedByProjects()).isValid());

    EXPECT_EQ(ui::readingProjectsText(120, 1000), "Reading projects… 120 of 1,000");
    // A total of 0 leaves the numbers out, so the text never reads "0 of 0".
    EXPECT_EQ(ui::readingProjectsText(0, 0), "Reading projects…");
    L10n::useLanguage("de");
    EXPECT_EQ(ui::readingProjectsText(1, 1000), "Projekte werden gelesen… 1 von 1.000");
    ProjectUsage one;
    one.projects.resize(2);
    // Two projects with one unreadable leave 2 - 1 = 1 read. The usage is built by hand, so the
    // unreadable count has to be set to match the marked file.
    one.projects[1].file.unreadable = projects::Unreadable::truncated;
    one.unreadable = 1;
    EXPECT_EQ(ui::projectScanSummary(one), "1 Projekt gelesen, 1 konnte nicht gelesen werden.");
    L10n::useLanguage("it");
    EXPECT_EQ(ui::projectScanSummary(one), "1 progetto letto, 1 non si è potuto leggere.");
    // The language is shared by the whole process, so it is put back to English for whatever runs
    // next.
    L10n::useLanguage("en");
}

}  // namespace
}  // namespace sorvana
