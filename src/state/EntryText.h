#pragma once
// The sidebar entries spelled as text, for the command line and the window's screenshot mode: the
// spellings of the entry table (state/SidebarEntries.h), such as all or vst2-redundant, and
// kind:KIND (instrument, effect, midi, unknown), format:FORMAT (VST3, AU, CLAP, VST2, AAX; any
// case) and vendor:NAME, where NAME is the maker's exact name, bare or between double quotes with
// its quotes doubled (vendor:"Acme Audio").
#include <optional>
#include <string>
#include <string_view>

#include "state/Sidebar.h"

namespace sorvana::EntryText {

// How a piece of the given text is quoted back in an error message (a terminal needs it cleaned).
using Echo = std::string (*)(std::string_view);

// An empty text is `all`. On a text that does not parse, no value and `error` says why.
std::optional<SidebarItem> parse(std::string_view text, std::string& error, Echo echo = nullptr);
// The text parse() reads back as the same entry; a maker's name is always quoted.
std::string of(const SidebarItem& item);

}  // namespace sorvana::EntryText
