/*
 * Works out what the detail column should say from the window's state and its Store, without
 * touching a widget. detailContent tries its cases from the top and returns at the first that
 * fits: an entry with an explanation of its own, then the selection as shownSelection narrows it,
 * then the ticks, and last the hint. The result is built anew on each call and nothing is kept
 * between calls. DetailColumn compares it with what it already shows before replacing a view, and
 * MainWindow reads its case to decide how wide the detail may be.
 */
#include "ui/window/DetailState.h"

#include <algorithm>
#include <set>

#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "state/SidebarEntries.h"
#include "ui/common/WindowState.h"

namespace sorvana::ui {

// rows() gives positions in the Store's product list and selection() gives product ids, so the two
// meet through products[i].id. With rows 4, 0, 2 and the products at 4 and 2 selected, the result
// is the product at 2, then the one at 4.
std::vector<PluginProduct> shownSelection(const WindowState& state) {
    const std::set<std::string>& selected = state.selection();
    if (selected.empty()) return {};
    const std::vector<PluginProduct>& products = state.store().products();
    std::vector<std::size_t> shown;
    // A row number beyond the end of the product list is passed over, which keeps the indexing
    // below in range.
    for (std::size_t i : state.rows())
        if (i < products.size() && selected.count(products[i].id)) shown.push_back(i);
    // Rows come in the order the table shows them. Sorting the positions gives the Store's order,
    // so sorting the table does not change the result, and DetailColumn, which compares the lists,
    // keeps its view.
    std::sort(shown.begin(), shown.end());
    std::vector<PluginProduct> out;
    out.reserve(shown.size());
    // These are copies: the caller's list does not depend on the Store's vector staying as it is.
    for (std::size_t i : shown) out.push_back(products[i]);
    return out;
}

DetailContent detailContent(const WindowState& state) {
    const Store& store = state.store();
    DetailContent d;
    // The entry is asked before the selection, so products still selected under another entry do
    // not push the explanation aside.
    if (state.entryOrAll().which() == SidebarItem::Case::leftovers) {
        d.which = DetailContent::Case::leftovers;
        d.symbol = "leaf";
        d.title = tr(phrase::leftoversAndOrphans);
        d.text = tr(
            "Sorvana legge le ricevute d'installazione di macOS e trova i pacchetti i cui plugin non "
            "esistono "
            "più, insieme ai file che hanno lasciato. Cerca anche cartelle di preset senza un plugin "
            "corrispondente. Niente è preselezionato: controlla prima di cestinare.",
            "Sorvana reads the macOS installation receipts and finds packages whose plugins no longer exist, "
            "together with the files they left behind. It also looks for preset folders without a matching "
            "plugin. Nothing is preselected: check before trashing.",
            "Sorvana liest die Installationsbelege von macOS und findet Pakete, deren Plug-ins nicht mehr "
            "existieren, samt den Dateien, die sie hinterlassen haben. Es sucht auch Preset-Ordner ohne "
            "passendes Plug-in. Nichts ist vorausgewählt: Prüfe, bevor du löschst.");
        return d;
    }
    if (state.entryOrAll().which() == SidebarItem::Case::missingPlugins) {
        d.which = DetailContent::Case::missingPlugins;
        d.symbol = "square.dashed";
        d.title = SidebarEntries::title(SidebarItem::missingPlugins());
        d.text =
            tr("Sorvana legge i progetti di Ableton Live, REAPER, Cubase e DAWproject nelle cartelle dei "
               "progetti, senza mai modificarli, e riconosce ogni plugin che usano dalla sua identità. Qui "
               "sono elencati quelli che nessun plugin installato fornisce: reinstallali prima di aprire "
               "quei progetti. Gli effetti propri del DAW non contano. Le cartelle si scelgono nelle "
               "Impostazioni.",
               "Sorvana reads the Ableton Live, REAPER, Cubase and DAWproject projects in your project "
               "folders, never changing them, and recognises each plugin they use by its identity. Listed "
               "here are those that no installed plugin provides: reinstall them before you open those "
               "projects. The DAW's own effects do not count. The folders are chosen in Settings.",
               "Sorvana liest die Projekte von Ableton Live, REAPER, Cubase und DAWproject in deinen "
               "Projektordnern, ohne sie je zu ändern, und erkennt jedes Plug-in, das sie verwenden, an "
               "seiner Identität. Hier stehen die, die kein installiertes Plug-in bereitstellt: Installiere "
               "sie neu, bevor du diese Projekte öffnest. Die eigenen Effekte der DAW zählen nicht. Die "
               "Ordner wählst du in den Einstellungen.");
        return d;
    }
    // A visible selection goes before the ticks: with one row selected and five products ticked,
    // the detail is about the one row.
    d.products = shownSelection(state);
    if (d.products.size() == 1) {
        // The column shows the product's own detail; these name it.
        const PluginProduct& p = d.products.front();
        // This case carries exactly one product, and DetailColumn::showProduct counts on it when
        // it takes products.front().
        d.which = DetailContent::Case::product;
        d.symbol = PluginKinds::symbol(p.kind());
        d.title = p.name;
        d.text = p.vendor + " · " + PluginKinds::singular(p.kind()) + " · " + formatBytes(p.totalSize());
        return d;
    }
    // The count is part of the title, and DetailColumn::showMulti compares title and products, so
    // one product more or less makes a new view.
    if (d.products.size() > 1) {
        d.which = DetailContent::Case::selected;
        d.symbol = "square.stack.3d.up";
        d.title =
            trCount(static_cast<long long>(d.products.size()), {"plugin selezionato", "plugin selezionati"},
                    {"plugin selected", "plugins selected"}, {"Plug-in ausgewählt", "Plug-ins ausgewählt"});
        return d;
    }
    // Reached when no shown row is selected. Unlike the selection, the ticks are not narrowed to
    // the rows, so a ticked product that a search hides still counts.
    if (!store.marked().empty()) {
        d.which = DetailContent::Case::marked;
        d.symbol = "square.stack.3d.up";
        d.products = store.markedProducts();
        // Counts the list handed over, so the number in the title agrees with the products below
        // it.
        d.title = trCount(static_cast<long long>(d.products.size()), {"plugin spuntato", "plugin spuntati"},
                          {"plugin ticked", "plugins ticked"}, {"Plug-in abgehakt", "Plug-ins abgehakt"});
        return d;
    }
    // Nothing is selected among the rows and nothing is ticked. The product list stays empty here,
    // and with a search that leaves 12 rows the title says 12.
    d.which = DetailContent::Case::hint;
    d.symbol = "square.stack.3d.up";
    d.title = trCount(static_cast<long long>(state.rows().size()), {"plugin", "plugin"},
                      {"plugin", "plugins"}, {"Plug-in", "Plug-ins"});
    d.text = tr(
        "Seleziona un plugin per vederne tutti i formati e i file collegati (preset, supporto, preferenze, "
        "cache, "
        "ricevute d'installazione). Per agire su più plugin insieme spuntali nella prima colonna: le spunte "
        "restano anche cambiando vista o cercando.",
        "Select a plugin to see all its formats and related files (presets, support, preferences, caches, "
        "installation receipts). To act on several plugins at once, tick them in the first column: ticks "
        "stay "
        "even when you change view or search.",
        "Wähle ein Plug-in, um alle seine Formate und zugehörigen Dateien zu sehen (Presets, Support, "
        "Einstellungen, Caches, Installationsbelege). Um mehrere Plug-ins zugleich zu bearbeiten, hake sie "
        "in der "
        "ersten Spalte ab: Die Haken bleiben auch beim Wechsel der Ansicht oder beim Suchen.");
    // An entry that flags a problem first says what it flags and what to do.
    if (const std::string help = SidebarEntries::help(state.entryOrAll().which()); !help.empty())
        d.text = help + "\n\n" + d.text;
    // For an entry with a help text of its own, the text is now that help, a blank line and the
    // general hint; otherwise it is the hint alone.
    return d;
}

}  // namespace sorvana::ui
