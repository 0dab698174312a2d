#pragma once
// The confirmation of a bulk trash, free of widgets: its sentences, its two options, and the
// related files and receipts that will go with the products removed entirely. Those are searched
// for once, in the background, when the sheet opens; the trash then moves exactly what was listed,
// and waits for the list while an option needs it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "platform/StopToken.h"
#include "related/Linker.h"
#include "state/Sidebar.h"
#include "ui/bulk/BulkBundles.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class BulkTrashSheet {
public:
    using Links = std::map<std::string, LinkResult>;  // by product id

    BulkTrashSheet(Store& store, std::vector<PluginProduct> products, SidebarItem item);

    const std::vector<PluginProduct>& products() const { return products_; }
    const SidebarItem& item() const { return item_; }
    const BulkBundles& bundles() const { return bundles_; }
    const std::vector<std::string>& runningDAWs() const;

    std::string heading() const;
    std::string summary() const;
    // "2 of these plugins are used in projects: …"; empty when no project uses any of them.
    std::string projectsWarning() const;

    bool includeLinked() const { return includeLinked_; }
    void setIncludeLinked(bool on) { includeLinked_ = on; }
    bool forgetReceipts() const { return forgetReceipts_; }
    void setForgetReceipts(bool on) { forgetReceipts_ = on; }
    std::string includeLinkedText() const;
    std::string forgetReceiptsText() const;
    // Why the options are off when none of the products goes whole; otherwise what they apply to.
    std::string optionsNote() const;
    // Whether the options apply to anything: shown off and disabled when not.
    bool optionsApply() const { return wholeCount() > 0; }

    // The products whose every bundle goes: the only ones the options apply to.
    std::vector<PluginProduct> wholeProducts() const;
    int wholeCount() const { return static_cast<int>(wholeProducts().size()); }

    // The search the sheet starts when it opens; may run on any thread. Once `stop` is asked no
    // further product is searched.
    static Links findLinks(const std::vector<PluginProduct>& whole,
                           const std::function<LinkResult(const PluginProduct&)>& find,
                           const platform::StopToken& stop = {});
    std::function<Links()> linkSearch(platform::StopToken stop = {}) const;
    void setLinks(Links links);
    bool linksKnown() const { return links_.has_value(); }
    // Whether an option is on that needs the list, and the list is not known yet.
    bool waitsForLinks() const;

    // What goes besides the bundles, with the options as they are now (empty until known): the
    // related items in product order, an item inside another listed one left out (it goes with
    // it), and the receipts sorted, each once.
    std::vector<LinkedItem> relatedItems() const;
    std::vector<LinkedItem> foundItems() const;  // the same whatever includeLinked says
    std::vector<std::string> receipts() const;
    std::string searchingText() const;
    std::string relatedTitle() const;   // "Show the 12 related files"
    std::string receiptsTitle() const;  // "Show the 2 receipts to forget"
    std::string noRelatedText() const;
    std::string noReceiptsText() const;
    // Empty unless at least one receipt will be forgotten.
    std::string receiptsWarning() const;

    std::string cancelText() const;
    std::string trashText() const;
    bool canTrash() const { return !bundles_.all.empty() && !waitsForLinks(); }
    void trash();

private:
    Store& store_;
    std::vector<PluginProduct> products_;
    SidebarItem item_;
    BulkBundles bundles_;
    bool includeLinked_ = true;
    bool forgetReceipts_ = true;
    std::optional<Links> links_;
};

}  // namespace sorvana::ui
