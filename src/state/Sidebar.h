#pragma once
// The logic behind the sidebar and the product table, free of widgets: the entries, which products
// an entry shows and which of their bundles an action there touches, the makers list, the rows the
// table shows (search and sort) and the marks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"
#include "state/Sorting.h"

namespace sorvana {

// One entry of the sidebar. Made only through the named constructors, so the payload of another
// case is always its default and plain member equality is the entries' equality.
class SidebarItem {
public:
    enum class Case : std::uint8_t {
        kind,
        format,
        vendor,
        all,
        disabled,
        intelOnly,
        vst2Redundant,
        damaged,
        quarantined,
        armUnsigned,
        mixedVersions,
        leftovers,
        unusedByProjects,
        missingPlugins
    };

    SidebarItem() = default;  // all
    static SidebarItem kind(PluginKind k);
    static SidebarItem format(PluginFormat f);
    static SidebarItem vendor(std::string name);  // the maker's name exactly as in PluginProduct::vendor
    static SidebarItem all() { return SidebarItem(Case::all); }
    static SidebarItem disabled() { return SidebarItem(Case::disabled); }
    static SidebarItem intelOnly() { return SidebarItem(Case::intelOnly); }
    static SidebarItem vst2Redundant() { return SidebarItem(Case::vst2Redundant); }
    static SidebarItem damaged() { return SidebarItem(Case::damaged); }
    static SidebarItem quarantined() { return SidebarItem(Case::quarantined); }
    static SidebarItem armUnsigned() { return SidebarItem(Case::armUnsigned); }
    static SidebarItem mixedVersions() { return SidebarItem(Case::mixedVersions); }
    static SidebarItem leftovers() { return SidebarItem(Case::leftovers); }
    static SidebarItem unusedByProjects() { return SidebarItem(Case::unusedByProjects); }
    static SidebarItem missingPlugins() { return SidebarItem(Case::missingPlugins); }
    // Any case, with the payload of kind, format and vendor at its default.
    static SidebarItem withoutPayload(Case c) { return SidebarItem(c); }

    Case which() const { return case_; }
    PluginKind pluginKind() const { return kind_; }            // kind entries
    PluginFormat pluginFormat() const { return format_; }      // format entries
    const std::string& vendorName() const { return vendor_; }  // vendor entries

    bool operator==(const SidebarItem&) const = default;

    // Whether an action taken in this entry acts on the bundle (disable, enable, trash), judged by
    // the bundle alone: what the product detail preselects.
    bool actsOn(const PluginBundle& bundle) const;
    std::function<bool(const PluginBundle&)> bundleFilter() const;
    // The same, knowing the bundle's product: in the redundant-VST2 entry a VST2 counts only where
    // the product really has a VST3 or CLAP beside it, or the action would take its only copy.
    // Every action on many products filters this way.
    bool actsOn(const PluginProduct& product, const PluginBundle& bundle) const;
    std::function<bool(const PluginProduct&, const PluginBundle&)> productBundleFilter() const;
    // The bundles of `product` an action here acts on, in their order.
    std::vector<PluginBundle> bundlesActedOn(const PluginProduct& product) const;
    // The sentence that tells which files a multi-product action touches, in the current language.
    std::string scopeNote() const;

private:
    explicit SidebarItem(Case c) : case_(c) {}
    Case case_ = Case::all;
    PluginKind kind_ = PluginKind::unknown;
    PluginFormat format_ = PluginFormat::vst3;
    std::string vendor_;
};

// One row of the sidebar; `count` is the badge, none where the sidebar never shows one.
struct SidebarRow {
    SidebarItem item;
    std::string title;
    std::optional<int> count;
    bool operator==(const SidebarRow&) const = default;
};

struct SidebarSection {
    std::string id;  // "collection", "projects", "type", "format", "makers"
    std::string title;
    std::vector<SidebarRow> rows;
    bool operator==(const SidebarSection&) const = default;
};

namespace Sidebar {

bool matches(const PluginProduct& product, const SidebarItem& item);
// Over the whole inventory; the search plays no part. Leftovers count 0.
int count(const std::vector<PluginProduct>& products, const SidebarItem& item);
// One entry per distinct maker name with its number of products, by name without regard to case.
std::vector<VendorEntry> vendors(const std::vector<PluginProduct>& products);
// The sections in their order, each row with its count, in the current language. The projects
// section is there only while projects are read (`missingPlugins`: how many plug-ins they need
// that are not installed); its unused entry only once a project was read, which gave the products
// their counts.
std::vector<SidebarSection> sections(const std::vector<PluginProduct>& products,
                                     std::optional<int> missingPlugins = std::nullopt);
// Whether any product carries a project count: at least one project was read.
bool projectsWereRead(const std::vector<PluginProduct>& products);

// The search text without white space (spaces, tabs, other space separators) at either end;
// line breaks are kept.
std::string trimmedSearch(std::string_view text);

// The positions in `products` of the rows the table shows, in their order. No entry counts as all.
// Ranks made for this inventory spare the text comparisons; without them (or when they do not
// fit) the kept rows are ranked on the spot, with the same result.
std::vector<std::size_t> rowIndices(const std::vector<PluginProduct>& products,
                                    const std::optional<SidebarItem>& entry, std::string_view search,
                                    const SortOrder& order, const SortRanks* ranks = nullptr);
std::vector<PluginProduct> rows(const std::vector<PluginProduct>& products,
                                const std::optional<SidebarItem>& entry, std::string_view search,
                                const SortOrder& order);

// The inventory in its order, keeping the marked products, whatever the entry or the search.
std::vector<PluginProduct> markedProducts(const std::vector<PluginProduct>& products,
                                          const std::set<std::string>& marked);

// The set with `key` in it or not: the two-way tick over any set of strings.
std::set<std::string> toggled(std::set<std::string> set, const std::string& key, bool on);

}  // namespace Sidebar
}  // namespace sorvana

template <>
struct std::hash<sorvana::SidebarItem> {
    std::size_t operator()(const sorvana::SidebarItem& item) const noexcept;
};
