#include "state/Sidebar.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/Text.h"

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

bool SidebarItem::actsOn(const PluginBundle& bundle) const {
    switch (case_) {
        case Case::format:
            return bundle.format == format_;
        case Case::intelOnly:
            return bundle.isIntelOnly();
        case Case::vst2Redundant:
            return bundle.format == PluginFormat::vst2;
        case Case::damaged:
            return bundle.isDamaged;
        case Case::quarantined:
            return bundle.isQuarantined;
        case Case::armUnsigned:
            return bundle.isArmUnsigned;
        case Case::kind:
        case Case::vendor:
        case Case::all:
        case Case::disabled:
        case Case::mixedVersions:
        case Case::leftovers:
            return true;
    }
    return true;
}

std::function<bool(const PluginBundle&)> SidebarItem::bundleFilter() const {
    return [item = *this](const PluginBundle& bundle) { return item.actsOn(bundle); };
}

bool SidebarItem::actsOn(const PluginProduct& product, const PluginBundle& bundle) const {
    if (case_ == Case::vst2Redundant && !product.hasRedundantVST2()) return false;
    return actsOn(bundle);
}

std::function<bool(const PluginProduct&, const PluginBundle&)> SidebarItem::productBundleFilter() const {
    return [item = *this](const PluginProduct& product, const PluginBundle& bundle) {
        return item.actsOn(product, bundle);
    };
}

std::vector<PluginBundle> SidebarItem::bundlesActedOn(const PluginProduct& product) const {
    std::vector<PluginBundle> out;
    for (const PluginBundle& b : product.bundles)
        if (actsOn(product, b)) out.push_back(b);
    return out;
}

std::string SidebarItem::scopeNote() const {
    switch (case_) {
        case Case::format: {
            const std::string f = PluginFormats::rawValue(format_);
            return tr("Le azioni riguardano solo i file " + f + " dei plugin selezionati.",
                      "Actions apply only to the " + f + " files of the selected plugins.",
                      "Die Aktionen betreffen nur die " + f + "-Dateien der ausgewählten Plug-ins.");
        }
        case Case::intelOnly:
            return tr("Le azioni riguardano solo i file compilati solo per Intel.",
                      "Actions apply only to the files built for Intel only.",
                      "Die Aktionen betreffen nur die Dateien, die nur für Intel kompiliert sind.");
        case Case::vst2Redundant:
            return tr("Le azioni riguardano solo i VST2: le versioni VST3/CLAP restano dove sono.",
                      "Actions apply only to the VST2: the VST3/CLAP versions stay where they are.",
                      "Die Aktionen betreffen nur die VST2: Die VST3/CLAP-Versionen bleiben, wo sie sind.");
        case Case::damaged:
            return tr("Le azioni riguardano solo i file danneggiati.",
                      "Actions apply only to the damaged files.",
                      "Die Aktionen betreffen nur die beschädigten Dateien.");
        case Case::quarantined:
            return tr("Le azioni riguardano solo i file in quarantena.",
                      "Actions apply only to the quarantined files.",
                      "Die Aktionen betreffen nur die Dateien in Quarantäne.");
        case Case::armUnsigned:
            return tr("Le azioni riguardano solo i file che non si caricano su Apple Silicon.",
                      "Actions apply only to the files that won't load on Apple Silicon.",
                      "Die Aktionen betreffen nur die Dateien, die auf Apple Silicon nicht geladen werden.");
        case Case::kind:
        case Case::vendor:
        case Case::all:
        case Case::disabled:
        case Case::mixedVersions:
        case Case::leftovers:
            break;
    }
    return tr("Le azioni riguardano tutti i formati dei plugin selezionati.",
              "Actions apply to every format of the selected plugins.",
              "Die Aktionen betreffen alle Formate der ausgewählten Plug-ins.");
}

// --- the text order ------------------------------------------------------------------------------

