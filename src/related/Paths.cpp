/*
 * Knows where a product's files may lie, which of those places must not be touched, and what kind
 * of file a place implies. A path comes in as it lies on disk, is turned into its documented form,
 * without the system root in front, and is compared with tables kept in a Snapshot of the current
 * root and home. A path without a documented form is forbidden, and the other tests answer false,
 * nothing or the catch-all category. Apart from these rules, children() lists a folder and
 * representatives() reduces a set of found paths to those that stand for the rest.
 */
#include "related/Paths.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "inventory/Model.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana::Paths {
namespace {

// An entry protects the folder itself and the folders that hold it, not its contents:
// "/Library/Audio/Presets" is refused, while a maker's folder inside it is not refused by this
// list. Entries are documented paths without a closing slash; their letter case does not matter,
// as the snapshot folds them.
constexpr const char* kProtectedFixed[] = {
    "/",
    "/Library",
    "/Library/Application Support",
    "/Library/Audio",
    "/Library/Audio/Plug-Ins",
    "/Library/Audio/Presets",
    "/Library/Audio/Sounds",
    "/Library/Audio/Apple Loops",
    "/Library/Audio/MIDI Drivers",
    "/Library/Audio/MIDI Devices",
    "/Library/Audio/Plug-Ins/HAL",
    "/Library/Audio/Impulse Responses",
    "/Library/Preferences",
    "/Library/LaunchAgents",
    "/Library/LaunchDaemons",
    "/Library/PrivilegedHelperTools",
    "/Library/Frameworks",
    "/Library/Extensions",
    "/Library/Documentation",
    "/Library/Caches",
    "/Library/Receipts",
    "/Library/Fonts",
    "/Library/Sounds",
    "/Library/Logs",
    "/Library/Application Support/Avid",
    "/Library/Application Support/Avid/Audio",
    "/Library/Application Support/Apple",
    "/Applications",
    "/Applications/Utilities",
    "/Users",
    "/Users/Shared",
    "/usr",
    "/usr/local",
    "/usr/local/bin",
    "/usr/local/lib",
    "/usr/local/share",
    "/private",
    "/private/tmp",
    "/tmp",
    "/opt",
    "/var",
};

// Appended to home; the empty suffix protects home itself.
constexpr const char* kProtectedUnderHome[] = {
    "",
    "/Library",
    "/Library/Application Support",
    "/Library/Preferences",
    "/Library/Caches",
    "/Library/Logs",
    "/Library/Audio",
    "/Library/Audio/Presets",
    "/Library/Audio/Plug-Ins",
    "/Library/LaunchAgents",
    "/Library/Containers",
    "/Library/Group Containers",
    "/Library/Saved Application State",
    "/Documents",
    "/Music",
    "/Desktop",
    "/Downloads",
    "/Movies",
    "/Pictures",
    "/Public",
    "/Applications",
    "/.Trash",
};

// Compared as they stand with a folded parent path, so entries have to be lower case.
constexpr std::string_view kSystemHierarchy[] = {"/private", "/private/var", "/var", "/usr"};

struct SpotRow {
    bool user;
    const char* path;  // relative to home for user rows ("" is home itself), documented otherwise
    bool dive;
    bool dirsOnly;
};

// spots() keeps this order. The last row is home itself, taken for folders only; children() leaves
// out standard folders such as Documents when it lists home.
constexpr SpotRow kSpots[] = {
    {true, "/Library/Application Support", true, false},
    {false, "/Library/Application Support", true, false},
    {true, "/Library/Preferences", false, false},
    {false, "/Library/Preferences", false, false},
    {true, "/Library/Caches", false, false},
    {true, "/Library/Logs", false, false},
    {true, "/Library/Audio/Presets", true, true},
    {false, "/Library/Audio/Presets", true, true},
    {true, "/Library/LaunchAgents", false, false},
    {false, "/Library/LaunchAgents", false, false},
    {false, "/Library/LaunchDaemons", false, false},
    {false, "/Library/PrivilegedHelperTools", false, false},
    {false, "/Applications", true, false},
    {false, "/Users/Shared", true, false},
    {true, "/Documents", true, true},
    {true, "/Music", true, true},
    {true, "", false, true},
};

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A comparison needs both sides folded, so literals held against folded text must be written in
// lower case.
std::string fold(std::string_view path) {
    return platform::text::toLower(path);
}

using platform::path::isSameOrInside;

// Everything the rules need for one (root, home) configuration. Built once per configuration and
// never changed, so readers on any thread share it without locking.
struct Snapshot {
    // This pair is the key by which snapshot() recognises a configuration; the remaining fields
    // are derived from it.
    std::string root;
    std::string home;                          // physical
    std::string ruleHome;                      // home as the rules see it (documented)
    std::vector<std::string> pluginRootPaths;  // physical, active then disabled per root
    std::vector<PluginRoot> ruleRoots;         // the same table in documented form
    std::set<std::string> protectedExact;      // documented

