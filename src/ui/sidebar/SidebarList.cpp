/*
 * Turns the sections from the sidebar logic into plain strings ready for drawing, in the same
 * order, and finds an entry's place in the result.
 */
#include "ui/sidebar/SidebarList.h"

#include "state/SidebarEntries.h"

namespace sorvana::ui {

std::string symbolOf(const SidebarItem& item) {
    return SidebarEntries::symbol(item);
}

std::vector<SidebarListSection> sidebarList(const std::vector<PluginProduct>& products,
                                            std::optional<int> missingPlugins) {
    std::vector<SidebarListSection> list;
    for (SidebarSection& section : Sidebar::sections(products, missingPlugins)) {
        SidebarListSection s{std::move(section.title), {}};
        for (SidebarRow& row : section.rows) {
            const std::string badge =
                row.count && *row.count > 0 ? std::to_string(*row.count) : std::string();
            // Has to come before the push_back below, which moves row.item away.
            std::string symbol = symbolOf(row.item);
            s.rows.push_back({std::move(row.item), std::move(row.title), std::move(symbol), badge});
        }
        list.push_back(std::move(s));
    }
    return list;
}

// Compares items by equality, section by section, and returns the first match; both numbers count
// from 0, as the model's rows do.
std::optional<std::pair<int, int>> positionOf(const std::vector<SidebarListSection>& list,
                                              const SidebarItem& item) {
    for (std::size_t s = 0; s < list.size(); ++s)
        for (std::size_t r = 0; r < list[s].rows.size(); ++r)
            if (list[s].rows[r].item == item) return std::pair{static_cast<int>(s), static_cast<int>(r)};
    return std::nullopt;
}

}  // namespace sorvana::ui