namespace {

constexpr unsigned char kFirstPrintable = 0x20, kLastPrintable = 0x7E;
// The collator reads a run of up to 254 digits as one number; far below that, a key is safe.
constexpr std::size_t kLongestNumber = 200;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Languages whose collation has no contraction or expansion among ASCII letters (unlike Czech
// "ch" or traditional Spanish "ll"), so one rank per character describes them.
bool hasFastPath(const std::string& language) {
    return language == "en" || language == "it" || language == "de";
}

// Pairs the measured ranks must answer exactly as the collator does: digit runs, leading zeros,
// case, prefixes, spaces and punctuation next to numbers.
constexpr std::pair<std::string_view, std::string_view> kProbes[] = {
    {"a2", "a10"},  {"01", "1"},       {"0", "00"},     {"a0", "a"},
    {"10", "9z"},   {"1a", "1"},       {"x1y", "x01y"}, {"a 1", "a1"},
    {"A", "a"},     {"ab", "a"},       {"", "a"},       {"9", "a"},
    {"$", "0"},     {"1.9", "1.10"},   {"a-1", "a1"},   {"Synth 9", "Synth 10"},
    {"v2.0", "V2"}, {"_", " "},        {"Z", "a"},      {"007", "7"},
    {"99", "100"},  {"a1b2", "a1b10"}, {"~", "0"},      {"Ab1", "aB01"},
};

}  // namespace

struct TextOrder::Ranks {
    std::array<unsigned char, 128> rank{};  // of each printable character; 0 elsewhere
    unsigned char numberMark = 0;           // a digit run when numeric
    bool numeric = true;

    bool append(std::string_view text, std::string& out) const {
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < kFirstPrintable || c > kLastPrintable) {
                out.resize(start);
                return false;
            }
            if (!numeric || !isDigit(c)) {
                out.push_back(static_cast<char>(rank[c]));
                ++i;
                continue;
            }
            // A number: its place among characters, then its count of digits without leading
            // zeros, then those digits. Shorter numbers are smaller; leading zeros weigh nothing.
            std::size_t end = i;
            while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end - i > kLongestNumber) {
                out.resize(start);
                return false;
            }
            std::size_t first = i;
            while (first < end && text[first] == '0') ++first;
            out.push_back(static_cast<char>(numberMark));
            out.push_back(static_cast<char>(end - first));
            out.append(text.substr(first, end - first));
            i = end;
        }
        return true;
    }
};

namespace {

int collatorCompare(std::string_view a, std::string_view b, const std::string& language, bool numeric) {
    return numeric ? platform::text::localizedStandardCompare(a, b, language)
                   : platform::text::localizedCaseInsensitiveCompare(a, b, language);
}

// The collator's order of the single printable characters, as ranks from 1. None when the
// collator does not behave as the keys assume.
std::shared_ptr<const TextOrder::Ranks> measure(const std::string& language, bool numeric) {
    if (!hasFastPath(language)) return nullptr;
    auto compare = [&](std::string_view a, std::string_view b) {
        return collatorCompare(a, b, language, numeric);
    };
    std::vector<char> chars;
    for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c) chars.push_back(static_cast<char>(c));
    std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) {
        return compare(std::string_view(&a, 1), std::string_view(&b, 1)) < 0;
    });
    auto ranks = std::make_shared<TextOrder::Ranks>();
    ranks->numeric = numeric;
    unsigned char rank = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || compare(std::string_view(&chars[i - 1], 1), std::string_view(&chars[i], 1)) != 0)
            ++rank;
        ranks->rank[static_cast<unsigned char>(chars[i])] = rank;
    }
    if (numeric) {
        // A number takes the place of the digits, so nothing else may sort among them.
        const unsigned char zero = ranks->rank['0'];
        for (unsigned char d = '0'; d <= '9'; ++d)
            if (ranks->rank[d] != zero + (d - '0')) return nullptr;
        for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c)
            if (!isDigit(static_cast<unsigned char>(c)) && ranks->rank[c] >= zero &&
                ranks->rank[c] <= zero + 9)
                return nullptr;
        ranks->numberMark = zero;
    }
    for (const auto& [a, b] : kProbes) {
        std::string ka, kb;
        if (!ranks->append(a, ka) || !ranks->append(b, kb)) return nullptr;
        if (sign(ka.compare(kb)) != compare(a, b)) return nullptr;
    }
    return ranks;
}

std::shared_ptr<const TextOrder::Ranks> ranksFor(const std::string& language, bool numeric) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::shared_ptr<const TextOrder::Ranks>> measured;
    std::lock_guard lock(mutex);
    auto [it, inserted] = measured.try_emplace({language, numeric});
    if (inserted) it->second = measure(language, numeric);
    return it->second;
}

}  // namespace

TextOrder::TextOrder(std::string language, bool numeric)
    : language_(std::move(language)), numeric_(numeric), ranks_(ranksFor(language_, numeric_)) {}

bool TextOrder::appendKey(std::string_view text, std::string& out) const {
    return ranks_ && ranks_->append(text, out);
}

std::optional<std::string> TextOrder::key(std::string_view text) const {
    std::string out;
    if (!appendKey(text, out)) return std::nullopt;
    return out;
}

