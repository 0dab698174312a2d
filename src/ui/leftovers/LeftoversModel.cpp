/*
 * Keeps the leftovers a background scan found, what is ticked among them and what the search
 * leaves, and turns the ticks into file operations for the Store. A scan's result comes back
 * through finishScan, which replaces the groups, empties the ticks and queues the sizes still
 * missing; each size then arrives through applySize. A counter raised by each scan ties results
 * and sizes to the scan they came from, so late ones are dropped. The clean-up goes through
 * askCleanUp and then answer, which hands over the operations only while the question is open.
 */
#include "ui/leftovers/LeftoversModel.h"

#include <optional>
#include <unordered_set>

#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "state/Sidebar.h"
#include "state/Store.h"
#include "ui/common/Background.h"
#include "ui/common/ForgottenReceipts.h"
#include "ui/common/SizeQueue.h"
#include "ui/common/YourWork.h"

namespace sorvana::ui {

// The size queue is a child of the model, so Qt deletes it along with it. The Store's scanning
// state is passed on as contentChanged because canScan depends on it.
LeftoversModel::LeftoversModel(Store& store, Scan scan, Measure measure, QObject* parent)
    : QObject(parent),
      store_(store),
      scan_(std::move(scan)),
      sizes_(new SizeQueue(std::move(measure), this)) {
    connect(&store_, &Store::isScanningChanged, this, &LeftoversModel::contentChanged);
    // Every new inventory may have made or taken leftovers; before the first scan nobody asked.
    connect(&store_, &Store::scanDateChanged, this, [this] {
        // The constructor's parameter has the same name as the method, so the call needs this-> to
        // reach the method.
        if (scanned_) this->scan();
    });
}

LeftoversModel::~LeftoversModel() {
    // Quitting waits for the thread pool: the scan must not keep the process alive.
    scanStop_.requestStop();
}

// The order of the tests matters: during a rescan the old groups are still held, yet scanning
// wins. A first scan that fails leads back to fresh, since scanned_ is set only by a result.
LeftoversModel::Content LeftoversModel::content() const {
    if (scanning_) return Content::scanning;
    if (!scanned_) return Content::fresh;
    if (groups_.empty()) return Content::nothing;
    return shown_.empty() ? Content::noMatch : Content::groups;
}

void LeftoversModel::setChecked(const std::string& id, bool on) {
    // insert reports false for an id already in the set and erase returns 0 for one that is not,
    // so setting the state it already has emits nothing.
    if (on ? !checked_.insert(id).second : checked_.erase(id) == 0) return;
    emit ticksChanged();
}

void LeftoversModel::setForget(const std::string& pkg, bool on) {
    if (on ? !forget_.insert(pkg).second : forget_.erase(pkg) == 0) return;
    emit ticksChanged();
}

// With three items, one of them the user's work, ticking the other two gives byHeader 2 and
// tickedByHeader 2: all. Ticking only the user's work gives ticked 1 and tickedByHeader 0: some. A
// group made up of the user's work alone has byHeader 0 and so never reaches all. An out-of-range
// group throws.
LeftoversModel::GroupTicks LeftoversModel::groupTicks(std::size_t group) const {
    std::size_t ticked = 0, byHeader = 0, tickedByHeader = 0;
    for (const LinkedItem& item : groups_.at(group).items) {
        const bool on = checked_.count(item.id()) != 0;
        ticked += on;
        if (holdsUserWork(item)) continue;
        ++byHeader;
        tickedByHeader += on;
    }
    if (ticked == 0) return GroupTicks::none;
    // Ticked in full when the header has ticked all it ticks, the user's work ticked or not.
    return byHeader != 0 && tickedByHeader == byHeader ? GroupTicks::all : GroupTicks::some;
}

void LeftoversModel::setGroupChecked(std::size_t group, bool on) {
    bool changed = false;
    for (const LinkedItem& item : groups_.at(group).items) {
        // The user's work goes only by a tick of its own; unticking the group unticks it too.
        if (on && holdsUserWork(item)) continue;
        // The set is changed on the left of the ||, so it happens for each item; with changed
        // first, the short circuit would skip the rest after the first change.
        changed = (on ? checked_.insert(item.id()).second : checked_.erase(item.id()) != 0) || changed;
    }
    if (changed) emit ticksChanged();
}

void LeftoversModel::setFilter(std::string text) {
    // Trimmed before the comparison, so that a search differing only in what trimming removes
    // counts as unchanged.
    text = Sidebar::trimmedSearch(text);
    if (text == filter_) return;
    filter_ = std::move(text);
    const std::vector<std::size_t> before = shown_;
    updateShown();
    if (shown_ != before) {
        emit shownChanged();
        emit contentChanged();
    }
}

void LeftoversModel::updateShown() {
    shown_.clear();
    const std::string language = L10n::current();
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (filter_.empty() ||
            platform::text::localizedCaseInsensitiveContains(groups_[g].title, filter_, language) ||
            platform::text::localizedCaseInsensitiveContains(groups_[g].id, filter_, language))
            shown_.push_back(g);
}

// Walks the groups rather than the set of ticks, which gives the display order and leaves out an
// id that no group holds. Hidden groups are walked too, so a search does not shrink the selection.
std::vector<LinkedItem> LeftoversModel::selectedItems() const {
    std::vector<LinkedItem> out;
    std::unordered_set<std::string> taken;
    for (const LeftoverGroup& group : groups_)
        for (const LinkedItem& item : group.items)
            if (checked_.count(item.id()) != 0 && taken.insert(item.id()).second) out.push_back(item);
    return out;
}

std::int64_t LeftoversModel::selectedSize() const {
    std::int64_t total = 0;
    // A negative size means not measured yet; adding it would lower the sum.
    for (const LinkedItem& item : selectedItems())
        if (item.size > 0) total += item.size;
    return total;
}

bool LeftoversModel::canScan() const {
    return !scanning_ && !store_.isScanning();
}

bool LeftoversModel::canCleanUp() const {
    return !forget_.empty() || !selectedItems().empty();
}

std::string LeftoversModel::scanButtonText() const {
    return scanned_ ? sorvana::tr("Cerca di nuovo", "Search again", "Erneut suchen")
                    : sorvana::tr(phrase::findLeftovers);
}

std::string LeftoversModel::summary() const {
    if (!scanned_) return {};
    const auto items = static_cast<long long>(selectedItems().size());
    const auto receipts = static_cast<long long>(forget_.size());
    return sorvana::trCount(items, {"elemento", "elementi"}, {"item", "items"}, {"Objekt", "Objekte"}) +
           " · " + formatBytes(selectedSize()) + " · " +
           sorvana::trCount(receipts, {"ricevuta", "ricevute"}, {"receipt", "receipts"}, {"Beleg", "Belege"});
}

// Each half gets its own plural form and the size first, then both are joined in one sentence. A
// half with a count of 0 is still included.
LeftoversModel::Confirmation LeftoversModel::confirmation() const {
    const auto items = static_cast<long long>(selectedItems().size());
    const auto receipts = static_cast<long long>(forget_.size());
    const std::string trashed =
        fill(sorvana::trPlural(
                 items, {"{n} elemento ({1}) andrà nel Cestino", "{n} elementi ({1}) andranno nel Cestino"},
                 {"{n} item ({1}) will go to the Trash", "{n} items ({1}) will go to the Trash"},
                 {"{n} Objekt ({1}) kommt in den Papierkorb", "{n} Objekte ({1}) kommen in den Papierkorb"}),
             {formatBytes(selectedSize())});
    const std::string forgotten =
        sorvana::trPlural(receipts, {"{n} ricevuta verrà dimenticata", "{n} ricevute verranno dimenticate"},
                          {"{n} receipt will be forgotten", "{n} receipts will be forgotten"},
                          {"{n} Beleg wird vergessen", "{n} Belege werden vergessen"});
    std::string message =
        fill(sorvana::tr("{1} e {2}. Per i file di sistema macOS ti chiederà la password.",
                         "{1} and {2}. For system files macOS will ask for your password.",
                         "{1}, und {2}. Für Systemdateien fragt macOS nach deinem Passwort."),
             {trashed, forgotten});
    if (!forget_.empty()) message += " " + forgottenReceiptsWarning();
    // Ticked one by one, never by a group's header: each is named, as a product's trash names them.
    if (const std::string yours = yourWorkParagraph(selectedItems()); !yours.empty())
        message += "\n\n" + yours;
    return {sorvana::tr("Pulire i resti selezionati?", "Clean up the selected leftovers?",
                        "Ausgewählte Reste aufräumen?"),
            std::move(message), sorvana::tr(phrase::moveToTrash), sorvana::tr(phrase::cancel)};
}

void LeftoversModel::scan() {
    if (scanning_) return;
    // Sizes still coming belong to the groups about to be replaced.
    sizes_->cancel();
    measuring_ = false;
    // From here on, sizes and end notices of earlier rounds no longer match and are ignored.
    const std::uint64_t generation = ++generation_;
    scanning_ = true;
    emit contentChanged();
    // The worker gets its own copies of the scan function, the products and the stop token, so it
    // does not read the model from another thread.
    runInBackground(
        this,
        [scan = scan_, products = store_.products(),
         stop = scanStop_.token()]() -> std::optional<std::vector<LeftoverGroup>> {
            // A scan that fails must still end the scanning state, or the button stays off for good.
            try {
                return scan(products, stop);
            } catch (...) {
                platform::log::caught(platform::log::Area::ui, "the leftover scan failed");
                // No value means failure and keeps the old groups; an empty vector is a valid
                // result and replaces them.
                return std::nullopt;
            }
        },
        [this, generation](std::optional<std::vector<LeftoverGroup>> groups) {
            finishScan(generation, std::move(groups));
        });
}

void LeftoversModel::finishScan(std::uint64_t generation, std::optional<std::vector<LeftoverGroup>> groups) {
    if (generation != generation_) return;
    if (!groups) {
        // What was shown stays, sizes included.
        scanning_ = false;
        emit contentChanged();
        // scan() cancelled the queue, so the items still without a size have to be queued again,
        // under the new generation.
        measureSizes();
        return;
    }
    groups_ = std::move(*groups);
    // shown_ holds positions in groups_, so it must be rebuilt as soon as the groups are replaced.
    // All the state is set before the first signal, so that a slot reading the model sees the new
    // groups with empty ticks.
    updateShown();
    checked_.clear();
    forget_.clear();
    scanning_ = false;
    scanned_ = true;
    // A question about ticks that are gone would clean up nothing.
    setConfirm(false);
    emit groupsChanged();
    emit ticksChanged();
    emit contentChanged();
    measureSizes();
}

void LeftoversModel::measureSizes() {
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    // A path found in two groups is measured once; applySize writes the result to both items.
    for (const LeftoverGroup& group : groups_)
        for (const LinkedItem& item : group.items)
            if (item.size < 0 && seen.insert(item.path).second) paths.push_back(item.path);
    if (paths.empty()) return;
    measuring_ = true;
    const std::uint64_t generation = generation_;
    sizes_->start(
        std::move(paths),
        [this, generation](const std::string& path, std::int64_t size) { applySize(generation, path, size); },
        [this, generation] {
            // The end of an earlier round must not clear the flag while a newer one is measuring.
            if (generation == generation_) measuring_ = false;
        });
}

void LeftoversModel::applySize(std::uint64_t generation, const std::string& path, std::int64_t size) {
    // Positions mean nothing across scans: the size goes by path, and only into its own scan's groups.
    if (generation != generation_ || scanning_) return;
    bool found = false;
    for (LeftoverGroup& group : groups_)
        for (LinkedItem& item : group.items)
            if (item.path == path) {
                item.size = size;
                found = true;
            }
    if (found) emit sizeMeasured(path);
}

void LeftoversModel::askCleanUp() {
    if (canCleanUp()) setConfirm(true);
}

void LeftoversModel::answer(bool confirmed) {
    if (!confirm_) return;
    // Closed before the operations run, so a second answer finds confirm_ false and cannot start
    // them again.
    setConfirm(false);
    if (confirmed) store_.perform(cleanUpOps(), false);
}

std::vector<FileOp> LeftoversModel::cleanUpOps() const {
    std::vector<std::string> paths;
    for (const LinkedItem& item : selectedItems()) paths.push_back(item.path);
    // The set keeps them sorted.
    std::vector<FileOp> ops = FileActions::trashOps(paths, {forget_.begin(), forget_.end()});
    for (FileOp& op : ops) op.labelNamesFolder = op.kind == FileOp::Kind::trash;
    return ops;
}

void LeftoversModel::setConfirm(bool value) {
    if (confirm_ == value) return;
    confirm_ = value;
    emit confirmChanged();
}

}  // namespace sorvana::ui
