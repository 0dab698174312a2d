#pragma once
// The order of the product table: the sort columns, the localized text order they compare with,
// and the ranks that spare a search keystroke from comparing texts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"

namespace sorvana {

// A column the rows are sorted by; text fields in the localized standard order, the size in bytes.
// `projects`: how many projects use the product; a product no project was read for sorts after
// every count.
enum class SortField : std::uint8_t { name, vendor, formats, version, size, arch, projects };

// One row per field, in declaration order: how the command line spells it.
struct SortFieldRow {
    SortField field;
    std::string_view spelling;
};
inline constexpr SortFieldRow kSortFields[] = {
    {SortField::name, "name"},         {SortField::vendor, "vendor"}, {SortField::formats, "formats"},
    {SortField::version, "version"},   {SortField::size, "size"},     {SortField::arch, "arch"},
    {SortField::projects, "projects"},
};

namespace SortFields {

// Counted through a switch that names every field, so a field added to the enum but not to the
// switch stops the build (-Wswitch), and one without its row fails the assertion below.
inline constexpr std::size_t kCount = [] {
    std::size_t n = 0;
    while (true) {
        switch (static_cast<SortField>(n)) {
            case SortField::name:
            case SortField::vendor:
            case SortField::formats:
            case SortField::version:
            case SortField::size:
            case SortField::arch:
            case SortField::projects:
                ++n;
                continue;
        }
        return n;
    }
}();

inline constexpr bool rowsFollowTheEnum = [] {
    if (std::size(kSortFields) != kCount) return false;
    for (std::size_t i = 0; i < kCount; ++i)
        if (kSortFields[i].field != static_cast<SortField>(i)) return false;
    return true;
}();
static_assert(rowsFollowTheEnum, "one row per sort field, in declaration order");

inline std::string_view spelling(SortField f) {
    return kSortFields[static_cast<std::size_t>(f)].spelling;
}
// By spelling, exactly as spelled.
std::optional<SortField> fromSpelling(std::string_view text);

}  // namespace SortFields

struct SortComparator {
    SortField field = SortField::name;
    bool ascending = true;
    bool operator==(const SortComparator&) const = default;
};

// The first comparator that tells two products apart decides; products equal under all keep
// their inventory order.
using SortOrder = std::vector<SortComparator>;
inline SortOrder defaultSortOrder() {
    return {{SortField::name, true}};
}

// The platform's case-insensitive order of one language: with `numeric`, the localized standard
// order (platform::text::localizedStandardCompare, digit runs by value), without it the plain one
// (localizedCaseInsensitiveCompare). Comparing through the collator is slow for a table of
// thousands of rows: printable ASCII, which nearly every plug-in name is, gets a byte key whose
// plain byte order is the collator's order, measured against the collator itself once per
// language; other text is compared by the collator.
class TextOrder {
public:
    explicit TextOrder(std::string language, bool numeric = true);
    int compare(std::string_view a, std::string_view b) const;
    int compareWithCollator(std::string_view a, std::string_view b) const;  // without trying keys
    // No value when the text needs the collator (or the language has no fast path).
    std::optional<std::string> key(std::string_view text) const;
    // The same key appended to `out`; false, with `out` as it was, when there is none.
    bool appendKey(std::string_view text, std::string& out) const;
    const std::string& language() const { return language_; }

    // Languages whose collation has no contraction or expansion among ASCII letters (unlike Czech
    // "ch" or traditional Spanish "ll"), so one rank per character describes them, and folding
    // the case of ASCII text is lowering A-Z.
    static bool hasAsciiFastPath(const std::string& language);

    struct Ranks;

private:
    std::string language_;
    bool numeric_;
    std::shared_ptr<const Ranks> ranks_;  // null: every comparison goes to the collator
};

// The place of every product of an inventory in each sort column, in one language: sorting any
// of them by these numbers gives the order of the column's comparison. Comparing texts is the
// costly part of sorting, so the window makes these once per inventory and language, and a
// keystroke in the search only filters and sorts numbers. With them, the products' names and
// makers as the search compares them (platform::text::searchFolded), so that a keystroke never
// folds or collates a text.
class SortRanks {
public:
    SortRanks() = default;
    SortRanks(const std::vector<PluginProduct>& products, std::string language);
    // Made for an inventory of this many products in this language. The owner makes them anew
    // whenever the inventory changes.
    bool fits(const std::vector<PluginProduct>& products, const std::string& language) const {
        return products.size() == size_ && language == language_;
    }
    std::int64_t of(SortField field, std::size_t product) const {
        return ranks_[static_cast<std::size_t>(field)][product];
    }
    std::string_view foldedName(std::size_t product) const { return folded(2 * product); }
    std::string_view foldedVendor(std::size_t product) const { return folded(2 * product + 1); }
    const std::string& language() const { return language_; }

private:
    std::string_view folded(std::size_t text) const {
        return std::string_view(folded_).substr(foldedStart_[text],
                                                foldedStart_[text + 1] - foldedStart_[text]);
    }

    std::string language_;
    std::size_t size_ = 0;
    std::array<std::vector<std::int64_t>, SortFields::kCount> ranks_;
    // Name and maker of each product side by side in one text, and where each begins.
    std::string folded_;
    std::vector<std::size_t> foldedStart_{0};
};

namespace Sorting {

// `kept` (positions in `products`) in `order`, ties in the order given. Ranks made for this
// inventory spare the text comparisons; without them (or when they do not fit) the positions are
// ranked on the spot, with the same result.
std::vector<std::size_t> sorted(const std::vector<PluginProduct>& products, std::vector<std::size_t> kept,
                                const SortOrder& order, const std::string& language,
                                const SortRanks* ranks = nullptr);

}  // namespace Sorting
}  // namespace sorvana
