#include "platform/PrivilegedRoute.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform {
namespace {

// The dialog, the prompt and the cancel number (-128 in the tool's error line) are the system's
// own, and the call stays on the caller's thread.
class OsascriptRoute final : public PrivilegedRoute {
public:
    ProcessResult run(const std::string& script, const std::string& prompt) override {
        // No time limit: the dialog waits for a person to type the password.
        ProcessResult result =
            runProcess(systemPath("/usr/bin/osascript"), {"-e", appleScriptSource(script, prompt)},
                       ProcessLimits::untimed());
        if (result.status != 0) result.err = osascriptFailureText(result.err);
        return result;
    }
};

}  // namespace

std::string appleScriptEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string appleScriptSource(std::string_view script, std::string_view prompt) {
    // The prompt holds neither a quote nor a backslash and goes in unchanged.
    return "do shell script \"" + appleScriptEscaped(script) + "\" with prompt \"" + std::string(prompt) +
           "\" with administrator privileges";
}

std::string osascriptFailureText(std::string_view err) {
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.remove_suffix(1);
    constexpr std::string_view marker = "execution error: ";
    // The tool opens with the character range of the failing statement: "0:231: ".
    if (std::size_t at = err.find(marker); at != std::string_view::npos) {
        std::string_view head = err.substr(0, at);
        const bool isRange = head.find_first_not_of("0123456789: ") == std::string_view::npos;
        if (isRange) err.remove_prefix(at + marker.size());
    }
    return std::string(err);
}

std::shared_ptr<PrivilegedRoute> makeOsascriptRoute() {
    return std::make_shared<OsascriptRoute>();
}

}  // namespace sorvana::platform