int TextOrder::compare(std::string_view a, std::string_view b) const {
    if (ranks_) {
        std::string ka, kb;
        if (ranks_->append(a, ka) && ranks_->append(b, kb)) return sign(ka.compare(kb));
    }
    return compareWithCollator(a, b);
}

int TextOrder::compareWithCollator(std::string_view a, std::string_view b) const {
    return collatorCompare(a, b, language_, numeric_);
}

// --- search --------------------------------------------------------------------------------------

namespace {

// Foundation's white-space set: the space separators and the tab, not line breaks.
bool isWhiteSpace(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool asciiEqualIgnoringCase(unsigned char a, unsigned char b) {
    auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
    };
    return lower(a) == lower(b);
}

// localizedCaseInsensitiveContains, with plain ASCII on both sides answered without Unicode
// tables: there, folding the case is lowering A-Z.
class Finder {
public:
    Finder(std::string needle, std::string language)
        : needle_(std::move(needle)),
          language_(std::move(language)),
          fast_(hasFastPath(language_) && platform::text::isAscii(needle_)) {}

    bool in(std::string_view haystack) const {
        if (!fast_ || !platform::text::isAscii(haystack))
            return platform::text::localizedCaseInsensitiveContains(haystack, needle_, language_);
        const std::size_t n = needle_.size();
        if (n == 0 || n > haystack.size()) return false;
        for (std::size_t i = 0; i + n <= haystack.size(); ++i) {
            std::size_t k = 0;
            while (k < n && asciiEqualIgnoringCase(static_cast<unsigned char>(haystack[i + k]),
                                                   static_cast<unsigned char>(needle_[k])))
                ++k;
            if (k == n) return true;
        }
        return false;
    }

private:
    std::string needle_;
    std::string language_;
    bool fast_;
};

// --- sorting -------------------------------------------------------------------------------------

// The rank of each value in the text order; values that compare equal share a rank. Distinct
// values are ordered once, so a column of few distinct texts (versions, formats) costs little.
std::vector<std::int64_t> textRanks(const std::vector<std::string_view>& values, const TextOrder& order) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(values.size());
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> idOf(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto [it, inserted] = ids.try_emplace(values[i], static_cast<std::uint32_t>(distinct.size()));
        if (inserted) distinct.push_back(values[i]);
        idOf[i] = it->second;
    }

    // Keys side by side in one buffer; a value without one is compared by the collator.
    std::string buffer;
    std::vector<std::pair<std::size_t, std::size_t>> spans(distinct.size());
    std::vector<bool> hasKey(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d) {
        const std::size_t start = buffer.size();
        hasKey[d] = order.appendKey(distinct[d], buffer);
        spans[d] = {start, buffer.size() - start};
    }
    auto compare = [&](std::uint32_t a, std::uint32_t b) {
        if (hasKey[a] && hasKey[b]) {
            const std::string_view ka(buffer.data() + spans[a].first, spans[a].second);
            const std::string_view kb(buffer.data() + spans[b].first, spans[b].second);
            return sign(ka.compare(kb));
        }
        return order.compareWithCollator(distinct[a], distinct[b]);
    };

    std::vector<std::uint32_t> sorted(distinct.size());
    for (std::uint32_t d = 0; d < sorted.size(); ++d) sorted[d] = d;
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::vector<std::int64_t> rankOf(distinct.size());
    std::int64_t rank = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0) ++rank;
        rankOf[sorted[i]] = rank;
    }
    std::vector<std::int64_t> ranks(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) ranks[i] = rankOf[idOf[i]];
    return ranks;
}

std::vector<std::int64_t> sortKeys(const std::vector<PluginProduct>& products,
                                   const std::vector<std::size_t>& kept, SortField field,
                                   const TextOrder& order) {
    std::vector<std::int64_t> keys;
    if (field == SortField::size) {
        keys.reserve(kept.size());
        for (std::size_t i : kept) keys.push_back(products[i].totalSize());
        return keys;
    }
    std::vector<std::string> made;  // the texts a product computes rather than holds
    std::vector<std::string_view> values;
    values.reserve(kept.size());
    if (field == SortField::name || field == SortField::vendor) {
        for (std::size_t i : kept)
            values.push_back(field == SortField::name ? products[i].name : products[i].vendor);
    } else {
        made.reserve(kept.size());
        for (std::size_t i : kept) {
            const PluginProduct& p = products[i];
            made.push_back(field == SortField::formats   ? p.formatsLabel()
                           : field == SortField::version ? p.version()
                                                         : p.archLabel());
        }
        for (const std::string& s : made) values.push_back(s);
    }
    return textRanks(values, order);
}

}  // namespace

