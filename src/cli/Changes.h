#pragma once
// The commands that change the disk, each with a dry run and every move journaled, and the history.
#include <iosfwd>
#include <memory>

#include "cli/Commands.h"

namespace sorvana::cli {

int disable(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int enable(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int trash(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int releaseQuarantine(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int resetAUCache(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int undo(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int authorise(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int revoke(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);
int history(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err);

// The handed-in workspace, else the platform's (made only when asked for).
std::shared_ptr<platform::Workspace> workspaceOf(const Services& services);

}  // namespace sorvana::cli
