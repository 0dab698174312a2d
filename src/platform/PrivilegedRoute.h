#pragma once
// The administrator route: runs a /bin/sh script with administrator rights once the user has
// authorised it. Each OS supplies its own, which the application makes once at start and hands
// down; tests hand in fakes.
#include <memory>
#include <string>
#include <string_view>

#include "platform/Process.h"

namespace sorvana::platform {

// The Mac's number for a dismissed authorisation dialog. Every route reports a cancellation as a
// failure whose err holds it, so callers need one rule only.
inline constexpr int userCanceledNumber = -128;

class PrivilegedRoute {
public:
    virtual ~PrivilegedRoute() = default;
    // Asks for authorisation with `prompt`, runs `script` as administrator and waits for it.
    // Success: status 0 and the script's output. A dismissed dialog: non-zero status and an err
    // containing "-128". Never throws. Called on the caller's thread.
    virtual ProcessResult run(const std::string& script, const std::string& prompt) = 0;
};

// The route of this OS. Mac: makeOsascriptRoute(). Linux: /bin/sh directly when already root,
// else through pkexec.
std::shared_ptr<PrivilegedRoute> systemPrivilegedRoute();

// The Mac's route, on every OS: systemPath("/usr/bin/osascript") -e appleScriptSource(script,
// prompt), without a time limit; a failure's err is osascriptFailureText of the tool's.
std::shared_ptr<PrivilegedRoute> makeOsascriptRoute();

// `text` as the inside of an AppleScript string literal: every backslash doubled, then every double
// quote preceded by a backslash (the escapes added for the quotes are not doubled again).
std::string appleScriptEscaped(std::string_view text);

// do shell script "<escaped script>" with prompt "<prompt>" with administrator privileges
std::string appleScriptSource(std::string_view script, std::string_view prompt);

// The reason of a failed osascript run as the in-process runner gives it, "message (number)":
// "0:231: execution error: User canceled. (-128)\n" -> "User canceled. (-128)".
std::string osascriptFailureText(std::string_view err);

}  // namespace sorvana::platform
