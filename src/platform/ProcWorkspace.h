#pragma once
// The workspace where there is no NSWorkspace: a watcher over a /proc tree. Only DAWs that also
// exist on Linux are recognised (REAPER, Bitwig Studio, Renoise), under their macOS bundle
// identifiers so that the Store's DAW table applies unchanged; other processes are not listed.
// Plain POSIX, so it builds everywhere and its tests run on any machine against a fake tree.
#include <chrono>
#include <memory>
#include <string>

#include "platform/Workspace.h"

namespace sorvana::platform {

// A process is recognised by the lower-cased file name of procRoot/<pid>/exe (without the
// " (deleted)" mark of a replaced binary), or, when that link is unreadable (other users'
// processes), by the first word of procRoot/<pid>/cmdline. observe() polls every `interval` on a
// thread of its own and signals when the set of recognised (pid, identifier) pairs differs.
std::shared_ptr<Workspace> makeProcWorkspace(std::string procRoot = "/proc",
                                             std::chrono::milliseconds interval = std::chrono::seconds(1));

}  // namespace sorvana::platform
