#pragma once
// The sentences that tell the user, wherever a plug-in is disabled or removed, which projects use
// it. Made in one place so the confirmation, the detail, the bulk sheet and the mark bar agree.
#include <cstddef>
#include <string>
#include <vector>

#include "state/ProjectUsage.h"

namespace sorvana::ProjectWarnings {

// Names shown before the rest is counted ("A, B, C, D, E and 2 more").
inline constexpr std::size_t kNamesShown = 5;

// A project as the user knows it: its file name without the extension.
std::string projectName(const projects::MatchedProject& project);
// The names of the projects that use a product, in path order.
std::vector<std::string> projectNames(const ProjectUsage& usage, const std::string& productId);

// "Used in 3 projects: A, B and C."; empty when the list is.
std::string usedIn(const std::vector<std::string>& projectNames);
std::string usedIn(const ProjectUsage& usage, const std::string& productId);

// The products among `products` that some project uses, in their order.
std::vector<PluginProduct> usedProducts(const ProjectUsage& usage,
                                        const std::vector<PluginProduct>& products);
// "2 of these plugins are used in projects: A and B."; empty when none of them is.
std::string productsUsed(const ProjectUsage& usage, const std::vector<PluginProduct>& products);
// The same, short enough for a bar: "2 used in projects"; empty when none is.
std::string productsUsedShort(const ProjectUsage& usage, const std::vector<PluginProduct>& products);

}  // namespace sorvana::ProjectWarnings