    // The protection rules compare these lower-cased forms: a Mac volume ignores letter case, so
    // "/library/audio" names the same folder as "/Library/Audio".
    std::string foldedHome;
    std::vector<std::string> foldedRootFolders;  // active and disabled plug-in folders
    std::set<std::string> foldedProtectedExact;
    std::vector<std::string> foldedProtectedFolders;  // every protected folder and prefix folder
    std::vector<std::string> foldedPrefixFolders;     // the forbidden prefixes without their slash
};

// A home outside the root has no documented form; the rules then compare with the physical home,
// which only a path of the same spelling inside the root can meet. Paths really under that home
// lie outside the root and are forbidden anyway.
std::string ruleHomeFor(const std::string& root, const std::string& home) {
    // With the root "/Volumes/Test", the home "/Volumes/Test/Users/me" becomes "/Users/me". The
    // slash added to the root keeps "/Volumes/Test2/Users/me" from counting as inside it. A home
    // equal to the root would leave an empty string, so it is answered with "/" beforehand.
    if (root.empty()) return home;
    if (home == root) return "/";
    if (startsWith(home, root + "/")) return home.substr(root.size());
    return home;
}

// Fills the whole object before anyone else can see it; after that it is handed out as const,
// which is what makes reading it without a lock possible.
std::unique_ptr<const Snapshot> buildSnapshot(const std::string& root, const std::string& home) {
    auto s = std::make_unique<Snapshot>();
    s->root = root;
    s->home = home;
    s->ruleHome = ruleHomeFor(root, home);
    for (const PluginRoot& r : PluginRoots::make(root, home)) {
        s->pluginRootPaths.push_back(r.active);
        s->pluginRootPaths.push_back(r.disabled);
    }
    // The plug-in table is built a second time with an empty root, because the rules compare
    // documented paths while callers of pluginRootPaths() get physical ones.
    s->ruleRoots = PluginRoots::make("", s->ruleHome);
    s->protectedExact.insert(std::begin(kProtectedFixed), std::end(kProtectedFixed));
    for (const char* suffix : kProtectedUnderHome) s->protectedExact.insert(s->ruleHome + suffix);

    s->foldedHome = fold(s->ruleHome);
    for (const PluginRoot& r : s->ruleRoots) {
        s->foldedRootFolders.push_back(fold(r.active));
        s->foldedRootFolders.push_back(fold(r.disabled));
    }
    // Runs after both protected lists are in protectedExact, so the folded forms cover the fixed
    // folders and those under home. The set answers the exact lookup; the vector is walked for the
    // ancestor test.
    for (const std::string& p : s->protectedExact) {
        s->foldedProtectedExact.insert(fold(p));
        s->foldedProtectedFolders.push_back(fold(p));
    }
    for (std::string_view prefix : forbiddenPrefixes) {
        // Without the closing slash, isSameOrInside covers the folder itself as well as its
        // contents. The same folder also joins the protected ones, so its ancestors are refused
        // too.
        s->foldedPrefixFolders.push_back(fold(prefix.substr(0, prefix.size() - 1)));
        s->foldedProtectedFolders.push_back(s->foldedPrefixFolders.back());
    }
    return s;
}

// Root and home are read again on each call, so a changed configuration is noticed at the next
// one. The usual case is one atomic load and two string comparisons; the mutex is taken only when
// the current snapshot does not fit.
const Snapshot& snapshot() {
    static std::mutex mutex;
    // Old snapshots are kept: callers may hold references into them (protectedExact), and tests
    // switch between only a handful of configurations.
    static std::vector<std::unique_ptr<const Snapshot>> built;
    static std::atomic<const Snapshot*> current{nullptr};

    const std::string root = platform::systemRoot();
    const std::string home = platform::homeDirectory();
    auto fits = [&](const Snapshot* s) { return s && s->root == root && s->home == home; };

    const Snapshot* s = current.load(std::memory_order_acquire);
    if (fits(s)) return *s;
    std::lock_guard lock(mutex);
    // Another thread may have installed the right snapshot while this one waited for the mutex.
    s = current.load(std::memory_order_acquire);
    if (fits(s)) return *s;
    auto known = std::find_if(built.begin(), built.end(), [&](const auto& b) { return fits(b.get()); });
    // Going back to an earlier configuration finds its snapshot again. The vector holds pointers,
    // so its growth does not move the snapshots that others refer to.
    if (known == built.end()) {
        built.push_back(buildSnapshot(root, home));
        known = std::prev(built.end());
    }
    // The release store pairs with the acquire load above: a thread that sees the pointer also
    // sees the finished contents.
    current.store(known->get(), std::memory_order_release);
    return **known;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// "/a/b/c" -> {"a", "b", "c"}; empty pieces are dropped.
std::vector<std::string_view> pieces(std::string_view path) {
    return platform::text::splitNonEmpty(path, '/');
}

// Counts the non-empty pieces but stops at two: the rule only asks whether there is more than one.
std::size_t pieceCountAtMost2(std::string_view path) {
    std::size_t count = 0;
    bool inPiece = false;
    for (char c : path) {
        // Repeated and closing slashes add nothing, so "//Data//" counts as one piece.
        if (c == '/') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            if (++count == 2) break;
        }
    }
    return count;
}

// Forbidden: a protected folder, an ancestor of one (what holds a protected folder holds it too),
// anything inside a forbidden prefix or the Trash, and a plug-in folder or an ancestor of one.
bool isForbiddenDocumented(const Snapshot& s, const std::string& documented) {
    const std::string path = fold(documented);
    // Refuses "/" and whatever lies directly below it, listed or not.
    if (pieceCountAtMost2(path) <= 1) return true;
    if (s.foldedProtectedExact.count(path) > 0) return true;
    // The closing slash limits this test to the contents of the Trash; the Trash folder itself is
    // among the protected ones.
    if (startsWith(path, s.foldedHome + "/.trash/")) return true;
    // The arguments are in this order on purpose: the question is whether the protected folder
    // lies in the path. So "/a/b" is refused when a plug-in folder is "/a/b/c", since removing the
    // first would take the second with it.
    auto holds = [&](const std::string& folder) { return isSameOrInside(folder, path); };
    if (std::any_of(s.foldedRootFolders.begin(), s.foldedRootFolders.end(), holds)) return true;
    if (std::any_of(s.foldedProtectedFolders.begin(), s.foldedProtectedFolders.end(), holds)) return true;
    // Here the order is reversed, and the path is refused for lying within the folder.
    if (std::any_of(s.foldedPrefixFolders.begin(), s.foldedPrefixFolders.end(),
                    [&](const std::string& folder) { return isSameOrInside(path, folder); }))
        return true;
    // The folders of the Unix hierarchy (/private/var/log, /usr/include, ...) hold the system's own
    // files; only what lies below them can belong to a maker.
    const std::string_view parent = platform::path::parent(path);
    return std::find(std::begin(kSystemHierarchy), std::end(kSystemHierarchy), parent) !=
           std::end(kSystemHierarchy);
}

// The first test that fits decides, so the order carries meaning: "/Library/Application
// Support/Maker/Caches/x" is a cache and not support, and a file below "/Applications/" is an
// application even if a folder further down is called "Application Support". The slashes around a
// name ask for something inside that folder, so "/Library/Caches" alone falls through to other.
LinkCategory categoryDocumented(const std::string& home, const std::string& path) {
    if (platform::path::parent(path) == home) return LinkCategory::content;
    if (contains(path, "/Preferences/")) return LinkCategory::preferences;
    if (contains(path, "/Caches/")) return LinkCategory::cache;
    if (contains(path, "/Audio/Presets/")) return LinkCategory::presets;
    if (contains(path, "/LaunchAgents/") || contains(path, "/LaunchDaemons/") ||
        contains(path, "/PrivilegedHelperTools/"))
        return LinkCategory::service;
    if (startsWith(path, "/Applications/") || startsWith(path, home + "/Applications/"))
        return LinkCategory::application;
    if (contains(path, "/Application Support/")) return LinkCategory::support;
    if (startsWith(path, home + "/Documents/") || startsWith(path, home + "/Music/"))
        return LinkCategory::documents;
    if (startsWith(path, "/Users/Shared/")) return LinkCategory::content;
    return LinkCategory::other;
}

// The platform's is-directory value of an item: a link, even to a folder, is not a directory.
bool isRealDirectory(const std::string& path) {
    // A path that gives no stat result counts as no directory.
    std::optional<platform::fs::FileStat> info = platform::fs::stat(path);
    return info && info->type == platform::fs::FileType::directory;
}

// Remembers a predicate's answers for the length of one call.
class Memo {
public:
    // Keeps a reference and no copy, so the function passed in has to outlive the Memo.
    explicit Memo(const std::function<bool(const std::string&)>& predicate) : predicate_(predicate) {}
    bool operator()(const std::string& candidate) {
        // The false is a placeholder that the first question overwrites. An empty predicate keeps
        // it, which means nothing is preferred and nothing forbidden.
        auto [it, inserted] = answers_.try_emplace(candidate, false);
        if (inserted) it->second = predicate_ ? predicate_(candidate) : false;
        return it->second;
    }

private:
    const std::function<bool(const std::string&)>& predicate_;
    std::unordered_map<std::string, bool> answers_;
};

// Shallow to deep: the first preferred candidate, else the first candidate at all.
std::optional<std::string> representativeOf(const std::string& path, const std::set<std::string>& paths,
                                            Memo& preferred, Memo& forbidden) {
    // For "/a/b/c" with "/a/b" and "/a/b/c" in the set, "/a/b" is remembered as first. If "/a/b/c"
    // is preferred it is returned instead; otherwise "/a/b" is.
    std::optional<std::string> first;
    std::string prefix;
    for (std::string_view piece : pieces(path)) {
        prefix += '/';
        prefix += piece;
        // The cheap set lookup comes first, so the predicates are asked about found paths alone.
        // Passing over a forbidden folder lets a deeper candidate stand in for it; if they are all
        // forbidden, the path has no representative.
        if (paths.count(prefix) == 0 || forbidden(prefix)) continue;
        if (preferred(prefix)) return prefix;
        if (!first) first = prefix;
    }
    return first;
}

}  // namespace

