#include "platform/PrivilegedRoute.h"

#include <unistd.h>

#include "platform/linux/ShellRoute.h"

namespace sorvana::platform {
namespace {

constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorised = 127;

// Decided at every run, not once: the same process may run as root and as a user.
class SystemRoute final : public PrivilegedRoute {
public:
    ProcessResult run(const std::string& script, const std::string& prompt) override {
        ShellRoute route(geteuid() == 0 ? std::string() : std::string(pkexecPath));
        return route.run(script, prompt);
    }
};

}  // namespace

ProcessResult ShellRoute::run(const std::string& script, const std::string& /*prompt*/) {
    // No time limit: pkexec may wait for a password typed on the terminal, and the script may move
    // large folders.
    const ProcessLimits limits = ProcessLimits::untimed();
    if (elevator_.empty()) return runProcess("/bin/sh", {"-c", script}, limits);
    ProcessResult result = runProcess(elevator_, {"/bin/sh", "-c", script}, limits);
    if (result.status == pkexecDismissed)
        return {1, result.out, "User canceled. (" + std::to_string(userCanceledNumber) + ")"};
    if (result.status == pkexecNotAuthorised && result.err.empty())
        result.err = "Not authorized to run as administrator.";
    return result;
}

std::shared_ptr<PrivilegedRoute> systemPrivilegedRoute() {
    return std::make_shared<SystemRoute>();
}

}  // namespace sorvana::platform
