#include "fileops/Privileged.h"

#include <mutex>
#include <utility>

#include "l10n/L10n.h"

namespace sorvana::Privileged {
namespace {

struct RouteSlot {
    std::mutex mutex;
    std::shared_ptr<platform::PrivilegedRoute> route;  // null: the platform's, made on first use
};

RouteSlot& slot() {
    static RouteSlot instance;
    return instance;
}

// The script's result as the Mac's in-process script runner gives it: a failure is status 1 and
// its text, a success has no error text and, like `do shell script`, no final newline.
ProcessResult inProcessShape(ProcessResult result) {
    if (result.status != 0) return {1, {}, std::move(result.err)};
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return {0, std::move(result.out), {}};
}

}  // namespace

std::string prompt() {
    return tr("Sorvana deve modificare dei plugin installati per tutti gli utenti.",
              "Sorvana needs to change plugins installed for all users.",
              "Sorvana muss Plug-ins ändern, die für alle Benutzer installiert sind.");
}

std::string appleScriptSource(const std::string& script) {
    return platform::appleScriptSource(script, prompt());
}

ProcessResult run(const std::string& script, bool inProcess) {
    ProcessResult result = currentRoute()->run(script, prompt());
    return inProcess ? inProcessShape(std::move(result)) : result;
}

bool wasCancelled(const ProcessResult& result) {
    return result.status != 0 && result.err.find("-128") != std::string::npos;
}

void setRoute(std::shared_ptr<platform::PrivilegedRoute> route) {
    RouteSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.route = std::move(route);
}

std::shared_ptr<platform::PrivilegedRoute> currentRoute() {
    RouteSlot& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.route) s.route = platform::systemPrivilegedRoute();
    return s.route;
}

ScopedRoute::ScopedRoute(std::shared_ptr<platform::PrivilegedRoute> route) : previous_(currentRoute()) {
    setRoute(std::move(route));
}

ScopedRoute::~ScopedRoute() {
    setRoute(std::move(previous_));
}

}  // namespace sorvana::Privileged
