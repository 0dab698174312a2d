#pragma once
// What the detail column shows, by the first case that matches: the leftovers explanation, one
// product, several selected products, the ticked products, or the hint to select one.
#include <string>
#include <vector>

#include "inventory/Model.h"

namespace sorvana::ui {

class WindowState;

struct DetailContent {
    enum class Case { leftovers, product, selected, marked, hint };
    Case which = Case::hint;
    std::string symbol;
    std::string title;
    std::string text;
    std::vector<PluginProduct> products;  // the product, the selected or the ticked ones
};

DetailContent detailContent(const WindowState& state);  // in the current language

}  // namespace sorvana::ui
