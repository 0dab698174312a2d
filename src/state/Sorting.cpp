/*
 * Sorts product positions by integer ranks instead of by text. A text column passes through a
 * TextOrder, which writes byte keys from character ranks measured against the platform collator
 * and asks the collator itself where no key can be made. The distinct texts are then put in order
 * and numbered, so that later comparisons are between integers. SortRanks does this ahead of time
 * for a whole inventory; Sorting::sorted uses those ranks when they fit and otherwise ranks just
 * the positions it was given. The measured tables are shared through one mutex-guarded cache.
 */
#include "state/Sorting.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/Text.h"

namespace sorvana {

namespace SortFields {

std::optional<SortField> fromSpelling(std::string_view text) {
    for (const SortFieldRow& row : kSortFields)
        if (row.spelling == text) return row.field;
    // An empty, unknown or differently cased spelling, such as "Name", ends here without a value.
    return std::nullopt;
}

}  // namespace SortFields

// --- the text order ------------------------------------------------------------------------------

namespace {

// Space to tilde. Control characters and the bytes of multi-byte UTF-8 characters fall outside, so
// a text holding one gets no key.
constexpr unsigned char kFirstPrintable = 0x20, kLastPrintable = 0x7E;
// The collator reads a run of up to 254 digits as one number; far below that, a key is safe.
constexpr std::size_t kLongestNumber = 200;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A byte comparison may return any magnitude; 5 becomes 1 and -3 becomes -1, so it can be matched
// with the collator's answer.
int sign(int value) {
    return (value > 0) - (value < 0);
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

// One language's character table for one mode. Once measured it is shared as const, and append
// merely reads it.
struct TextOrder::Ranks {
    std::array<unsigned char, 128> rank{};  // of each printable character; 0 elsewhere
    unsigned char numberMark = 0;           // a digit run when numeric
    bool numeric = true;

    bool append(std::string_view text, std::string& out) const {
        // Callers may put many keys into one buffer, so a failure halfway must cut back to this
        // length and not clear the whole of it.
        const std::size_t start = out.size();
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < kFirstPrintable || c > kLastPrintable) {
                out.resize(start);
                return false;
            }
            // Without `numeric` a digit is ranked like any other character, so "a10" gives three
            // ranks.
            if (!numeric || !isDigit(c)) {
                out.push_back(static_cast<char>(rank[c]));
                ++i;
                continue;
            }
            // A number: its place among characters, then its count of digits without leading
            // zeros, then those digits. Shorter numbers are smaller; leading zeros weigh nothing.
            std::size_t end = i;
            while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) ++end;
            // The digit count is stored in a single byte below, so the limit must stay under 256.
            // Leading zeros count towards it here although they are dropped from the key.
            if (end - i > kLongestNumber) {
                out.resize(start);
                return false;
            }
            // "007" and "7" both end as the mark, a count of 1 and '7'. A run of zeros alone
            // leaves a count of 0 and no digits, which makes "0" and "00" equal.
            std::size_t first = i;
            while (first < end && text[first] == '0') ++first;
            // "a2" gives the rank of a, the mark, 1, '2'; "a10" gives the rank of a, the mark, 2,
            // '1', '0'. The counts 1 and 2 decide before a digit is looked at. Digits are compared
            // only after equal counts, so their plain character codes serve.
            out.push_back(static_cast<char>(numberMark));
            out.push_back(static_cast<char>(end - first));
            out.append(text.substr(first, end - first));
            i = end;
        }
        return true;
    }
};

