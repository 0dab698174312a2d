#pragma once
// The application's command line: the same --root, --home, --lang and --demo as sorvana-cli, and
// the screenshot mode that renders the window after the first scan (and the project scan after it)
// into a PNG and quits.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "state/Sidebar.h"

namespace sorvana::ui {

struct AppOptions {
    std::optional<std::string> root;
    std::optional<std::string> home;
    std::optional<std::string> lang;
    bool demo = false;
    bool help = false;
    std::optional<std::string> screenshot;  // the PNG to write
    std::optional<SidebarItem> entry;
    std::set<std::string> select;
    std::set<std::string> mark;               // the products ticked
    bool sheet = false;                       // the bulk trash confirmation open over the window
    std::optional<std::string> search;        // typed into the search field
    bool settings = false;                    // the Settings window is pictured, not the window
    std::optional<std::pair<int, int>> size;  // the window's width and height in points
};

// Reads the arguments without the program name (and without what Qt took for itself). No value on a
// usage error, with `error` telling why.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kAppUsage;

}  // namespace sorvana::ui
