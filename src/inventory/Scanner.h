#pragma once
// The scan of the plug-in folders into bundle records, and the grouping of bundles into products.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"
#include "platform/StopToken.h"

namespace sorvana::Scanner {

inline constexpr std::array<std::string_view, 10> genericDomains = {
    "yourcompany", "mycompany",   "juce",   "example", "manufacturer",
    "company",     "companyname", "vendor", "plugin",  "test"};

inline constexpr std::array<std::string_view, 29> topLevelDomains = {
    "com", "net", "org", "de", "fr", "uk", "io", "audio", "co", "it", "nl", "se", "ch",   "at", "jp",
    "dk",  "fi",  "no",  "be", "es", "ca", "au", "ru",    "pl", "cz", "us", "eu", "info", "app"};

// Threads that read bundles at once. Reading is mostly the kernel's work on the file table and the
// folder caches that every thread of the process shares: past this many a scan grows no shorter and
// costs far more processor time (10,000 bundles on 15 cores: six threads take a quarter of du's
// time for 1.3 times its processor time; fifteen take no less time for 2.5 to 3 times).
inline constexpr unsigned kScanThreads = 6;

// What scans learnt from the files they read, handed from one scan to the next, so that a rescan
// reads again only the Info.plist, module description and executable whose stamp (device, inode,
// size, modification and change times) differs. A file last changed less than `settle` before a
// scan began is not remembered: a second change within the same tick of its file system's clock
// would leave the stamp as it was. One scan uses it at a time; a scan that finds it in use reads
// everything. What a scan did not meet again is forgotten.
// `file`, when given, keeps the memory from one run to the next: the first scan reads it, and each
// scan that changed the memory writes it again (whole, in one step).
class ScanMemory {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::seconds kSettle{2};
    explicit ScanMemory(std::string file = {}, std::chrono::nanoseconds settle = kSettle, Clock now = {});
    ~ScanMemory();
    ScanMemory(const ScanMemory&) = delete;
    ScanMemory& operator=(const ScanMemory&) = delete;
    // Files remembered, and those the last scan took from the memory rather than read; both wait
    // for a scan that is using the memory.
    std::size_t size() const;
    std::size_t reusedLastScan() const;

    struct Impl;

private:
    friend std::vector<PluginBundle> scan(const std::vector<PluginRoot>& roots, ScanMemory* memory,
                                          platform::StopToken stop);
    std::unique_ptr<Impl> impl_;
};

// The memory's file in the configured home's Library/Caches/Sorvana.
std::string defaultMemoryFile();

// Every bundle of every root, in root order (active folder, then disabled folder), in the order
// found. Blocks until all bundles are read; reads them on up to kScanThreads worker threads.
// Once `stop` is asked, no further bundle is read and the scan answers nothing, leaving the memory
// as it was: some of the folders are no inventory.
std::vector<PluginBundle> scanAll(ScanMemory* memory = nullptr, platform::StopToken stop = {});

// The same over an explicit list of roots.
std::vector<PluginBundle> scan(const std::vector<PluginRoot>& roots, ScanMemory* memory = nullptr,
                               platform::StopToken stop = {});

// Bundles with the given lower-case extension up to four folder levels below `dir`; never enters
// a found bundle, any other package, or a linked folder; hidden items are skipped.
std::vector<std::string> findBundles(const std::string& dir, const std::string& ext);

// Reads one bundle; never fails, what cannot be read is left empty.
PluginBundle readBundle(const std::string& url, const PluginRoot& root, bool disabled);

PluginKind kindForAUType(std::string_view type);
PluginKind vst3Kind(const std::string& bundleURL);
std::optional<std::string> vendorFromBundleID(const std::optional<std::string>& id);

// Architecture endings removed from bundle names before grouping, tried in this order.
inline constexpr std::array<std::string_view, 5> architectureSuffixes = {"(x64)", "_x64", " x64", "(64-bit)",
                                                                         " 64-bit"};

// The grouping key of a bundle name: architecture endings removed, then normalised.
std::string productKey(const std::string& name);

// One product per key, bundles in product order, one spelling per maker across all products.
// Products come in the order their keys were first met, so grouping is reproducible.
std::vector<PluginProduct> group(const std::vector<PluginBundle>& bundles);

// The maker of bundles already in product order: Audio Unit maker, else signer, else domain,
// else "Unknown" in the current language.
std::string bestVendor(const std::vector<PluginBundle>& bundles);

// The order of bundles inside a product: enabled first, then by format rank, then by path.
bool bundleOrder(const PluginBundle& a, const PluginBundle& b);

}  // namespace sorvana::Scanner

namespace sorvana {

// Case and accents folded, letters and digits only: "Ünïcödé Synth" -> "unicodesynth".
std::string normalizeToken(std::string_view s);

}  // namespace sorvana
