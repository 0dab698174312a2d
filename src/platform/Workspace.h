#pragma once
// The applications running on this machine and a signal whenever one launches or quits. The Store
// needs them to warn about DAWs that may hold plug-ins open. One implementation per OS (NSWorkspace
// on macOS, a /proc watcher elsewhere) and a fake for the tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvana::platform {

struct RunningApplication {
    std::string bundleIdentifier;  // as the platform spells it; empty for a macOS process without bundle
    std::string name;              // the name the platform shows for it
    int pid = 0;
    bool operator==(const RunningApplication&) const = default;
};

// Ends its observation when destroyed.
class WorkspaceSubscription {
public:
    virtual ~WorkspaceSubscription() = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // In the order the platform lists them (the /proc watcher: by process id ascending). Safe to call
    // from any thread; never fails (an unreadable process list gives an empty list).
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // Calls `changed` after an application launched or quit, on a thread of the workspace's own (not
    // the caller's: a caller that owns main-thread state hops back itself). A signal may come without
    // a visible change of the list, so callers compare. `changed` must not throw.
    // Destroying the returned token stops the calls: once its destructor returns, `changed` is never
    // called again (the destructor waits for a call in progress; it may also run inside `changed`).
    // The token does not depend on the workspace object staying alive.
    virtual std::unique_ptr<WorkspaceSubscription> observe(std::function<void()> changed) = 0;
};

// The platform's workspace, one for the life of the process.
std::shared_ptr<Workspace> systemWorkspace();

}  // namespace sorvana::platform
