#pragma once
// The state and rules of one product's detail, free of widgets: which bundles and related files are
// ticked, what the action bar allows, the status line, the sentences of the trash confirmation and
// the operations each action hands to the Store. Made for one product and thrown away with its view;
// whatever it started in the background (the linker, the sizes) is dropped with it.
#include <QObject>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "inventory/Model.h"
#include "platform/StopToken.h"
#include "related/Linker.h"
#include "state/ProjectUsage.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class SizeQueue;

// Which file of a damaged bundle is missing or unreadable, as one sentence; empty for a bundle
// that is not damaged or whose fault the scan did not name.
std::string damageText(const PluginBundle& bundle);

class ProductDetailModel : public QObject {
    Q_OBJECT
public:
    using BundleFilter = std::function<bool(const PluginBundle&)>;
    using Links = std::function<LinkResult(const PluginProduct&)>;         // runs on a worker thread
    using Measure = std::function<std::int64_t(const std::string& path)>;  // default: allocatedSize

    // No filter: every bundle is preselected. No `links`: the Store's linker.
    ProductDetailModel(Store& store, PluginProduct product, BundleFilter bundleFilter = {}, Links links = {},
                       Measure measure = {}, QObject* parent = nullptr);
    ~ProductDetailModel() override;

    // Preselects the bundles, then asks the linker in the background; its answer fills the related
    // files and starts measuring them one at a time. Once per model.
    void load();

    Store& store() const { return store_; }
    const PluginProduct& product() const { return product_; }
    // The same product as rescanned (its bundles unchanged): the ticks stay.
    void updateProduct(PluginProduct product);

    // View state.
    const std::set<std::string>& checkedBundles() const { return checkedBundles_; }
    const std::vector<LinkedItem>& linked() const { return linked_; }
    const std::vector<std::string>& receipts() const { return receipts_; }
    const std::set<std::string>& checkedLinked() const { return checkedLinked_; }
    bool loading() const { return loading_; }
    bool forgetReceipts() const { return forgetReceipts_; }
    bool confirmTrash() const { return confirmTrash_; }

    bool isBundleChecked(const std::string& id) const { return checkedBundles_.count(id) != 0; }
    bool isLinkedChecked(const std::string& id) const { return checkedLinked_.count(id) != 0; }
    void setBundleChecked(const std::string& id, bool on);
    void setLinkedChecked(const std::string& id, bool on);
    void setForgetReceipts(bool on);

    // Derived, computed on every call.
    std::vector<PluginBundle> selectedBundles() const;
    std::vector<LinkedItem> selectedLinked() const;
    std::vector<PluginBundle> toDisable() const;
    std::vector<PluginBundle> toEnable() const;
    std::int64_t selectedSize() const;  // an item still being measured counts 0
    bool everyFormatTicked() const;

    // The action bar.
    bool canDisable() const { return !toDisable().empty(); }
    bool canEnable() const { return !toEnable().empty(); }
    // Offered for a product with a quarantined bundle; acts on the ticked ones.
    bool offersRelease() const { return product_.isQuarantined(); }
    bool canReleaseQuarantine() const;
    bool canTrash() const;
    bool canForgetReceipts() const { return everyFormatTicked(); }
    std::string statusText() const;  // "2 items · 1.2 MB"

    // The projects that use the product, as the Store last read them.
    enum class ProjectsState {
        hidden,    // projects are not read at all
        reading,   // the first read is running: nothing is known yet
        noneRead,  // no project could be read in the project folders
        unused,
        used,
    };
    ProjectsState projectsState() const;
    std::vector<const projects::MatchedProject*> projects() const;
    // "Used in 3 projects: …" while some project uses the product; empty otherwise.
    std::string projectsWarning() const;

    // The confirmation's message: paragraphs separated by an empty line.
    std::string trashSummary() const;
    // What will go, one line each, for the confirmation's collapsed list: the plugin files and the
    // related items by path, then the receipts to forget.
    std::vector<std::string> trashList() const;
    // What trash() would hand to the Store.
    std::vector<std::string> receiptsToForget() const;
    std::vector<FileOp> trashPlan() const;

    // The actions; none clears the marks.
    void disable();
    void enable();
    void releaseQuarantine();
    void askTrash();     // asks the Store which DAWs run, then shows the confirmation
    void cancelTrash();  // closes it, keeping every tick
    void trash();        // closes it and moves what is ticked to the Trash

signals:
    void productChanged();
    void bundleTicksChanged();
    void linkedTicksChanged();
    void forgetReceiptsChanged();
    // The linker answered: loading ended and linked, receipts and their ticks are new.
    void linkedChanged();
    void linkedSizeChanged(int row);
    void confirmTrashChanged();
    void projectsChanged();

private:
    void applyLinks(LinkResult result);
    void measureSizes();
    void setConfirmTrash(bool on);

    Store& store_;
    PluginProduct product_;
    BundleFilter bundleFilter_;
    // Of the search for related files: asked to stop when the detail goes (the next selection
    // replaces it, or the window quits). Before links_, which the Store's linker binds to it.
    platform::StopSource linkStop_;
    Links links_;
    SizeQueue* sizes_;
    bool started_ = false;

    std::set<std::string> checkedBundles_;
    std::vector<LinkedItem> linked_;
    std::vector<std::string> receipts_;
    std::set<std::string> checkedLinked_;
    bool loading_ = true;
    bool forgetReceipts_ = true;
    bool confirmTrash_ = false;
};

}  // namespace sorvana::ui
