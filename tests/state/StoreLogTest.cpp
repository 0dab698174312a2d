// The Store's background work that fails leaves a line in the diagnostics log: the user's window
// only says that something went wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

// Switches that make the injected scan or action throw. They are atomic because the test flips
// them while the Store's workers may read them. The services capture this, so a Faults object has
// to be declared before the Store that uses it, and so outlive it.
struct Faults {
    std::atomic<bool> scanThrows{false};
    std::atomic<bool> performThrows{false};
    std::atomic<int> scans{0};

    StoreServices services(const test::TempRoot& tmp) {
        StoreServices s;
        s.scan = [this](platform::StopToken) {
            // Counted before the throw, so a failed scan still moves the count that the test waits
            // on.
            ++scans;
            if (scanThrows) throw std::runtime_error("unreadable plug-in folder");
            return std::vector<PluginBundle>{};
        };
        s.isUnlocked = [] { return true; };
        s.perform = [this](const std::vector<FileOp>&) -> FileActions::BatchOutcome {
            if (performThrows) throw std::runtime_error("disk gone");
            return {};
        };
        const std::string journal = tmp.user("Library/Application Support/Sorvana/history.jsonl");
        s.journalFile = [journal] { return journal; };
        return s;
    }
};

TEST(StoreLogTest, FailedScansAndActionsAreLogged) {
    test::startInEnglish();
    test::TempRoot tmp;
    test::LogCapture capture;
    Faults faults;
    Store store(faults.services(tmp));

    // Each row pairs a fault, as a pointer to member, with the call that runs into it and the log
    // line expected.
    const struct Row {
        const char* name;
        std::atomic<bool> Faults::*fault;
        void (*start)(Store&);
        const char* line;
    } rows[] = {
        {"scan", &Faults::scanThrows, [](Store& s) { s.rescan(); },
         "warning sorvana.state: the scan failed: unreadable plug-in folder"},
        {"action", &Faults::performThrows, [](Store& s) { s.perform({FileOp::trash("/a/X.vst3")}, false); },
         "warning sorvana.state: an action failed: disk gone"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        faults.*(row.fault) = true;
        // Both rows wait for a scan beyond this count, since a failed action is followed by a scan
        // as well. Waiting for idle alone could end before the work has begun.
        const int before = faults.scans;
        row.start(store);
        ASSERT_TRUE(test::spinUntil(
            [&] { return faults.scans > before && !store.isScanning() && !store.isWorking(); }));
        // Cleared once the Store is idle, so the action row's own scan succeeds and adds no second
        // warning.
        faults.*(row.fault) = false;
        EXPECT_EQ(capture.linesWith(row.line).size(), 1u) << capture.text();
    }
    // A scan that works leaves nothing.
    const std::size_t lines = capture.lines().size();
    const int before = faults.scans;
    store.rescan();
    ASSERT_TRUE(test::spinUntil([&] { return faults.scans > before && !store.isScanning(); }));
    EXPECT_EQ(capture.lines().size(), lines);
}

}  // namespace
}  // namespace sorvana
