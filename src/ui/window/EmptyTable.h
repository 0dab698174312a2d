#pragma once
// What the table area says when it has no row to show: that no plug-in matches the search, that an
// entry has nothing left (after the last redundant VST2 went), or that no plug-in was found, in a
// sentence rather than an empty grid.
#include <optional>
#include <string>

namespace sorvana::ui {

class WindowState;

struct EmptyTable {
    std::string symbol;
    std::string title;
    std::string text;  // may be empty
    bool operator==(const EmptyTable&) const = default;
};

// None while the table has rows or the column shows something else. In the current language.
std::optional<EmptyTable> emptyTable(const WindowState& state);

}  // namespace sorvana::ui
