#pragma once
// Where a worker thread waits while the test holds it: a scan caught running, a search still
// searching. The worker sleeps on a condition until the test releases it; nothing polls.
#include <condition_variable>
#include <mutex>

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
