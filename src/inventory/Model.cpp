/*
 * Supplies the text forms of the plug-in enums, the folders where plug-ins live, and the facts
 * derived from bundles and products. Switches turn enum values into text, and the reverse lookups
 * try the listed cases against those same switches, so both directions share one table. make()
 * pairs each active folder with its disabled counterpart, and a bundle uses such a pair to work
 * out its path on either side. A product computes its answers from its bundles at each call, and
 * for version() and kind() the order of the bundles decides. The list of roots is cached in
 * statics behind a mutex.
 */
#include "inventory/Model.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/SystemRoot.h"

namespace sorvana {

namespace PluginFormats {

// fromRawValue() searches these strings, so they must stay distinct. The empty result after the
// switch is reached only by a value outside the enum.
std::string rawValue(PluginFormat f) {
    switch (f) {
        case PluginFormat::vst3:
            return "VST3";
        case PluginFormat::au:
            return "AU";
        case PluginFormat::clap:
            return "CLAP";
        case PluginFormat::vst2:
            return "VST2";
        case PluginFormat::aax:
            return "AAX";
    }
    return {};
}

// Written without a dot and in lower case, because from() lower-cases its input before comparing;
// a capital letter here would never match.
std::string fileExtension(PluginFormat f) {
    switch (f) {
        case PluginFormat::vst3:
            return "vst3";
        case PluginFormat::au:
            return "component";
        case PluginFormat::clap:
            return "clap";
        case PluginFormat::vst2:
            return "vst";
        case PluginFormat::aax:
            return "aaxplugin";
    }
    return {};
}

// The rank is the enumerator's numeric value, so reordering the enum also changes how
// bundleOrder() sorts a product's bundles, and with it which bundle names the product.
int sortRank(PluginFormat f) {
    return static_cast<int>(f);
}

std::string color(PluginFormat f) {
    switch (f) {
        case PluginFormat::vst3:
            return "blue";
        case PluginFormat::au:
            return "orange";
        case PluginFormat::clap:
            return "teal";
        case PluginFormat::vst2:
            return "gray";
        case PluginFormat::aax:
            return "purple";
    }
    return {};
}

std::string caseName(PluginFormat f) {
    switch (f) {
        case PluginFormat::vst3:
            return "vst3";
        case PluginFormat::au:
            return "au";
        case PluginFormat::clap:
            return "clap";
        case PluginFormat::vst2:
            return "vst2";
        case PluginFormat::aax:
            return "aax";
    }
    return {};
}

// Ignores ASCII case but expects no leading dot: "VST3" gives vst3, while ".vst3" gives no value.
std::optional<PluginFormat> from(std::string_view extension) {
    std::string lower(extension);
    // The cast to unsigned char is required: std::tolower has undefined behaviour for negative
    // values other than EOF, which a non-ASCII byte in a signed char would be.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (PluginFormat f : allCases)
        if (fileExtension(f) == lower) return f;
    return std::nullopt;
}

// The match is exact, case included: "VST3" is found, "vst3" is not.
std::optional<PluginFormat> fromRawValue(std::string_view raw) {
    for (PluginFormat f : allCases)
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

}  // namespace PluginFormats

namespace PluginKinds {

// These strings stay the same in every interface language, because fromRawValue() has to recognise
// them; title() gives the translated wording.
std::string rawValue(PluginKind k) {
    switch (k) {
        case PluginKind::instrument:
            return "Strumenti";
        case PluginKind::effect:
            return "Effetti";
        case PluginKind::midi:
            return "MIDI";
        case PluginKind::unknown:
            return "Non classificati";
    }
    return {};
}

std::string title(PluginKind k) {
    switch (k) {
        case PluginKind::instrument:
            return tr("Strumenti", "Instruments", "Instrumente");
        case PluginKind::effect:
            return tr("Effetti", "Effects", "Effekte");
        case PluginKind::midi:
            return "MIDI";
        case PluginKind::unknown:
            return tr("Non classificati", "Unclassified", "Nicht eingeordnet");
    }
    return {};
}

std::string singular(PluginKind k) {
    switch (k) {
        case PluginKind::instrument:
            return tr("Strumento", "Instrument", "Instrument");
        case PluginKind::effect:
            return tr("Effetto", "Effect", "Effekt");
        case PluginKind::midi:
            return "MIDI";
        case PluginKind::unknown:
            return tr("Tipo sconosciuto", "Unknown type", "Unbekannter Typ");
    }
    return {};
}

// Names from Apple's SF Symbols set, which have to be spelled exactly as they are there.
std::string symbol(PluginKind k) {
    switch (k) {
        case PluginKind::instrument:
            return "pianokeys";
        case PluginKind::effect:
            return "slider.horizontal.3";
        case PluginKind::midi:
            return "music.note.list";
        case PluginKind::unknown:
            return "questionmark.square.dashed";
    }
    return {};
}

std::string caseName(PluginKind k) {
    switch (k) {
        case PluginKind::instrument:
            return "instrument";
        case PluginKind::effect:
            return "effect";
        case PluginKind::midi:
            return "midi";
        case PluginKind::unknown:
            return "unknown";
    }
    return {};
}

std::optional<PluginKind> fromRawValue(std::string_view raw) {
    for (PluginKind k : allCases)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

}  // namespace PluginKinds

namespace PluginScopes {

// The test is for system alone, so every other value counts as the user scope.
std::string rawValue(PluginScope s) {
    return s == PluginScope::system ? "Sistema" : "Utente";
}

std::string title(PluginScope s) {
    return s == PluginScope::system ? tr("Sistema", "System", "System") : tr("Utente", "User", "Benutzer");
}

std::string caseName(PluginScope s) {
    return s == PluginScope::system ? "system" : "user";
}

std::optional<PluginScope> fromRawValue(std::string_view raw) {
    for (PluginScope s : allCases)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

}  // namespace PluginScopes

namespace PluginRoots {

// Yields nine roots: four system folders, the same four under the home folder, then AAX. With home
// "/h", the user's VST3 entry pairs "/h/Library/Audio/Plug-Ins/VST3" with
// "/h/Library/Audio/Plug-Ins Disabled/VST3".
std::vector<PluginRoot> make(const std::string& systemRoot, const std::string& home) {
    static constexpr std::pair<const char*, PluginFormat> kSubfolders[] = {
        {"Components", PluginFormat::au},
        {"VST", PluginFormat::vst2},
        {"VST3", PluginFormat::vst3},
        {"CLAP", PluginFormat::clap},
    };
    const std::pair<std::string, std::string> bases[] = {
        {systemRoot + "/Library/Audio/Plug-Ins", systemRoot + "/Library/Audio/Plug-Ins Disabled"},
        {home + "/Library/Audio/Plug-Ins", home + "/Library/Audio/Plug-Ins Disabled"},
    };
    std::vector<PluginRoot> roots;
    for (int b = 0; b < 2; ++b) {
        PluginScope scope = b == 0 ? PluginScope::system : PluginScope::user;
        for (const auto& [sub, format] : kSubfolders)
            roots.push_back({format, scope, bases[b].first + "/" + sub, bases[b].second + "/" + sub});
    }
    // AAX has a single system-wide folder, and its disabled counterpart is a sibling with "
    // (Unused)" appended, so it does not fit the table of bases and subfolders.
    const std::string avid = systemRoot + "/Library/Application Support/Avid/Audio/Plug-Ins";
    roots.push_back({PluginFormat::aax, PluginScope::system, avid, avid + " (Unused)"});
    return roots;
}

// Returns a copy, made while the lock is still held, so a later rebuild of the cache cannot change
// the list a caller is walking.
std::vector<PluginRoot> all() {
    // Built once per configuration: the root and home only change between tests.
    static std::mutex mutex;
    static std::string cachedKey;
    static std::vector<PluginRoot> cached;
    const std::string root = platform::systemRoot();
    const std::string home = platform::homeDirectory();
    std::lock_guard lock(mutex);
    // A NUL cannot occur in a path, so it separates the two parts without ambiguity: "/a" with
    // "/b/c" and "/a/b" with "/c" would otherwise give the same key.
    std::string key = root + '\0' + home;
    if (cached.empty() || key != cachedKey) {
        cached = make(root, home);
        cachedKey = std::move(key);
    }
    return cached;
}

}  // namespace PluginRoots

namespace {

bool contains(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string intelOnlyText() {
    return tr(phrase::intelOnly);
}
std::string universalText() {
    return tr("Universale", "Universal", "Universal");
}
const char* const kEmDash = "\u2014";

// The running seed takes part in each step, so the result depends on the order of the values as
// well as on the values themselves.
void hashCombine(std::size_t& seed, std::size_t v) {
    seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashOptional(std::size_t& seed, const std::optional<T>& o) {
    // Presence is mixed in before the value, so a missing string and a present but empty one feed
    // different input to the hash.
    hashCombine(seed, o.has_value());
    if (o) hashCombine(seed, std::hash<T>{}(*o));
}

}  // namespace

// The part of url below the root the bundle currently sits in, subfolders included; a url outside
// that root comes back whole.
std::string PluginBundle::relativePath() const {
    const std::string& root = isDisabled ? disabledRoot : activeRoot;
    // The slash test stops a root from matching a longer sibling: "/p/VST3/A.vst3" begins with
    // "/p/VST", but the next character is "3". The size test demands at least one character after
    // the slash.
    if (url.size() > root.size() + 1 && url.compare(0, root.size(), root) == 0 && url[root.size()] == '/')
        return url.substr(root.size() + 1);
    return url;
}

// For a bundle under its current root, only the root is exchanged: "/off/Maker/A.vst3" with
// disabledRoot "/off" and activeRoot "/on" becomes "/on/Maker/A.vst3".
std::string PluginBundle::enabledURL() const {
    return activeRoot + "/" + relativePath();
}
std::string PluginBundle::disabledURL() const {
    return disabledRoot + "/" + relativePath();
}

bool PluginBundle::isIntelOnly() const {
    // An empty list means the architectures are unknown, which must not be reported as Intel.
    return !archs.empty() && !contains(archs, "arm64");
}

// The Universal test comes before the single-architecture ones and tolerates further entries.
// Combinations without a label of their own are joined in list order, so i386 and x86_64 give
// "i386+x86_64".
std::string PluginBundle::archLabel() const {
    if (archs.empty()) return kEmDash;
    if (contains(archs, "arm64") && contains(archs, "x86_64")) return universalText();
    if (archs.size() == 1 && archs[0] == "arm64") return "Apple Silicon";
    if (archs.size() == 1 && archs[0] == "x86_64") return intelOnlyText();
    std::string joined;
    for (const auto& a : archs) {
        if (!joined.empty()) joined += '+';
        joined += a;
    }
    return joined;
}

// Id "a" with bundles "/x" and "/y" gives "a|/x|/y". The text changes when a bundle is added,
// removed, moved or reordered, but not when only its other details change.
std::string PluginProduct::signature() const {
    std::string s = id;
    s += '|';
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        if (i) s += '|';
        s += bundles[i].url;
    }
    return s;
}

std::vector<PluginFormat> PluginProduct::formats() const {
    std::vector<PluginFormat> result;
    // Looping over the formats instead of the bundles lists each format once, however many bundles
    // share it.
    for (PluginFormat f : PluginFormats::allCases)  // allCases is in sortRank order
        if (std::any_of(bundles.begin(), bundles.end(), [f](const PluginBundle& b) { return b.format == f; }))
            result.push_back(f);
    return result;
}

std::string PluginProduct::formatsLabel() const {
    std::string label;
    for (PluginFormat f : formats()) {
        if (!label.empty()) label += " \u00B7 ";
        label += PluginFormats::rawValue(f);
    }
    return label;
}

std::int64_t PluginProduct::totalSize() const {
    std::int64_t total = 0;
    for (const auto& b : bundles) total += b.size;
    return total;
}

// The first non-empty version in bundle order wins. After group() has sorted the bundles, enabled
// ones come first, so a disabled copy speaks only when no enabled one has a version.
std::string PluginProduct::version() const {
    for (const auto& b : bundles)
        if (b.version && !b.version->empty()) return *b.version;
    return kEmDash;
}

PluginKind PluginProduct::kind() const {
    for (const auto& b : bundles)
        if (b.kind != PluginKind::unknown) return b.kind;
    return PluginKind::unknown;
}

// Describes what the product's bundles have in common, leaving out those with unknown
// architectures. A missing arm64 outweighs a missing x86_64: one bundle with only arm64 beside a
// universal one gives "Apple Silicon", while one with only arm64 beside one with only x86_64 gives
// the Intel label.
std::string PluginProduct::archLabel() const {
    bool any = false, lacksArm = false, lacksIntel = false;
    for (const auto& b : bundles) {
        if (b.archs.empty()) continue;
        any = true;
        lacksArm |= !contains(b.archs, "arm64");
        lacksIntel |= !contains(b.archs, "x86_64");
    }
    if (!any) return kEmDash;
    if (lacksArm) return intelOnlyText();
    if (lacksIntel) return "Apple Silicon";
    return universalText();
}

bool PluginProduct::hasDisabled() const {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isDisabled; });
}

bool PluginProduct::allDisabled() const {
    // all_of is true for an empty range, so a product without bundles has to be ruled out
    // separately.
    return !bundles.empty() &&
           std::all_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isDisabled; });
}

// One Intel-only bundle is enough, in line with archLabel(), where a single bundle lacking arm64
// decides the label.
bool PluginProduct::isIntelOnly() const {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isIntelOnly(); });
}

