#pragma once
// The scan of the plug-in folders into bundle records, and the grouping of bundles into products.
#include "inventory/Model.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::Scanner {

inline constexpr std::array<std::string_view, 10> genericDomains = {
    "yourcompany", "mycompany", "juce", "example", "manufacturer",
    "company", "companyname", "vendor", "plugin", "test"};

inline constexpr std::array<std::string_view, 29> topLevelDomains = {
    "com", "net", "org", "de", "fr", "uk", "io", "audio", "co", "it", "nl", "se", "ch", "at", "jp",
    "dk", "fi", "no", "be", "es", "ca", "au", "ru", "pl", "cz", "us", "eu", "info", "app"};

// Every bundle of every root, in root order (active folder, then disabled folder), in the order
// found. Blocks until all bundles are read; reads them on all worker threads.
std::vector<PluginBundle> scanAll();

// The same over an explicit list of roots.
std::vector<PluginBundle> scan(const std::vector<PluginRoot>& roots);

// Bundles with the given lower-case extension up to four folder levels below `dir`; never enters
// a found bundle, any other package, or a linked folder; hidden items are skipped.
std::vector<std::string> findBundles(const std::string& dir, const std::string& ext);

// Reads one bundle; never fails, what cannot be read is left empty.
PluginBundle readBundle(const std::string& url, const PluginRoot& root, bool disabled);

PluginKind kindForAUType(std::string_view type);
PluginKind vst3Kind(const std::string& bundleURL);
std::optional<std::string> vendorFromBundleID(const std::optional<std::string>& id);

}  // namespace sorvana::Scanner
