#pragma once
// Running a shell script as administrator after a single authorisation. The route underneath is
// the platform's; tests replace it with setRoute or a ScopedRoute.
#include <memory>
#include <string>

#include "platform/PrivilegedRoute.h"
#include "platform/Process.h"

namespace sorvana::Privileged {

// The explanation shown in the authorisation dialog, in the current language.
std::string prompt();

// The AppleScript that runs `script` as administrator with prompt() (the Mac's route).
std::string appleScriptSource(const std::string& script);

// Runs `script` (a complete /bin/sh command line) as administrator through the current route and
// waits. `inProcess` selects the shape of the result the executor expects: status 0 or 1, the
// script's output without its final newline, no err on success. Otherwise the route's result is
// returned as it came. Both routes use the same tool (osascript on a Mac), so the call stays on
// the caller's thread. Never throws.
ProcessResult run(const std::string& script, bool inProcess);

// A failed run whose err holds -128: the user dismissed the authorisation dialog.
bool wasCancelled(const ProcessResult& result);

// The route used by run(); null restores the platform's. Safe to call from any thread.
void setRoute(std::shared_ptr<platform::PrivilegedRoute> route);
std::shared_ptr<platform::PrivilegedRoute> currentRoute();

// Installs a route for the life of the object and then puts the previous one back.
class ScopedRoute {
public:
    explicit ScopedRoute(std::shared_ptr<platform::PrivilegedRoute> route);
    ~ScopedRoute();
    ScopedRoute(const ScopedRoute&) = delete;
    ScopedRoute& operator=(const ScopedRoute&) = delete;

private:
    std::shared_ptr<platform::PrivilegedRoute> previous_;
};

}  // namespace sorvana::Privileged
