/*
 * Decides which products a sidebar entry shows, which bundles an action there touches, and what
 * the sidebar and the table list. The tests come from the entry's row in SidebarEntries, where a
 * null one has a meaning of its own: without shows no product matches, without actsOn each bundle
 * is acted on. rowIndices filters the inventory by entry and search, then hands the surviving
 * positions to Sorting::sorted, while sections counts the same inventory for the badges. Nothing
 * is kept between calls, but titles, search and order follow the current language.
 */
#include "state/Sidebar.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/Text.h"
#include "state/SidebarEntries.h"

namespace sorvana {

// --- entries -------------------------------------------------------------------------------------

SidebarItem SidebarItem::kind(PluginKind k) {
    SidebarItem item(Case::kind);
    item.kind_ = k;
    return item;
}

SidebarItem SidebarItem::format(PluginFormat f) {
    SidebarItem item(Case::format);
    item.format_ = f;
    return item;
}

SidebarItem SidebarItem::vendor(std::string name) {
    SidebarItem item(Case::vendor);
    item.vendor_ = std::move(name);
    return item;
}

// Cannot honour onlyInShownProducts, as no product is given: in the redundant-VST2 entry each VST2
// bundle passes here.
bool SidebarItem::actsOn(const PluginBundle& bundle) const {
    const SidebarEntryRow& row = SidebarEntries::row(case_);
    return !row.actsOn || row.actsOn(bundle, *this);
}

std::function<bool(const PluginBundle&)> SidebarItem::bundleFilter() const {
    // The lambda holds a copy of the entry, so the filter stays valid after this object is changed
    // or destroyed.
    return [item = *this](const PluginBundle& bundle) { return item.actsOn(bundle); };
}

bool SidebarItem::actsOn(const PluginProduct& product, const PluginBundle& bundle) const {
    const SidebarEntryRow& row = SidebarEntries::row(case_);
    // The product is judged before the bundle. In the redundant-VST2 entry a ticked product that
    // fails shows gives false even for its VST2 bundle, which actsOn alone would accept. A row
    // that sets the flag but has no shows acts on nothing.
    if (row.onlyInShownProducts && !(row.shows && row.shows(product, *this))) return false;
    return !row.actsOn || row.actsOn(bundle, *this);
}

std::function<bool(const PluginProduct&, const PluginBundle&)> SidebarItem::productBundleFilter() const {
    return [item = *this](const PluginProduct& product, const PluginBundle& bundle) {
        return item.actsOn(product, bundle);
    };
}

std::vector<PluginBundle> SidebarItem::bundlesActedOn(const PluginProduct& product) const {
    std::vector<PluginBundle> out;
    // Goes through the overload that knows the product, so a product outside an
    // onlyInShownProducts entry gives an empty list.
    for (const PluginBundle& b : product.bundles)
        if (actsOn(product, b)) out.push_back(b);
    return out;
}

std::string SidebarItem::scopeNote() const {
    const SidebarEntryRow& row = SidebarEntries::row(case_);
    // The general sentence below is true only of rows without actsOn. A row that gets an actsOn
    // therefore needs its own scopeNote, or the user is told that every format is touched.
    if (row.scopeNote) return row.scopeNote(*this);
    // Said of the selected and of the ticked products alike.
    return tr("Le azioni riguardano tutti i formati di questi plugin.",
              "Actions apply to every format of these plugins.",
              "Die Aktionen betreffen alle Formate dieser Plug-ins.");
}

// --- search --------------------------------------------------------------------------------------

namespace {

// localizedCaseInsensitiveContains, through texts folded once: with ranks made for the inventory
// their folded names and makers, otherwise each text as it comes.
class Finder {
public:
    // The needle is folded here once, with the same function and language as the product texts, so
    // that a plain substring search can ignore case. The ranks are only pointed to and must
    // outlive the finder.
    Finder(const std::string& needle, const std::string& language, const SortRanks* ranks)
        : folded_(platform::text::searchFolded(needle, language)), language_(language), ranks_(ranks) {}

    bool in(const PluginProduct& p, std::size_t at) const {
        // A needle can be non-empty and still fold to nothing. find("") would succeed in every
        // text, so such a needle is made to match no product instead.
        if (folded_.empty()) return false;
        // Here `at` must be the product's position in the inventory the ranks were made for, not
        // its position among the kept rows.
        if (ranks_) return contains(ranks_->foldedName(at)) || contains(ranks_->foldedVendor(at));
        return contains(platform::text::searchFolded(p.name, language_)) ||
               contains(platform::text::searchFolded(p.vendor, language_));
    }

private:
    bool contains(std::string_view folded) const { return folded.find(folded_) != std::string_view::npos; }

