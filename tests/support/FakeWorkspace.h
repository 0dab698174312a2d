#pragma once
// A workspace whose running applications the test decides. Unlike the real ones it signals
// synchronously: launch() and quit() call every observer on the calling thread before they return,
// so a test needs no waiting. Safe to use from several threads.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Workspace.h"

namespace sorvana::test {

class FakeWorkspace : public platform::Workspace {
public:
    FakeWorkspace();

    std::vector<platform::RunningApplication> runningApplications() const override;
    std::unique_ptr<platform::WorkspaceSubscription> observe(std::function<void()> changed) override;

    // Replaces the list without a signal (the state before the test starts).
    void setApplications(std::vector<platform::RunningApplication> apps);
    // Appends `app` to the list, then signals.
    void launch(platform::RunningApplication app);
    // Removes every application with this process id; signals only when one was removed.
    bool quit(int pid);
    // Signals without changing the list, as the platform may do.
    void signal();

    // Subscriptions not yet destroyed.
    std::size_t observerCount() const;

private:
    struct State;
    class Subscription;
    std::shared_ptr<State> state_;
};

}  // namespace sorvana::test
