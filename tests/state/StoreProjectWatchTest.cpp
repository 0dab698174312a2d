// The Store following the project folders: a change there reads the projects again, once, and
// nothing else; with watchers whose notices the test gives by hand.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <mutex>

#include "platform/FolderWatcher.h"
#include "state/Store.h"
#include "support/EventLoop.h"

namespace sorvana {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

// One made watcher: what it was armed with, and its callback while it lives.
struct Watched {
    std::function<void()> changed;
    std::vector<std::vector<std::string>> armed;
};

class FakeWatcher final : public platform::FolderWatcher {
public:
    explicit FakeWatcher(Watched& w) : w_(w) {}
    ~FakeWatcher() override { w_.changed = nullptr; }
    void watch(const std::vector<std::string>& folders) override { w_.armed.push_back(folders); }
    void absorbPending() override {}

private:
    Watched& w_;
};

projects::ProjectFile project(const std::string& path) {
    projects::ProjectFile p;
    p.path = path;
    p.daw = projects::Daw::reaper;
    projects::PluginReference r;
    r.name = "Alpha";
    r.fileName = "Alpha.vst3";
    p.references.push_back(r);
    return p;
}

// Long enough for a rescan that a change wrongly started to show; never a condition of passing.
void settle() {
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

class StoreProjectWatchTest : public ::testing::Test {
protected:
    void SetUp() override { test::startInEnglish(); }

    std::unique_ptr<Store> makeStore() {
        StoreServices s;
        s.scan = [this](platform::StopToken) {
            ++pluginScans;
            PluginBundle b;
            b.name = "Alpha";
            b.format = PluginFormat::vst3;
            b.scope = PluginScope::user;
            b.url = "/x/Alpha.vst3";
            return std::vector<PluginBundle>{b};
        };
        s.projectFolders = std::vector<std::string>{"/songs"};
        s.scanProjects = [this](const std::vector<std::string>&, const StoreServices::ProjectProgress&,
                                platform::StopToken) {
            ++projectScans;
            std::lock_guard lock(mutex);
            projects::IndexResult r;
            r.projects = found;
            return r;
        };
        // The plug-in folders' watcher is made first, the project folders' second.
        s.folderWatcher = [this](std::function<void()> changed) {
            watchers.push_back(std::make_unique<Watched>());
            watchers.back()->changed = std::move(changed);
            return std::make_unique<FakeWatcher>(*watchers.back());
        };
        s.quietInterval = 20ms;
        s.exists = [](const std::string&) { return false; };
        s.journalFile = [] { return std::string("/nonexistent/journal"); };
        s.isUnlocked = [] { return true; };
        return std::make_unique<Store>(std::move(s));
    }

    bool idle(const Store& store) const { return !store.isScanning() && !store.isScanningProjects(); }

    std::mutex mutex;
    std::vector<projects::ProjectFile> found;
    std::atomic<int> pluginScans{0}, projectScans{0};
    std::vector<std::unique_ptr<Watched>> watchers;
};

TEST_F(StoreProjectWatchTest, AChangeInAProjectFolderReadsTheProjectsOnceAndNothingElse) {
    found = {project("/songs/a.rpp"), project("/songs/2024/Album/b.rpp"), project("/songs/2024/Album/c.rpp")};
    auto store = makeStore();
    store->start();
    ASSERT_TRUE(spinUntil([&] { return projectScans == 1 && idle(*store); }));
    ASSERT_EQ(watchers.size(), 2u);
    Watched& songs = *watchers[1];
    // The folders, and each folder that holds a project found, once: the watcher sees one level.
    ASSERT_FALSE(songs.armed.empty());
    EXPECT_EQ(songs.armed.back(), (std::vector<std::string>{"/songs", "/songs/2024/Album"}));
    EXPECT_NE(watchers[0]->armed.back(), songs.armed.back());

    // A burst of changes, as a DAW saving writes its file and a backup: one project scan.
    for (int i = 0; i < 5; ++i) songs.changed();
    ASSERT_TRUE(spinUntil([&] { return projectScans == 2 && idle(*store); }));
    settle();
    EXPECT_EQ(projectScans, 2);
    EXPECT_EQ(pluginScans, 1);

    // Other folders are watched from the moment they are chosen.
    store->setProjectFolders({"/elsewhere"});
    ASSERT_TRUE(spinUntil([&] { return projectScans == 3 && idle(*store); }));
    EXPECT_EQ(songs.armed.back().front(), "/elsewhere");

    // A change in the plug-in folders rescans the plug-ins, which read the projects after them.
    watchers[0]->changed();
    ASSERT_TRUE(spinUntil([&] { return pluginScans == 2 && projectScans == 4 && idle(*store); }));
}

TEST_F(StoreProjectWatchTest, WithoutProjectsReadTheirFoldersAreNotWatched) {
    StoreServices s;
    s.scan = [](platform::StopToken) { return std::vector<PluginBundle>{}; };
    s.folderWatcher = [this](std::function<void()> changed) {
        watchers.push_back(std::make_unique<Watched>());
        watchers.back()->changed = std::move(changed);
        return std::make_unique<FakeWatcher>(*watchers.back());
    };
    s.exists = [](const std::string&) { return false; };
    s.journalFile = [] { return std::string("/nonexistent/journal"); };
    s.isUnlocked = [] { return true; };
    Store store(std::move(s));
    store.start();
    ASSERT_TRUE(spinUntil([&] { return !store.isScanning(); }));
    EXPECT_EQ(watchers.size(), 1u);
}

}  // namespace
}  // namespace sorvana
