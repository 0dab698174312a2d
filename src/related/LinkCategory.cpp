/*
 * Maps a link category to its raw spelling, its case name, its localized title and its symbol
 * name, and maps a raw spelling back to a category. Everything is read from one constant table:
 * lookups that start from a category go through row(), while the reverse lookup compares the raw
 * column itself. Nothing here changes state, so the functions can be called in any order.
 */
#include "l10n/L10n.h"
#include "related/Paths.h"

namespace sorvana::LinkCategories {
namespace {

struct Presentation {
    LinkCategory category;
    const char* raw;
    const char* caseName;
    const char* it;
    const char* en;
    const char* de;
    const char* symbol;
};

// One row per case, in declaration order. The enum is a category's identity and the related list
// orders by it (Linker.cpp); the raw value is only a fixed spelling, never shown and never sorted.
constexpr Presentation kTable[] = {
    {LinkCategory::support, "Supporto", "support", "Supporto", "Support", "Support", "folder"},
    {LinkCategory::preferences, "Preferenze", "preferences", "Preferenze", "Preferences", "Einstellungen",
     "gearshape"},
    {LinkCategory::cache, "Cache", "cache", "Cache", "Cache", "Cache", "archivebox"},
    {LinkCategory::presets, "Preset", "presets", "Preset", "Presets", "Presets", "square.stack.3d.up"},
    {LinkCategory::content, "Contenuti", "content", "Contenuti", "Content", "Inhalte", "shippingbox"},
    {LinkCategory::documents, "Documenti", "documents", "Documenti", "Documents", "Dokumente", "doc.text"},
    {LinkCategory::service, "Servizio", "service", "Servizio", "Service", "Dienst", "gearshape.2"},
    {LinkCategory::application, "App", "application", "App", "App", "App", "app"},
    {LinkCategory::other, "Altro", "other", "Altro", "Other", "Sonstiges", "doc"},
};

const Presentation& row(LinkCategory c) {
    for (const Presentation& p : kTable) {
        if (p.category == c) return p;
    }
    // A category without a row of its own gets the last row, so the row for other has to stay at
    // the end of the table.
    return kTable[std::size(kTable) - 1];
}

}  // namespace

std::string rawValue(LinkCategory c) {
    return row(c).raw;
}

// The comparison is exact and minds letter case: "Cache" gives the cache category, while "cache"
// gives none.
std::optional<LinkCategory> fromRawValue(std::string_view raw) {
    for (const Presentation& p : kTable) {
        if (raw == p.raw) return p.category;
    }
    return std::nullopt;
}

std::string title(LinkCategory c) {
    const Presentation& p = row(c);
    return tr(p.it, p.en, p.de);
}

std::string symbol(LinkCategory c) {
    return row(c).symbol;
}

std::string caseName(LinkCategory c) {
    return row(c).caseName;
}

}  // namespace sorvana::LinkCategories
