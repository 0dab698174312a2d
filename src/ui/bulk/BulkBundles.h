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
    // How many of the products each action reaches, for the buttons, which count plug-ins as the
    // headings do.
    int products = 0;
    int activeProducts = 0;
    int inactiveProducts = 0;
    int quarantinedProducts = 0;
};

BulkBundles bulkBundles(const std::vector<PluginProduct>& products, const SidebarItem& item);

// What a bulk button acts on, said in its text so that the detail's buttons and the mark bar's never
// read the same while they act on different products.
enum class BulkSubject { selected, ticked };
enum class BulkAction { disable, enable, releaseQuarantine, trash };
// "Disable 3 ticked plugins", "Move 2 selected plugins to Trash…", in the current language.
std::string bulkActionText(BulkAction action, BulkSubject subject, long long n);

// The texts the bulk views share, in the current language.
std::string trashButtonText();  // "Move to Trash…"
std::string cancelText();

}  // namespace sorvana::ui