namespace {

// The measurement, its probes and the fallback comparisons share this call, so the keys are
// checked against the same order they stand in for.
int collatorCompare(std::string_view a, std::string_view b, const std::string& language, bool numeric) {
    return numeric ? platform::text::localizedStandardCompare(a, b, language)
                   : platform::text::localizedCaseInsensitiveCompare(a, b, language);
}

// The collator's order of the single printable characters, as ranks from 1. None when the
// collator does not behave as the keys assume.
std::shared_ptr<const TextOrder::Ranks> measure(const std::string& language, bool numeric) {
    if (!TextOrder::hasAsciiFastPath(language)) return nullptr;
    auto compare = [&](std::string_view a, std::string_view b) {
        return collatorCompare(a, b, language, numeric);
    };
    std::vector<char> chars;
    for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c) chars.push_back(static_cast<char>(c));
    // Characters the collator holds equal end up side by side, which the ranking below relies on.
    std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) {
        return compare(std::string_view(&a, 1), std::string_view(&b, 1)) < 0;
    });
    auto ranks = std::make_shared<TextOrder::Ranks>();
    ranks->numeric = numeric;
    unsigned char rank = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // Only a difference from the character before opens a new rank, so characters that compare
        // equal share one. With 95 characters the ranks fit a byte.
        if (i == 0 || compare(std::string_view(&chars[i - 1], 1), std::string_view(&chars[i], 1)) != 0)
            ++rank;
        ranks->rank[static_cast<unsigned char>(chars[i])] = rank;
    }
    if (numeric) {
        // A number takes the place of the digits, so nothing else may sort among them.
        const unsigned char zero = ranks->rank['0'];
        // The digits must hold ten ranks in a row: with '0' at 40, '9' has to be at 49. Any gap or
        // tie means a number cannot stand in one place among the characters.
        for (unsigned char d = '0'; d <= '9'; ++d)
            if (ranks->rank[d] != zero + (d - '0')) return nullptr;
        // A character tied with a digit shares its rank and would be taken for part of the number
        // range, so the table is given up.
        for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c)
            if (!isDigit(static_cast<unsigned char>(c)) && ranks->rank[c] >= zero &&
                ranks->rank[c] <= zero + 9)
                return nullptr;
        ranks->numberMark = zero;
    }
    for (const auto& [a, b] : kProbes) {
        std::string ka, kb;
        // One probe without a key or with a different answer discards the whole table, and the
        // language then runs on the collator: slower, with the same order.
        if (!ranks->append(a, ka) || !ranks->append(b, kb)) return nullptr;
        if (sign(ka.compare(kb)) != compare(a, b)) return nullptr;
    }
    return ranks;
}

std::shared_ptr<const TextOrder::Ranks> ranksFor(const std::string& language, bool numeric) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::shared_ptr<const TextOrder::Ranks>> measured;
    // Held during the measuring too, so a second thread asking for the same language waits for the
    // result instead of measuring again.
    std::lock_guard lock(mutex);
    auto [it, inserted] = measured.try_emplace({language, numeric});
    // A null result is kept as well, so a language without usable ranks is not measured anew for
    // each TextOrder.
    if (inserted) it->second = measure(language, numeric);
    return it->second;
}

}  // namespace

// The code must match exactly; "en-US", for one, goes to the collator.
bool TextOrder::hasAsciiFastPath(const std::string& language) {
    return language == "en" || language == "it" || language == "de";
}

// ranks_ is made from the members because the parameter has been moved from by then. This needs
// language_ and numeric_ declared before ranks_.
TextOrder::TextOrder(std::string language, bool numeric)
    : language_(std::move(language)), numeric_(numeric), ranks_(ranksFor(language_, numeric_)) {}

bool TextOrder::appendKey(std::string_view text, std::string& out) const {
    return ranks_ && ranks_->append(text, out);
}

// An empty text has an empty key where the language has ranks, which is not the same as having no
// key.
std::optional<std::string> TextOrder::key(std::string_view text) const {
    std::string out;
    if (!appendKey(text, out)) return std::nullopt;
    return out;
}

int TextOrder::compare(std::string_view a, std::string_view b) const {
    if (ranks_) {
        std::string ka, kb;
        // Both texts need a key, since a key means nothing next to a plain text.
        if (ranks_->append(a, ka) && ranks_->append(b, kb)) return sign(ka.compare(kb));
    }
    return compareWithCollator(a, b);
}

int TextOrder::compareWithCollator(std::string_view a, std::string_view b) const {
    return collatorCompare(a, b, language_, numeric_);
}

// --- sorting -------------------------------------------------------------------------------------

