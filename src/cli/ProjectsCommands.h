#pragma once
// The projects that use the installed plug-ins: every project found, the projects of one product,
// and the plug-ins projects need that are not installed.
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "inventory/Model.h"
#include "state/ProjectUsage.h"

namespace sorvana::cli {

// projects [--json] [--folder DIR]...
int projectsCommand(const Invocation& inv, std::ostream& out, std::ostream& err);
// usage PRODUCT-ID [--json] [--folder DIR]...
int usageCommand(const Invocation& inv, std::ostream& out, std::ostream& err);
// missing [--json] [--folder DIR]...
int missingCommand(const Invocation& inv, std::ostream& out, std::ostream& err);

// What the projects in the folders (--folder, else the default ones) say about the products, and
// every product's project count set from it as the window sets it (none when no project was read).
ProjectUsage readProjectUsage(const Invocation& inv, std::vector<PluginProduct>& products);

// How many projects in the folders (--folder, else the default ones) use each product.
std::map<std::string, std::size_t> projectCounts(const Invocation& inv,
                                                 const std::vector<PluginProduct>& products);

}  // namespace sorvana::cli
