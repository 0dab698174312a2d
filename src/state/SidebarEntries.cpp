/*
 * Holds the one table that describes each sidebar entry: its section, its spelling, its symbol,
 * its texts and the tests for products and bundles. Callers reach a row by case through row(), or
 * walk the table with rows(), whose order is also the order of entries within a section and in
 * forms(). Texts are stored as functions, so they are built in the current language when asked
 * for. The lookup from case to row is worked out at compile time, and the build fails unless each
 * case has exactly one row.
 */
#include "state/SidebarEntries.h"

#include <algorithm>
#include <array>
#include <vector>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"

namespace sorvana::SidebarEntries {

namespace {

using Case = SidebarItem::Case;
using Item = const SidebarItem&;
using Product = const PluginProduct&;
using Bundle = const PluginBundle&;

// The table keeps the address of this function instead of a finished text, so tr runs on each call
// and a change of language shows at once. The arguments of tr are in the order Italian, English,
// German, here and below.
std::string redundantHelp() {
    return tr(
        "Un VST2 è un doppione quando lo stesso plugin è installato anche come VST3 o CLAP, che i DAW "
        "preferiscono: la copia VST2 occupa solo spazio. Disattivala o spostala nel Cestino, a meno che "
        "un vecchio progetto ne abbia ancora bisogno.",
        "A VST2 is redundant when the same plugin is also installed as VST3 or CLAP, which DAWs "
        "prefer: the VST2 copy only takes space. Disable it or move it to the Trash, unless an old "
        "project still needs it.",
        "Eine VST2 ist doppelt, wenn dasselbe Plug-in auch als VST3 oder CLAP installiert ist, was "
        "DAWs bevorzugen: Die VST2-Kopie belegt nur Platz. Deaktiviere sie oder lege sie in den "
        "Papierkorb, außer ein altes Projekt braucht sie noch.");
}

std::string intelOnlyHelp() {
    return tr(
        "Questo plugin è compilato solo per processori Intel, quindi su un Mac con Apple Silicon si "
        "carica solo in un DAW avviato con Rosetta. Cerca una versione per Apple Silicon sul sito del "
        "produttore.",
        "This plugin is built for Intel processors only, so on a Mac with Apple Silicon it loads only "
        "in a DAW running under Rosetta. Look for an Apple Silicon version on the maker's site.",
        "Dieses Plug-in ist nur für Intel-Prozessoren kompiliert, daher lädt es auf einem Mac mit "
        "Apple Silicon nur in einem DAW, das unter Rosetta läuft. Suche auf der Website des "
        "Herstellers nach einer Version für Apple Silicon.");
}

// The advice to trash fits the row's actsOn, which limits actions to bundles whose isDamaged is
// set; intact formats of the same product are left alone.
std::string damagedHelp() {
    return tr(
        "Una parte di questo plugin manca o non si legge, quindi nessun DAW può caricarlo. "
        "Reinstallalo con l'installer del produttore o spostalo nel Cestino.",
        "Part of this plugin is missing or unreadable, so no DAW can load it. Reinstall it with the "
        "maker's installer or move it to the Trash.",
        "Ein Teil dieses Plug-ins fehlt oder ist nicht lesbar, daher kann kein DAW es laden. "
        "Installiere es mit dem Installer des Herstellers neu oder lege es in den Papierkorb.");
}

std::string quarantinedHelp() {
    return tr(
        "Questo plugin porta ancora il contrassegno del download, quindi macOS potrebbe bloccarlo o "
        "chiedere conferma prima che un DAW lo carichi. Toglilo dalla quarantena se ti fidi della sua "
        "provenienza.",
        "This plugin still carries the download mark, so macOS may block it or ask before a DAW loads "
        "it. Release it from quarantine if you trust where it came from.",
        "Dieses Plug-in trägt noch die Download-Markierung, daher blockiert macOS es womöglich oder "
        "fragt nach, bevor ein DAW es lädt. Nimm es aus der Quarantäne, wenn du seiner Herkunft "
        "vertraust.");
}

std::string armUnsignedHelp() {
    return tr(
        "La parte Apple Silicon di questo plugin non è firmata, quindi macOS si rifiuta di caricarla. "
        "Chiedi un aggiornamento al produttore.",
        "The Apple Silicon part of this plugin is not signed, so macOS refuses to load it. Ask the "
        "maker for an update.",
        "Der Apple-Silicon-Teil dieses Plug-ins ist nicht signiert, daher weigert sich macOS, ihn zu "
        "laden. Bitte den Hersteller um ein Update.");
}

// This row has no actsOn, so an action taken here reaches every format of the product, not just
// the older ones. The text therefore advises an update and names no action of the app.
std::string mixedVersionsHelp() {
    return tr(
        "I formati di questo plugin hanno versioni diverse, quindi un DAW potrebbe caricarne una più "
        "vecchia del previsto. Installa dal produttore l'ultima versione per tutti i formati.",
        "The formats of this plugin carry different versions, so a DAW may load an older one than you "
        "expect. Install the maker's latest version for every format.",
        "Die Formate dieses Plug-ins haben unterschiedliche Versionen, daher lädt ein DAW womöglich "
        "eine ältere als erwartet. Installiere die neueste Version des Herstellers für alle Formate.");
}

// Shown for products whose projectCount equals 0. An empty count does not compare equal to 0, so
// products are not called unused before any project was read. The caution about other folders is
// needed because 0 speaks only of the projects that were read.
std::string unusedHelp() {
    return tr(
        "Nessuno dei progetti letti usa questo plugin. Prima di disattivarlo o spostarlo nel Cestino "
        "pensa ai progetti che stanno in altre cartelle o su altri dischi: aggiungi le loro cartelle "
        "nelle Impostazioni.",
        "None of the projects read uses this plugin. Before you disable it or move it to the Trash, "
        "think of projects kept in other folders or on other disks: add their folders in Settings.",
        "Keines der gelesenen Projekte verwendet dieses Plug-in. Bevor du es deaktivierst oder in den "
        "Papierkorb legst, denk an Projekte in anderen Ordnern oder auf anderen Festplatten: Füge ihre "
        "Ordner in den Einstellungen hinzu.");
}

// Each row gives, in order: case, section, spelling, argument, symbol, title, scopeNote, shows,
// actsOn, onlyInShownProducts and help. An empty argument marks an entry without payload, and
// sections() relies on that to choose what it counts through shows. A null shows means the entry
// lists no products, and a null actsOn means actions take every bundle. The lambdas capture
// nothing, so they convert to plain function pointers and the table can be constexpr.
constexpr SidebarEntryRow kRows[] = {
    {Case::all, "collection", "all", "", "square.grid.2x2",
     [](Item) { return tr("Tutti i plugin", "All plugins", "Alle Plug-ins"); }, nullptr,
     [](Product, Item) { return true; }, nullptr, false, nullptr},
    {Case::disabled, "collection", "disabled", "", "pause.circle",
     [](Item) { return tr(phrase::disabledPlural); }, nullptr,
     [](Product p, Item) { return p.hasDisabled(); }, nullptr, false, nullptr},
    {Case::vst2Redundant, "collection", "vst2-redundant", "", "square.on.square",
     [](Item) { return tr("VST2 doppioni", "Redundant VST2", "Doppelte VST2"); },
     [](Item) {
         // The promise that VST3 and CLAP stay is kept by actsOn below, which accepts the VST2
         // format only. The two must change together.
         return tr("Le azioni riguardano solo i VST2: le versioni VST3/CLAP restano dove sono.",
                   "Actions apply only to the VST2: the VST3/CLAP versions stay where they are.",
                   "Die Aktionen betreffen nur die VST2: Die VST3/CLAP-Versionen bleiben, wo sie sind.");
     },
     [](Product p, Item) { return p.hasRedundantVST2(); },
     [](Bundle b, Item) { return b.format == PluginFormat::vst2; },
     // A ticked product may not be in the entry: its VST2 can be its only copy.
     true, &redundantHelp},
    {Case::intelOnly, "collection", "intel-only", "", "cpu", [](Item) { return tr(phrase::intelOnly); },
     [](Item) {
         // The product test and the bundle test are separate: shows decides whether the product is
         // listed, and actsOn then picks the single files. The sentence describes the second.
         return tr("Le azioni riguardano solo i file compilati solo per Intel.",
                   "Actions apply only to the files built for Intel only.",
                   "Die Aktionen betreffen nur die Dateien, die nur für Intel kompiliert sind.");
     },
     [](Product p, Item) { return p.isIntelOnly(); }, [](Bundle b, Item) { return b.isIntelOnly(); }, false,
     &intelOnlyHelp},
    {Case::damaged, "collection", "damaged", "", "exclamationmark.triangle",
     [](Item) { return tr("Danneggiati", "Damaged", "Beschädigt"); },
     [](Item) {
         return tr("Le azioni riguardano solo i file danneggiati.",
                   "Actions apply only to the damaged files.",
                   "Die Aktionen betreffen nur die beschädigten Dateien.");
     },
     [](Product p, Item) { return p.isDamaged(); }, [](Bundle b, Item) { return b.isDamaged; }, false,
     &damagedHelp},
    {Case::quarantined, "collection", "quarantined", "", "exclamationmark.shield",
     [](Item) { return tr(phrase::quarantined); },
     [](Item) {
         return tr("Le azioni riguardano solo i file in quarantena.",
                   "Actions apply only to the quarantined files.",
                   "Die Aktionen betreffen nur die Dateien in Quarantäne.");
     },
     [](Product p, Item) { return p.isQuarantined(); }, [](Bundle b, Item) { return b.isQuarantined; }, false,
     &quarantinedHelp},
    {Case::armUnsigned, "collection", "arm-unsigned", "", "signature",
     [](Item) {
         return tr("Non caricabili su Apple Silicon", "Won't load on Apple Silicon",
                   "Auf Apple Silicon nicht ladbar");
     },
     [](Item) {
         // Speaks of files and not of plug-ins, because actsOn asks each bundle for its own
         // isArmUnsigned.
         return tr("Le azioni riguardano solo i file che non si caricano su Apple Silicon.",
                   "Actions apply only to the files that won't load on Apple Silicon.",
                   "Die Aktionen betreffen nur die Dateien, die auf Apple Silicon nicht geladen werden.");
     },
     [](Product p, Item) { return p.isArmUnsigned(); }, [](Bundle b, Item) { return b.isArmUnsigned; }, false,
     &armUnsignedHelp},
    {Case::mixedVersions, "collection", "mixed-versions", "", "number",
     [](Item) { return tr(phrase::mixedVersions); }, nullptr,
     [](Product p, Item) { return p.hasMixedVersions(); }, nullptr, false, &mixedVersionsHelp},
    {Case::leftovers, "collection", "leftovers", "", "leaf",
     [](Item) { return tr(phrase::leftoversAndOrphans); }, nullptr, nullptr, nullptr, false, nullptr},
    {Case::unusedByProjects, "projects", "unused", "", "moon.zzz",
     [](Item) { return tr("Non usati nei progetti", "Unused by projects", "Von keinem Projekt verwendet"); },
     nullptr, [](Product p, Item) { return p.projectCount == 0; }, nullptr, false, &unusedHelp},
    {Case::missingPlugins, "projects", "missing", "", "square.dashed",
     [](Item) { return tr("Plugin mancanti", "Missing plugins", "Fehlende Plug-ins"); }, nullptr, nullptr,
     nullptr, false, nullptr},
    {Case::kind, "type", "kind", "KIND", "", [](Item i) { return PluginKinds::title(i.pluginKind()); },
     nullptr, [](Product p, Item i) { return p.kind() == i.pluginKind(); }, nullptr, false, nullptr},
    {Case::format, "format", "format", "FORMAT", "puzzlepiece.extension",
     [](Item i) { return PluginFormats::rawValue(i.pluginFormat()); },
     [](Item i) {
         const std::string f = PluginFormats::rawValue(i.pluginFormat());
         // The translation is chosen first and the format name put into {1} afterwards, so the
         // name is the same in each language and may stand anywhere in the sentence.
         return fill(tr("Le azioni riguardano solo i file {1} di questi plugin.",
                        "Actions apply only to the {1} files of these plugins.",
                        "Die Aktionen betreffen nur die {1}-Dateien dieser Plug-ins."),
                     {f});
     },
     [](Product p, Item i) {
         // One bundle of the format is enough, and a product without bundles matches no format.
         // sections() does not call this test but counts formats with its own bit mask, so a
         // change here has to be made there too, or the badge and the table will disagree. The
         // same holds for the kind and vendor rows.
         return std::any_of(p.bundles.begin(), p.bundles.end(),
                            [&](Bundle b) { return b.format == i.pluginFormat(); });
     },
     [](Bundle b, Item i) { return b.format == i.pluginFormat(); }, false, nullptr},
    {Case::vendor, "makers", "vendor", "NAME", "building.2", [](Item i) { return i.vendorName(); }, nullptr,
     [](Product p, Item i) { return p.vendor == i.vendorName(); }, nullptr, false, nullptr},
};

// Counted through a switch that names every case, so a case added to the enum but not here stops
// the build (-Wswitch), and one without its row fails the assertion below.
constexpr std::size_t kCaseCount = [] {
    // Tries the values 0, 1, 2 and so on as cases until one has no label. With the 14 cases from
    // kind (0) to missingPlugins (13), n reaches 14, matches nothing and is returned. The cases
    // must be numbered from 0 without gaps, as the count stops at the first gap.
    std::size_t n = 0;
    while (true) {
        // The cast is valid even for a number that names no case, because the enum has a fixed
        // underlying type. There must be no default label: it would silence the warning that
        // reports a forgotten case.
        switch (static_cast<Case>(n)) {
            case Case::kind:
            case Case::format:
            case Case::vendor:
            case Case::all:
            case Case::disabled:
            case Case::intelOnly:
            case Case::vst2Redundant:
            case Case::damaged:
            case Case::quarantined:
            case Case::armUnsigned:
            case Case::mixedVersions:
            case Case::leftovers:
            case Case::unusedByProjects:
            case Case::missingPlugins:
                ++n;
                // Goes on with the while loop, not the switch; only a value without a label gets
                // past the switch to the return.
                continue;
        }
        return n;
    }
}();

// Where each case's row is, found once: the filters ask for it for every product.
constexpr std::array<std::uint8_t, kCaseCount> kRowOf = [] {
    std::array<std::uint8_t, kCaseCount> at{};
    // Turns the table round, from row number to case. Case::vendor has the value 2 and stands in
    // the last row, 13, so at[2] becomes 13. The stored type holds row numbers up to 255.
    for (std::size_t r = 0; r < std::size(kRows); ++r)
        at[static_cast<std::size_t>(kRows[r].which)] = std::uint8_t(r);
    return at;
}();

constexpr bool everyCaseHasOneRow = [] {
    // With as many rows as cases, finding a row for each case also proves that no case has two.
    if (std::size(kRows) != kCaseCount) return false;
    // A case without a row keeps the initial 0 in kRowOf and so points at the first row, which
    // belongs to another case; comparing `which` exposes that. If a case has two rows, some other
    // case has none and fails the same way.
    for (std::size_t c = 0; c < kCaseCount; ++c)
        if (kRows[kRowOf[c]].which != static_cast<Case>(c)) return false;
    return true;
}();
static_assert(everyCaseHasOneRow, "every case of SidebarItem has exactly one row");

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep
// pointers to its rows.
std::span<const SidebarEntryRow> rows() {
    return kRows;
}

// A plain array lookup without a range check, so `which` must be a real enumerator. The assertion
// above guarantees that the row found is the right one.
const SidebarEntryRow& row(SidebarItem::Case which) {
    return kRows[kRowOf[static_cast<std::size_t>(which)]];
}

// Called without a null check, so each row must have a title function. The whole item is passed
// because kind, format and vendor take their title from the payload.
std::string title(const SidebarItem& item) {
    return row(item.which()).title(item);
}

std::string help(SidebarItem::Case which) {
    const SidebarEntryRow& r = row(which);
    // Entries that need no explanation have a null help and give an empty string, which callers
    // can take as "nothing to show".
    return r.help ? r.help() : std::string();
}

std::string symbol(const SidebarItem& item) {
    const SidebarEntryRow& r = row(item.which());
    // The kind row is the one with an empty symbol, as its symbol depends on which kind the item
    // carries. Any other row left empty would get the symbol of PluginKind::unknown, the default
    // payload.
    return r.symbol.empty() ? PluginKinds::symbol(item.pluginKind()) : std::string(r.symbol);
}

// Lists the ways to write an entry, in table order, so a new row appears here by itself. Entries
// with a payload are written with their argument after a colon, as in "vendor:NAME".
std::string forms() {
    std::vector<std::string> forms;
    for (const SidebarEntryRow& r : kRows)
        forms.push_back(r.argument.empty() ? std::string(r.spelling)
                                           : std::string(r.spelling) + ":" + std::string(r.argument));
    std::string out;
    for (std::size_t i = 0; i < forms.size(); ++i)
        out += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
    return out;
}

}  // namespace sorvana::SidebarEntries
