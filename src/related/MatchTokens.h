#pragma once
// The normalised words that identify one product and its maker, and the tests that compare file
// and folder names with them.
#include "inventory/Model.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana {

struct MatchTokens {
    std::vector<std::string> strong;
    std::vector<std::string> partial;
    std::vector<std::string> vendor;
    std::vector<std::string> bundlePrefixes;

    static constexpr std::array<std::string_view, 18> genericVendorWords = {
        "audio", "sound", "sounds", "music", "plugin", "plugins", "software", "studio", "studios",
        "labs", "digital", "instruments", "apple", "sconosciuto", "unknown", "unbekannt", "developer", "dsp"};

    MatchTokens() = default;
    explicit MatchTokens(const PluginProduct& product);

    bool matchesVendor(std::string_view normalizedName) const;
    bool matchesPrefix(std::string_view rawName) const;
    bool matchesProduct(std::string_view normalizedName, bool vendorContext) const;
    // Some element of strong or partial inside the normalised name.
    bool containsProductWord(std::string_view normalizedName) const;

    bool operator==(const MatchTokens&) const = default;
};

}  // namespace sorvana
