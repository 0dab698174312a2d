#pragma once
// The Linux administrator route, visible so that tests can hand it a stand-in for pkexec.
#include <string>
#include <string_view>
#include <utility>

#include "platform/PrivilegedRoute.h"

namespace sorvana::platform {

inline constexpr std::string_view pkexecPath = "/usr/bin/pkexec";

// Runs the script as `/bin/sh -c script`, through `elevator` when one is given (pkexec asks for
// the administrator password itself). pkexec shows its own text, so the prompt is not used here.
// The elevator's exit 126 (dialog dismissed) becomes status 1 with "User canceled. (-128)"; its
// exit 127 (not authorised) keeps its own message. Everything else is the script's outcome.
class ShellRoute final : public PrivilegedRoute {
public:
    explicit ShellRoute(std::string elevator = {}) : elevator_(std::move(elevator)) {}
    ProcessResult run(const std::string& script, const std::string& prompt) override;

private:
    std::string elevator_;
};

}  // namespace sorvana::platform