std::string home() {
    return snapshot().home;
}

std::vector<std::string> pluginRootPaths() {
    return snapshot().pluginRootPaths;
}

// The reference stays valid after the root or home changes, but it then still describes the old
// configuration.
const std::set<std::string>& protectedExact() {
    return snapshot().protectedExact;
}

// Bare names, which children() compares with the last component of an entry exactly as spelled.
const std::set<std::string>& homeStandardFolders() {
    static const std::set<std::string> names{"Library", "Documents", "Music",  "Desktop",      "Downloads",
                                             "Movies",  "Pictures",  "Public", "Applications", "Sites"};
    return names;
}

std::vector<Spot> spots() {
    const std::string& userHome = snapshot().home;
    std::vector<Spot> out;
    out.reserve(std::size(kSpots));
    for (const SpotRow& row : kSpots) {
        // Home is already physical and needs no translation; the other rows are documented paths
        // that still have to be placed under the system root.
        std::string url = row.user ? userHome + row.path : platform::systemPath(row.path);
        out.push_back(Spot{std::move(url), row.dive, row.dirsOnly});
    }
    return out;
}

// Fails closed: a path that cannot be expressed in documented form is refused without consulting
// the tables.
bool isForbidden(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    return !documented || isForbiddenDocumented(snapshot(), *documented);
}

