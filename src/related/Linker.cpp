/*
 * Gathers the files, folders and receipts related to one product and rates how sure each match is.
 * links() first builds what both searches need: the installed applications, the product's own
 * tokens and the claims of its rivals. A search by name through the known folders and a walk
 * through the installer receipts then feed the same Collector, which keeps one item per path and
 * merges repeated finds. OtherSoftware decides which of these items serve other programs or makers
 * and are therefore only informational. A requested stop ends the searches early, and links() then
 * returns an empty result instead of the partial one.
 */
#include "related/Linker.h"

#include <algorithm>
#include <map>
#include <set>

#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Plist.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "related/MatchTokens.h"
#include "related/Receipts.h"

namespace sorvana {

namespace LinkMatches {

// The number is also the order of sureness: Collector takes the smaller of two matches and sorts
// by it, so renumbering the enumerators would change merging and listing as well.
int rawValue(LinkMatch m) {
    return static_cast<int>(m);
}

// The upper bound 2 is LinkMatch::vendor and has to grow with the enumeration; any other number
// gives no match instead of an enumerator that does not exist.
std::optional<LinkMatch> fromRawValue(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<LinkMatch>(raw);
}

std::string label(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return tr("Specifico", "Specific", "Spezifisch");
        case LinkMatch::receipt:
            return "Installer";
        case LinkMatch::vendor:
            return tr("Produttore", "Maker", "Hersteller");
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a new enumerator is left out.
    return {};
}

std::string color(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return "green";
        case LinkMatch::receipt:
            return "blue";
        case LinkMatch::vendor:
            return "orange";
    }
    return {};
}

std::string caseName(LinkMatch m) {
    switch (m) {
        case LinkMatch::product:
            return "product";
        case LinkMatch::receipt:
            return "receipt";
        case LinkMatch::vendor:
            return "vendor";
    }
    return {};
}

}  // namespace LinkMatches

namespace {

// The slash belongs to the comparison: with the home /Users/ann, the path /Users/ann2/x is not
// inside, and neither is /Users/ann itself.
bool isInsideHome(const std::string& path) {
    const std::string home = Paths::home();
    return path.compare(0, home.size() + 1, home + "/") == 0;
}

}  // namespace

// Fills everything except size and informational, which keep their defaults; Collector::add sets
// the latter once the item exists.
LinkedItem LinkedItem::make(std::string path, LinkMatch match, std::vector<std::string> receipts) {
    LinkedItem item;
    // A path whose kind cannot be determined counts as a file, so its contents are not looked at
    // below.
    item.isDirectory = platform::fs::isDirectory(path).value_or(false);
    item.category = Paths::category(path);
    item.userWork = Paths::isUsersOwnWork(path);
    // Path rules alone do not show that a support folder holds presets, so its direct subfolders
    // are checked by name. One preset folder among them marks the whole item as the user's work,
    // because taking the folder would take the presets too.
    if (!item.userWork && item.isDirectory && item.category == LinkCategory::support && isInsideHome(path))
        for (const std::string& child : Paths::children(path, true))
            if (Paths::isPresetFolderName(platform::fs::lastPathComponent(child))) item.userWork = true;
    // Moved only now, because the steps above still read path.
    item.path = std::move(path);
    item.match = match;
    item.receipts = std::move(receipts);
    return item;
}

// Everything not strictly below the home folder needs an administrator, the home folder itself
// included.
bool LinkedItem::requiresAdmin() const {
    const std::string home = Paths::home();
    return path.compare(0, home.size() + 1, home + "/") != 0;
}

