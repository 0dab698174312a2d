/*
 * Keeps the applications and observers in one state shared with each subscription, so a
 * subscription may outlive the workspace. Changes happen under `mutex`, and the signal goes out
 * once that is released. Where both locks are needed, `delivery` is taken before `mutex`; the
 * reverse order could deadlock.
 */
#include "support/FakeWorkspace.h"

#include <algorithm>

namespace sorvana::test {

using platform::RunningApplication;

struct FakeWorkspace::State {
    mutable std::mutex mutex;  // the list and the observers
    // Held while observers run and while a subscription ends, so that an ended subscription is
    // never called afterwards; recursive because an observer may launch, quit or unsubscribe.
    std::recursive_mutex delivery;
    std::vector<RunningApplication> apps;
    // Shared pointers, so a callback that ends its own subscription stays alive until it returns.
    std::map<int, std::shared_ptr<std::function<void()>>> observers;
    int nextId = 0;

    std::shared_ptr<std::function<void()>> observer(int id) const {
        std::lock_guard lock(mutex);
        auto it = observers.find(id);
        return it == observers.end() ? nullptr : it->second;
    }

    void deliver() {
        std::lock_guard deliveryLock(delivery);
        // Ids are copied so observers may change the map meanwhile; one added now is not called by
        // this pass.
        std::vector<int> ids;
        {
            std::lock_guard lock(mutex);
            for (const auto& entry : observers) ids.push_back(entry.first);
        }
        // Looked up one by one: an earlier observer may have ended a later one.
        for (int id : ids) {
            if (auto changed = observer(id)) (*changed)();
        }
    }
};

class FakeWorkspace::Subscription final : public platform::WorkspaceSubscription {
public:
    Subscription(std::shared_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}

    ~Subscription() override {
        // Waits for a delivery on another thread to end; inside a callback the recursive lock lets
        // its own thread through.
        std::lock_guard deliveryLock(state_->delivery);
        std::lock_guard lock(state_->mutex);
        state_->observers.erase(id_);
    }

private:
    std::shared_ptr<State> state_;
    int id_;
};

FakeWorkspace::FakeWorkspace() : state_(std::make_shared<State>()) {}

std::vector<RunningApplication> FakeWorkspace::runningApplications() const {
    std::lock_guard lock(state_->mutex);
    return state_->apps;
}

std::unique_ptr<platform::WorkspaceSubscription> FakeWorkspace::observe(std::function<void()> changed) {
    std::lock_guard lock(state_->mutex);
    int id = state_->nextId++;
    // An empty callback still uses up an id but gets no entry, so ending its subscription erases
    // nothing.
    if (changed) state_->observers.emplace(id, std::make_shared<std::function<void()>>(std::move(changed)));
    return std::make_unique<Subscription>(state_, id);
}

void FakeWorkspace::setApplications(std::vector<RunningApplication> apps) {
    std::lock_guard lock(state_->mutex);
    state_->apps = std::move(apps);
}

void FakeWorkspace::launch(RunningApplication app) {
    {
        std::lock_guard lock(state_->mutex);
        state_->apps.push_back(std::move(app));
    }
    // Called with `mutex` released, since an observer may call runningApplications(), which locks
    // it again.
    state_->deliver();
}

bool FakeWorkspace::quit(int pid) {
    bool removed = false;
    {
        std::lock_guard lock(state_->mutex);
        removed = std::erase_if(state_->apps, [pid](const auto& app) { return app.pid == pid; }) > 0;
    }
    if (removed) state_->deliver();
    return removed;
}

void FakeWorkspace::signal() {
    state_->deliver();
}

std::size_t FakeWorkspace::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace sorvana::test
