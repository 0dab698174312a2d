#include "related/MatchTokens.h"

#include <algorithm>
#include <set>

#include "inventory/Scanner.h"
#include "platform/Text.h"

namespace sorvana {
namespace {

// Token lengths count characters, not UTF-8 bytes: a folded name may keep letters of any script.
using platform::text::characterCount;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

bool containsAny(std::string_view name, const std::vector<std::string>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return contains(name, t); });
}

bool isGenericVendorWord(std::string_view token) {
    const auto& words = MatchTokens::genericVendorWords;
    return std::find(words.begin(), words.end(), token) != words.end();
}

bool isGenericDomain(std::string_view piece) {
    const auto& words = Scanner::genericDomains;
    return std::find(words.begin(), words.end(), piece) != words.end();
}

void addIfLongEnough(std::set<std::string>& into, std::string token, std::size_t minimum) {
    if (characterCount(token) >= minimum) into.insert(std::move(token));
}

std::vector<std::string> splitAny(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::set<std::string> vendorTokens(const PluginProduct& product) {
    std::vector<std::string> names{product.vendor};
    for (const PluginBundle& b : product.bundles) {
        for (const auto* field : {&b.vendorAU, &b.vendorSigner, &b.vendorDomain}) {
            if (*field) names.push_back(**field);
        }
    }
    std::set<std::string> vendor;
    for (const std::string& name : names) {
        std::string token = normalizeToken(name);
        if (!isGenericVendorWord(token)) addIfLongEnough(vendor, std::move(token), 3);
    }
    return vendor;
}

// "Nordwave Sky-Verb" -> "SkyVerb": the words after the maker's usual first word.
std::string wordsAfterFirst(std::string_view rawName) {
    std::vector<std::string> words = splitAny(rawName, " _-");
    if (words.size() < 2) return {};
    std::string joined;
    for (std::size_t i = 1; i < words.size(); ++i) joined += words[i];
    return normalizeToken(joined);
}

std::optional<std::string> bundlePrefix(const std::string& bundleID) {
    std::vector<std::string> parts = splitAny(platform::text::toLower(bundleID), ".");
    if (parts.size() < 3 || isGenericDomain(parts[1])) return std::nullopt;
    return parts[0] + "." + parts[1] + ".";
}

bool namesMaker(const std::vector<std::string>& vendor, std::string_view normalizedName) {
    return std::any_of(vendor.begin(), vendor.end(), [&](const std::string& v) {
        // Short maker names would turn up inside unrelated words, so they must open the name.
        return characterCount(v) >= 5 ? contains(normalizedName, v) : startsWith(normalizedName, v);
    });
}

bool hasPrefix(const std::vector<std::string>& prefixes, std::string_view rawName) {
    if (prefixes.empty()) return false;
    const std::string lowered = platform::text::toLower(rawName);
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return startsWith(lowered, p); });
}

}  // namespace

MatchTokens::MatchTokens(const PluginProduct& product) {
    std::set<std::string> vendorSet = vendorTokens(product);
    std::set<std::string> strongSet, partialSet, prefixSet;
    for (const PluginBundle& b : product.bundles) {
        const std::string n = normalizeToken(b.name);
        addIfLongEnough(strongSet, n, 4);
        for (const std::string& v : vendorSet) {
            if (startsWith(n, v)) addIfLongEnough(partialSet, n.substr(v.size()), 4);
        }
        addIfLongEnough(partialSet, wordsAfterFirst(b.name), 4);
        if (b.auName) addIfLongEnough(partialSet, normalizeToken(*b.auName), 4);
        if (b.bundleID) {
            if (auto prefix = bundlePrefix(*b.bundleID)) prefixSet.insert(std::move(*prefix));
        }
    }
    for (const std::string& s : strongSet) partialSet.erase(s);
    strong.assign(strongSet.begin(), strongSet.end());
    partial.assign(partialSet.begin(), partialSet.end());
    vendor.assign(vendorSet.begin(), vendorSet.end());
    bundlePrefixes.assign(prefixSet.begin(), prefixSet.end());
}

bool MatchTokens::matchesVendor(std::string_view normalizedName) const {
    return namesMaker(vendor, normalizedName);
}