SortRanks::SortRanks(const std::vector<PluginProduct>& products, std::string language)
    : language_(std::move(language)), size_(products.size()) {
    std::vector<std::size_t> every(products.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    const TextOrder order(language_);
    for (SortField field : {SortField::name, SortField::vendor, SortField::formats, SortField::version,
                            SortField::size, SortField::arch})
        ranks_[static_cast<std::size_t>(field)] = sortKeys(products, every, field, order);
}

// --- the rules -----------------------------------------------------------------------------------

namespace Sidebar {

bool matches(const PluginProduct& product, const SidebarItem& item) {
    using Case = SidebarItem::Case;
    switch (item.which()) {
        case Case::kind:
            return product.kind() == item.pluginKind();
        case Case::format:
            return std::any_of(product.bundles.begin(), product.bundles.end(),
                               [&](const PluginBundle& b) { return b.format == item.pluginFormat(); });
        case Case::vendor:
            return product.vendor == item.vendorName();
        case Case::all:
            return true;
        case Case::disabled:
            return product.hasDisabled();
        case Case::intelOnly:
            return product.isIntelOnly();
        case Case::vst2Redundant:
            return product.hasRedundantVST2();
        case Case::damaged:
            return product.isDamaged();
        case Case::quarantined:
            return product.isQuarantined();
        case Case::armUnsigned:
            return product.isArmUnsigned();
        case Case::mixedVersions:
            return product.hasMixedVersions();
        case Case::leftovers:
            return false;
    }
    return false;
}

int count(const std::vector<PluginProduct>& products, const SidebarItem& item) {
    return static_cast<int>(std::count_if(products.begin(), products.end(),
                                          [&](const PluginProduct& p) { return matches(p, item); }));
}

std::vector<VendorEntry> vendors(const std::vector<PluginProduct>& products) {
    std::map<std::string, int> counts;
    for (const PluginProduct& p : products) ++counts[p.vendor];
    std::vector<VendorEntry> entries;
    entries.reserve(counts.size());
    for (auto& [name, n] : counts) entries.push_back({name, n});
    const TextOrder order(L10n::current(), false);
    std::vector<std::string> keys(entries.size());
    std::vector<bool> hasKey(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) hasKey[i] = order.appendKey(entries[i].name, keys[i]);
    std::vector<std::size_t> at(entries.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
        if (hasKey[a] && hasKey[b]) return keys[a] < keys[b];
        return order.compareWithCollator(entries[a].name, entries[b].name) < 0;
    });
    std::vector<VendorEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : at) sorted.push_back(std::move(entries[i]));
    return sorted;
}

