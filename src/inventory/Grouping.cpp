/*
 * Gathers plug-in bundles into products and settles one name and one vendor spelling for each.
 * group() first buckets bundles by productKey(), then sorts each bucket with bundleOrder() and
 * takes name and vendor from the sorted result. A last pass unifies vendor spellings across
 * products, so it has to follow the choice made by bestVendor().
 */
#include <algorithm>
#include <unordered_map>

#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/Text.h"

namespace sorvana {

std::string normalizeToken(std::string_view s) {
    return platform::text::keepAlphanumerics(
        platform::text::toLower(platform::text::foldCaseAndDiacritics(s)));
}

namespace Scanner {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
    // The size test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string productKey(const std::string& name) {
    std::string text = name;
    for (std::string_view suffix : architectureSuffixes) {
        // The suffixes are ASCII, so a lower-cased comparison of the ending is enough.
        if (endsWith(platform::text::toLower(text), suffix))
            text.resize(platform::text::lastCharactersStart(text, platform::text::characterCount(suffix)));
    }
    std::string key = normalizeToken(text);
    // A name that normalizes to nothing would share the empty key with others like it, so its
    // lower-cased form is used instead.
    return key.empty() ? platform::text::toLower(name) : key;
}

bool bundleOrder(const PluginBundle& a, const PluginBundle& b) {
    if (a.isDisabled != b.isDisabled) return !a.isDisabled;
    int ra = PluginFormats::sortRank(a.format), rb = PluginFormats::sortRank(b.format);
    if (ra != rb) return ra < rb;
    return a.url < b.url;
}

std::string bestVendor(const std::vector<PluginBundle>& bundles) {
    using Field = std::optional<std::string> PluginBundle::*;
    // The field loop is the outer one: an Audio Unit vendor in the last bundle beats a signer in
    // the first.
    for (Field field : {&PluginBundle::vendorAU, &PluginBundle::vendorSigner, &PluginBundle::vendorDomain})
        for (const auto& b : bundles)
            if (const auto& v = b.*field; v && !v->empty()) return *v;
    return tr("Sconosciuto", "Unknown", "Unbekannt");
}

std::vector<PluginProduct> group(const std::vector<PluginBundle>& bundles) {
    std::vector<PluginProduct> products;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& b : bundles) {
        std::string key = productKey(b.name);
        // products.size() is the position the new product is about to take. Indices stay valid
        // when the vector grows, unlike pointers.
        auto [it, inserted] = index.try_emplace(key, products.size());
        if (inserted) products.push_back(PluginProduct{key, {}, {}, {}, std::nullopt});
        products[it->second].bundles.push_back(b);
    }
    for (auto& p : products) {
        std::stable_sort(p.bundles.begin(), p.bundles.end(), bundleOrder);
        // front() always exists, since a product is created together with its first bundle.
        p.name = p.bundles.front().name;
        p.vendor = bestVendor(p.bundles);
    }

    // One spelling per maker: Audio Unit spellings first, then whichever product comes first.
    std::unordered_map<std::string, std::string> spelling;
    for (const auto& p : products)
        for (const auto& b : p.bundles)
            if (b.vendorAU && !b.vendorAU->empty())
                spelling.try_emplace(normalizeToken(*b.vendorAU), *b.vendorAU);
    for (auto& p : products) {
        auto [it, inserted] = spelling.try_emplace(normalizeToken(p.vendor), p.vendor);
        if (!inserted) p.vendor = it->second;
    }
    return products;
}

}  // namespace Scanner
}  // namespace sorvana