// Part of a word is enough, in either case: "Banks", "Soundbank" and "My Patches" all count.
bool isPresetFolderName(std::string_view name) {
    const std::string folded = fold(name);
    for (std::string_view word : {"preset", "patch", "bank", "snapshot"})
        if (contains(folded, word)) return true;
    return false;
}

// Three places under home count with everything below them, but not the folders themselves. In the
// home's Application Support a preset-like name is needed as well. The shared
// "/Library/Audio/Presets" does not count.
bool isUsersOwnWork(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    if (!documented) return false;
    const Snapshot& s = snapshot();
    const std::string folded = fold(*documented);
    for (const char* place : {"/music/", "/documents/", "/library/audio/presets/"})
        if (startsWith(folded, s.foldedHome + place)) return true;
    const std::string support = s.foldedHome + "/library/application support/";
    if (!startsWith(folded, support)) return false;
    // Starts below Application Support, so a folder name further up cannot decide. The item's own
    // name is looked at too: "Maker/Presets/x" and "Maker/Presets" both count.
    for (std::string_view piece : pieces(std::string_view(*documented).substr(support.size())))
        if (isPresetFolderName(piece)) return true;
    return false;
}

// Judges by the spelling of the path and does not ask the disk.
bool isSystemSoftware(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    if (!documented) return false;
    const std::string folded = fold(*documented);
    for (std::string_view folder : {"/library/audio/plug-ins/hal/", "/library/extensions/",
                                    "/library/frameworks/", "/library/systemextensions/", "/usr/local/lib/"})
        if (startsWith(folded, folder)) return true;
    // An ending counts on a folder anywhere in the path, so a file deep inside "Maker.app" is
    // covered along with the bundle. A piece that consists of the ending alone does not count.
    for (std::string_view piece : pieces(folded))
        for (std::string_view ending :
             {".app", ".kext", ".driver", ".systemextension", ".framework", ".dylib"})
            if (piece.size() > ending.size() && piece.substr(piece.size() - ending.size()) == ending)
                return true;
    return false;
}

