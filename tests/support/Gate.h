#pragma once
// Where a worker thread waits while the test holds it: a scan caught running, a search still
// searching. The worker sleeps on a condition until the test releases it; only a wait that a
// stop may end looks again every few milliseconds.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/StopToken.h"

namespace sorvana::test {

class Gate {
public:
    void hold() { set(true); }
    // Lets the waiting workers go, and every later one straight through.
    void release() { set(false); }
    // Called by the worker.
    void pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !held_; });
    }
    // The same, also let go when `stop` is asked, which is looked at every few milliseconds: a
    // request to stop notifies no one. Answers whether it was released.
    bool pass(const platform::StopToken& stop) {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !held_; }))
            if (stop.stopRequested()) return false;
        return true;
    }

private:
    void set(bool held) {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
};

}  // namespace sorvana::test
