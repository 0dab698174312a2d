// The scans a Store runs stop when it goes (the window quitting) or when their work is replaced;
// an action's batch runs to its end.
#include <gtest/gtest.h>

#include <QThreadPool>
#include <memory>

#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/RecordingServices.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

class StoreStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startInEnglish();
        recorded.projects = [] { return std::vector<projects::ProjectFile>{}; };
        store = std::make_unique<Store>(recorded.services(tmp));
    }
    void TearDown() override {
        // A scan the Store failed to stop is let go here, or the test binary would never end.
        recorded.scanGate.release();
        recorded.projectGate.release();
        recorded.actionGate.release();
        store.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Whether every piece of background work ended without the gates being opened. Generous: a
    // worker that was never told to stop waits for ever.
    static bool workEnds() { return QThreadPool::globalInstance()->waitForDone(10000); }

    test::TempRoot tmp;
    test::RecordingServices recorded;
    std::unique_ptr<Store> store;
};

TEST_F(StoreStopTest, ScansRunningWhenTheStoreGoesAreStopped) {
    struct Case {
        const char* name;
        bool projectScan;  // caught in the project scan, else in the plug-in scan
    };
    for (const Case& c : {Case{"plug-in scan", false}, Case{"project scan", true}}) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>(recorded.services(tmp));
        recorded.scans = 0;
        recorded.projectScans = 0;
        recorded.stoppedScans = 0;
        recorded.stoppedProjectScans = 0;
        (c.projectScan ? recorded.projectGate : recorded.scanGate).hold();
        store->start();
        ASSERT_TRUE(
            test::spinUntil([&] { return (c.projectScan ? recorded.projectScans : recorded.scans) == 1; }));
        store.reset();
        EXPECT_TRUE(workEnds());
        EXPECT_EQ(recorded.stoppedScans, c.projectScan ? 0 : 1);
        EXPECT_EQ(recorded.stoppedProjectScans, c.projectScan ? 1 : 0);
        recorded.scanGate.release();
        recorded.projectGate.release();
        QThreadPool::globalInstance()->waitForDone();
    }
}

// New project folders make the running project scan's reading useless: it stops, nothing of it is
// shown, and the scan of the new folders follows.
TEST_F(StoreStopTest, ChangingTheProjectFoldersReplacesTheRunningProjectScan) {
    recorded.projectGate.hold();
    store->start();
    ASSERT_TRUE(test::spinUntil([&] { return recorded.projectScans == 1; }));
    int published = 0;
    QObject::connect(store.get(), &Store::projectScanFinished, [&] { ++published; });
    store->setProjectFolders({tmp.user("Songs")});
    ASSERT_TRUE(test::spinUntil([&] { return recorded.projectScans == 2; }));
    EXPECT_EQ(recorded.stoppedProjectScans, 1);
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(store->isScanningProjects());
    recorded.projectGate.release();
    ASSERT_TRUE(test::spinUntil([&] { return !store->isScanningProjects(); }));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(recorded.stoppedProjectScans, 1);
}

// Moves stopped half-way would leave a plug-in in two places: the batch the Store started goes on
// after the Store is gone, to its last step.
TEST_F(StoreStopTest, AnActionsBatchOutlivesTheStore) {
    recorded.actionGate.hold();
    store->perform({FileOp::trash("/Library/Audio/Plug-Ins/Components/A.component")}, false);
    ASSERT_TRUE(store->isWorking());
    store.reset();
    EXPECT_FALSE(QThreadPool::globalInstance()->waitForDone(50));
    recorded.actionGate.release();
    EXPECT_TRUE(workEnds());
    ASSERT_EQ(recorded.batches.size(), 1u);
    EXPECT_EQ(recorded.batches[0].size(), 1u);
}

}  // namespace
}  // namespace sorvana
