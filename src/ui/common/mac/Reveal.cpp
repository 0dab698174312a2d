#include "ui/common/Reveal.h"

#include <chrono>

#include "platform/Process.h"
#include "platform/SystemRoot.h"

namespace sorvana::ui {

void revealInFileManager(const std::string& path) {
    // open hands the request to the Finder and returns at once. The window calls this on its own
    // thread: a short limit keeps a Finder that does not answer from holding it.
    ProcessLimits limits;
    limits.timeout = std::chrono::seconds(3);
    runProcess(platform::systemPath("/usr/bin/open"), {"-R", path}, limits);
}

}  // namespace sorvana::ui
