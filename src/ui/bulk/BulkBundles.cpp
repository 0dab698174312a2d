#include "ui/bulk/BulkBundles.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

BulkBundles bulkBundles(const std::vector<PluginProduct>& products, const SidebarItem& item) {
    BulkBundles out;
    for (const PluginProduct& p : products)
        for (const PluginBundle& b : p.bundles) {
            if (!item.actsOn(p, b)) continue;
            out.all.push_back(b);
            (b.isDisabled ? out.inactive : out.active).push_back(b);
            if (b.size > 0) out.size += b.size;
        }
    return out;
}

std::string trashButtonText() {
    return tr("Sposta nel Cestino…", "Move to Trash…", "In den Papierkorb…");
}

std::string cancelText() {
    return tr("Annulla", "Cancel", "Abbrechen");
}

}  // namespace sorvana::ui
