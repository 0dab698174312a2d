/*
 * Words the notices about projects that use a plug-in, in the current language. The functions look
 * the products up in a ProjectUsage, collect names and build a sentence around them, with
 * shortList keeping long lists brief. An empty string means there is nothing to warn about, so
 * callers can test for that.
 */
#include "state/ProjectWarnings.h"

#include "l10n/L10n.h"
#include "platform/PathText.h"

namespace sorvana::ProjectWarnings {

namespace {

// The first names, then how many more; joined as the language joins a list.
std::string shortList(const std::vector<std::string>& names) {
    // Six names are still shown in full, since "1 more" would take the place of the sixth. Seven
    // become five names and "2 more".
    if (names.size() <= kNamesShown + 1) return joinList(names);
    std::vector<std::string> shown(names.begin(), names.begin() + kNamesShown);
    const auto more = static_cast<long long>(names.size() - kNamesShown);
    shown.push_back(
        trPlural(more, {"un altro", "altri {n}"}, {"{n} more", "{n} more"}, {"ein weiteres", "{n} weitere"}));
    return joinList(shown);
}

}  // namespace

std::string projectName(const projects::MatchedProject& project) {
    return std::string(platform::path::stem(project.file.path));
}

std::vector<std::string> projectNames(const ProjectUsage& usage, const std::string& productId) {
    std::vector<std::string> names;
    for (const projects::MatchedProject* p : usage.projectsUsing(productId)) names.push_back(projectName(*p));
    return names;
}

std::string usedIn(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    // The count covers every name, including those shortList leaves out: eight projects read as 8,
    // with five named and "3 more".
    return fill(trPlural(static_cast<long long>(names.size()),
                         {"Usato in {n} progetto: {1}.", "Usato in {n} progetti: {1}."},
                         {"Used in {n} project: {1}.", "Used in {n} projects: {1}."},
                         {"In {n} Projekt verwendet: {1}.", "In {n} Projekten verwendet: {1}."}),
                {shortList(names)});
}

std::string usedIn(const ProjectUsage& usage, const std::string& productId) {
    return usedIn(projectNames(usage, productId));
}

std::vector<PluginProduct> usedProducts(const ProjectUsage& usage,
                                        const std::vector<PluginProduct>& products) {
    std::vector<PluginProduct> used;
    // Walking the products keeps the caller's order. Being in the index is proof enough of use,
    // because makeProjectUsage adds an entry only together with a project.
    for (const PluginProduct& p : products)
        if (usage.byProduct.count(p.id) != 0) used.push_back(p);
    return used;
}

std::string productsUsed(const ProjectUsage& usage, const std::vector<PluginProduct>& products) {
    const std::vector<PluginProduct> used = usedProducts(usage, products);
    // Must come before front() below, which needs at least one element.
    if (used.empty()) return {};
    // The test is on the products asked about, not on those used. For a single product the
    // sentence names its projects; for three products of which one is used, it names that product
    // instead.
    if (products.size() == 1) return usedIn(usage, used.front().id);
    std::vector<std::string> names;
    for (const PluginProduct& p : used) names.push_back(p.name);
    return fill(trPlural(static_cast<long long>(used.size()),
                         {"{n} di questi plugin è usato nei progetti: {1}.",
                          "{n} di questi plugin sono usati nei progetti: {1}."},
                         {"{n} of these plugins is used in projects: {1}.",
                          "{n} of these plugins are used in projects: {1}."},
                         {"{n} dieser Plug-ins wird in Projekten verwendet: {1}.",
                          "{n} dieser Plug-ins werden in Projekten verwendet: {1}."}),
                {shortList(names)});
}

// Counts through usedProducts as the long sentence does, so both give the same number for the same
// selection.
std::string productsUsedShort(const ProjectUsage& usage, const std::vector<PluginProduct>& products) {
    const std::vector<PluginProduct> used = usedProducts(usage, products);
    if (used.empty()) return {};
    return trPlural(static_cast<long long>(used.size()), {"{n} usato nei progetti", "{n} usati nei progetti"},
                    {"{n} used in projects", "{n} used in projects"},
                    {"{n} in Projekten verwendet", "{n} in Projekten verwendet"});
}

}  // namespace sorvana::ProjectWarnings
