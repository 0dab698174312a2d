#pragma once
// The bundles a bulk action acts on: those of the products, product after product, that the
// sidebar entry takes knowing their product, and how they split into active and disabled ones.
#include <cstdint>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "state/Sidebar.h"

namespace sorvana::ui {

struct BulkBundles {
    std::vector<PluginBundle> all;
    std::vector<PluginBundle> active;
    std::vector<PluginBundle> inactive;
    std::int64_t size = 0;  // of all of them, in bytes
};

BulkBundles bulkBundles(const std::vector<PluginProduct>& products, const SidebarItem& item);

// The texts the bulk views share, in the current language.
std::string trashButtonText();  // "Move to Trash…"
std::string cancelText();

}  // namespace sorvana::ui
