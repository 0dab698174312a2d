/*
 * Keeps what is ticked in one product's detail and turns it into operations for the Store. load()
 * ticks bundles and sends the search for related files to the background; applyLinks() takes the
 * answer, adds ticks and starts the measuring, whose sizes arrive row by row. The two tick sets
 * hold ids only, so the selected lists, the total, the texts and the trash plan are worked out
 * again from product_ and linked_ on each call. Setters stay silent when nothing changes. Trashing
 * goes through askTrash(), then trash() or cancelTrash().
 */
#include "ui/detail/ProductDetailModel.h"

#include <algorithm>
#include <utility>

#include "fileops/ProductPlans.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "state/ProjectWarnings.h"
#include "state/Sidebar.h"
#include "state/Store.h"
#include "ui/common/Background.h"
#include "ui/common/ForgottenReceipts.h"
#include "ui/common/SizeQueue.h"
#include "ui/common/YourWork.h"

namespace sorvana::ui {

// isDamaged is tested first, so a damage value on a bundle not marked damaged gives no text. In
// the sentences {1} stands for damagedFile.
std::string damageText(const PluginBundle& b) {
    if (!b.isDamaged) return {};
    switch (b.damage) {
        case BundleDamage::infoUnreadable:
            return fill(sorvana::tr("«{1}» manca o non si legge.", "«{1}» is missing or unreadable.",
                                    "«{1}» fehlt oder ist nicht lesbar."),
                        {b.damagedFile});
        case BundleDamage::executableMissing:
            return fill(sorvana::tr("Nel bundle manca l'eseguibile «{1}».",
                                    "The executable «{1}» is missing from the bundle.",
                                    "Im Bundle fehlt die ausführbare Datei «{1}»."),
                        {b.damagedFile});
        case BundleDamage::executableOutside:
            return fill(sorvana::tr("«Contents/Info.plist» indica un eseguibile fuori dal bundle ({1}).",
                                    "«Contents/Info.plist» names an executable outside the bundle ({1}).",
                                    "«Contents/Info.plist» nennt eine ausführbare Datei außerhalb des "
                                    "Bundles ({1})."),
                        {b.damagedFile});
        // Listed instead of a default label, so a compiler that checks switches can point out a
        // new kind of damage that has no sentence yet.
        case BundleDamage::none:
            break;
    }
    return {};
}

// Members are initialized in the order the class declares them, not the order written here, so
// linkStop_ exists when its token is handed to the Store's finder. Links passed in by the caller
// are not given that token, so the stop request in the destructor does not reach them through it.
ProductDetailModel::ProductDetailModel(Store& store, PluginProduct product, BundleFilter bundleFilter,
                                       Links links, Measure measure, QObject* parent)
    : QObject(parent),
      store_(store),
      product_(std::move(product)),
      bundleFilter_(std::move(bundleFilter)),
      links_(links ? std::move(links) : store.linkFinder(linkStop_.token())),
      sizes_(new SizeQueue(std::move(measure), this)) {
    // projectsState() reads the usage and both scanning flags, so a change in any of the three has
    // to reach the view as projectsChanged().
    for (auto signal :
         {&Store::projectUsageChanged, &Store::isScanningProjectsChanged, &Store::isScanningChanged})
        connect(&store_, signal, this, &ProductDetailModel::projectsChanged);
}

// The size queue is a child: going with the model, it drops whatever it was still measuring.
ProductDetailModel::~ProductDetailModel() {
    // A search for a product no longer shown only holds the pool the application waits for.
    linkStop_.requestStop();
}

// The bundle ticks are settled before the search starts, because applyLinks() reads them to decide
// about the related files. With three bundles and a filter that accepts one, one is ticked; with a
// filter that accepts none, all three are.
void ProductDetailModel::load() {
    if (started_) return;
    started_ = true;
    std::set<std::string> picked;
    for (const PluginBundle& b : product_.bundles)
        if (!bundleFilter_ || bundleFilter_(b)) picked.insert(b.id());
    // An entry whose filter leaves out the whole product acts on all of it.
    if (picked.empty())
        for (const PluginBundle& b : product_.bundles) picked.insert(b.id());
    checkedBundles_ = std::move(picked);
    emit bundleTicksChanged();

    // The search works on copies of links_ and product_ and does not capture this, so
    // updateProduct() can replace the product while it runs.
    runInBackground(
        this,
        [links = links_, product = product_] {
            // A search that fails finds nothing; the detail must not wait for ever.
            try {
                return links(product);
            } catch (...) {
                platform::log::caught(platform::log::Area::ui, "the search for related files failed");
                // The empty result still passes through applyLinks(), which is what ends the
                // loading state.
                return LinkResult{};
            }
        },
        [this](LinkResult result) { applyLinks(std::move(result)); });
}

void ProductDetailModel::applyLinks(LinkResult result) {
    receipts_ = std::move(result.receipts);
    linked_ = std::move(result.items);
    // Decided now, not when loading began: the user may have ticked the other formats meanwhile.
    // The same rule as trashing many products: never the user's own work, even named after the plugin.
    if (everyFormatTicked())
        for (const LinkedItem& item : linked_)
            if (FileActions::goesWithProduct(item)) checkedLinked_.insert(item.id());
    // Cleared before the first signal: a slot that runs on linkedChanged() finds the list, the
    // receipts, the ticks and loading_ already in agreement.
    loading_ = false;
    emit linkedChanged();
    emit linkedTicksChanged();
    measureSizes();
}

void ProductDetailModel::measureSizes() {
    std::vector<std::string> paths;
    paths.reserve(linked_.size());
    for (const LinkedItem& item : linked_) paths.push_back(item.path);
    // The queue reports a path while the lookup compares ids, so this works only as long as a
    // LinkedItem's id is its path. A size for an item no longer listed is dropped.
    sizes_->start(std::move(paths), [this](const std::string& path, std::int64_t size) {
        // By identity: the list may have changed since the measurement began.
        auto it = std::find_if(linked_.begin(), linked_.end(),
                               [&](const LinkedItem& item) { return item.id() == path; });
        if (it == linked_.end()) return;
        it->size = size;
        // The row is the position in linked_: a size for the third item is announced as row 2.
        emit linkedSizeChanged(static_cast<int>(it - linked_.begin()));
    });
}

// checkedBundles_ is left as it is. An id that no bundle carries would have no effect, since
// selectedBundles() walks the product's bundles and not the ticks.
void ProductDetailModel::updateProduct(PluginProduct product) {
    if (product == product_) return;
    product_ = std::move(product);
    emit productChanged();
}

// The new set is built aside and compared, so a request that leaves the ticks as they were sends
// no signal and causes no redraw.
void ProductDetailModel::setBundleChecked(const std::string& id, bool on) {
    std::set<std::string> next = Sidebar::toggled(checkedBundles_, id, on);
    if (next == checkedBundles_) return;
    checkedBundles_ = std::move(next);
    emit bundleTicksChanged();
}

// Only ticking is refused for an informational item; a request to untick still goes through.
void ProductDetailModel::setLinkedChecked(const std::string& id, bool on) {
    // Other software is listed for information: it never joins the selection.
    if (on && std::any_of(linked_.begin(), linked_.end(),
                          [&](const LinkedItem& item) { return item.id() == id && item.informational; }))
        return;
    std::set<std::string> next = Sidebar::toggled(checkedLinked_, id, on);
    if (next == checkedLinked_) return;
    checkedLinked_ = std::move(next);
    emit linkedTicksChanged();
}

void ProductDetailModel::setForgetReceipts(bool on) {
    if (on == forgetReceipts_) return;
    forgetReceipts_ = on;
    emit forgetReceiptsChanged();
}

// The result follows the order of the product's bundles, not that of the ticks, and holds copies
// that callers may change or move from.
std::vector<PluginBundle> ProductDetailModel::selectedBundles() const {
    std::vector<PluginBundle> out;
    for (const PluginBundle& b : product_.bundles)
        if (isBundleChecked(b.id())) out.push_back(b);
    return out;
}

std::vector<LinkedItem> ProductDetailModel::selectedLinked() const {
    std::vector<LinkedItem> out;
    for (const LinkedItem& item : linked_)
        if (isLinkedChecked(item.id())) out.push_back(item);
    return out;
}

std::vector<PluginBundle> ProductDetailModel::toDisable() const {
    std::vector<PluginBundle> out;
    // The loop keeps the temporary vector alive until it ends, so moving bundles out of it is fine
    // and leaves product_ untouched.
    for (PluginBundle& b : selectedBundles())
        if (!b.isDisabled) out.push_back(std::move(b));
    return out;
}

std::vector<PluginBundle> ProductDetailModel::toEnable() const {
    std::vector<PluginBundle> out;
    for (PluginBundle& b : selectedBundles())
        if (b.isDisabled) out.push_back(std::move(b));
    return out;
}

// A related item counts only when its size is above zero, so a negative one cannot lower the
// total: a bundle of 300 bytes with items of 200 and -1 gives 500.
std::int64_t ProductDetailModel::selectedSize() const {
    std::int64_t total = 0;
    for (const PluginBundle& b : selectedBundles()) total += b.size;
    for (const LinkedItem& item : selectedLinked())
        if (item.size > 0) total += item.size;
    return total;
}

// Comparing counts is enough because the selected bundles are a subset of the product's. A product
// without bundles gives 0 == 0 and so counts as fully ticked.
bool ProductDetailModel::everyFormatTicked() const {
    return selectedBundles().size() == product_.bundles.size();
}

bool ProductDetailModel::canTrash() const {
    return !selectedBundles().empty() || !selectedLinked().empty();
}

// Bundles and related items are counted together: one bundle and two items make 3.
std::string ProductDetailModel::statusText() const {
    const auto n = static_cast<long long>(selectedBundles().size() + selectedLinked().size());
    return trCount(n, {"elemento", "elementi"}, {"item", "items"}, {"Objekt", "Objekte"}) + " · " +
           formatBytes(selectedSize());
}

// The user's choice in forgetReceipts_ is kept while a format is unticked but has no effect until
// all are ticked again. With one of two formats left out, the product stays partly installed and
// no receipt is forgotten.
std::vector<std::string> ProductDetailModel::receiptsToForget() const {
    if (forgetReceipts_ && everyFormatTicked()) return FileActions::forgettableReceipts({linked_, receipts_});
    return {};
}

ProductDetailModel::ProjectsState ProductDetailModel::projectsState() const {
    if (!store_.readsProjects()) return ProjectsState::hidden;
    const ProjectUsage& usage = store_.projectUsage();
    // A rescan keeps showing what the last one found; only the first read, which follows the
    // plug-in scan, has nothing to show.
    if (!usage.anyRead)
        return store_.isScanningProjects() || store_.isScanning() ? ProjectsState::reading
                                                                  : ProjectsState::noneRead;
    // Reached only when some project was read, so unused means that the projects read do not list
    // this product, not that nothing is known.
    return usage.byProduct.count(product_.id) != 0 ? ProjectsState::used : ProjectsState::unused;
}

std::vector<const projects::MatchedProject*> ProductDetailModel::projects() const {
    return store_.projectUsage().projectsUsing(product_.id);
}

std::string ProductDetailModel::projectsWarning() const {
    return ProjectWarnings::usedIn(store_.projectUsage(), product_.id);
}

// Each paragraph after the first appears only when its condition holds for the current ticks, so
// the text has to be asked for again after they change.
std::string ProductDetailModel::trashSummary() const {
    const std::vector<PluginBundle> bundles = selectedBundles();
    const std::vector<LinkedItem> items = selectedLinked();
    const bool all = everyFormatTicked();
    const auto yours = static_cast<std::size_t>(std::count_if(items.begin(), items.end(), holdsUserWork));
    // The user's own files are named in a paragraph of their own and left out of this count. With
    // two bundles and three items, one of them a document, the first sentence speaks of 2 plugin
    // files and 2 related files, while its size covers all five.
    const std::size_t others = items.size() - yours;
    std::vector<std::string> paragraphs;
    const std::string pluginFiles =
        trCount(static_cast<long long>(bundles.size()), {"file del plugin", "file del plugin"},
                {"plugin file", "plugin files"}, {"Plug-in-Datei", "Plug-in-Dateien"});
    const std::string relatedFiles =
        trCount(static_cast<long long>(others), {"file collegato", "file collegati"},
                {"related file", "related files"}, {"zugehörige Datei", "zugehörige Dateien"});
    paragraphs.push_back(
        fill(sorvana::tr("{1} e {2} ({3}) andranno nel Cestino.", "{1} and {2} ({3}) will go to the Trash.",
                         "{1} und {2} ({3}) kommen in den Papierkorb."),
             {pluginFiles, relatedFiles, formatBytes(selectedSize())}));
    if (const std::string used = projectsWarning(); !used.empty()) paragraphs.push_back(used);
    if (std::string named = yourWorkParagraph(items); !named.empty()) paragraphs.push_back(std::move(named));
    // One system-wide bundle or one item that needs an administrator is enough for the password
    // notice.
    const bool system =
        std::any_of(bundles.begin(), bundles.end(),
                    [](const PluginBundle& b) { return b.scope == PluginScope::system; }) ||
        std::any_of(items.begin(), items.end(), [](const LinkedItem& i) { return i.requiresAdmin(); });
    if (system)
        paragraphs.push_back(
            sorvana::tr("Alcuni sono installati per tutto il sistema: macOS ti chiederà la password.",
                        "Some are installed system-wide: macOS will ask for your password.",
                        "Einige sind systemweit installiert: macOS wird nach deinem Passwort fragen."));
    // Without ticked related files, nothing the remaining formats might need is being removed. The
    // warning also appears when only related files are ticked and every bundle stays.
    if (!all && !items.empty())
        paragraphs.push_back(
            sorvana::tr("Attenzione: alcuni formati restano installati, ma stai togliendo file collegati "
                        "che potrebbero servire anche a loro.",
                        "Careful: some formats stay installed, but you are removing related files they "
                        "may need too.",
                        "Achtung: Einige Formate bleiben installiert, aber du entfernst zugehörige "
                        "Dateien, die auch sie brauchen könnten."));
    if (std::any_of(items.begin(), items.end(),
                    [](const LinkedItem& i) { return i.match == LinkMatch::vendor; }))
        paragraphs.push_back(
            sorvana::tr("Hai incluso cartelle del produttore, che possono servire ad altri suoi plugin.",
                        "You have included maker folders, which its other plugins may need.",
                        "Du hast Herstellerordner einbezogen, die seine anderen Plug-ins brauchen "
                        "könnten."));
    // Asks for the list and not for the flag, so the sentence appears exactly when trashPlan()
    // would pass receipts on.
    if (!receiptsToForget().empty())
        paragraphs.push_back(sorvana::tr("Verranno dimenticate anche le ricevute d'installazione. ",
                                         "The installation receipts will be forgotten as well. ",
                                         "Auch die Installationsbelege werden vergessen. ") +
                             forgottenReceiptsWarning());
    const std::vector<std::string>& daws = store_.runningDAWs();
    if (!daws.empty()) paragraphs.push_back(stillOpen(daws));
    std::string text;
    // The separator goes before each paragraph but the first, so the text neither starts nor ends
    // with an empty line.
    for (const std::string& p : paragraphs) text += (text.empty() ? "" : "\n\n") + p;
    return text;
}

// Reads the same three sources in the same order as trashPlan(). Change both together, or the
// confirmation will list something other than what is handed over.
std::vector<std::string> ProductDetailModel::trashList() const {
    std::vector<std::string> lines;
    for (const PluginBundle& b : selectedBundles()) lines.push_back(b.url);
    for (const LinkedItem& item : selectedLinked()) lines.push_back(item.path);
    for (const std::string& id : receiptsToForget())
        lines.push_back(fill(sorvana::tr("Ricevuta da dimenticare: {1}", "Receipt to forget: {1}",
                                         "Zu vergessender Beleg: {1}"),
                             {id}));
    return lines;
}

// Built from the ticks at the moment of the call; nothing is stored when the confirmation opens.
std::vector<FileOp> ProductDetailModel::trashPlan() const {
    std::vector<std::string> paths;
    for (const PluginBundle& b : selectedBundles()) paths.push_back(b.url);
    for (const LinkedItem& item : selectedLinked()) paths.push_back(item.path);
    return FileActions::trashOps(paths, receiptsToForget());
}

// Ticked bundles that are already disabled are left out by toDisable(), so a mixed selection
// passes on only the others.
void ProductDetailModel::disable() {
    store_.perform(FileActions::disableOps(toDisable()), false);
}

void ProductDetailModel::enable() {
    store_.perform(FileActions::enableOps(toEnable()), false);
}

bool ProductDetailModel::canReleaseQuarantine() const {
    return FileActions::canReleaseQuarantine(selectedBundles());
}

// Passes on every ticked bundle, with no check here of which ones are quarantined.
void ProductDetailModel::releaseQuarantine() {
    store_.perform(FileActions::releaseQuarantineOps(selectedBundles()), false);
}

// With nothing ticked the confirmation stays closed and the Store is not asked about the DAWs.
void ProductDetailModel::askTrash() {
    if (!canTrash()) return;
    // The confirmation names the DAWs open right now, not those of the last launch notice.
    store_.refreshDAWs();
    // Comes after the refresh because the signal it sends makes the view show the alert, whose
    // text reads the running DAWs.
    setConfirmTrash(true);
}

void ProductDetailModel::cancelTrash() {
    setConfirmTrash(false);
}

// The confirmation is closed first, so slots of confirmTrashChanged() run before the plan is built
// and handed to the Store.
void ProductDetailModel::trash() {
    setConfirmTrash(false);
    store_.perform(trashPlan(), false);
}

// The guard makes closing twice harmless: cancelTrash() after trash() sends no second signal.
void ProductDetailModel::setConfirmTrash(bool on) {
    if (on == confirmTrash_) return;
    confirmTrash_ = on;
    emit confirmTrashChanged();
}

}  // namespace sorvana::ui
