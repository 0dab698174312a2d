#pragma once
// Every case of sidebar entry, one row each: where it sits, how the command line spells it, its
// title and symbol, which products it shows and which of their bundles an action there touches.
// The sidebar, the filters, the entry texts and their help all read this table, so a new entry is
// a new case, its row and its detection.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/Sidebar.h"

namespace sorvana {

struct SidebarEntryRow {
    SidebarItem::Case which;
    std::string_view section;  // the id of its sidebar section
    // On the command line; for an entry with a payload, the word before the colon and what follows.
    std::string_view spelling;
    std::string_view argument;                 // "KIND", "NAME"; empty for an entry without a payload
    std::string_view symbol;                   // the window's symbol; empty: the kind's own
    std::string (*title)(const SidebarItem&);  // in the current language
    // Which files an action on many products touches, in the current language; none: every format.
    std::string (*scopeNote)(const SidebarItem&);
    // The products the entry shows; none: it shows no product and has no count.
    bool (*shows)(const PluginProduct&, const SidebarItem&);
    // The bundles an action taken here acts on, judged by the bundle alone; none: every one.
    bool (*actsOn)(const PluginBundle&, const SidebarItem&);
    // The whole-product rule: a bundle is acted on only in a product the entry shows.
    bool onlyInShownProducts;
    // For an entry that flags a problem, why a plug-in is flagged and what to do about it, in the
    // current language; the sidebar, the pills, the table's marks and the entry's placeholder all
    // say this one text. None: the entry flags nothing.
    std::string (*help)();
};

namespace SidebarEntries {

// In the sidebar's order.
std::span<const SidebarEntryRow> rows();
const SidebarEntryRow& row(SidebarItem::Case which);

std::string title(const SidebarItem& item);
// The row's help; empty for an entry that flags nothing.
std::string help(SidebarItem::Case which);
std::string symbol(const SidebarItem& item);
// "all, disabled, …, kind:KIND, format:FORMAT or vendor:NAME"
std::string forms();

}  // namespace SidebarEntries
}  // namespace sorvana
