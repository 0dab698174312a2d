#pragma once
// The leftovers of plug-ins that are no longer installed: what their installer receipts still list
// outside the plug-in folders, and preset folders that no installed plug-in claims.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "inventory/Model.h"
#include "platform/StopToken.h"
#include "related/Linker.h"

namespace sorvana {

// What is still installed, built once per scan and only read while packages are examined on
// several threads at once.
struct InstalledIndex {
    // Every non-empty key of an installed product: its id, the tokens of its bundles' names and
    // Audio Unit names; then those of the installed applications (addApplications); each once, in
    // the order met.
    std::vector<std::string> productKeys;
    // The maker tokens of the installed plug-ins and applications (at least 3 characters, no generic
    // word), with the spellings the grouping knows: the legal form and a trailing generic word such
    // as "Audio" or "DSP" dropped ("Nordwave Audio Ltd" also gives nordwaveaudio and nordwave).
    std::set<std::string> vendorTokens;
    // Every path that the receipt of a package with something still installed lists (a plug-in, an
    // application, a driver, a framework, a library), and every folder above one, lower-cased: a
    // Mac volume ignores letter case.
    std::unordered_set<std::string> claimedPaths;

    InstalledIndex() = default;
    explicit InstalledIndex(const std::vector<PluginProduct>& products);

    // Records the listing of a package with something still installed.
    void claim(const std::vector<std::string>& files);
    // Adds installed applications (.app bundles): their names and the names of the Audio Unit
    // extensions inside them become product keys, the makers of their bundle identifiers and
    // extensions maker tokens.
    void addApplications(const std::vector<std::string>& apps);

    // `name` is normalised. A maker token of 5 characters or more may lie anywhere in the name; a
    // shorter one must be the whole name.
    bool isVendor(std::string_view name) const;
    // The folder's name, or the name without its legal form or a trailing generic word, names an
    // installed maker.
    bool namesVendor(const std::string& path) const;
    // The file or folder may belong to something installed: a still-installed package lists it or
    // something inside it, or its name names an installed maker or contains an installed product.
    bool isShared(const std::string& path) const;
    bool isClaimed(const std::string& path) const;
    // Some folder above the path, below the protected ones, is shared.
    bool isInsideShared(const std::string& path) const;
    // `name` is normalised; the empty name counts as installed.
    bool pluginInstalled(std::string_view name) const;

    bool operator==(const InstalledIndex&) const = default;
};

struct LeftoverGroup {
    std::string id;  // the package identifier, or "presets"
    std::string title;
    std::string subtitle;
    std::vector<LinkedItem> items;
    std::optional<std::string> pkgID;  // the receipt that can be forgotten; none for the presets

    bool operator==(const LeftoverGroup&) const = default;
};

namespace LeftoverScanner {

inline constexpr std::size_t maxItemsPerGroup = 200;
inline constexpr std::string_view presetsGroupID = "presets";

// Every package group (a package whose plug-in bundles are all gone), sorted by title as the
// Finder sorts, then the group of orphan presets. Runs the package tool twice per package, the
// packages spread over the worker threads; blocks until done. Once `stop` is asked no further
// package is read and the scan answers no group: half the receipts would protect too little.
std::vector<LeftoverGroup> scan(const std::vector<PluginProduct>& products, platform::StopToken stop = {});

// The group of one package, or none when it installed no plug-in or its plug-in is still
// installed (enabled or disabled). When an application, a driver, a framework or a library of the
// package is still there, the group offers nothing, has no receipt to forget and says what stays.
// Only what the package lists is offered, a folder only when everything in it is listed. Only
// what the index's claims protect is kept from other packages; scan() claims every package with
// something still installed first. Safe on several threads at once.
std::optional<LeftoverGroup> orphanGroup(const std::string& pkg, const InstalledIndex& index);
// The same from a listing already read (`Receipts::files`).
std::optional<LeftoverGroup> orphanGroup(const std::string& pkg, const std::vector<std::string>& files,
                                         const InstalledIndex& index);

// A package's plug-in is still installed: one of the bundles its listing names is on disk, in its
// plug-in folder or in the disabled twin.
bool pluginStillInstalled(const std::vector<std::string>& files);

// The folders under the two Audio/Presets folders that nothing installed claims: a folder under an
// installed maker's preset folder is that maker's. Nothing that is, holds or lies in one of
// `offered` (what the package groups offer already) is offered again.
std::vector<LinkedItem> orphanPresets(const InstalledIndex& index,
                                      const std::vector<std::string>& offered = {});

// The applications on this Mac: in /Applications, in the user's Applications and one folder down
// (a maker's folder, Utilities).
std::vector<std::string> installedApplications();

}  // namespace LeftoverScanner
}  // namespace sorvana