    std::string folded_;
    std::string language_;
    const SortRanks* ranks_;
};

}  // namespace

// --- the rules -----------------------------------------------------------------------------------

namespace Sidebar {

bool matches(const PluginProduct& product, const SidebarItem& item) {
    const SidebarEntryRow& row = SidebarEntries::row(item.which());
    return row.shows && row.shows(product, item);
}

int count(const std::vector<PluginProduct>& products, const SidebarItem& item) {
    return static_cast<int>(std::count_if(products.begin(), products.end(),
                                          [&](const PluginProduct& p) { return matches(p, item); }));
}

std::vector<VendorEntry> vendors(const std::vector<PluginProduct>& products) {
    std::map<std::string, int> counts;
    // Names are compared exactly, so "Acme" and "ACME" become two entries. This agrees with the
    // vendor row's test, which uses plain string equality.
    for (const PluginProduct& p : products) ++counts[p.vendor];
    std::vector<VendorEntry> entries;
    entries.reserve(counts.size());
    for (auto& [name, n] : counts) entries.push_back({name, n});
    const TextOrder order(L10n::current(), false);
    std::vector<std::string> keys(entries.size());
    std::vector<bool> hasKey(entries.size());
    // Each name gets its sort key once, so that sorting can compare keys instead of calling the
    // collator for each pair. hasKey records the names for which no key could be made.
    for (std::size_t i = 0; i < entries.size(); ++i) hasKey[i] = order.appendKey(entries[i].name, keys[i]);
    std::vector<std::size_t> at(entries.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    // Positions are sorted rather than entries, which keeps entries, keys and hasKey aligned while
    // the comparison reads them. Being stable, the sort leaves names that compare equal in the
    // map's byte order, so the result is the same on each call.
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
        if (hasKey[a] && hasKey[b]) return keys[a] < keys[b];
        return order.compareWithCollator(entries[a].name, entries[b].name) < 0;
    });
    std::vector<VendorEntry> sorted;
    sorted.reserve(entries.size());
    // Each position occurs once in `at`, so no entry is moved from twice.
    for (std::size_t i : at) sorted.push_back(std::move(entries[i]));
    return sorted;
}

bool projectsWereRead(const std::vector<PluginProduct>& products) {
    // A count of 0 is enough: it means that projects were read and none uses the product, whereas
    // an empty count means nothing is known.
    return std::any_of(products.begin(), products.end(),
                       [](const PluginProduct& p) { return p.projectCount.has_value(); });
}

std::vector<SidebarSection> sections(const std::vector<PluginProduct>& products,
                                     std::optional<int> missingPlugins) {
    using Case = SidebarItem::Case;
    // One pass over the inventory for every count: the sidebar is drawn again after each change.
    // Entries with a payload are counted per kind and per format here, per maker by vendors().
    std::map<Case, int> perCase;
    // Both arrays are indexed by the enum's numeric value, so the values of PluginKind and
    // PluginFormat must stay below the size of their allCases.
    std::array<int, PluginKinds::allCases.size()> perKind{};
    std::array<int, PluginFormats::allCases.size()> perFormat{};
    std::vector<std::pair<const SidebarEntryRow*, SidebarItem>> plain;
    // Picks the entries that need their shows test run on each product. The row pointers stay
    // valid because rows() spans a static table.
    for (const SidebarEntryRow& row : SidebarEntries::rows())
        if (row.argument.empty() && row.shows)
            plain.emplace_back(&row, SidebarItem::withoutPayload(row.which));
    for (const PluginProduct& p : products) {
        for (const auto& [row, item] : plain)
            if (row->shows(p, item)) ++perCase[row->which];
        ++perKind[static_cast<std::size_t>(p.kind())];
        // One bit per format, so a product counts once for a format however many bundles of it
        // there are: two VST3 and one CLAP add 1 to each of the two. Format values must stay below
        // the bit width of unsigned.
        unsigned seen = 0;
        for (const PluginBundle& b : p.bundles) seen |= 1u << static_cast<unsigned>(b.format);
        for (std::size_t f = 0; f < perFormat.size(); ++f)
            if (seen & (1u << f)) ++perFormat[f];
    }
    auto rowOf = [](SidebarItem item, std::optional<int> count) {
        // The title is read from the item before the item is moved into the row; for a maker it is
        // the very name being moved.
        std::string title = SidebarEntries::title(item);
        return SidebarRow{std::move(item), std::move(title), count};
    };

    // This list fixes the order of the sections, while the order of rows inside one follows the
    // entries table. The ids must equal the section names used there, as a row with an unknown one
    // is skipped below.
    std::vector<SidebarSection> out = {
        {"collection", tr("Raccolta", "Collection", "Sammlung"), {}},
        {"projects", tr("Progetti", "Projects", "Projekte"), {}},
        {"type", tr(phrase::type), {}},
        {"format", tr(phrase::format), {}},
        {"makers", tr("Produttori", "Makers", "Hersteller"), {}},
    };
    for (const SidebarEntryRow& row : SidebarEntries::rows()) {
        auto section = std::find_if(out.begin(), out.end(),
                                    [&](const SidebarSection& s) { return s.id == row.section; });
        if (section == out.end()) continue;
        std::vector<SidebarRow>& rows = section->rows;
        switch (row.which) {
            case Case::kind:
                // Kinds without products still get a row, with the count 0, and so do formats.
                for (PluginKind k : PluginKinds::allCases)
                    rows.push_back(rowOf(SidebarItem::kind(k), perKind[static_cast<std::size_t>(k)]));
                break;
            case Case::format:
                for (PluginFormat f : PluginFormats::allCases)
                    rows.push_back(rowOf(SidebarItem::format(f), perFormat[static_cast<std::size_t>(f)]));
                break;
            case Case::vendor:
                for (VendorEntry& v : vendors(products))
                    rows.push_back(rowOf(SidebarItem::vendor(std::move(v.name)), v.count));
                break;
            case Case::all:
            case Case::disabled:
            case Case::intelOnly:
            case Case::vst2Redundant:
            case Case::damaged:
            case Case::quarantined:
            case Case::armUnsigned:
            case Case::mixedVersions:
            case Case::leftovers:
                // A row without shows, such as leftovers, gets no badge rather than a 0. Where
                // there is a test, perCase[] supplies 0 for a case that no product matched.
                rows.push_back(rowOf(SidebarItem::withoutPayload(row.which),
                                     row.shows ? std::optional<int>(perCase[row.which]) : std::nullopt));
                break;
            // "Used by no project" means something only once a project was read.
            case Case::unusedByProjects:
                if (missingPlugins && projectsWereRead(products))
                    rows.push_back(rowOf(SidebarItem::unusedByProjects(), perCase[row.which]));
                break;
            case Case::missingPlugins:
                // An empty missingPlugins hides the entry, but 0 still shows it with a badge of 0.
                if (missingPlugins) rows.push_back(rowOf(SidebarItem::missingPlugins(), *missingPlugins));
                break;
        }
    }
    // Without projects read the projects section has nothing to say.
    std::erase_if(out, [](const SidebarSection& s) { return s.id == "projects" && s.rows.empty(); });
    return out;
}

std::string trimmedSearch(std::string_view text) {
    return std::string(platform::text::trimmed(text, &platform::text::isWhiteSpace));
}

std::vector<std::size_t> rowIndices(const std::vector<PluginProduct>& products,
                                    const std::optional<SidebarItem>& entry, std::string_view search,
                                    const SortOrder& order, const SortRanks* ranks) {
    const SidebarItem item = entry.value_or(SidebarItem::all());
    const SidebarEntryRow& entryRow = SidebarEntries::row(item.which());
    // Entries such as leftovers and missing plug-ins list no products, so the table stays empty
    // whatever the search.
    if (!entryRow.shows) return {};
    const std::string language = L10n::current();
    const std::string needle = trimmedSearch(search);
    // Ranks made for another inventory or language would give wrong names at these positions, so
    // they are dropped before the finder and the sort can use them.
    if (ranks && !ranks->fits(products, language)) ranks = nullptr;
    const Finder finder(needle, language, ranks);
    std::vector<std::size_t> kept;
    kept.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const PluginProduct& p = products[i];
        if (!entryRow.shows(p, item)) continue;
        // The finder rejects everything for an empty needle, so this check is what lets all rows
        // through when the search is blank.
        if (!needle.empty() && !finder.in(p, i)) continue;
        kept.push_back(i);
    }
    // The kept values are still positions in the whole inventory, which is what lets the sort look
    // them up in the ranks.
    return Sorting::sorted(products, std::move(kept), order, language, ranks);
}