std::vector<SidebarSection> sections(const std::vector<PluginProduct>& products) {
    // One pass over the inventory for every count: the sidebar is drawn again after each change.
    std::map<SidebarItem::Case, int> problems;
    std::array<int, PluginKinds::allCases.size()> perKind{};
    std::array<int, PluginFormats::allCases.size()> perFormat{};
    const SidebarItem wholeProduct[] = {SidebarItem::all(),           SidebarItem::disabled(),
                                        SidebarItem::vst2Redundant(), SidebarItem::intelOnly(),
                                        SidebarItem::damaged(),       SidebarItem::quarantined(),
                                        SidebarItem::armUnsigned(),   SidebarItem::mixedVersions()};
    for (const PluginProduct& p : products) {
        for (const SidebarItem& item : wholeProduct)
            if (matches(p, item)) ++problems[item.which()];
        ++perKind[static_cast<std::size_t>(p.kind())];
        unsigned seen = 0;
        for (const PluginBundle& b : p.bundles) seen |= 1u << static_cast<unsigned>(b.format);
        for (std::size_t f = 0; f < perFormat.size(); ++f)
            if (seen & (1u << f)) ++perFormat[f];
    }
    auto row = [&](SidebarItem item, std::string title) {
        using Case = SidebarItem::Case;
        int n = 0;
        switch (item.which()) {
            case Case::kind:
                n = perKind[static_cast<std::size_t>(item.pluginKind())];
                break;
            case Case::format:
                n = perFormat[static_cast<std::size_t>(item.pluginFormat())];
                break;
            default:
                n = problems[item.which()];
                break;
        }
        return SidebarRow{std::move(item), std::move(title), n};
    };
    SidebarSection collection{"collection", tr("Raccolta", "Collection", "Sammlung"), {}};
    collection.rows = {
        row(SidebarItem::all(), tr("Tutti i plugin", "All plugins", "Alle Plug-ins")),
        row(SidebarItem::disabled(), tr(phrase::disabledPlural)),
        row(SidebarItem::vst2Redundant(), tr("VST2 doppioni", "Redundant VST2", "Doppelte VST2")),
        row(SidebarItem::intelOnly(), tr(phrase::intelOnly)),
        row(SidebarItem::damaged(), tr("Danneggiati", "Damaged", "Beschädigt")),
        row(SidebarItem::quarantined(), tr(phrase::quarantined)),
        row(SidebarItem::armUnsigned(), tr("Non caricabili su Apple Silicon", "Won't load on Apple Silicon",
                                           "Auf Apple Silicon nicht ladbar")),
        row(SidebarItem::mixedVersions(), tr(phrase::mixedVersions)),
        SidebarRow{SidebarItem::leftovers(), tr(phrase::leftoversAndOrphans), std::nullopt},
    };
    SidebarSection kinds{"type", tr(phrase::type), {}};
    for (PluginKind k : PluginKinds::allCases)
        kinds.rows.push_back(row(SidebarItem::kind(k), PluginKinds::title(k)));
    SidebarSection formats{"format", tr(phrase::format), {}};
    for (PluginFormat f : PluginFormats::allCases)
        formats.rows.push_back(row(SidebarItem::format(f), PluginFormats::rawValue(f)));
    SidebarSection makers{"makers", tr("Produttori", "Makers", "Hersteller"), {}};
    for (VendorEntry& v : vendors(products))
        makers.rows.push_back(SidebarRow{SidebarItem::vendor(v.name), v.name, v.count});
    return {std::move(collection), std::move(kinds), std::move(formats), std::move(makers)};
}

std::string trimmedSearch(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        const auto c = platform::text::decodeUtf8(text.substr(0, end), begin);
        if (c.length == 0 || !isWhiteSpace(c.value)) break;
        begin += c.length;
    }
    while (end > begin) {
        const std::string_view head = text.substr(begin, end - begin);
        const std::size_t last = begin + platform::text::lastCharactersStart(head, 1);
        const auto c = platform::text::decodeUtf8(text.substr(0, end), last);
        if (c.length == 0 || last + c.length != end || !isWhiteSpace(c.value)) break;
        end = last;
    }
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::size_t> rowIndices(const std::vector<PluginProduct>& products,
                                    const std::optional<SidebarItem>& entry, std::string_view search,
                                    const SortOrder& order, const SortRanks* ranks) {
    const SidebarItem item = entry.value_or(SidebarItem::all());
    const std::string language = L10n::current();
    const std::string needle = trimmedSearch(search);
    const Finder finder(needle, language);
    std::vector<std::size_t> kept;
    kept.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const PluginProduct& p = products[i];
        if (!matches(p, item)) continue;
        if (!needle.empty() && !finder.in(p.name) && !finder.in(p.vendor)) continue;
        kept.push_back(i);
    }
    if (order.empty() || kept.size() < 2) return kept;

    if (ranks && ranks->fits(products, language)) {
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
            for (const SortComparator& c : order) {
                const std::int64_t ka = ranks->of(c.field, a), kb = ranks->of(c.field, b);
                if (ka != kb) return c.ascending ? ka < kb : ka > kb;
            }
            return false;
        });
        return kept;
    }
    const TextOrder text(language);
    std::vector<std::vector<std::int64_t>> keys;
    keys.reserve(order.size());
    for (const SortComparator& c : order) keys.push_back(sortKeys(products, kept, c.field, text));
    std::vector<std::size_t> at(kept.size());
    for (std::size_t k = 0; k < at.size(); ++k) at[k] = k;
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t c = 0; c < order.size(); ++c) {
            const std::int64_t ka = keys[c][a], kb = keys[c][b];
            if (ka != kb) return order[c].ascending ? ka < kb : ka > kb;
        }
        return false;
    });
    std::vector<std::size_t> sorted;
    sorted.reserve(at.size());
    for (std::size_t k : at) sorted.push_back(kept[k]);
    return sorted;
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
    for (const PluginProduct& p : products)
        if (marked.count(p.id)) out.push_back(p);
    return out;
}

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
    mix(static_cast<std::size_t>(item.pluginKind()));
    mix(static_cast<std::size_t>(item.pluginFormat()));
    mix(std::hash<std::string>{}(item.vendorName()));
    return h;
}
