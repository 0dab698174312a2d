#pragma once
// Installer receipts, read through the system's package tool (pkgutil under the system root).
// Every query runs the tool anew; a failing query yields an empty result.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::Receipts {

inline constexpr std::string_view pkgutil = "/usr/sbin/pkgutil";  // documented path; run under the root

// Where the system keeps each receipt as ID.<kind> files (ID.plist and ID.bom on a Mac), under the
// system root. The real folder: /var is a link to /private/var on a Mac.
std::string receiptsFolder();
// The files of receipt `id` among `names`: ID.<kind> with no further dot, so that com.foo.pkg never
// takes com.foo.pkg.extra's files.
bool isReceiptFile(std::string_view name, std::string_view id);

std::set<std::string> packages(const std::string& containingPath);
std::vector<std::string> files(const std::string& pkg);
std::vector<std::string> allPackages();
bool safeToForget(const std::string& pkg, const std::vector<std::string>& removing);

// Why a receipt may or may not be forgotten: stillNeeded while a plug-in bundle, an application, a
// driver, a framework or a library it installed stays on disk outside `removing`; noAnswer when the
// package tool did not finish answering (a receipt is then kept, and the reason told apart from
// something that stays installed).
enum class ForgetVerdict { safe, stillNeeded, noAnswer };
ForgetVerdict forgetVerdict(const std::string& pkg, const std::vector<std::string>& removing);

// What else a package installed that keeps its receipt needed while it is present: applications,
// drivers (HAL plug-ins, MIDI drivers, kernel and system extensions), frameworks and shared
// libraries. Each listed path is cut after its first such piece; paths inside plug-in folders
// give nothing (bundlesOf answers for those). Order kept, no repeats.
std::vector<std::string> anchorsOf(const std::vector<std::string>& files);
// One of those is on disk (a link counts when it leads somewhere).
bool anchorPresent(const std::vector<std::string>& files);

// The maker part of a package identifier: its first two pieces ("com.maker" of
// "com.maker.pkg.synth"); the whole identifier when it has fewer.
std::string makerOf(std::string_view pkg);

// The plug-in bundles a package installed, and the disabled counterpart of each: every place that
// must be empty before its receipt may go. A listed file inside a bundle names the bundle too.
std::vector<std::string> bundleLocations(const std::string& pkg);
// The same from a --files listing: each path is cut after its first piece that is a plug-in
// bundle inside a plug-in folder; paths outside bundles give nothing. Order kept, no repeats.
std::vector<std::string> bundlesOf(const std::vector<std::string>& files);

// The readers of the tool's output, separate so they can be tested and fuzzed on their own.
std::set<std::string> parsePkgIds(std::string_view fileInfoOutput);
struct PkgLocation {
    std::string volume = "/";
    std::string location;
};
PkgLocation parsePkgInfo(std::string_view pkgInfoOutput);
std::vector<std::string> parseFiles(std::string_view filesOutput, const PkgLocation& where);
std::vector<std::string> parsePkgs(std::string_view pkgsOutput);

}  // namespace sorvana::Receipts
