#pragma once
// The detail column for several products at once (the selected ones, or the ticked ones when
// nothing is selected), free of widgets: its figures, its product list with the ticks, which
// buttons are offered (one that would act on nothing is not) and what they do. The confirmation of the trash
// is BulkTrashSheet's.
#include <array>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "state/Sidebar.h"
#include "ui/bulk/BulkBundles.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class MultiDetail {
public:
    // `subject`: whether the products are the selected rows or the ticked ones; the buttons say so.
    MultiDetail(Store& store, BulkSubject subject, std::string title, std::vector<PluginProduct> products,
                SidebarItem item);

    const std::string& title() const { return title_; }
    std::string scopeNote() const { return item_.scopeNote(); }
    const std::vector<std::string>& runningDAWs() const;
    const std::vector<PluginProduct>& products() const { return products_; }
    const SidebarItem& item() const { return item_; }
    BulkSubject subject() const { return subject_; }
    const BulkBundles& bundles() const { return bundles_; }

    struct Figure {
        std::string value;
        std::string caption;
    };
    // Files, active files, disabled files, space.
    std::array<Figure, 4> figures() const;

    bool isMarked(const std::string& id) const;
    void setMarked(const std::string& id, bool marked);

    std::string disableText() const;
    bool canDisable() const { return !bundles_.active.empty(); }
    void disable();  // clears the marks once done
    std::string enableText() const;
    bool canEnable() const { return !bundles_.inactive.empty(); }
    void enable();
    // Offered when a bundle acted on is quarantined.
    bool canReleaseQuarantine() const;
    void releaseQuarantine();  // clears the marks once done
    std::string releaseText() const;
    std::string trashText() const;
    bool canTrash() const { return !bundles_.all.empty(); }
    // Lists the running DAWs anew, then asks for the confirmation.
    void requestTrash();
    bool confirmTrash() const { return confirmTrash_; }
    void endConfirmation() { confirmTrash_ = false; }

    std::string footnote() const;
    // Which of the products projects use; empty when none is.
    std::string projectsWarning() const;

private:
    Store& store_;
    BulkSubject subject_;
    std::string title_;
    std::vector<PluginProduct> products_;
    SidebarItem item_;
    BulkBundles bundles_;
    bool confirmTrash_ = false;
};

}  // namespace sorvana::ui
