/*
 * Sorts the bundles a sidebar entry acts on into lists and counts, and words the buttons that act
 * on them. The figures come from one pass over the products given, and nothing is kept between
 * calls, so a caller asks again when the products or the entry change. The text functions are
 * separate from that pass: the caller hands in the number to show, and they don't check it against
 * any count.
 */
#include "ui/bulk/BulkBundles.h"

#include "l10n/L10n.h"
#include "l10n/Phrases.h"

namespace sorvana::ui {

// Bundles are copied into the result, so it stays usable after `products` changes. Order follows
// the input, product by product, in each list. No products, or none with a bundle the entry takes,
// gives empty lists and zeros.
BulkBundles bulkBundles(const std::vector<PluginProduct>& products, const SidebarItem& item) {
    BulkBundles out;
    for (const PluginProduct& p : products) {
        bool any = false, active = false, inactive = false, quarantined = false;
        for (const PluginBundle& b : p.bundles) {
            // Refused bundles are skipped before anything is recorded, so a product with no
            // accepted bundle adds to none of the counts.
            if (!item.actsOn(p, b)) continue;
            out.all.push_back(b);
            (b.isDisabled ? out.inactive : out.active).push_back(b);
            // A size of zero or below adds nothing, but the bundle stays in the lists: sizes 100,
            // -1 and 50 give 150 bytes for three bundles.
            if (b.size > 0) out.size += b.size;
            any = true;
            (b.isDisabled ? inactive : active) = true;
            // Quarantine is noted apart from active or disabled, so a bundle can count for both;
            // it gets a count of products but no list of its own.
            quarantined |= b.isQuarantined;
        }
        // Each flag adds 0 or 1, however many bundles set it. A product with one active and two
        // disabled bundles adds 1 to `products`, `activeProducts` and `inactiveProducts`, so the
        // last two can add up to more than the first.
        out.products += any;
        out.activeProducts += active;
        out.inactiveProducts += inactive;
        out.quarantinedProducts += quarantined;
    }
    return out;
}

// Every combination of action and subject has whole sentences, singular before plural, in Italian,
// English and German, because word order and endings differ between them. A new wording must keep
// `{n}` in all six forms.
std::string bulkActionText(BulkAction action, BulkSubject subject, long long n) {
    const bool ticked = subject == BulkSubject::ticked;
    switch (action) {
        case BulkAction::disable:
            return ticked
                       ? trPlural(
                             n, {"Disattiva {n} plugin spuntato", "Disattiva {n} plugin spuntati"},
                             {"Disable {n} ticked plugin", "Disable {n} ticked plugins"},
                             {"{n} abgehaktes Plug-in deaktivieren", "{n} abgehakte Plug-ins deaktivieren"})
                       : trPlural(n, {"Disattiva {n} plugin selezionato", "Disattiva {n} plugin selezionati"},
                                  {"Disable {n} selected plugin", "Disable {n} selected plugins"},
                                  {"{n} ausgewähltes Plug-in deaktivieren",
                                   "{n} ausgewählte Plug-ins deaktivieren"});
        case BulkAction::enable:
            return ticked
                       ? trPlural(
                             n, {"Riattiva {n} plugin spuntato", "Riattiva {n} plugin spuntati"},
                             {"Enable {n} ticked plugin", "Enable {n} ticked plugins"},
                             {"{n} abgehaktes Plug-in reaktivieren", "{n} abgehakte Plug-ins reaktivieren"})
                       : trPlural(n, {"Riattiva {n} plugin selezionato", "Riattiva {n} plugin selezionati"},
                                  {"Enable {n} selected plugin", "Enable {n} selected plugins"},
                                  {"{n} ausgewähltes Plug-in reaktivieren",
                                   "{n} ausgewählte Plug-ins reaktivieren"});
        case BulkAction::releaseQuarantine:
            return ticked ? trPlural(n,
                                     {"Togli dalla quarantena {n} plugin spuntato",
                                      "Togli dalla quarantena {n} plugin spuntati"},
                                     {"Release {n} ticked plugin from quarantine",
                                      "Release {n} ticked plugins from quarantine"},
                                     {"{n} abgehaktes Plug-in aus der Quarantäne nehmen",
                                      "{n} abgehakte Plug-ins aus der Quarantäne nehmen"})
                          : trPlural(n,
                                     {"Togli dalla quarantena {n} plugin selezionato",
                                      "Togli dalla quarantena {n} plugin selezionati"},
                                     {"Release {n} selected plugin from quarantine",
                                      "Release {n} selected plugins from quarantine"},
                                     {"{n} ausgewähltes Plug-in aus der Quarantäne nehmen",
                                      "{n} ausgewählte Plug-ins aus der Quarantäne nehmen"});
        case BulkAction::trash:
            return ticked
                       ? trPlural(n,
                                  {"Sposta nel Cestino {n} plugin spuntato…",
                                   "Sposta nel Cestino {n} plugin spuntati…"},
                                  {"Move {n} ticked plugin to Trash…", "Move {n} ticked plugins to Trash…"},
                                  {"{n} abgehaktes Plug-in in den Papierkorb legen…",
                                   "{n} abgehakte Plug-ins in den Papierkorb legen…"})
                       : trPlural(
                             n,
                             {"Sposta nel Cestino {n} plugin selezionato…",
                              "Sposta nel Cestino {n} plugin selezionati…"},
                             {"Move {n} selected plugin to Trash…", "Move {n} selected plugins to Trash…"},
                             {"{n} ausgewähltes Plug-in in den Papierkorb legen…",
                              "{n} ausgewählte Plug-ins in den Papierkorb legen…"});
    }
    // Reached only with a value outside the enumerators; the button text is then empty.
    return {};
}

std::string trashButtonText() {
    return tr(phrase::moveToTrashAsk);
}

std::string cancelText() {
    return tr(phrase::cancel);
}

}  // namespace sorvana::ui
