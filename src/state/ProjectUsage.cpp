/*
 * Joins the projects found on disk with the products of the inventory. makeProjectUsage matches
 * them and indexes the result by product, and applyProjectCounts then copies the size of each list
 * into the products. The index holds positions in the projects vector, so reordering or removing
 * projects afterwards would make it point at the wrong ones.
 */
#include "state/ProjectUsage.h"

#include <algorithm>

namespace sorvana {

// The pointers lead into this object's own vector and last only as long as it stays alive and
// unchanged.
std::vector<const projects::MatchedProject*> ProjectUsage::projectsUsing(const std::string& productId) const {
    std::vector<const projects::MatchedProject*> list;
    auto it = byProduct.find(productId);
    if (it == byProduct.end()) return list;
    for (std::size_t i : it->second) list.push_back(&projects[i]);
    return list;
}

std::vector<PluginFormat> ProjectUsage::formatsUsed(const projects::MatchedProject& project,
                                                    const std::string& productId) {
    std::vector<PluginFormat> formats;
    // References and matches are read in parallel, position by position; the shorter list sets the
    // end.
    for (std::size_t i = 0; i < project.file.references.size() && i < project.matches.size(); ++i) {
        if (project.matches[i].productId != productId) continue;
        const PluginFormat f = project.file.references[i].format;
        if (std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
    }
    return formats;
}

ProjectUsage makeProjectUsage(const std::vector<projects::ProjectFile>& found,
                              const projects::Matcher& matcher) {
    ProjectUsage usage;
    usage.projects = projects::matchProjects(found, matcher);
    for (std::size_t i = 0; i < usage.projects.size(); ++i) {
        const projects::MatchedProject& p = usage.projects[i];
        if (p.file.unreadable) {
            ++usage.unreadable;
            continue;
        }
        usage.anyRead = true;
        for (const projects::Match& m : p.matches) {
            if (!m.productId) continue;
            std::vector<std::size_t>& list = usage.byProduct[*m.productId];
            // Positions arrive in rising order, so a repeat can only be the last one stored: a
            // project at 3 with two matches for a product extends [1] to [1, 3] once.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
    usage.missing = projects::missingPlugins(usage.projects);
    return usage;
}

ProjectUsage makeProjectUsage(const std::vector<projects::ProjectFile>& found,
                              const std::vector<PluginProduct>& products) {
    const projects::Matcher matcher(products);
    return makeProjectUsage(found, matcher);
}

bool applyProjectCounts(std::vector<PluginProduct>& products, const ProjectUsage& usage) {
    bool changed = false;
    for (PluginProduct& p : products) {
        std::optional<int> count;
        // With no readable project the count stays empty; once one was read, a product without
        // matches gets 0.
        if (usage.anyRead) {
            auto it = usage.byProduct.find(p.id);
            count = it == usage.byProduct.end() ? 0 : static_cast<int>(it->second.size());
        }
        if (p.projectCount != count) {
            p.projectCount = count;
            changed = true;
        }
    }
    return changed;
}

}  // namespace sorvana
