#pragma once
// The bar under the product table that acts on the ticked products, whatever is selected, free of
// widgets: ticking every row shown, clearing the ticks, and disable, enable and trash of the
// ticked products' bundles that the sidebar entry takes. The ticks may include products the entry
// does not show; the bar acts on all of them. Its buttons name their subject ("Disable 3 ticked
// plugins") and count plug-ins, as its heading does; one that would act on nothing is not offered.
#include <cstddef>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "state/Sidebar.h"
#include "ui/bulk/BulkBundles.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class MarkBar {
public:
    // `visible`: positions in store.products() of the rows the table shows.
    MarkBar(Store& store, std::vector<std::size_t> visible, SidebarItem item);

    const SidebarItem& item() const { return item_; }

    std::string tickAllText() const;
    bool canTickAll() const;  // some row shown is not ticked yet
    void tickAll();
    std::string clearText() const;
    bool canClear() const { return hasMarks(); }
    void clear();

    bool hasMarks() const;
    std::string countText() const;  // "3 plugins ticked"
    std::string hint() const;       // in place of the count and the actions while nothing is ticked
    // "2 used in projects" while projects use ticked products, and the sentence that names them.
    std::string projectsWarning() const;
    std::string projectsWarningHelp() const;

    // The ticked products and the bundles of theirs the entry takes, as the Store has them now.
    std::vector<PluginProduct> products() const;
    BulkBundles bundles() const;

    std::string disableText() const;
    bool canDisable() const { return bundles().activeProducts > 0; }
    void disable();  // clears the marks once done
    std::string enableText() const;
    bool canEnable() const { return bundles().inactiveProducts > 0; }
    void enable();
    // Offered when a bundle acted on is quarantined.
    bool canReleaseQuarantine() const;
    void releaseQuarantine();  // clears the marks once done
    std::string releaseText() const;
    std::string trashText() const;
    bool canTrash() const { return !bundles().all.empty(); }
    // Lists the running DAWs anew, then asks for the confirmation.
    void requestTrash();
    bool confirmTrash() const { return confirmTrash_; }
    void endConfirmation() { confirmTrash_ = false; }

private:
    Store& store_;
    std::vector<std::size_t> visible_;
    SidebarItem item_;
    bool confirmTrash_ = false;
};

}  // namespace sorvana::ui
