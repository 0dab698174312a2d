#pragma once
// The normalised words that identify one product and its maker, and the tests that compare file
// and folder names with them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"

namespace sorvana {

// A file or folder name as the matching rules read it: the normalised text and where its words
// begin and end. A token counts only as whole words, so "klang" is not found in "Klangwerk" and
// "studiopro" not in "Tonstudio Pro". Words end at spaces and punctuation, where a lower-case
// letter meets a capital, and where letters meet digits.
struct MatchName {
    std::string raw;
    std::string text;                 // normalizeToken(raw)
    std::vector<std::size_t> bounds;  // byte offsets into text where a word begins or ends, ascending

    MatchName() = default;
    MatchName(std::string_view rawName);  // NOLINT: a plain name reads as a name everywhere
    MatchName(const char* rawName) : MatchName(std::string_view(rawName)) {}
    MatchName(const std::string& rawName) : MatchName(std::string_view(rawName)) {}

    // The token occurs in the text beginning and ending on word bounds.
    bool containsWords(std::string_view token) const;
    bool startsWithWords(std::string_view token) const;
};

struct MatchTokens {
    std::vector<std::string> strong;
    std::vector<std::string> partial;
    std::vector<std::string> vendor;
    std::vector<std::string> bundlePrefixes;
    // The product's name is a common word or short ("Drive", "Tape", "Time Machine"): a name that
    // merely contains it says little about whose it is.
    bool weakName = false;

    static constexpr std::array<std::string_view, 18> genericVendorWords = {
        "audio",    "sound",       "sounds",  "music",     "plugin",    "plugins",
        "software", "studio",      "studios", "labs",      "digital",   "instruments",
        "apple",    "sconosciuto", "unknown", "unbekannt", "developer", "dsp"};

    MatchTokens() = default;
    explicit MatchTokens(const PluginProduct& product);

    bool matchesVendor(const MatchName& name) const;
    bool matchesPrefix(std::string_view rawName) const;
    bool matchesProduct(const MatchName& name, bool vendorContext) const;
    // Some element of strong or partial, as whole words of the name.
    bool containsProductWord(const MatchName& name) const;

    bool operator==(const MatchTokens&) const = default;
};

// Common words that, alone, name too many things to tell a product's files from anybody else's.
bool isCommonWord(std::string_view normalizedWord);

// True when the name looks like a reverse-DNS identifier ("com.maker.thing.plist").
bool isReverseDNSName(std::string_view rawName);

// An application installed on the Mac: its files are its own, never a plug-in's.
struct InstalledApp {
    std::string path;
    std::string name;                        // the bundle's name without ".app"
    std::optional<std::string> bundleID;     // CFBundleIdentifier
    std::optional<std::string> displayName;  // CFBundleName
    bool operator==(const InstalledApp&) const = default;
};

// What the other installed products, their makers and the installed applications claim. Generic
// names are common among plug-ins (Synth, Reverb, Delay): a name that another product or program
// explains better, or that names another maker and not this one, is not this product's.
struct RivalTokens {
    std::vector<std::string> strong;          // strong tokens of the other products
    std::vector<std::string> vendor;          // maker tokens that are not this product's
    std::vector<std::string> bundlePrefixes;  // bundle-identifier prefixes that are not this product's
    std::vector<std::string> identifiers;     // other products' and programs' bundle identifiers, lower case
    std::vector<std::string> ownIdentifiers;  // this product's, likewise ("com.maker.synth")
    std::vector<std::string> applications;    // names of other makers' installed applications, normalised
    std::vector<std::string> makersApplications;  // names of this product's maker's applications

    RivalTokens() = default;
    RivalTokens(const PluginProduct& product, const std::vector<PluginProduct>& inventory,
                const std::vector<InstalledApp>& apps = {});

    // True when the name belongs to another product, program or maker rather than to the product
    // of `mine`: it carries another maker's prefix or names another maker, and does not name this
    // product's maker; or it is a reverse-DNS name that is not this product's own; or it is named
    // after another bundle identifier and not after this product's; or it contains a strong token
    // of another product longer than every token of this product it contains; or it contains an
    // installed application's name at least as long and names nothing of ours (a program still
    // installed keeps its files).
    // `inMakersFolder`: the name lies inside a folder that names this product's maker.
    bool claims(const MatchName& name, const MatchTokens& mine, bool inMakersFolder = false) const;

    bool operator==(const RivalTokens&) const = default;
};

}  // namespace sorvana