std::vector<PluginProduct> rows(const std::vector<PluginProduct>& products,
                                const std::optional<SidebarItem>& entry, std::string_view search,
                                const SortOrder& order) {
    std::vector<PluginProduct> out;
    for (std::size_t i : rowIndices(products, entry, search, order)) out.push_back(products[i]);
    return out;
}

std::vector<PluginProduct> markedProducts(const std::vector<PluginProduct>& products,
                                          const std::set<std::string>& marked) {
    std::vector<PluginProduct> out;
    // Walking the inventory rather than the marks gives its order, and marked ids that are no
    // longer in it are passed over.
    for (const PluginProduct& p : products)
        if (marked.count(p.id)) out.push_back(p);
    return out;
}

// Takes the set by value and returns the changed copy, so the caller's set stays as it was unless
// the result is assigned back. Adding a present key or removing an absent one changes nothing.
std::set<std::string> toggled(std::set<std::string> set, const std::string& key, bool on) {
    if (on)
        set.insert(key);
    else
        set.erase(key);
    return set;
}

}  // namespace Sidebar
}  // namespace sorvana

std::size_t std::hash<sorvana::SidebarItem>::operator()(const sorvana::SidebarItem& item) const noexcept {
    std::size_t h = static_cast<std::size_t>(item.which());
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    // All members that equality compares are mixed in, whatever the case, so equal entries hash
    // alike. A member added to SidebarItem must not enter the hash unless it also takes part in
    // equality.
    mix(static_cast<std::size_t>(item.pluginKind()));
    mix(static_cast<std::size_t>(item.pluginFormat()));
    mix(std::hash<std::string>{}(item.vendorName()));
    return h;
}
