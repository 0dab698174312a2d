#pragma once
// Browsing the inventory from the command line as the window's sidebar and table do: the sidebar
// entries with their counts, the rows of one entry (search and sort), and the CSV export.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "inventory/Model.h"
#include "state/Sidebar.h"

namespace sorvana::cli {

// Entry texts as state/EntryText.h reads them, such as vst2-redundant, kind:midi or
// vendor:"Acme Audio". An empty text is `all`.
std::optional<SidebarItem> parseEntry(std::string_view text, std::string& error);
// The text parseEntry reads back as the same entry; a maker's name is always quoted.
std::string entryText(const SidebarItem& item);

// FIELD[-desc|-asc],... with the fields of kSortFields (name, vendor, …); each field at most once.
// An empty text is the table's initial order, the name ascending.
std::optional<SortOrder> parseSortOrder(std::string_view text, std::string& error);

// The rows the window's table would show for this entry, search text and sort order. On a text
// that does not parse, no rows and `error` says why.
std::vector<PluginProduct> productRows(const std::vector<PluginProduct>& products, const std::string& entry,
                                       const std::string& search, const std::string& sort,
                                       std::string& error);

// sidebar [--json]: every entry of the four sections in order with its count.
int sidebarCommand(const Invocation& inv, std::ostream& out, std::ostream& err);

// csv FILE: the CSV export of the whole inventory to FILE, which must not exist yet.
int csvCommand(const Invocation& inv, const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace sorvana::cli
