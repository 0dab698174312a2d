#pragma once
// Running a shell script as administrator after a single authorisation, through the route the
// caller hands in: the application makes the platform's once at start, tests make their own.
#include <memory>
#include <string>

#include "platform/PrivilegedRoute.h"
#include "platform/Process.h"

namespace sorvana::Privileged {

// The explanation shown in the authorisation dialog, in the current language.
std::string prompt();

// The AppleScript that runs `script` as administrator with prompt() (the Mac's route).
std::string appleScriptSource(const std::string& script);

// Runs `script` (a complete /bin/sh command line) as administrator through `route` and waits.
// `inProcess` selects the shape of the result the executor expects: status 0 or 1, the script's
// output (without its final newline on success, as far as it got on failure), no err on success. Otherwise the route's result is returned
// as it came. Both routes use the same tool (osascript on a Mac), so the call stays on the
// caller's thread. Never throws.
ProcessResult run(platform::PrivilegedRoute& route, const std::string& script, bool inProcess);

// A route that runs nothing: every script fails at once with a plain reason. What code that was
// handed no route uses, so that only a route the application wired can ask for the password.
std::shared_ptr<platform::PrivilegedRoute> unavailableRoute();

// A failed run whose err holds -128: the user dismissed the authorisation dialog.
bool wasCancelled(const ProcessResult& result);

}  // namespace sorvana::Privileged
