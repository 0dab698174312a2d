#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Parallel.h"

namespace sorvana::platform {
namespace {

TEST(ParallelTest, EveryIndexRunsExactlyOnce) {
    // Small counts may leave workers without an item, while 5000 makes them compete for indices. A
    // skipped index would leave a 0 and a doubled one a 2.
    for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{5000}}) {
        std::vector<std::atomic<int>> runs(count);
        parallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
    }
}

TEST(ParallelTest, NothingToDoReturnsAtOnce) {
    bool called = false;
    parallelFor(0, [&](std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

TEST(ParallelTest, NestedLoopsFinish) {
    std::atomic<int> total{0};
    // The inner loops start from inside items of the outer one. If they waited for workers that
    // are all busy with outer items, this would hang.
    parallelFor(8, [&](std::size_t) { parallelFor(16, [&](std::size_t) { total.fetch_add(1); }); });
    EXPECT_EQ(total.load(), 8 * 16);
}

TEST(ParallelTest, SlowItemsDoNotHoldBackTheOthers) {
    setenv("SORVANA_WORKERS", "2", 1);
    // Item 0 waits until all the others have run: a fixed split into halves would never finish.
    std::atomic<int> done{0};
    // Guarded by the mutex, because items insert from different threads.
    std::set<std::thread::id> threads;
    std::mutex mutex;
    parallelFor(50, [&](std::size_t i) {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        if (i == 0) {
            while (done.load() < 49) std::this_thread::yield();
        } else {
            done.fetch_add(1);
        }
    });
    unsetenv("SORVANA_WORKERS");
    EXPECT_EQ(done.load(), 49);
    EXPECT_EQ(threads.size(), 2u);
}

// On a worker thread an escaping exception would end the process; on the calling thread it would
// leave the workers running over a finished loop's variables.
TEST(ParallelTest, ThrowingItemsAreGivenUpAndTheOthersStillRun) {
    setenv("SORVANA_WORKERS", "4", 1);
    std::vector<std::atomic<int>> runs(200);
    parallelFor(runs.size(), [&](std::size_t i) {
        // Both kinds of throw matter: a handler for std::exception alone would miss the int. Of
        // 200 items the 67 with i % 3 == 0 count themselves.
        if (i % 3 == 1) throw std::runtime_error("unreadable");
        if (i % 3 == 2) throw 42;
        runs[i].fetch_add(1);
    });
    unsetenv("SORVANA_WORKERS");
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), i % 3 == 0 ? 1 : 0) << i;
}

// The threads one loop used: its items wait for each other a little, so that every thread that
// was started takes some.
std::size_t threadsUsed(unsigned threadLimit) {
    std::set<std::thread::id> threads;
    std::mutex mutex;
    parallelFor(
        128,
        [&](std::size_t) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        threadLimit);
    return threads.size();
}

TEST(ParallelTest, ALimitCapsTheThreadsUnlessTheEnvironmentSetsThem) {
    setenv("SORVANA_WORKERS", "6", 1);
    EXPECT_EQ(threadsUsed(0), 6u);
    EXPECT_EQ(threadsUsed(2), 6u) << "the environment's count is taken as it is";
    unsetenv("SORVANA_WORKERS");
    EXPECT_EQ(threadsUsed(2), std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ParallelTest, WorkerCountFollowsTheEnvironment) {
    setenv("SORVANA_WORKERS", "3", 1);
    EXPECT_EQ(workerCount(), 3u);
    setenv("SORVANA_WORKERS", "zero", 1);
    EXPECT_GE(workerCount(), 1u);
    unsetenv("SORVANA_WORKERS");
    // The standard lets hardware_concurrency return 0, hence the lower bound of one.
    EXPECT_EQ(workerCount(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace sorvana::platform