namespace Linker {

namespace {

// Within one match, categories are listed in this order (the one the list has always had); the
// switch names every category, so a new one cannot go unplaced.
int listingRank(LinkCategory c) {
    switch (c) {
        case LinkCategory::other:
            return 0;
        case LinkCategory::application:
            return 1;
        case LinkCategory::cache:
            return 2;
        case LinkCategory::content:
            return 3;
        case LinkCategory::documents:
            return 4;
        case LinkCategory::preferences:
            return 5;
        case LinkCategory::presets:
            return 6;
        case LinkCategory::service:
            return 7;
        case LinkCategory::support:
            return 8;
    }
    return 0;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Ignores letter case and wants at least one character before the extension, so a file named just
// ".app" is no application.
bool isApp(const std::string& path) {
    const std::string lowered = platform::text::asciiLowered(path);
    return lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, ".app") == 0;
}

void addApp(std::vector<InstalledApp>& apps, const std::string& path) {
    InstalledApp app;
    app.path = path;
    app.name = std::string(platform::path::stem(path));
    // Without a readable Info.plist, or with keys that are not strings, the application is still
    // added and is then known by its path and file name alone.
    if (auto info = platform::readPlistDictionary(path + "/Contents/Info.plist")) {
        if (auto it = info->find("CFBundleIdentifier"); it != info->end() && it->second.string())
            app.bundleID = *it->second.string();
        if (auto it = info->find("CFBundleName"); it != info->end() && it->second.string())
            app.displayName = *it->second.string();
    }
    apps.push_back(std::move(app));
}

// The applications of /Applications and ~/Applications, also one folder down (a maker's folder),
// and those a maker keeps in its Application Support folder (download managers, engines).
std::vector<InstalledApp> installedApps() {
    std::vector<InstalledApp> apps;
    const std::string home = Paths::home();
    for (const std::string& place : {platform::systemPath("/Applications"), home + "/Applications"})
        for (const std::string& child : Paths::children(place, true)) {
            if (isApp(child)) {
                addApp(apps, child);
                // A bundle is a folder too; going on to the next child keeps the search from
                // listing the applications packed inside it.
                continue;
            }
            for (const std::string& inner : Paths::children(child, true))
                if (isApp(inner)) addApp(apps, inner);
        }
    // Only the second level is tested here: Application Support/Maker/Engine.app is found, while
    // an application directly in Application Support is not.
    for (const std::string& place :
         {platform::systemPath("/Library/Application Support"), home + "/Library/Application Support"})
        for (const std::string& maker : Paths::children(place, true))
            for (const std::string& inner : Paths::children(maker, true))
                if (isApp(inner)) addApp(apps, inner);
    return apps;
}

// Licence systems that keep the activations of many makers in one folder.
constexpr std::string_view kLicenceSystems[] = {
    "pace", "paceantipiracy", "ilok", "elicenser", "syncrosoft", "flexnet", "flexnetpublisher"};

// Decides which found items belong to other software (see LinkedItem::informational).
class OtherSoftware {
public:
    OtherSoftware(std::vector<InstalledApp> apps, const std::vector<PluginProduct>& inventory)
        : apps_(std::move(apps)) {
        // One token set per maker is enough, so only the first product of each normalised vendor
        // name is read, and a maker without vendor tokens is left out.
        std::set<std::string> seen;
        for (const PluginProduct& p : inventory)
            if (seen.insert(normalizeToken(p.vendor)).second) {
                MatchTokens t(p);
                if (!t.vendor.empty()) makers_.push_back(std::move(t));
            }
        // Loops over the member, because the parameter apps has already been moved from.
        for (const InstalledApp& app : apps_) {
            if (app.bundleID) appIds_.push_back(platform::text::toLower(*app.bundleID));
            // Both the file name and CFBundleName count, since they can differ. Names under 4
            // characters once normalised are dropped: as short words they would turn up in the
            // names of unrelated services.
            for (const std::string* name : {&app.name, app.displayName ? &*app.displayName : nullptr})
                if (name && platform::text::characterCount(normalizeToken(*name)) >= 4)
                    appNames_.push_back(normalizeToken(*name));
        }
    }

    const std::vector<InstalledApp>& apps() const { return apps_; }

