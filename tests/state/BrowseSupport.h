/*
 * Builds plug-in products as plain values, without touching the disk. A B gathers the state of one
 * bundle through chained setters, and product() copies a list of them into a product, giving each
 * bundle its name and path. Until then a B has neither, because both depend on the product. The
 * two list helpers reduce a result to strings that a test can compare.
 */
#pragma once
// Products made in memory for the sidebar, table and export tests: only what those rules read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"

namespace sorvana::test {

// One bundle of a product: a VST3 of unknown kind, enabled, universal, in the user's folders,
// unless told otherwise.
class B {
public:
    // Not explicit, so a plain PluginFormat can stand in a specs list where a B is expected.
    B(PluginFormat format = PluginFormat::vst3, PluginKind kind = PluginKind::unknown) {
        bundle.format = format;
        bundle.kind = kind;
        bundle.archs = {"arm64", "x86_64"};
        bundle.scope = PluginScope::user;
    }
    // The comma expression assigns first and then yields this same object, which is what lets the
    // calls be chained.
    B& disabled() { return bundle.isDisabled = true, *this; }
    B& damaged() { return bundle.isDamaged = true, *this; }
    B& quarantined() { return bundle.isQuarantined = true, *this; }
    B& armUnsigned() { return bundle.isArmUnsigned = true, *this; }
    B& archs(std::vector<std::string> a) { return bundle.archs = std::move(a), *this; }
    B& version(std::string v) { return bundle.version = std::move(v), *this; }
    B& size(std::int64_t n) { return bundle.size = n, *this; }
    B& system() { return bundle.scope = PluginScope::system, *this; }
    B& file(std::string name) { return fileName = std::move(name), *this; }

    PluginBundle bundle;
    std::string fileName;  // default: the product's name with the format's extension
};

inline PluginProduct product(const std::string& name, const std::string& vendor, std::vector<B> specs,
                             std::string id = {}) {
    PluginProduct p;
    // The name serves as the id when none is given, so products that share a name need ids of
    // their own to be told apart.
    p.id = id.empty() ? name : std::move(id);
    p.name = name;
    p.vendor = vendor;
    for (const B& s : specs) {
        PluginBundle b = s.bundle;
        b.name = name;
        const std::string root = b.scope == PluginScope::system ? "/Library/Audio/Plug-Ins/"
                                                                : "/Users/ann/Library/Audio/Plug-Ins/";
        // A given file name replaces the whole last piece, extension included.
        b.url = root + PluginFormats::rawValue(b.format) + "/" +
                (s.fileName.empty() ? name + "." + PluginFormats::fileExtension(b.format) : s.fileName);
        p.bundles.push_back(std::move(b));
    }
    return p;
}

// Order and repeats are kept, so a test can check sorting as well as content.
inline std::vector<std::string> namesOf(const std::vector<PluginProduct>& products) {
    std::vector<std::string> names;
    for (const auto& p : products) names.push_back(p.name);
    return names;
}

inline std::vector<std::string> idsOf(const std::vector<PluginProduct>& products) {
    std::vector<std::string> ids;
    for (const auto& p : products) ids.push_back(p.id);
    return ids;
}

}  // namespace sorvana::test