bool PluginProduct::isDamaged() const {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isDamaged; });
}

bool PluginProduct::isQuarantined() const {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isQuarantined; });
}

bool PluginProduct::isArmUnsigned() const {
    return std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) { return b.isArmUnsigned; });
}

// Comparing with the first known version suffices, since versions all equal to it are equal to
// each other. The comparison is textual, so "1.0" and "1.0.0" count as mixed; bundles without a
// version are skipped, disabled ones are not.
bool PluginProduct::hasMixedVersions() const {
    const std::string* first = nullptr;
    for (const auto& b : bundles) {
        if (!b.version || b.version->empty()) continue;
        if (!first)
            first = &*b.version;
        else if (*b.version != *first)
            return true;
    }
    return false;
}

// True when an enabled VST2 bundle sits beside an enabled VST3 or CLAP one. Audio Unit and AAX
// bundles do not count as replacements, and disabled bundles count on neither side.
bool PluginProduct::hasRedundantVST2() const {
    bool vst2 = false, modern = false;
    for (const auto& b : bundles) {
        if (b.isDisabled) continue;
        vst2 |= b.format == PluginFormat::vst2;
        modern |= b.format == PluginFormat::vst3 || b.format == PluginFormat::clap;
    }
    return vst2 && modern;
}

// One enabled bundle of the format makes this false, and so does having no bundle of that format
// at all: absent is not the same as disabled.
bool PluginProduct::isFormatDisabled(PluginFormat f) const {
    bool any = false;
    for (const auto& b : bundles) {
        if (b.format != f) continue;
        any = true;
        if (!b.isDisabled) return false;
    }
    return any;
}