    // Goes from path rules to the check that may have to list a folder, so the disk is read only
    // when nothing earlier has decided.
    bool owns(const LinkedItem& item) const {
        if (Paths::isSystemSoftware(item.path)) return true;
        // Asks whether the application lies in the item, not the reverse: a maker's folder holding
        // an installed application would take that application along.
        for (const InstalledApp& app : apps_)
            if (platform::path::isSameOrInside(app.path, item.path)) return true;
        const std::string raw = platform::fs::lastPathComponent(item.path);
        if (item.category == LinkCategory::service && isServiceOfAnApp(raw)) return true;
        return item.isDirectory && isSharedLicenceFolder(item.path, raw);
    }

private:
    bool isServiceOfAnApp(const std::string& raw) const {
        const std::string lowered = platform::text::toLower(raw);
        // The identifier must end the name or be followed by a dot: com.maker.synth covers
        // com.maker.synth.helper.plist but not com.maker.synth2.plist. The size test comes first,
        // so the index stays within the name.
        for (const std::string& id : appIds_)
            if (startsWith(lowered, id) && (lowered.size() == id.size() || lowered[id.size()] == '.'))
                return true;
        // Services not named after an identifier can still carry the application's name, which
        // must then occur as whole words.
        const MatchName name(raw);
        return std::any_of(appNames_.begin(), appNames_.end(),
                           [&](const std::string& app) { return name.containsWords(app); });
    }

    // Takes a folder for shared either because its normalised name equals a known licence system,
    // or because its direct children point to at least two installed makers.
    bool isSharedLicenceFolder(const std::string& path, const std::string& raw) const {
        const std::string n = normalizeToken(raw);
        if (std::find(std::begin(kLicenceSystems), std::end(kLicenceSystems), n) != std::end(kLicenceSystems))
            return true;
        // A folder whose contents name several makers serves them all.
        std::set<std::size_t> named;
        for (const std::string& child : Paths::children(path, false)) {
            const MatchName name(platform::fs::lastPathComponent(child));
            // Stores the maker's index, so ten files of one maker count once. A child may name
            // several makers, which is why all are tried before the count is checked.
            for (std::size_t i = 0; i < makers_.size(); ++i)
                if (makers_[i].matchesVendor(name) || makers_[i].matchesPrefix(name.raw)) named.insert(i);
            if (named.size() >= 2) return true;
        }
        return false;
    }

    std::vector<InstalledApp> apps_;
    std::vector<MatchTokens> makers_;
    std::vector<std::string> appIds_;
    std::vector<std::string> appNames_;
};

// Looks at the last component only and ignores its letter case.
bool isApples(const std::string& path) {
    return startsWith(platform::text::asciiLowered(platform::fs::lastPathComponent(path)), "com.apple.");
}

// Holds the finds of both searches, keyed by path. It keeps a reference to the OtherSoftware
// object, which must outlive it.
class Collector {
public:
    Collector(const PluginProduct& product, const OtherSoftware& others) : others_(others) {
        // Own bundles are remembered at their present place and at both the enabled and the
        // disabled one, so a copy in the twin folder is not listed as a related file either.
        for (const auto& b : product.bundles)
            own_.insert(own_.end(), {b.url, b.enabledURL(), b.disabledURL()});
    }

    // `shared`: other makers' installers list it too.
    void add(const std::string& path, LinkMatch match,
             const std::optional<std::string>& receipt = std::nullopt, bool shared = false) {
        if (Paths::isForbidden(path) || Paths::isInsidePluginRoot(path) || isOwn(path)) return;
        // The system's own files: the Audio Unit cache has an action of its own.
        if (isApples(path)) return;
        // The same path can come from the name search and from several receipts; the disk and the
        // ownership rules are consulted only for the first find.
        auto it = items_.find(path);
        if (it == items_.end()) {
            LinkedItem item =
                LinkedItem::make(path, match, receipt ? std::vector{*receipt} : std::vector<std::string>{});
            item.informational = shared || others_.owns(item);
            items_.emplace(path, std::move(item));
            return;
        }
        LinkedItem& item = it->second;
        // Once informational, an item stays so: a later find that is not shared does not clear the
        // mark.
        item.informational = item.informational || shared;
        // The surer match wins whatever the order: a folder found by its maker's name (2) and then
        // listed by a receipt (1) ends as receipt.
        item.match = std::min(item.match, match);
        if (receipt && std::find(item.receipts.begin(), item.receipts.end(), *receipt) == item.receipts.end())
            item.receipts.push_back(*receipt);
    }