// Covers active and disabled folders. The plug-in folder itself is excluded, since it is not a
// thing inside one.
bool isInsidePluginRoot(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    if (!documented) return false;
    const std::string folded = fold(*documented);
    for (const std::string& folder : snapshot().foldedRootFolders)
        if (folded != folder && isSameOrInside(folded, folder)) return true;
    return false;
}

// Works out the path and does not check whether something exists there.
std::optional<std::string> disabledCounterpart(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    if (!documented) return std::nullopt;
    // With the active folder "/A/X" and the disabled one "/B/X", "/A/X/m/s.vst3" becomes
    // "/B/X/m/s.vst3". The length test comes first so that the character after the folder can be
    // read, and the slash there keeps "/A/Xtra/s.vst3" out.
    for (const PluginRoot& r : snapshot().ruleRoots) {
        const std::string& active = r.active;
        if (documented->size() > active.size() && startsWith(*documented, active) &&
            (*documented)[active.size()] == '/')
            return platform::systemPath(r.disabled + documented->substr(active.size()));
    }
    return std::nullopt;
}

LinkCategory category(const std::string& path) {
    std::optional<std::string> documented = platform::documentedPath(path);
    if (!documented) return LinkCategory::other;
    return categoryDocumented(snapshot().ruleHome, *documented);
}

std::vector<std::string> children(const std::string& folder, bool dirsOnly) {
    Outcome<std::vector<std::string>> listed = platform::fs::listDirectory(folder);
    // A folder that cannot be listed looks the same to the caller as an empty one.
    if (!listed) return {};
    // Both sides are standardized so that another spelling of home is still recognised.
    const bool isHome = platform::path::standardized(folder) == platform::path::standardized(snapshot().home);
    const std::set<std::string>& standard = homeStandardFolders();
    std::vector<std::string> out;
    for (const std::string& entry : listed.value()) {
        if (isHome && standard.count(platform::fs::lastPathComponent(entry)) > 0) continue;
        // A link to a folder is left out here, and the disk is asked about an entry only when
        // folders alone are wanted.
        if (dirsOnly && !isRealDirectory(entry)) continue;
        out.push_back(entry);
    }
    return out;
}

bool isDirectory(const std::string& path) {
    return isRealDirectory(path);
}

// Each path is replaced by its representative, and the set merges those that share one, in sorted
// order. From "/a/b", "/a/b/c" and "/a/b/d" without a preference, "/a/b" alone remains. If
// "/a/b/c" is preferred, the result is "/a/b" and "/a/b/c", so a folder and something inside it
// can both be returned.
std::vector<std::string> representatives(const std::set<std::string>& paths,
                                         const std::function<bool(const std::string&)>& preferred,
                                         const std::function<bool(const std::string&)>& forbidden) {
    // The memos last for the whole loop, because paths in the same folder ask about the same
    // ancestors again.
    Memo isPreferred(preferred);
    Memo isForbiddenHere(forbidden);
    std::set<std::string> chosen;
    for (const std::string& path : paths) {
        if (auto choice = representativeOf(path, paths, isPreferred, isForbiddenHere)) chosen.insert(*choice);
    }
    return {chosen.begin(), chosen.end()};
}

}  // namespace sorvana::Paths
