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

}  // namespace sorvana::platform
