#pragma once
// Well-known folders and the path rules every related-file search relies on: where to look, what
// is never offered for removal, what lies inside a plug-in folder, and what kind of file a path is.
//
// Paths handed in and out are physical paths (under the system root). The rules themselves compare
// the documented form (the path relative to the root, see platform::documentedPath); a path
// outside the root, when one is set, is always forbidden.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana {

enum class LinkCategory {
    support,
    preferences,
    cache,
    presets,
    content,
    documents,
    service,
    application,
    other
};

namespace LinkCategories {
inline constexpr std::array<LinkCategory, 9> allCases = {
    LinkCategory::support, LinkCategory::preferences, LinkCategory::cache,
    LinkCategory::presets, LinkCategory::content,     LinkCategory::documents,
    LinkCategory::service, LinkCategory::application, LinkCategory::other};
std::string rawValue(LinkCategory c);  // Italian identity: "Supporto", "Preferenze", ...
std::optional<LinkCategory> fromRawValue(std::string_view raw);
std::string title(LinkCategory c);     // in the current language
std::string symbol(LinkCategory c);    // system symbol name
std::string caseName(LinkCategory c);  // "support", "preferences", ...
}  // namespace LinkCategories

namespace Paths {

struct Spot {
    std::string url;  // physical folder path
    bool dive = false;
    bool dirsOnly = false;
    bool operator==(const Spot&) const = default;
};

// The current user's home (physical). Computed once per configuration of the system root.
std::string home();

// Active then disabled folder of every plug-in root, in table order (18 physical paths).
std::vector<std::string> pluginRootPaths();

// The documented (root-relative) protected paths: the 41 fixed ones and the 22 under home.
const std::set<std::string>& protectedExact();
inline constexpr std::array<std::string_view, 13> forbiddenPrefixes = {
    "/System/", "/usr/bin/",        "/usr/lib/", "/usr/libexec/", "/usr/sbin/", "/usr/share/",    "/bin/",
    "/sbin/",   "/private/var/db/", "/var/db/",  "/private/etc/", "/etc/",      "/Library/Apple/"};
const std::set<std::string>& homeStandardFolders();

// The 17 search spots, rebuilt on every call (physical paths).
std::vector<Spot> spots();

bool isForbidden(const std::string& path);

// The user's own work, whatever it is named after: the home's Music and Documents, the home's
// Audio Unit presets and preset folders inside the home's Application Support. Such items are
// listed for the user to tick, never taken along on their own.
bool isUsersOwnWork(const std::string& path);
// A folder name that holds presets ("User Presets", "Patches", "Banks", "Snapshots").
bool isPresetFolderName(std::string_view name);

// What belongs to other software and never goes with a plug-in, whatever its name: applications,
// system and driver extensions, HAL plug-ins, frameworks and shared libraries. Path rules only.
bool isSystemSoftware(const std::string& path);
bool isInsidePluginRoot(const std::string& path);
std::optional<std::string> disabledCounterpart(const std::string& path);
LinkCategory category(const std::string& path);

// Non-hidden children of a folder in listing order (home lists without its standard folders);
// empty when the folder cannot be listed.
std::vector<std::string> children(const std::string& folder, bool dirsOnly);
bool isDirectory(const std::string& path);

// One entry per tree of matched paths; each predicate is asked at most once per candidate.
std::vector<std::string> representatives(const std::set<std::string>& paths,
                                         const std::function<bool(const std::string&)>& preferred,
                                         const std::function<bool(const std::string&)>& forbidden);

}  // namespace Paths
}  // namespace sorvana
