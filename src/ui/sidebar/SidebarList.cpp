#include "ui/sidebar/SidebarList.h"

namespace sorvana::ui {

std::string symbolOf(const SidebarItem& item) {
    using Case = SidebarItem::Case;
    switch (item.which()) {
        case Case::all:
            return "square.grid.2x2";
        case Case::disabled:
            return "pause.circle";
        case Case::vst2Redundant:
            return "square.on.square";
        case Case::intelOnly:
            return "cpu";
        case Case::damaged:
            return "exclamationmark.triangle";
        case Case::quarantined:
            return "exclamationmark.shield";
        case Case::armUnsigned:
            return "signature";
        case Case::mixedVersions:
            return "number";
        case Case::leftovers:
            return "leaf";
        case Case::kind:
            return PluginKinds::symbol(item.pluginKind());
        case Case::format:
            return "puzzlepiece.extension";
        case Case::vendor:
            return "building.2";
    }
    return {};
}

std::vector<SidebarListSection> sidebarList(const std::vector<PluginProduct>& products) {
    std::vector<SidebarListSection> list;
    for (SidebarSection& section : Sidebar::sections(products)) {
        SidebarListSection s{std::move(section.title), {}};
        for (SidebarRow& row : section.rows) {
            const std::string badge =
                row.count && *row.count > 0 ? std::to_string(*row.count) : std::string();
            std::string symbol = symbolOf(row.item);
            s.rows.push_back({std::move(row.item), std::move(row.title), std::move(symbol), badge});
        }
        list.push_back(std::move(s));
    }
    return list;
}

std::optional<std::pair<int, int>> positionOf(const std::vector<SidebarListSection>& list,
                                              const SidebarItem& item) {
    for (std::size_t s = 0; s < list.size(); ++s)
        for (std::size_t r = 0; r < list[s].rows.size(); ++r)
            if (list[s].rows[r].item == item) return std::pair{static_cast<int>(s), static_cast<int>(r)};
    return std::nullopt;
}

}  // namespace sorvana::ui
