#include "platform/PrivilegedRoute.h"

namespace sorvana::platform {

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

}  // namespace sorvana::platform