bool MatchTokens::matchesPrefix(std::string_view rawName) const {
    return hasPrefix(bundlePrefixes, rawName);
}

bool MatchTokens::matchesProduct(std::string_view normalizedName, bool vendorContext) const {
    if (containsAny(normalizedName, strong)) return true;
    if (!vendorContext && !matchesVendor(normalizedName)) return false;
    return containsAny(normalizedName, partial);
}

bool MatchTokens::containsProductWord(std::string_view normalizedName) const {
    return containsAny(normalizedName, strong) || containsAny(normalizedName, partial);
}

namespace {

std::size_t longestContained(std::string_view name, const std::vector<std::string>& tokens,
                             std::size_t longest) {
    for (const std::string& t : tokens)
        if (t.size() > longest && contains(name, t)) longest = t.size();
    return longest;
}

template <typename T>
bool has(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "com.Maker.Synth.vst3" -> "com.maker.synth": preference files and caches are named after it.
std::optional<std::string> identifierStem(const PluginBundle& b) {
    if (!b.bundleID) return std::nullopt;
    std::string id = platform::text::toLower(*b.bundleID);
    const std::size_t dot = id.rfind('.');
    if (dot != std::string::npos && PluginFormats::from(std::string_view(id).substr(dot + 1))) id.resize(dot);
    // Two pieces are only a maker's domain, which the prefixes already cover.
    if (std::count(id.begin(), id.end(), '.') < 2) return std::nullopt;
    return id;
}

std::size_t longestStem(std::string_view lowered, const std::vector<std::string>& stems) {
    std::size_t longest = 0;
    for (const std::string& stem : stems)
        if (stem.size() > longest && startsWith(lowered, stem) &&
            (lowered.size() == stem.size() || lowered[stem.size()] == '.'))
            longest = stem.size();
    return longest;
}

}  // namespace

RivalTokens::RivalTokens(const PluginProduct& product, const std::vector<PluginProduct>& inventory) {
    const MatchTokens mine(product);
    std::set<std::string> strongSet, vendorSet, prefixSet, idSet, ownIdSet;
    for (const PluginBundle& b : product.bundles)
        if (auto stem = identifierStem(b)) ownIdSet.insert(std::move(*stem));
    for (const PluginProduct& other : inventory) {
        if (other.id == product.id) continue;
        for (const PluginBundle& b : other.bundles)
            if (auto stem = identifierStem(b); stem && ownIdSet.count(*stem) == 0)
                idSet.insert(std::move(*stem));
        MatchTokens theirs(other);
        for (std::string& t : theirs.strong)
            if (!has(mine.strong, t)) strongSet.insert(std::move(t));
        for (std::string& v : theirs.vendor)
            if (!has(mine.vendor, v)) vendorSet.insert(std::move(v));
        for (std::string& p : theirs.bundlePrefixes)
            if (!has(mine.bundlePrefixes, p)) prefixSet.insert(std::move(p));
    }
    strong.assign(strongSet.begin(), strongSet.end());
    vendor.assign(vendorSet.begin(), vendorSet.end());
    bundlePrefixes.assign(prefixSet.begin(), prefixSet.end());
    identifiers.assign(idSet.begin(), idSet.end());
    ownIdentifiers.assign(ownIdSet.begin(), ownIdSet.end());
}

bool RivalTokens::claims(std::string_view rawName, std::string_view normalizedName,
                         const MatchTokens& mine) const {
    if (!mine.matchesVendor(normalizedName) && !mine.matchesPrefix(rawName) &&
        (hasPrefix(bundlePrefixes, rawName) || namesMaker(vendor, normalizedName)))
        return true;
    if (!identifiers.empty()) {
        const std::string lowered = platform::text::toLower(rawName);
        if (longestStem(lowered, identifiers) > longestStem(lowered, ownIdentifiers)) return true;
    }
    // Byte lengths compare fairly here: both sides are tokens contained in the same name.
    const std::size_t ours =
        longestContained(normalizedName, mine.partial, longestContained(normalizedName, mine.strong, 0));
    return longestContained(normalizedName, strong, ours) > ours;
}

}  // namespace sorvana
