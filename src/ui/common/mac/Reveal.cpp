#include "ui/common/Reveal.h"

#include <chrono>

#include "platform/Process.h"

namespace sorvana::ui {

void revealInFileManager(const std::string& path) {
    // open hands the request to the Finder and returns at once. The window calls this on its own
    // thread: a short limit keeps a Finder that does not answer from holding it. The system's own
    // tool, not one under a system root: what is shown is a real file, also in a demo tree.
    ProcessLimits limits;
    limits.timeout = std::chrono::seconds(3);
    runProcess("/usr/bin/open", {"-R", path}, limits);
}

}  // namespace sorvana::ui
