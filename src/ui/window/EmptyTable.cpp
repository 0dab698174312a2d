/*
 * Chooses the symbol and the sentences that stand in for a table without rows. emptyTable first
 * makes sure that the table is what the column shows and that it is empty, then blames the search
 * if there is one, and otherwise lets nothingLeft word the result for the current entry. It gives
 * none when there is nothing to explain, including while a scan runs and no product is known yet.
 */
#include "ui/window/EmptyTable.h"

#include "l10n/L10n.h"
#include "state/SidebarEntries.h"
#include "ui/common/WindowState.h"

namespace sorvana::ui {

namespace {

// A title stays one line: a pasted paragraph in the search field is shown by its start.
std::string quoted(const std::string& search) {
    // Counted in bytes of UTF-8, not in letters: 40 plain letters fit, but only 20 letters of two
    // bytes each.
    constexpr std::size_t kMost = 40;
    if (search.size() <= kMost) return search;
    // search[cut] is the first byte dropped. While it is a continuation byte (binary 10xxxxxx) the
    // cut would split a letter, so it moves back. With a two-byte letter at bytes 39 and 40 the
    // cut goes from 40 to 39 and that letter is dropped whole.
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(search[cut]) & 0xC0) == 0x80) --cut;  // whole letters
    return search.substr(0, cut) + "…";
}

// There is no default branch, so a compiler that warns about unhandled enumerators points here
// when an entry is added. Cases that break out of the switch share the general sentence, which
// names the entry by its title.
std::string nothingLeft(const SidebarItem& item) {
    using Case = SidebarItem::Case;
    switch (item.which()) {
        case Case::all:
            return tr("Nessun plugin trovato.", "No plugins found.", "Keine Plug-ins gefunden.");
        case Case::disabled:
            return tr("Nessun plugin disattivato.", "No disabled plugins.", "Keine deaktivierten Plug-ins.");
        case Case::intelOnly:
            return tr("Non restano plugin solo Intel.", "No Intel-only plugins left.",
                      "Keine reinen Intel-Plug-ins mehr.");
        case Case::vst2Redundant:
            return tr("Non restano VST2 ridondanti.", "No redundant VST2 plugins left.",
                      "Keine überflüssigen VST2-Plug-ins mehr.");
        case Case::damaged:
            return tr("Non restano plugin danneggiati.", "No damaged plugins left.",
                      "Keine beschädigten Plug-ins mehr.");
        case Case::quarantined:
            return tr("Non restano plugin in quarantena.", "No quarantined plugins left.",
                      "Keine Plug-ins mehr in Quarantäne.");
        case Case::armUnsigned:
            return tr("Non restano plugin che non si caricano su Apple Silicon.",
                      "No plugins left that won't load on Apple Silicon.",
                      "Keine Plug-ins mehr, die auf Apple Silicon nicht geladen werden.");
        case Case::mixedVersions:
            return tr("Non restano plugin con versioni diverse.", "No plugins with mixed versions left.",
                      "Keine Plug-ins mit unterschiedlichen Versionen mehr.");
        case Case::unusedByProjects:
            return tr("Ogni plugin è usato in almeno un progetto.",
                      "Every plugin is used by at least one project.",
                      "Jedes Plug-in wird von mindestens einem Projekt verwendet.");
        case Case::kind:
        case Case::format:
        case Case::vendor:
        case Case::leftovers:
        case Case::missingPlugins:
            break;
    }
    return fill(
        tr("Non restano plugin in «{1}».", "No plugins left in “{1}”.", "In „{1}“ sind keine Plug-ins mehr."),
        {SidebarEntries::title(item)});
}

}  // namespace

std::optional<EmptyTable> emptyTable(const WindowState& state) {
    // Both must hold: the column is showing the table, and the table has no row.
    if (state.content() != WindowState::Content::table || !state.rows().empty()) return std::nullopt;
    const Store& store = state.store();
    EmptyTable e;
    const std::string search = Sidebar::trimmedSearch(state.search());
    // With no products at all the search is not to blame, so the entry's own sentence is used even
    // if something is typed.
    if (!search.empty() && !store.products().empty()) {
        e.symbol = "magnifyingglass";
        e.title = fill(tr("Qui nulla corrisponde a «{1}».", "Nothing here matches “{1}”.",
                          "Hier passt nichts zu „{1}“."),
                       {quoted(search)});
        e.text = tr("Cancella la ricerca per rivedere l'elenco intero.",
                    "Clear the search to see the whole list again.",
                    "Leere die Suche, um wieder die ganze Liste zu sehen.");
        return e;
    }
    const SidebarItem item = state.entryOrAll();
    if (store.products().empty() && store.isScanning()) return std::nullopt;  // the column shows the scan
    // The check mark suits entries where an empty list is good news or simply done with; the whole
    // list and the disabled plug-ins get the neutral symbol.
    e.symbol = item.which() == SidebarItem::Case::all || item.which() == SidebarItem::Case::disabled
                   ? "puzzlepiece.extension"
                   : "checkmark.circle.fill";
    e.title = nothingLeft(item);
    // Points to the full list, unless that is the entry already chosen or there is nothing in it
    // either.
    if (item.which() != SidebarItem::Case::all && !store.products().empty())
        e.text = fill(tr("Gli altri plugin sono in «{1}».", "Your other plugins are under “{1}”.",
                         "Deine anderen Plug-ins stehen unter „{1}“."),
                      {SidebarEntries::title(SidebarItem::all())});
    return e;
}

}  // namespace sorvana::ui
