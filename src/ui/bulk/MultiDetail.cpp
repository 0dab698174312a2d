/*
 * Turns a fixed set of products into the figures, button texts and file operations of the detail
 * column. The constructor sorts the products' bundles once; the counts, the button checks and the
 * operations all read that snapshot, so they agree with one another. Ticks, running DAWs and
 * project usage are asked of the Store at each call instead, and changes go back through it.
 */
#include "ui/bulk/MultiDetail.h"

#include "fileops/FileOp.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "state/ProjectWarnings.h"
#include "state/Store.h"

namespace sorvana::ui {

// bundles_ is built from the members products_ and item_, not from the parameters, which have been
// moved from by then. This relies on the header declaring both members before bundles_.
MultiDetail::MultiDetail(Store& store, BulkSubject subject, std::string title,
                         std::vector<PluginProduct> products, SidebarItem item)
    : store_(store),
      subject_(subject),
      title_(std::move(title)),
      products_(std::move(products)),
      item_(std::move(item)),
      bundles_(bulkBundles(products_, item_)) {}

const std::vector<std::string>& MultiDetail::runningDAWs() const {
    return store_.runningDAWs();
}

std::array<MultiDetail::Figure, 4> MultiDetail::figures() const {
    return {{
        {std::to_string(bundles_.all.size()), tr("File", "Files", "Dateien")},
        {std::to_string(bundles_.active.size()), tr("File attivi", "Active files", "Aktive Dateien")},
        {std::to_string(bundles_.inactive.size()),
         tr("File disattivati", "Disabled files", "Deaktivierte Dateien")},
        {formatBytes(bundles_.size), tr("Spazio", "Space", "Speicher")},
    }};
}

bool MultiDetail::isMarked(const std::string& id) const {
    return store_.isMarked(id);
}

void MultiDetail::setMarked(const std::string& id, bool marked) {
    store_.setMarked(id, marked);
}

std::string MultiDetail::disableText() const {
    return bulkActionText(BulkAction::disable, subject_, bundles_.activeProducts);
}

// Checks canDisable() again, so a call with no active bundle never reaches the Store.
void MultiDetail::disable() {
    if (canDisable()) store_.perform(FileActions::disableOps(bundles_.active), true);
}

std::string MultiDetail::enableText() const {
    return bulkActionText(BulkAction::enable, subject_, bundles_.inactiveProducts);
}

void MultiDetail::enable() {
    if (canEnable()) store_.perform(FileActions::enableOps(bundles_.inactive), true);
}

bool MultiDetail::canReleaseQuarantine() const {
    return FileActions::canReleaseQuarantine(bundles_.all);
}

void MultiDetail::releaseQuarantine() {
    if (canReleaseQuarantine()) store_.perform(FileActions::releaseQuarantineOps(bundles_.all), true);
}

std::string MultiDetail::releaseText() const {
    return bulkActionText(BulkAction::releaseQuarantine, subject_, bundles_.quarantinedProducts);
}

// Counts every product, whereas the other button texts count only the products their action
// touches.
std::string MultiDetail::trashText() const {
    return bulkActionText(BulkAction::trash, subject_, static_cast<long long>(products_.size()));
}

// Trashes nothing itself: it raises a flag that the view reads and that stays up until
// endConfirmation(). With no bundles the flag is left as it was.
void MultiDetail::requestTrash() {
    if (!canTrash()) return;
    store_.refreshDAWs();
    confirmTrash_ = true;
}

std::string MultiDetail::projectsWarning() const {
    return ProjectWarnings::productsUsed(store_.projectUsage(), products_);
}

std::string MultiDetail::footnote() const {
    return tr(
        "Tutto avviene in un solo passaggio: se serve la password, macOS la chiede una volta per "
        "l'intero gruppo.",
        "Everything happens in a single pass: if the password is needed, macOS asks for it once for the "
        "whole group.",
        "Alles geschieht in einem Durchgang: Wenn ein Passwort nötig ist, fragt macOS einmal für die "
        "ganze Gruppe danach.");
}

}  // namespace sorvana::ui
