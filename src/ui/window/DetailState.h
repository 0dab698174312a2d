#pragma once
// What the detail column shows, by the first case that matches: the leftovers explanation, the
// missing plug-ins explanation, one
// product, several selected products, the ticked products, or the hint to select one. Only rows the
// table shows count as selected, and the hint counts the rows shown.
#include <string>
#include <vector>

#include "inventory/Model.h"

namespace sorvana::ui {

class WindowState;

struct DetailContent {
    enum class Case { leftovers, missingPlugins, product, selected, marked, hint };
    Case which = Case::hint;
    std::string symbol;
    std::string title;
    std::string text;
    std::vector<PluginProduct> products;  // the product, the selected or the ticked ones
};

DetailContent detailContent(const WindowState& state);  // in the current language

// The selected products the table shows, in the Store's order: a product the search or the entry
// hides is no longer the detail's subject, so nothing acts on it unseen.
std::vector<PluginProduct> shownSelection(const WindowState& state);

}  // namespace sorvana::ui
