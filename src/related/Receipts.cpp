#include "related/Receipts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "inventory/Model.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "related/Paths.h"

namespace sorvana::Receipts {

namespace {

// The tool answers a query in well under a second; one that hangs must not hold up the search for
// related files or the leftover scan, each of which asks it many times.
const ProcessLimits kQueryLimits{.timeout = std::chrono::seconds(20)};

// What the tool printed, or nothing when it had to be stopped: an answer cut short may lack
// exactly the lines looked for, or end in half a path.
std::optional<std::string> askTool(std::vector<std::string> arguments) {
    ProcessResult result = runProcess(platform::systemPath(pkgutil), arguments, kQueryLimits);
    if (result.status == ProcessResult::timedOut || result.status == ProcessResult::outputCapped)
        return std::nullopt;
    return std::move(result.out);
}

// Only standard output counts: a failing query simply lacks the lines looked for.
std::string runTool(std::vector<std::string> arguments) {
    return askTool(std::move(arguments)).value_or("");
}

// The files of a package, or nothing when the tool did not finish answering.
std::optional<std::vector<std::string>> filesAnswered(const std::string& pkg) {
    std::optional<std::string> info = askTool({"--pkg-info", pkg});
    if (!info) return std::nullopt;
    std::optional<std::string> listing = askTool({"--files", pkg});
    if (!listing) return std::nullopt;
    return parseFiles(*listing, parsePkgInfo(*info));
}

bool isPluginBundle(const std::string& path) {
    return Paths::isInsidePluginRoot(path) &&
           PluginFormats::from(platform::path::extension(path)).has_value();
}

// Extensions of what stays in use on its own, wherever a package put it.
constexpr std::array<std::string_view, 6> kAnchorExtensions = {"app",  "driver",   "kext", "systemextension",
                                                               "dext", "framework"};
// Folders whose every item is a driver, whatever its extension.
constexpr std::array<std::string_view, 2> kDriverFolders = {"/Library/Audio/Plug-Ins/HAL/",
                                                            "/Library/Audio/MIDI Drivers/"};

bool isAnchorPiece(const std::string& prefix, bool last) {
    const std::string ext = platform::text::toLower(platform::path::extension(prefix));
    if (std::find(kAnchorExtensions.begin(), kAnchorExtensions.end(), ext) != kAnchorExtensions.end())
        return true;
    // A shared library is a file, never a folder on the way to one.
    if (last && (ext == "dylib" || ext == "so")) return true;
    std::optional<std::string> documented = platform::documentedPath(prefix);
    if (!documented) return false;
    for (std::string_view folder : kDriverFolders)
        if (documented->size() > folder.size() && documented->starts_with(folder) &&
            documented->find('/', folder.size()) == std::string::npos)
            return true;
    return false;
}

bool isCovered(const std::string& location, const std::vector<std::string>& removing) {
    return std::any_of(removing.begin(), removing.end(),
                       [&](const std::string& r) { return platform::path::isSameOrInside(location, r); });
}

// A bundle stays installed when its enabled or its disabled copy exists outside the batch; a link
// that leads nowhere (its drive unplugged) installs nothing.
bool staysInstalled(const std::string& bundle, const std::vector<std::string>& removing) {
    std::vector<std::string> locations = {bundle};
    if (auto disabled = Paths::disabledCounterpart(bundle)) locations.push_back(*disabled);
    for (const std::string& location : locations)
        if (platform::fs::isPresent(location) && !isCovered(location, removing)) return true;
    return false;
}

}  // namespace

std::set<std::string> parsePkgIds(std::string_view fileInfoOutput) {
    constexpr std::string_view key = "pkgid: ";
    std::set<std::string> ids;
    for (std::string_view line : platform::text::splitNonEmpty(fileInfoOutput, '\n')) {
        if (!line.starts_with(key)) continue;
        std::string_view id = platform::text::trimmed(line.substr(key.size()), &platform::text::isWhiteSpace);
        if (!id.empty()) ids.emplace(id);
    }
    return ids;
}

PkgLocation parsePkgInfo(std::string_view pkgInfoOutput) {
    constexpr std::string_view volumeKey = "volume: ";
    constexpr std::string_view locationKey = "location: ";
    PkgLocation where;
    for (std::string_view line : platform::text::splitNonEmpty(pkgInfoOutput, '\n')) {
        if (line.starts_with(volumeKey))
            where.volume = line.substr(volumeKey.size());
        else if (line.starts_with(locationKey))
            where.location = line.substr(locationKey.size());
    }
    return where;
}

std::vector<std::string> parseFiles(std::string_view filesOutput, const PkgLocation& where) {
    std::vector<std::string> paths;
    for (std::string_view line : platform::text::splitNonEmpty(filesOutput, '\n'))
        // Standardised here, before any rule looks at it: a listed "a/../../etc/x" is "/etc/x".
        paths.push_back(
            platform::path::standardized(joinPath({where.volume, where.location, std::string(line)})));
    return paths;
}

std::vector<std::string> parsePkgs(std::string_view pkgsOutput) {
    std::vector<std::string> ids;
    for (std::string_view line : platform::text::splitNonEmpty(pkgsOutput, '\n')) {
        std::string_view id = platform::text::trimmed(line, &platform::text::isWhiteSpace);
        if (!id.empty()) ids.emplace_back(id);
    }
    return ids;
}

std::string receiptsFolder() {
    return platform::systemPath("/private/var/db/receipts");
}

bool isReceiptFile(std::string_view name, std::string_view id) {
    if (name.size() <= id.size() + 1 || !name.starts_with(id) || name[id.size()] != '.') return false;
    return name.substr(id.size() + 1).find_first_of("./") == std::string_view::npos;
}

std::set<std::string> packages(const std::string& containingPath) {
    std::set<std::string> ids = parsePkgIds(runTool({"--file-info", containingPath}));
    // A receipt often lists a bundle only through its property list, not its folder.
    if (ids.empty()) ids = parsePkgIds(runTool({"--file-info", containingPath + "/Contents/Info.plist"}));
    return ids;
}

std::vector<std::string> files(const std::string& pkg) {
    return filesAnswered(pkg).value_or(std::vector<std::string>{});
}

std::vector<std::string> allPackages() {
    return parsePkgs(runTool({"--pkgs"}));
}

ForgetVerdict forgetVerdict(const std::string& pkg, const std::vector<std::string>& removing) {
    // A listing the tool did not finish could leave out the very bundle that stays installed.
    std::optional<std::vector<std::string>> listed = filesAnswered(pkg);
    if (!listed) return ForgetVerdict::noAnswer;
    for (const std::string& file : *listed)
        if (isPluginBundle(file) && staysInstalled(file, removing)) return ForgetVerdict::stillNeeded;
    // An application or a driver of the same package still installed needs the receipt to be updated
    // or removed by its own installer.
    for (const std::string& anchor : anchorsOf(*listed))
        if (platform::fs::isPresent(anchor) && !isCovered(anchor, removing))
            return ForgetVerdict::stillNeeded;
    return ForgetVerdict::safe;
}

bool safeToForget(const std::string& pkg, const std::vector<std::string>& removing) {
    return forgetVerdict(pkg, removing) == ForgetVerdict::safe;
}

std::vector<std::string> bundlesOf(const std::vector<std::string>& files) {
    std::vector<std::string> bundles;
    for (const std::string& file : files) {
        // Pieces are tried from the top so that a bundle's own contents never pass for the bundle.
        for (std::size_t end = file.find('/', 1);; end = file.find('/', end + 1)) {
            const std::string prefix = file.substr(0, end);
            if (isPluginBundle(prefix)) {
                if (std::find(bundles.begin(), bundles.end(), prefix) == bundles.end())
                    bundles.push_back(prefix);
                break;
            }
            if (end == std::string::npos) break;
        }
    }
    return bundles;
}

std::vector<std::string> anchorsOf(const std::vector<std::string>& files) {
    std::vector<std::string> anchors;
    for (const std::string& file : files) {
        if (Paths::isInsidePluginRoot(file)) continue;
        for (std::size_t end = file.find('/', 1);; end = file.find('/', end + 1)) {
            const std::string prefix = file.substr(0, end);
            if (isAnchorPiece(prefix, end == std::string::npos)) {
                if (std::find(anchors.begin(), anchors.end(), prefix) == anchors.end())
                    anchors.push_back(prefix);
                break;
            }
            if (end == std::string::npos) break;
        }
    }
    return anchors;
}

bool anchorPresent(const std::vector<std::string>& files) {
    const std::vector<std::string> anchors = anchorsOf(files);
    return std::any_of(anchors.begin(), anchors.end(),
                       [](const std::string& a) { return platform::fs::isPresent(a); });
}

std::string makerOf(std::string_view pkg) {
    const std::size_t first = pkg.find('.');
    const std::size_t second = first == std::string_view::npos ? first : pkg.find('.', first + 1);
    return platform::text::toLower(pkg.substr(0, second));
}

std::vector<std::string> bundleLocations(const std::string& pkg) {
    std::vector<std::string> locations;
    for (const std::string& bundle : bundlesOf(files(pkg))) {
        locations.push_back(bundle);
        if (auto disabled = Paths::disabledCounterpart(bundle)) locations.push_back(*disabled);
    }
    return locations;
}

}  // namespace sorvana::Receipts
