/*
 * Hands every caller the same workspace, built on the first call and kept afterwards.
 */
#include "platform/ProcWorkspace.h"
#include "platform/Workspace.h"

namespace sorvana::platform {

std::shared_ptr<Workspace> systemWorkspace() {
    static const std::shared_ptr<Workspace> workspace = makeProcWorkspace();
    return workspace;
}

}  // namespace sorvana::platform
