/*
 * Turns the ticks kept in the store into texts, yes-or-no answers and file operations for a bar of
 * buttons. The ticked products and their bundles are fetched from the store at each call, so the
 * answers follow its current state, while the visible rows and the sidebar entry stay as given at
 * construction. Trashing is the one action not carried out here: requestTrash just raises a flag
 * for the caller to act on.
 */
#include "ui/bulk/MarkBar.h"

#include <set>

#include "fileops/FileOp.h"
#include "l10n/L10n.h"
#include "state/ProjectWarnings.h"
#include "state/Store.h"

namespace sorvana::ui {

MarkBar::MarkBar(Store& store, std::vector<std::size_t> visible, SidebarItem item)
    : store_(store), visible_(std::move(visible)), item_(std::move(item)) {}

std::string MarkBar::tickAllText() const {
    return trPlural(static_cast<long long>(visible_.size()),
                    {"Spunta il plugin visibile", "Spunta i {n} visibili"},
                    {"Tick the visible plugin", "Tick the {n} visible"},
                    {"Das sichtbare Plug-in abhaken", "Die {n} sichtbaren abhaken"});
}

bool MarkBar::canTickAll() const {
    const std::vector<PluginProduct>& products = store_.products();
    // The positions were taken at construction and the store's list may have become shorter since,
    // so one past its end is skipped, here and in tickAll.
    for (std::size_t i : visible_)
        if (i < products.size() && !store_.isMarked(products[i].id)) return true;
    return false;
}

void MarkBar::tickAll() {
    const std::vector<PluginProduct>& products = store_.products();
    // Starts from the present ticks so that those on rows not shown survive: with a and x ticked
    // and a and b visible, the result is a, b, x.
    std::set<std::string> marked = store_.marked();
    for (std::size_t i : visible_)
        if (i < products.size()) marked.insert(products[i].id);
    store_.setMarked(std::move(marked));
}

std::string MarkBar::clearText() const {
    return tr("Togli spunte", "Clear ticks", "Haken entfernen");
}

void MarkBar::clear() {
    store_.setMarked(std::set<std::string>{});
}

bool MarkBar::hasMarks() const {
    return !store_.marked().empty();
}

std::string MarkBar::countText() const {
    return trCount(static_cast<long long>(products().size()), {"plugin spuntato", "plugin spuntati"},
                   {"plugin ticked", "plugins ticked"}, {"Plug-in abgehakt", "Plug-ins abgehakt"});
}

std::string MarkBar::hint() const {
    return tr("Spunta i plugin per agire su più d'uno insieme", "Tick plugins to act on several at once",
              "Hake Plug-ins ab, um mehrere zugleich zu bearbeiten");
}

std::string MarkBar::projectsWarning() const {
    return ProjectWarnings::productsUsedShort(store_.projectUsage(), products());
}

std::string MarkBar::projectsWarningHelp() const {
    return ProjectWarnings::productsUsed(store_.projectUsage(), products());
}

std::vector<PluginProduct> MarkBar::products() const {
    return store_.markedProducts();
}

BulkBundles MarkBar::bundles() const {
    return bulkBundles(products(), item_);
}

std::string MarkBar::disableText() const {
    return bulkActionText(BulkAction::disable, BulkSubject::ticked, bundles().activeProducts);
}

void MarkBar::disable() {
    // One snapshot serves both the check and the operations, and with no active bundle nothing is
    // sent to the store.
    const BulkBundles b = bundles();
    if (!b.active.empty()) store_.perform(FileActions::disableOps(b.active), true);
}

std::string MarkBar::enableText() const {
    return bulkActionText(BulkAction::enable, BulkSubject::ticked, bundles().inactiveProducts);
}

void MarkBar::enable() {
    const BulkBundles b = bundles();
    if (!b.inactive.empty()) store_.perform(FileActions::enableOps(b.inactive), true);
}

bool MarkBar::canReleaseQuarantine() const {
    return FileActions::canReleaseQuarantine(bundles().all);
}

void MarkBar::releaseQuarantine() {
    if (canReleaseQuarantine()) store_.perform(FileActions::releaseQuarantineOps(bundles().all), true);
}

std::string MarkBar::releaseText() const {
    return bulkActionText(BulkAction::releaseQuarantine, BulkSubject::ticked, bundles().quarantinedProducts);
}

std::string MarkBar::trashText() const {
    return bulkActionText(BulkAction::trash, BulkSubject::ticked, static_cast<long long>(products().size()));
}

void MarkBar::requestTrash() {
    if (!canTrash()) return;
    // Refreshed before the flag goes up, because the sheet reads the store's list of running DAWs
    // without refreshing it. When there is nothing to trash, neither step happens.
    store_.refreshDAWs();
    confirmTrash_ = true;
}

}  // namespace sorvana::ui
