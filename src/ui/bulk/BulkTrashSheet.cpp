/*
 * Holds the text and the decisions of a bulk trash confirmation, over products and bundles fixed
 * at construction. The caller runs the function from linkSearch and hands its map to setLinks; the
 * lists, titles and warnings are then recomputed from that map and the current options, so
 * switching an option needs no new search. Related files and receipts are taken just from products
 * removed entirely. canTrash waits for the map while an option needs it, and trash passes that
 * same map to the store.
 */
#include "ui/bulk/BulkTrashSheet.h"

#include <set>

#include "fileops/ProductPlans.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/PathText.h"
#include "state/ProjectWarnings.h"
#include "state/Store.h"
#include "ui/common/ForgottenReceipts.h"

namespace sorvana::ui {

// bundles_ is built from the members because the parameters have been moved from by then. This
// relies on products_ and item_ being declared before bundles_ in the class, since members are
// initialised in declaration order.
BulkTrashSheet::BulkTrashSheet(Store& store, std::vector<PluginProduct> products, SidebarItem item)
    : store_(store),
      products_(std::move(products)),
      item_(std::move(item)),
      bundles_(bulkBundles(products_, item_)) {}

const std::vector<std::string>& BulkTrashSheet::runningDAWs() const {
    return store_.runningDAWs();
}

std::string BulkTrashSheet::heading() const {
    const std::string n = std::to_string(products_.size());
    return tr("Spostare nel Cestino " + n + " plugin?", "Move " + n + " plugins to the Trash?",
              n + " Plug-ins in den Papierkorb legen?");
}

std::string BulkTrashSheet::summary() const {
    const std::string files =
        trCount(static_cast<long long>(bundles_.all.size()), {"file di plugin", "file di plugin"},
                {"plugin file", "plugin files"}, {"Plug-in-Datei", "Plug-in-Dateien"});
    return fill("{1}, {2}. {3}", {files, formatBytes(bundles_.size), item_.scopeNote()});
}

std::string BulkTrashSheet::projectsWarning() const {
    return ProjectWarnings::productsUsed(store_.projectUsage(), products_);
}

std::string BulkTrashSheet::includeLinkedText() const {
    return tr("Togli anche i file collegati specifici (preset, supporto, preferenze col nome del plugin)",
              "Also remove the specific related files (presets, support, preferences named after the plugin)",
              "Auch die spezifischen zugehörigen Dateien entfernen (Presets, Support, Einstellungen mit dem "
              "Namen des Plug-ins)");
}

std::string BulkTrashSheet::forgetReceiptsText() const {
    return tr("Dimentica le ricevute d'installazione che non servono ad altri plugin",
              "Forget installation receipts no other plugin needs",
              "Installationsbelege vergessen, die kein anderes Plug-in braucht");
}

std::string BulkTrashSheet::optionsNote() const {
    const auto n = static_cast<long long>(products_.size());
    // With no product going whole the note says why the options do nothing; otherwise it gives
    // their reach, so 5 products of which 2 go whole read "2 of 5".
    if (!optionsApply())
        return trPlural(
            n,
            {"Nessuna delle due opzioni vale qui: il plugin non viene tolto per intero, quindi non "
             "ci sono file collegati né ricevute da togliere con lui.",
             "Nessuna delle due opzioni vale qui: nessuno dei {n} plugin viene tolto per intero, "
             "quindi non ci sono file collegati né ricevute da togliere con loro."},
            {"Neither option applies here: the plugin is not removed entirely, so there are no "
             "related files or receipts to take with it.",
             "Neither option applies here: none of the {n} plugins is removed entirely, so there "
             "are no related files or receipts to take with them."},
            {"Keine der beiden Optionen gilt hier: Das Plug-in wird nicht vollständig entfernt, "
             "daher gibt es keine zugehörigen Dateien oder Belege, die mitgehen.",
             "Keine der beiden Optionen gilt hier: Keines der {n} Plug-ins wird vollständig "
             "entfernt, daher gibt es keine zugehörigen Dateien oder Belege, die mitgehen."});
    return fill(tr("Valgono solo per i plugin tolti per intero ({1} su {2}). Le cartelle generali del "
                   "produttore non vengono toccate: per quelle apri il singolo plugin.",
                   "These apply only to plugins removed entirely ({1} of {2}). The maker's general folders "
                   "are left untouched: for those, open the single plugin.",
                   "Gilt nur für vollständig entfernte Plug-ins ({1} von {2}). Die allgemeinen "
                   "Herstellerordner bleiben unberührt: Öffne dafür das einzelne Plug-in."),
                {std::to_string(wholeCount()), std::to_string(n)});
}

// Worked out anew at each call, in the order of products_, which is where foundItems gets its
// product order.
std::vector<PluginProduct> BulkTrashSheet::wholeProducts() const {
    const FileActions::ProductBundleFilter filter = item_.productBundleFilter();
    std::vector<PluginProduct> whole;
    for (const PluginProduct& p : products_)
        if (FileActions::goesWhole(p, filter)) whole.push_back(p);
    return whole;
}

// The token is checked between products, so a stop leaves a map of those done so far, and the
// product being searched at that moment still gets its entry. foundItems and receipts skip a
// product without an entry, so a partial map is valid input for them.
BulkTrashSheet::Links BulkTrashSheet::findLinks(const std::vector<PluginProduct>& whole,
                                                const std::function<LinkResult(const PluginProduct&)>& find,
                                                const platform::StopToken& stop) {
    Links links;
    for (const PluginProduct& p : whole) {
        if (stop.stopRequested()) break;
        links.emplace(p.id, find(p));
    }
    return links;
}

// The whole products, the finder and the token are captured by value at the time of this call. The
// returned function keeps no pointer to the sheet itself, so the sheet may be moved or destroyed
// before it runs.
std::function<BulkTrashSheet::Links()> BulkTrashSheet::linkSearch(platform::StopToken stop) const {
    return [whole = wholeProducts(), find = store_.linkFinder(stop), stop] {
        return findLinks(whole, find, stop);
    };
}

void BulkTrashSheet::setLinks(Links links) {
    links_ = std::move(links);
}

// With no product going whole there is nothing to wait for, even with both options on. An empty
// map passed to setLinks still counts as known and ends the wait.
bool BulkTrashSheet::waitsForLinks() const {
    return (includeLinked_ || forgetReceipts_) && !linksKnown() && wholeCount() > 0;
}

std::vector<LinkedItem> BulkTrashSheet::relatedItems() const {
    if (!includeLinked_) return {};
    return foundItems();
}

// First gathers the items that go with each whole product, then drops those another one covers.
// The second pass needs the complete list, since an enclosing folder may come from a later product
// than the file inside it.
std::vector<LinkedItem> BulkTrashSheet::foundItems() const {
    std::vector<LinkedItem> goes;
    if (!links_) return goes;
    for (const PluginProduct& p : wholeProducts()) {
        auto found = links_->find(p.id);
        if (found == links_->end()) continue;
        for (const LinkedItem& item : found->second.items)
            if (FileActions::goesWithProduct(item)) goes.push_back(item);
    }
    std::vector<LinkedItem> listed;
    // Of equal paths the first stays, told by address: items sit side by side in goes, so a lower
    // address is an earlier place, and goes must not change during the loop. With /a/P, /a/P/x and
    // /a/P again, the first is listed, the second lies inside it and the third repeats it, so one
    // entry remains.
    for (const LinkedItem& item : goes) {
        bool within = false;
        for (const LinkedItem& other : goes)
            within |= &other != &item && platform::path::isSameOrInside(item.path, other.path) &&
                      (item.path != other.path || &other < &item);
        if (!within) listed.push_back(item);
    }
    return listed;
}

// The set both sorts and drops repeats: r2 and r1 from one product and r1 from another give r1,
// r2.
std::vector<std::string> BulkTrashSheet::receipts() const {
    std::set<std::string> ids;
    if (!forgetReceipts_ || !links_) return {};
    for (const PluginProduct& p : wholeProducts()) {
        auto found = links_->find(p.id);
        if (found != links_->end()) ids.insert(found->second.receipts.begin(), found->second.receipts.end());
    }
    return {ids.begin(), ids.end()};
}

std::string BulkTrashSheet::searchingText() const {
    return tr("Ricerca dei file collegati…", "Looking for the related files…",
              "Zugehörige Dateien werden gesucht…");
}

std::string BulkTrashSheet::relatedTitle() const {
    return trPlural(static_cast<long long>(relatedItems().size()),
                    {"Mostra il file collegato", "Mostra i {n} file collegati"},
                    {"Show the related file", "Show the {n} related files"},
                    {"Zugehörige Datei anzeigen", "{n} zugehörige Dateien anzeigen"});
}

std::string BulkTrashSheet::receiptsTitle() const {
    return trPlural(
        static_cast<long long>(receipts().size()),
        {"Mostra la ricevuta che verrà dimenticata", "Mostra le {n} ricevute che verranno dimenticate"},
        {"Show the receipt to forget", "Show the {n} receipts to forget"},
        {"Beleg anzeigen, der vergessen wird", "{n} Belege anzeigen, die vergessen werden"});
}

std::string BulkTrashSheet::noRelatedText() const {
    return tr("Nessun file collegato specifico.", "No specific related files.",
              "Keine spezifischen zugehörigen Dateien.");
}

std::string BulkTrashSheet::noReceiptsText() const {
    return tr("Nessuna ricevuta da dimenticare.", "No receipts to forget.",
              "Es werden keine Belege vergessen.");
}

std::string BulkTrashSheet::receiptsWarning() const {
    return receipts().empty() ? std::string() : forgottenReceiptsWarning();
}

std::string BulkTrashSheet::cancelText() const {
    // The ui:: prefix reaches the shared free function; a bare cancelText() would find this method
    // and call itself without end.
    return ui::cancelText();
}

std::string BulkTrashSheet::trashText() const {
    return tr(phrase::moveToTrash);
}

void BulkTrashSheet::trash() {
    // Past this check a missing map means that both options are off or that no product goes whole.
    if (!canTrash()) return;
    // Always the list as shown, empty when nothing was searched: the options then take nothing.
    store_.trashProducts(products_, item_, includeLinked_, forgetReceipts_, links_.value_or(Links{}));
}

}  // namespace sorvana::ui
