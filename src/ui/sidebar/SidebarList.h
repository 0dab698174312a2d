#pragma once
// The sidebar as drawn: the four sections of the sidebar logic, each row with its symbol and the
// badge text (none at 0, and never on the leftovers row).
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "state/Sidebar.h"

namespace sorvana::ui {

struct SidebarListRow {
    SidebarItem item;
    std::string title;
    std::string symbol;
    std::string badge;  // empty: no badge
};

struct SidebarListSection {
    std::string title;
    std::vector<SidebarListRow> rows;
};

// `missingPlugins`: none while projects are never read (see Sidebar::sections).
std::vector<SidebarListSection> sidebarList(const std::vector<PluginProduct>& products,
                                            std::optional<int> missingPlugins = std::nullopt);
std::string symbolOf(const SidebarItem& item);

// Where the entry is in the list: section and row; none for an entry that is not there (a maker
// that vanished after a rescan).
std::optional<std::pair<int, int>> positionOf(const std::vector<SidebarListSection>& list,
                                              const SidebarItem& item);

}  // namespace sorvana::ui
