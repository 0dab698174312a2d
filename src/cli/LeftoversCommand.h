#pragma once
// The leftovers of uninstalled plug-ins on the command line.
#include <iosfwd>

#include "cli/Commands.h"

namespace sorvana::cli {

// `leftovers [--json] [--sizes]`: the groups of the leftover scan in their order, each with its
// title, subtitle, package identifier and items (path, match, category, and size with --sizes).
int leftoversCommand(const Invocation& inv, std::ostream& out, std::ostream& err);

}  // namespace sorvana::cli
