#include "platform/PrivilegedRoute.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform {
namespace {

// Both of the application's routes use osascript: the dialog, the prompt and the cancel number
// (-128 in the tool's error line) are the system's own, and the call stays on the caller's thread.
class OsascriptRoute final : public PrivilegedRoute {
public:
    ProcessResult run(const std::string& script, const std::string& prompt) override {
        // No time limit: the dialog waits for a person to type the password.
        ProcessResult result = runProcess(systemPath("/usr/bin/osascript"), {"-e", appleScriptSource(script, prompt)},
                                          ProcessLimits::untimed());
        if (result.status != 0) result.err = osascriptFailureText(result.err);
        return result;
    }
};

}  // namespace

std::shared_ptr<PrivilegedRoute> systemPrivilegedRoute() {
    return std::make_shared<OsascriptRoute>();
}

}  // namespace sorvana::platform