// Folds the fields one after another into a single seed. A field left out here could change
// without changing the hash, so a new field of the bundle needs its own step.
std::size_t hashValue(const PluginBundle& b) {
    std::size_t seed = 0;
    auto h = [&](const std::string& s) { hashCombine(seed, std::hash<std::string>{}(s)); };
    h(b.url);
    hashCombine(seed, std::size_t(b.format));
    hashCombine(seed, std::size_t(b.scope));
    h(b.activeRoot);
    h(b.disabledRoot);
    hashCombine(seed, b.isDisabled);
    h(b.name);
    hashOptional(seed, b.auName);
    hashOptional(seed, b.bundleID);
    hashOptional(seed, b.version);
    hashOptional(seed, b.vendorAU);
    hashOptional(seed, b.vendorSigner);
    hashOptional(seed, b.vendorDomain);
    hashCombine(seed, std::size_t(b.kind));
    for (const auto& a : b.archs) h(a);
    hashCombine(seed, b.isDamaged);
    hashCombine(seed, std::size_t(b.damage));
    h(b.damagedFile);
    hashCombine(seed, b.isQuarantined);
    hashCombine(seed, b.isArmUnsigned);
    hashCombine(seed, b.modified.has_value());
    // The raw tick count of the clock is used, so two times that differ by a single tick feed
    // different values.
    if (b.modified) hashCombine(seed, std::size_t(b.modified->time_since_epoch().count()));
    hashCombine(seed, std::size_t(b.size));
    return seed;
}

// Includes the full hash of each bundle in order, so a change inside one bundle or a different
// sorting carries through to the product.
std::size_t hashValue(const PluginProduct& p) {
    std::size_t seed = std::hash<std::string>{}(p.id);
    hashCombine(seed, std::hash<std::string>{}(p.name));
    hashCombine(seed, std::hash<std::string>{}(p.vendor));
    for (const auto& b : p.bundles) hashCombine(seed, hashValue(b));
    // An absent count is hashed as -1, which keeps it apart from a known count of zero.
    hashCombine(seed, std::hash<int>{}(p.projectCount.value_or(-1)));
    return seed;
}

}  // namespace sorvana