namespace {

// The rank of each value in the text order; values that compare equal share a rank. Distinct
// values are ordered once, so a column of few distinct texts (versions, formats) costs little.
std::vector<std::int64_t> textRanks(const std::vector<std::string_view>& values, const TextOrder& order) {
    // Texts are told apart by their bytes here, so "Foo" and "foo" get two ids and may still share
    // a rank later. The values b, a, b get the ids 0, 1, 0; once ordered, a has rank 0 and b rank
    // 1, and the result is 1, 0, 1.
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
    // Offsets, not views: the buffer may move while it grows.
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
    // A stable sort is not needed, as texts that compare equal get the same rank whatever their
    // order here.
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

template <class Number>
std::vector<std::int64_t> numbers(const std::vector<PluginProduct>& products,
                                  const std::vector<std::size_t>& kept, Number number) {
    std::vector<std::int64_t> keys;
    keys.reserve(kept.size());
    for (std::size_t i : kept) keys.push_back(number(products[i]));
    return keys;
}

// Texts a product holds are ranked where they are; texts it computes are made once.
std::vector<std::int64_t> heldTexts(const std::vector<PluginProduct>& products,
                                    const std::vector<std::size_t>& kept, std::string PluginProduct::*text,
                                    const TextOrder& order) {
    std::vector<std::string_view> values;
    values.reserve(kept.size());
    for (std::size_t i : kept) values.push_back(products[i].*text);
    return textRanks(values, order);
}

std::vector<std::int64_t> madeTexts(const std::vector<PluginProduct>& products,
                                    const std::vector<std::size_t>& kept,
                                    std::string (PluginProduct::*text)() const, const TextOrder& order) {
    // The texts live until the ranks are made, and the views are taken after the last one is in
    // place. Only integers leave the function.
    std::vector<std::string> made;
    made.reserve(kept.size());
    for (std::size_t i : kept) made.push_back((products[i].*text)());
    const std::vector<std::string_view> values(made.begin(), made.end());
    return textRanks(values, order);
}

// The result runs parallel to `kept`: entry k is the key of products[kept[k]]. Keys compare only
// within one field.
std::vector<std::int64_t> sortKeys(const std::vector<PluginProduct>& products,
                                   const std::vector<std::size_t>& kept, SortField field,
                                   const TextOrder& order) {
    switch (field) {
        case SortField::name:
            return heldTexts(products, kept, &PluginProduct::name, order);
        case SortField::vendor:
            return heldTexts(products, kept, &PluginProduct::vendor, order);
        case SortField::formats:
            return madeTexts(products, kept, &PluginProduct::formatsLabel, order);
        case SortField::version:
            return madeTexts(products, kept, &PluginProduct::version, order);
        case SortField::size:
            return numbers(products, kept, [](const PluginProduct& p) { return p.totalSize(); });
        case SortField::arch:
            return madeTexts(products, kept, &PluginProduct::archLabel, order);
        case SortField::projects:
            return numbers(products, kept, [](const PluginProduct& p) {
                // The largest integer stands for a missing count, so in ascending order such a
                // product comes after the counted ones.
                return p.projectCount ? std::int64_t{*p.projectCount}
                                      : std::numeric_limits<std::int64_t>::max();
            });
    }
    return std::vector<std::int64_t>(kept.size());
}

}  // namespace

SortRanks::SortRanks(const std::vector<PluginProduct>& products, std::string language)
    : language_(std::move(language)), size_(products.size()) {
    // With every position kept in order, key k belongs to product k, which is how `of` looks it
    // up.
    std::vector<std::size_t> every(products.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    const TextOrder order(language_);
    for (const SortFieldRow& row : kSortFields)
        ranks_[static_cast<std::size_t>(row.field)] = sortKeys(products, every, row.field, order);
    foldedStart_.reserve(2 * products.size() + 1);
    // Name before vendor, as foldedName reads text 2n and foldedVendor text 2n + 1. Folded texts
    // "abc" and "xy" give "abcxy" with starts 0, 3, 5; the last start closes the last text.
    for (const PluginProduct& p : products)
        for (const std::string* text : {&p.name, &p.vendor}) {
            folded_ += platform::text::searchFolded(*text, language_);
            foldedStart_.push_back(folded_.size());
        }
}

namespace Sorting {

std::vector<std::size_t> sorted(const std::vector<PluginProduct>& products, std::vector<std::size_t> kept,
                                const SortOrder& order, const std::string& language, const SortRanks* ranks) {
    if (order.empty() || kept.size() < 2) return kept;
    if (ranks && ranks->fits(products, language)) {
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
            for (const SortComparator& c : order) {
                const std::int64_t ka = ranks->of(c.field, a), kb = ranks->of(c.field, b);
                // Descending turns the comparison round rather than the result, so products equal
                // under all comparators keep the given order in both directions.
                if (ka != kb) return c.ascending ? ka < kb : ka > kb;
            }
            return false;
        });
        return kept;
    }
    // Ranking fewer products gives other numbers than SortRanks holds, but the same order between
    // any two of them.
    const TextOrder text(language);
    std::vector<std::vector<std::int64_t>> keys;
    keys.reserve(order.size());
    for (const SortComparator& c : order) keys.push_back(sortKeys(products, kept, c.field, text));
    // The keys are indexed by place in `kept`, so places are sorted and then turned back into
    // positions. With `kept` 7, 2, 5 and sorted places 2, 0, 1 the result is 5, 7, 2.
    std::vector<std::size_t> at(kept.size());
    for (std::size_t k = 0; k < at.size(); ++k) at[k] = k;
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t c = 0; c < order.size(); ++c) {
            const std::int64_t ka = keys[c][a], kb = keys[c][b];
            if (ka != kb) return order[c].ascending ? ka < kb : ka > kb;
        }
        return false;
    });
    std::vector<std::size_t> out;
    out.reserve(at.size());
    for (std::size_t k : at) out.push_back(kept[k]);
    return out;
}

}  // namespace Sorting
}  // namespace sorvana