    std::vector<LinkedItem> sortedItems() const {
        std::vector<LinkedItem> items;
        items.reserve(items_.size());
        for (const auto& [path, item] : items_) items.push_back(item);
        const std::string lang = L10n::current();
        // Surest match first, then the category's rank, then the path in the order of the current
        // language. The language is read once beforehand, so all comparisons of one sort agree.
        std::stable_sort(items.begin(), items.end(), [&](const LinkedItem& a, const LinkedItem& b) {
            if (a.match != b.match) return a.match < b.match;
            const int ca = listingRank(a.category), cb = listingRank(b.category);
            if (ca != cb) return ca < cb;
            return platform::text::localizedStandardCompare(a.path, b.path, lang) < 0;
        });
        return items;
    }

private:
    bool isOwn(const std::string& path) const {
        return std::any_of(own_.begin(), own_.end(),
                           [&](const std::string& o) { return platform::path::isSameOrInside(path, o); });
    }

    const OtherSoftware& others_;
    std::vector<std::string> own_;
    std::map<std::string, LinkedItem> items_;
};

// Looks at each child of the known folders and, where the spot allows it, one level deeper inside
// a maker's folder. Returning on a stop leaves partial finds in the collector, so the caller has
// to check the stop again.
void searchByName(const MatchTokens& t, const RivalTokens& rivals, Collector& found,
                  const platform::StopToken& stop) {
    auto theirs = [&](const std::string& path) {  // inside the maker's folder
        return rivals.claims(MatchName(platform::fs::lastPathComponent(path)), t, true);
    };
    for (const Paths::Spot& spot : Paths::spots()) {
        if (stop.stopRequested()) return;
        for (const std::string& child : Paths::children(spot.url, spot.dirsOnly)) {
            const MatchName name(platform::fs::lastPathComponent(child));
            // Comes before any match of our own, so a name that a rival explains better is dropped
            // together with its contents.
            if (rivals.claims(name, t)) continue;
            const bool makerKnown = t.matchesVendor(name) || t.matchesPrefix(name.raw);
            if (t.matchesProduct(name, makerKnown)) {
                // A common word alone proves little: without the maker's name or identifier the item
                // is only as sure as a maker's folder, and another program named so is not listed.
                const bool weak = t.weakName && !makerKnown;
                if (weak && Paths::isSystemSoftware(child)) continue;
                found.add(child, weak ? LinkMatch::vendor : LinkMatch::product);
                continue;
            }
            if (!makerKnown) continue;
            // Inside a maker's folder, partial product words count without further proof.
            if (spot.dive && Paths::isDirectory(child))
                for (const std::string& grandchild : Paths::children(child, false))
                    if (t.containsProductWord(MatchName(platform::fs::lastPathComponent(grandchild))) &&
                        !theirs(grandchild))
                        found.add(grandchild, LinkMatch::product);
            // The maker's folder is listed even when items inside it were added above; it gets the
            // weaker rating because it may hold files of the maker's other products.
            found.add(child, LinkMatch::vendor);
        }
    }
}

// Collects the packages of all bundles; the set keeps an identifier once when one installer
// brought several formats.
std::set<std::string> receiptsOf(const PluginProduct& product) {
    std::set<std::string> ids;
    for (const auto& b : product.bundles) {
        ids.merge(Receipts::packages(b.url));
        // Receipts record where the installer put a bundle, not where it was moved to.
        if (b.isDisabled) ids.merge(Receipts::packages(b.enabledURL()));
    }
    return ids;
}

// What a receipt lists is the product's by that evidence; only its rating asks the other products.
void addReceiptContents(const MatchTokens& t, const RivalTokens& rivals, const std::set<std::string>& ids,
                        Collector& found, const platform::StopToken& stop) {
    auto namesProduct = [&](const std::string& p) {
        // A product word in the last component is enough, unless a rival has the better claim. The
        // answer affects only the rating and the choice of representatives, so a listed file with
        // an unrelated name is still added.
        const MatchName name(platform::fs::lastPathComponent(p));
        return t.containsProductWord(name) && !rivals.claims(name, t);
    };
    // The same two tests with which Collector::add begins, passed on so that representatives() can
    // take them into account while choosing.
    auto forbidden = [](const std::string& p) {
        return Paths::isForbidden(p) || Paths::isInsidePluginRoot(p);
    };
    for (const std::string& id : ids) {  // std::set iterates in ascending string order
        if (stop.stopRequested()) return;
        // Receipts keep listing files that are gone, so only paths still on disk go further. The
        // sorted set is also what lets the lookups below use lower_bound.
        std::set<std::string> existing;
        // A link to an unplugged drive is nothing the user could tidy up.
        for (auto& file : Receipts::files(id))
            if (platform::fs::isPresent(file)) existing.insert(std::move(file));
        // A licence system or an engine that several makers' installers bring along serves them all,
        // whatever its folder is called.
        auto sharedByMakers = [&](const std::string& p) {
            // Its first file, not a folder every installer into it lists.
            auto first = existing.lower_bound(p);
            for (; first != existing.end() && platform::path::isSameOrInside(*first, p); ++first) {
                // A path with nothing listed below it ends the walk. With /L/X, /L/X/a and
                // /L/X/a/f in the set and p = /L/X, both folders are passed and f is the one
                // looked up.
                auto next = existing.lower_bound(*first + "/");
                if (next == existing.end() || !platform::path::isSameOrInside(*next, *first)) break;
            }
            if (first == existing.end() || !platform::path::isSameOrInside(*first, p)) return false;
            const std::set<std::string> listing = Receipts::packages(*first);
            // Makers are compared, not packages: two installers of the same maker listing the file
            // do not make it shared.
            return std::any_of(listing.begin(), listing.end(), [&](const std::string& other) {
                return Receipts::makerOf(other) != Receipts::makerOf(id);
            });
        };
        for (const std::string& p : Paths::representatives(existing, namesProduct, forbidden)) {
            const bool named = namesProduct(p);
            // An item named after the product is rated product although a receipt led to it, and
            // is not tested for sharing, which also saves the package lookup.
            found.add(p, named ? LinkMatch::product : LinkMatch::receipt, id, !named && sharedByMakers(p));
        }
    }
}

}  // namespace

// The inventory and the applications are needed in full before the search, because rivals are what
// keeps generic names from being credited to this product.
LinkResult links(const PluginProduct& product, const std::vector<PluginProduct>& inventory,
                 platform::StopToken stop) {
    const OtherSoftware others(installedApps(), inventory);
    const MatchTokens tokens(product);
    const RivalTokens rivals(product, inventory, others.apps());
    // Declared after others, to which it keeps a reference.
    Collector found(product, others);
    searchByName(tokens, rivals, found, stop);
    // The search may have returned halfway; the finds so far are thrown away, and the receipts are
    // not read.
    if (stop.stopRequested()) return {};
    const std::set<std::string> ids = receiptsOf(product);
    addReceiptContents(tokens, rivals, ids, found, stop);
    if (stop.stopRequested()) return {};
    // Returns every package that lists a bundle of the product, in ascending order, even one whose
    // contents added no item.
    return {found.sortedItems(), std::vector<std::string>(ids.begin(), ids.end())};
}

}  // namespace Linker
}  // namespace sorvana
