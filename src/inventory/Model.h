#pragma once
// The records of the inventory: formats, kinds, scopes, the scanned folders, bundles and products.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Identity.h"

namespace sorvana {

enum class PluginFormat { vst3, au, clap, vst2, aax };

namespace PluginFormats {
inline constexpr std::array<PluginFormat, 5> allCases = {
    PluginFormat::vst3, PluginFormat::au, PluginFormat::clap, PluginFormat::vst2, PluginFormat::aax};
std::string rawValue(PluginFormat f);  // "VST3", "AU", "CLAP", "VST2", "AAX" (= id)
inline std::string id(PluginFormat f) {
    return rawValue(f);
}
std::string fileExtension(PluginFormat f);  // "vst3", "component", "clap", "vst", "aaxplugin"
int sortRank(PluginFormat f);
std::string color(PluginFormat f);     // the toolkit's named colour: "blue", "orange", ...
std::string caseName(PluginFormat f);  // "vst3", "au", "clap", "vst2", "aax"
std::optional<PluginFormat> from(std::string_view extension);  // case-insensitive extension
std::optional<PluginFormat> fromRawValue(std::string_view raw);
}  // namespace PluginFormats

enum class PluginKind { instrument, effect, midi, unknown };

namespace PluginKinds {
inline constexpr std::array<PluginKind, 4> allCases = {PluginKind::instrument, PluginKind::effect,
                                                       PluginKind::midi, PluginKind::unknown};
std::string rawValue(PluginKind k);  // Italian identity, never shown: "Strumenti", ...
inline std::string id(PluginKind k) {
    return rawValue(k);
}
std::string title(PluginKind k);     // plural heading in the current language
std::string singular(PluginKind k);  // per-product label in the current language
std::string symbol(PluginKind k);    // system symbol name
std::string caseName(PluginKind k);  // "instrument", "effect", "midi", "unknown"
std::optional<PluginKind> fromRawValue(std::string_view raw);
}  // namespace PluginKinds

enum class PluginScope { system, user };

namespace PluginScopes {
inline constexpr std::array<PluginScope, 2> allCases = {PluginScope::system, PluginScope::user};
std::string rawValue(PluginScope s);  // "Sistema", "Utente"
std::string title(PluginScope s);
std::string caseName(PluginScope s);  // "system", "user"
std::optional<PluginScope> fromRawValue(std::string_view raw);
}  // namespace PluginScopes

struct PluginRoot {
    PluginFormat format = PluginFormat::vst3;
    PluginScope scope = PluginScope::system;
    std::string active;    // folder of enabled plug-ins
    std::string disabled;  // folder disabled plug-ins are moved to
    bool operator==(const PluginRoot&) const = default;
};

namespace PluginRoots {
// The nine scanned folder pairs, in their fixed order, for the configured system root and home.
std::vector<PluginRoot> all();
// The same table for an explicit system root ("" on a Mac) and home folder.
std::vector<PluginRoot> make(const std::string& systemRoot, const std::string& home);
}  // namespace PluginRoots

using TimePoint = std::chrono::system_clock::time_point;

// Why a bundle reads as damaged: what of it is missing or cannot be read.
enum class BundleDamage : std::uint8_t {
    none,
    infoUnreadable,     // Contents/Info.plist is missing or is not a property list
    executableMissing,  // the executable Info.plist names is not in Contents/MacOS
    executableOutside,  // Info.plist names an executable outside the bundle
};

struct PluginBundle {
    std::string url;
    PluginFormat format = PluginFormat::vst3;
    PluginScope scope = PluginScope::system;
    std::string activeRoot;
    std::string disabledRoot;
    bool isDisabled = false;
    std::string name;
    std::optional<std::string> auName;
    std::optional<std::string> bundleID;
    std::optional<std::string> version;
    std::optional<std::string> vendorAU;
    std::optional<std::string> vendorSigner;
    std::optional<std::string> vendorDomain;
    PluginKind kind = PluginKind::unknown;
    std::vector<std::string> archs;
    bool isDamaged = false;
    BundleDamage damage = BundleDamage::none;
    std::string damagedFile;     // the file `damage` is about, relative to the bundle
    bool isQuarantined = false;  // the bundle folder or its executable carries the download mark
    bool isArmUnsigned = false;  // an arm64 or arm64e slice has no code signature at all
    std::optional<TimePoint> modified;
    std::int64_t size = 0;
    // The bundle itself as the scan found it: a change moves nothing that is no longer it.
    std::optional<platform::fs::ItemIdentity> identity;

    bool operator==(const PluginBundle&) const = default;

    const std::string& id() const { return url; }
    std::string relativePath() const;
    std::string enabledURL() const;
    std::string disabledURL() const;
    bool isIntelOnly() const;
    std::string archLabel() const;
};

struct PluginProduct {
    std::string id;
    std::string name;
    std::string vendor;
    std::vector<PluginBundle> bundles;
    // How many of the user's projects use it; none until a project scan could read a project.
    std::optional<int> projectCount;

    bool operator==(const PluginProduct&) const = default;

    std::string signature() const;
    std::vector<PluginFormat> formats() const;
    std::string formatsLabel() const;
    std::int64_t totalSize() const;
    std::string version() const;
    PluginKind kind() const;
    std::string archLabel() const;
    bool hasDisabled() const;
    bool allDisabled() const;
    bool isIntelOnly() const;
    bool isDamaged() const;
    bool isQuarantined() const;
    bool isArmUnsigned() const;
    // More than one distinct non-empty version among the bundles (one format updated, another not).
    bool hasMixedVersions() const;
    bool hasRedundantVST2() const;
    bool isFormatDisabled(PluginFormat f) const;
};

struct VendorEntry {
    std::string name;
    int count = 0;
    bool operator==(const VendorEntry&) const = default;
    const std::string& id() const { return name; }
};

std::size_t hashValue(const PluginBundle& b);
std::size_t hashValue(const PluginProduct& p);

}  // namespace sorvana
