/*
 * Drives a Store whose plug-in scan and project scan both answer from lists the test sets, and
 * checks how the two join. A finished plug-in scan leads to a project scan, whose result is
 * matched against the products to give use counts and the references with no installed product.
 * The fixture wires the services in, ProjectScans records the folders each call asked for, and the
 * tests wait for a finished signal or an idle Store before they read results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "state/Store.h"
#include "support/EventLoop.h"

namespace sorvana {
namespace {

using test::spinUntil;

PluginBundle bundle(const std::string& name, PluginFormat format) {
    PluginBundle b;
    b.name = name;
    b.format = format;
    b.scope = PluginScope::user;
    b.url = "/x/" + name + (format == PluginFormat::au ? ".component" : ".vst3");
    b.vendorAU = "Maker";
    return b;
}

// The file name is built as bundle() builds a VST3 path, so a reference to "Alpha" lines up with
// the bundle "Alpha". With no names the project refers to nothing.
projects::ProjectFile project(const std::string& path, std::vector<std::string> names) {
    projects::ProjectFile p;
    p.path = path;
    p.daw = projects::Daw::reaper;
    for (const auto& n : names) {
        projects::PluginReference r;
        r.format = PluginFormat::vst3;
        r.name = n;
        r.fileName = n + ".vst3";
        p.references.push_back(r);
    }
    return p;
}

// Project scans the test answers: each call returns the current list and reports its progress.
struct ProjectScans {
    std::mutex mutex;
    std::vector<projects::ProjectFile> found;
    std::vector<std::vector<std::string>> folders;  // as each call was asked
    std::atomic<int> calls{0};

    projects::IndexResult scan(const std::vector<std::string>& dirs,
                               const StoreServices::ProjectProgress& progress) {
        // Held for the whole call, progress reports included, so a progress callback must not call
        // back into scan().
        std::lock_guard lock(mutex);
        ++calls;
        folders.push_back(dirs);
        // Progress counts from one: two projects report 1 of 2, then 2 of 2. An empty list reports
        // nothing.
        for (std::size_t i = 0; i < found.size(); ++i) progress(i + 1, found.size());
        projects::IndexResult r;
        r.projects = found;
        return r;
    }
};

class StoreProjectsTest : public ::testing::Test {
protected:
    void SetUp() override { test::startInEnglish(); }

    std::unique_ptr<Store> makeStore(std::vector<PluginBundle> bundles) {
        StoreServices s;
        // Filled before the Store exists. The services capture the fixture, which outlives the
        // Store because each test holds that in a local.
        installed = std::move(bundles);
        // Read on the scan's worker; the test changes it only between scans.
        s.scan = [this](platform::StopToken) { return installed; };
        s.projectFolders = std::vector<std::string>{"/songs"};
        s.scanProjects = [this](const auto& dirs, const auto& progress, platform::StopToken) {
            return scans.scan(dirs, progress);
        };
        s.exists = [](const std::string&) { return false; };
        s.journalFile = [] { return std::string("/nonexistent/journal"); };
        s.isUnlocked = [] { return true; };
        return std::make_unique<Store>(std::move(s));
    }

    // An empty result is also a real answer, a product whose use is unknown, so a name that isn't
    // found is recorded as a failure of its own.
    static std::optional<int> countOf(const Store& store, const std::string& name) {
        for (const auto& p : store.products())
            if (p.name == name) return p.projectCount;
        ADD_FAILURE() << "no product " << name;
        return std::nullopt;
    }

    ProjectScans scans;
    std::vector<PluginBundle> installed;
};

TEST_F(StoreProjectsTest, EveryPluginScanIsFollowedByAProjectScanWhoseCountsTheProductsCarry) {
    // Alpha is in both projects and counts 2, Beta in neither and counts 0; Gone is used but not
    // installed, so it is the one missing reference.
    scans.found = {project("/songs/a.rpp", {"Alpha", "Gone"}), project("/songs/b.rpp", {"Alpha"})};
    auto store = makeStore({bundle("Alpha", PluginFormat::vst3), bundle("Beta", PluginFormat::vst3)});
    int finished = 0;
    QObject::connect(store.get(), &Store::projectScanFinished, [&] { ++finished; });
    store->start();
    ASSERT_TRUE(spinUntil([&] { return finished == 1 && !store->isScanningProjects(); }));

    EXPECT_EQ(countOf(*store, "Alpha"), 2);
    EXPECT_EQ(countOf(*store, "Beta"), 0);
    ASSERT_EQ(store->projectUsage().missing.size(), 1u);
    EXPECT_EQ(store->projectUsage().missing[0].reference.name, "Gone");
    // Picks the id by name, so the test doesn't depend on the order of the two products.
    const std::string alpha =
        store->products()[0].name == "Alpha" ? store->products()[0].id : store->products()[1].id;
    ASSERT_EQ(store->projectUsage().projectsUsing(alpha).size(), 2u);
    // Progress is back at zero of zero once no project scan runs.
    EXPECT_EQ(store->projectProgress(), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(scans.folders.back(), std::vector<std::string>{"/songs"});

    // A plug-in rescan keeps the counts it knows until the projects are matched again.
    std::vector<std::optional<int>> seen;
    // Connected only now, when Alpha already has its 2, so every list published from here on must
    // carry that count, including one that comes before the projects are read again.
    QObject::connect(store.get(), &Store::productsChanged, [&] { seen.push_back(countOf(*store, "Alpha")); });
    installed.push_back(bundle("Gamma", PluginFormat::vst3));  // an inventory that changed
    store->rescan();
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
    for (const auto& c : seen) EXPECT_EQ(c, 2);

    // The rescan's sort ranks know the counts: the unused product sorts first by use.
    const std::vector<std::size_t> rows = store->rowIndices(std::nullopt, "", {{SortField::projects, true}});
    ASSERT_EQ(rows.size(), 3u);
    // The counts are 2 for Alpha and 0 for Beta and Gamma, so ascending order puts Alpha last.
    EXPECT_EQ(store->products()[rows.back()].name, "Alpha");
}

TEST_F(StoreProjectsTest, WithoutAReadableProjectNoProductCountsAsUnused) {
    projects::ProjectFile broken = project("/songs/broken.als", {});
    // The file is found but can't be read, so it adds to the unreadable total and leaves anyRead
    // false.
    broken.unreadable = projects::Unreadable::corrupt;
    scans.found = {broken};
    auto store = makeStore({bundle("Alpha", PluginFormat::vst3)});
    bool done = false;
    QObject::connect(store.get(), &Store::projectScanFinished, [&] { done = true; });
    store->start();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(store->projectUsage().anyRead);
    EXPECT_EQ(store->projectUsage().unreadable, 1u);
    // No count rather than 0: with no project read, nothing is known about use, and 0 would call
    // the product unused.
    EXPECT_EQ(countOf(*store, "Alpha"), std::nullopt);
}

TEST_F(StoreProjectsTest, NewFoldersRescanOnceAndRequestsDuringAScanMakeOneMore) {
    scans.found = {project("/songs/a.rpp", {"Alpha"})};
    auto store = makeStore({bundle("Alpha", PluginFormat::vst3)});
    int finished = 0;
    QObject::connect(store.get(), &Store::projectScanFinished, [&] { ++finished; });
    store->start();
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }));

    // Starts the second project scan. The two requests after it arrive while that scan runs and
    // fold into a single follow-up, so the calls come to 1 + 1 + 1 = 3, not 4.
    store->setProjectFolders({"/elsewhere"});
    store->rescanProjects();
    store->rescanProjects();
    ASSERT_TRUE(spinUntil([&] { return !store->isScanningProjects(); }));
    EXPECT_EQ(scans.calls.load(), 3);
    EXPECT_EQ(scans.folders.back(), std::vector<std::string>{"/elsewhere"});
    store->setProjectFolders({"/elsewhere"});  // the same: nothing to do
    EXPECT_FALSE(store->isScanningProjects());
}

TEST_F(StoreProjectsTest, WithoutAProjectReaderNothingIsRead) {
    // scanProjects is left unset, and that alone turns project reading off; the plug-in scan still
    // runs.
    StoreServices s;
    s.scan = [](platform::StopToken) {
        return std::vector<PluginBundle>{bundle("Alpha", PluginFormat::vst3)};
    };
    s.journalFile = [] { return std::string("/nonexistent/journal"); };
    s.isUnlocked = [] { return true; };
    Store store(std::move(s));
    bool scanned = false;
    QObject::connect(&store, &Store::scanFinished, [&] { scanned = true; });
    store.start();
    ASSERT_TRUE(spinUntil([&] { return scanned; }));
    EXPECT_FALSE(store.readsProjects());
    EXPECT_FALSE(store.isScanningProjects());
    // The count stays empty, as it does when no project could be read.
    EXPECT_EQ(store.products()[0].projectCount, std::nullopt);
}

}  // namespace
}  // namespace sorvana
