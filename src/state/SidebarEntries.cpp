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

constexpr SidebarEntryRow kRows[] = {
    {Case::all, "collection", "all", "", "square.grid.2x2",
     [](Item) { return tr("Tutti i plugin", "All plugins", "Alle Plug-ins"); }, nullptr,
     [](Product, Item) { return true; }, nullptr, false},
    {Case::disabled, "collection", "disabled", "", "pause.circle",
     [](Item) { return tr(phrase::disabledPlural); }, nullptr,
     [](Product p, Item) { return p.hasDisabled(); }, nullptr, false},
    {Case::vst2Redundant, "collection", "vst2-redundant", "", "square.on.square",
     [](Item) { return tr("VST2 doppioni", "Redundant VST2", "Doppelte VST2"); },
     [](Item) {
         return tr("Le azioni riguardano solo i VST2: le versioni VST3/CLAP restano dove sono.",
                   "Actions apply only to the VST2: the VST3/CLAP versions stay where they are.",
                   "Die Aktionen betreffen nur die VST2: Die VST3/CLAP-Versionen bleiben, wo sie sind.");
     },
     [](Product p, Item) { return p.hasRedundantVST2(); },
     [](Bundle b, Item) { return b.format == PluginFormat::vst2; },
     // A ticked product may not be in the entry: its VST2 can be its only copy.
     true},
    {Case::intelOnly, "collection", "intel-only", "", "cpu",
     [](Item) { return tr(phrase::intelOnly); },
     [](Item) {
         return tr("Le azioni riguardano solo i file compilati solo per Intel.",
                   "Actions apply only to the files built for Intel only.",
                   "Die Aktionen betreffen nur die Dateien, die nur für Intel kompiliert sind.");
     },
     [](Product p, Item) { return p.isIntelOnly(); }, [](Bundle b, Item) { return b.isIntelOnly(); }, false},
    {Case::damaged, "collection", "damaged", "", "exclamationmark.triangle",
     [](Item) { return tr("Danneggiati", "Damaged", "Beschädigt"); },
     [](Item) {
         return tr("Le azioni riguardano solo i file danneggiati.",
                   "Actions apply only to the damaged files.",
                   "Die Aktionen betreffen nur die beschädigten Dateien.");
     },
     [](Product p, Item) { return p.isDamaged(); }, [](Bundle b, Item) { return b.isDamaged; }, false},
    {Case::quarantined, "collection", "quarantined", "", "exclamationmark.shield",
     [](Item) { return tr(phrase::quarantined); },
     [](Item) {
         return tr("Le azioni riguardano solo i file in quarantena.",
                   "Actions apply only to the quarantined files.",
                   "Die Aktionen betreffen nur die Dateien in Quarantäne.");
     },
     [](Product p, Item) { return p.isQuarantined(); }, [](Bundle b, Item) { return b.isQuarantined; },
     false},
    {Case::armUnsigned, "collection", "arm-unsigned", "", "signature",
     [](Item) {
         return tr("Non caricabili su Apple Silicon", "Won't load on Apple Silicon",
                   "Auf Apple Silicon nicht ladbar");
     },
     [](Item) {
         return tr("Le azioni riguardano solo i file che non si caricano su Apple Silicon.",
                   "Actions apply only to the files that won't load on Apple Silicon.",
                   "Die Aktionen betreffen nur die Dateien, die auf Apple Silicon nicht geladen werden.");
     },
     [](Product p, Item) { return p.isArmUnsigned(); }, [](Bundle b, Item) { return b.isArmUnsigned; },
     false},
    {Case::mixedVersions, "collection", "mixed-versions", "", "number",
     [](Item) { return tr(phrase::mixedVersions); }, nullptr,
     [](Product p, Item) { return p.hasMixedVersions(); }, nullptr, false},
    {Case::leftovers, "collection", "leftovers", "", "leaf",
     [](Item) { return tr(phrase::leftoversAndOrphans); }, nullptr, nullptr,
     nullptr, false},
    {Case::kind, "type", "kind", "KIND", "", [](Item i) { return PluginKinds::title(i.pluginKind()); },
     nullptr, [](Product p, Item i) { return p.kind() == i.pluginKind(); }, nullptr, false},
    {Case::format, "format", "format", "FORMAT", "puzzlepiece.extension",
     [](Item i) { return PluginFormats::rawValue(i.pluginFormat()); },
     [](Item i) {
         const std::string f = PluginFormats::rawValue(i.pluginFormat());
         return tr("Le azioni riguardano solo i file " + f + " dei plugin selezionati.",
                   "Actions apply only to the " + f + " files of the selected plugins.",
                   "Die Aktionen betreffen nur die " + f + "-Dateien der ausgewählten Plug-ins.");
     },
     [](Product p, Item i) {
         return std::any_of(p.bundles.begin(), p.bundles.end(),
                            [&](Bundle b) { return b.format == i.pluginFormat(); });
     },
     [](Bundle b, Item i) { return b.format == i.pluginFormat(); }, false},
    {Case::vendor, "makers", "vendor", "NAME", "building.2", [](Item i) { return i.vendorName(); }, nullptr,
     [](Product p, Item i) { return p.vendor == i.vendorName(); }, nullptr, false},
};

// Counted through a switch that names every case, so a case added to the enum but not here stops
// the build (-Wswitch), and one without its row fails the assertion below.
constexpr std::size_t kCaseCount = [] {
    std::size_t n = 0;
    while (true) {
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
                ++n;
                continue;
        }
        return n;
    }
}();

// Where each case's row is, found once: the filters ask for it for every product.
constexpr std::array<std::uint8_t, kCaseCount> kRowOf = [] {
    std::array<std::uint8_t, kCaseCount> at{};
    for (std::size_t r = 0; r < std::size(kRows); ++r)
        at[static_cast<std::size_t>(kRows[r].which)] = std::uint8_t(r);
    return at;
}();

constexpr bool everyCaseHasOneRow = [] {
    if (std::size(kRows) != kCaseCount) return false;
    for (std::size_t c = 0; c < kCaseCount; ++c)
        if (kRows[kRowOf[c]].which != static_cast<Case>(c)) return false;
    return true;
}();
static_assert(everyCaseHasOneRow, "every case of SidebarItem has exactly one row");

}  // namespace

std::span<const SidebarEntryRow> rows() {
    return kRows;
}

const SidebarEntryRow& row(SidebarItem::Case which) {
    return kRows[kRowOf[static_cast<std::size_t>(which)]];
}

std::string title(const SidebarItem& item) {
    return row(item.which()).title(item);
}

std::string symbol(const SidebarItem& item) {
    const SidebarEntryRow& r = row(item.which());
    return r.symbol.empty() ? PluginKinds::symbol(item.pluginKind()) : std::string(r.symbol);
}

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
