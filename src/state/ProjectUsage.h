#pragma once
// What the user's projects say about the inventory: which products each uses, what they need that
// is not installed, and the count every product carries for the table and the sidebar.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "projects/ProjectIndex.h"

namespace sorvana {

struct ProjectUsage {
    std::vector<projects::MatchedProject> projects;  // every project found, sorted by path
    // Product id -> positions in `projects` of the readable projects that use it, each once.
    std::map<std::string, std::vector<std::size_t>> byProduct;
    std::vector<projects::MissingPlugin> missing;
    std::size_t unreadable = 0;
    // At least one project could be read: only then does "used by no project" mean something.
    bool anyRead = false;

    // The projects that use a product, in path order.
    std::vector<const projects::MatchedProject*> projectsUsing(const std::string& productId) const;
    // The formats of that product the project uses, each once, in the project's order.
    static std::vector<PluginFormat> formatsUsed(const projects::MatchedProject& project,
                                                 const std::string& productId);
};

// Matches what the index found against the products.
ProjectUsage makeProjectUsage(const std::vector<projects::ProjectFile>& found,
                              const std::vector<PluginProduct>& products);
// With a matcher made already (tests hand in identities).
ProjectUsage makeProjectUsage(const std::vector<projects::ProjectFile>& found,
                              const projects::Matcher& matcher);

// Sets every product's project count from `usage`: none when no project was read. True when a
// count changed.
bool applyProjectCounts(std::vector<PluginProduct>& products, const ProjectUsage& usage);

}  // namespace sorvana
