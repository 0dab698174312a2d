#include "ui/bulk/BulkBundles.h"

#include "l10n/L10n.h"
#include "l10n/Phrases.h"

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
    return tr(phrase::moveToTrashAsk);
}

std::string cancelText() {
    return tr(phrase::cancel);
}

}  // namespace sorvana::ui
