#pragma once
// The normalised words that identify one product and its maker, and the tests that compare file
// and folder names with them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"

namespace sorvana {

struct MatchTokens {
    std::vector<std::string> strong;
    std::vector<std::string> partial;
    std::vector<std::string> vendor;
    std::vector<std::string> bundlePrefixes;

    static constexpr std::array<std::string_view, 18> genericVendorWords = {
        "audio",    "sound",       "sounds",  "music",     "plugin",    "plugins",
        "software", "studio",      "studios", "labs",      "digital",   "instruments",
        "apple",    "sconosciuto", "unknown", "unbekannt", "developer", "dsp"};

    MatchTokens() = default;
    explicit MatchTokens(const PluginProduct& product);

    bool matchesVendor(std::string_view normalizedName) const;
    bool matchesPrefix(std::string_view rawName) const;
    bool matchesProduct(std::string_view normalizedName, bool vendorContext) const;
    // Some element of strong or partial inside the normalised name.
    bool containsProductWord(std::string_view normalizedName) const;

    bool operator==(const MatchTokens&) const = default;
};

// What the other installed products and their makers claim. Generic names are common among
// plug-ins (Synth, Reverb, Delay): a name that another product explains better, or that names
// another maker and not this one, is not this product's.
struct RivalTokens {
    std::vector<std::string> strong;          // strong tokens of the other products
    std::vector<std::string> vendor;          // maker tokens that are not this product's
    std::vector<std::string> bundlePrefixes;  // bundle-identifier prefixes that are not this product's
    std::vector<std::string> identifiers;     // other products' bundle identifiers without the format
    std::vector<std::string> ownIdentifiers;  // this product's, likewise ("com.maker.synth")

    RivalTokens() = default;
    RivalTokens(const PluginProduct& product, const std::vector<PluginProduct>& inventory);

    // True when the name (raw and normalised) belongs to another product or maker rather than to
    // the product of `mine`: it carries another maker's prefix or names another maker, and does not
    // name this product's maker; or it is named after another product's bundle identifier and not
    // after this product's; or it contains a strong token of another product that is longer than
    // every token of this product it contains.
    bool claims(std::string_view rawName, std::string_view normalizedName, const MatchTokens& mine) const;

    bool operator==(const RivalTokens&) const = default;
};

}  // namespace sorvana
