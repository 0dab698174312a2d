#include "fileops/Privileged.h"

#include <memory>
#include <utility>

#include "l10n/L10n.h"

namespace sorvana::Privileged {
namespace {

// The script's result as the Mac's in-process script runner gives it: a failure is status 1 and
// its text, a success has no error text and, like `do shell script`, no final newline. A failure
// keeps what the script printed before it stopped: each marker there is a step it did take.
ProcessResult inProcessShape(ProcessResult result) {
    if (result.status != 0) return {1, std::move(result.out), std::move(result.err)};
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return {0, std::move(result.out), {}};
}

class UnavailableRoute final : public platform::PrivilegedRoute {
public:
    ProcessResult run(const std::string& /*script*/, const std::string& /*prompt*/) override {
        return {1,
                {},
                tr("Qui non è possibile agire come amministratore.",
                   "Administrator rights are not available here.",
                   "Administratorrechte sind hier nicht verfügbar.")};
    }
};

}  // namespace

std::string prompt() {
    return tr("Sorvana deve modificare dei plugin installati per tutti gli utenti.",
              "Sorvana needs to change plugins installed for all users.",
              "Sorvana muss Plug-ins ändern, die für alle Benutzer installiert sind.");
}

std::string appleScriptSource(const std::string& script) {
    return platform::appleScriptSource(script, prompt());
}

ProcessResult run(platform::PrivilegedRoute& route, const std::string& script, bool inProcess) {
    ProcessResult result = route.run(script, prompt());
    return inProcess ? inProcessShape(std::move(result)) : result;
}

std::shared_ptr<platform::PrivilegedRoute> unavailableRoute() {
    return std::make_shared<UnavailableRoute>();
}

bool wasCancelled(const ProcessResult& result) {
    return result.status != 0 && result.err.find("-128") != std::string::npos;
}

}  // namespace sorvana::Privileged
