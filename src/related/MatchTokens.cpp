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

std::string asciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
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
    return std::any_of(vendor.begin(), vendor.end(), [&](const std::string& v) {
        // Short maker names would turn up inside unrelated words, so they must open the name.
        return characterCount(v) >= 5 ? contains(normalizedName, v) : startsWith(normalizedName, v);
    });
}

bool MatchTokens::matchesPrefix(std::string_view rawName) const {
    if (bundlePrefixes.empty()) return false;
    const std::string lowered = isAscii(rawName) ? asciiLowered(rawName) : platform::text::toLower(rawName);
    return std::any_of(bundlePrefixes.begin(), bundlePrefixes.end(),
                       [&](const std::string& p) { return startsWith(lowered, p); });
}

bool MatchTokens::matchesProduct(std::string_view normalizedName, bool vendorContext) const {
    if (containsAny(normalizedName, strong)) return true;
    if (!vendorContext && !matchesVendor(normalizedName)) return false;
    return containsAny(normalizedName, partial);
}

bool MatchTokens::containsProductWord(std::string_view normalizedName) const {
    return containsAny(normalizedName, strong) || containsAny(normalizedName, partial);
}

}  // namespace sorvana
