#pragma once
// Builds Mac-shaped folder trees for the demo, the tests and the benchmarks: plug-in bundles of
// every format and scope with real property lists, module descriptions, Mach-O executables and
// code signatures.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/MachOWriter.h"

namespace sorvana::demo {

enum class Format { vst3, au, clap, vst2, aax };
enum class Scope { system, user };

enum class Damage {
    none,
    missingExecutable,  // Info.plist names an executable that is not there
    noInfoPlist,        // no Contents/Info.plist at all
    brokenInfoPlist,    // Contents/Info.plist is not a property list
};

struct BundleRecipe {
    Format format = Format::vst3;
    Scope scope = Scope::system;
    bool disabled = false;
    std::string subfolder;  // folders between the plug-in root and the bundle
    std::string name;       // file name without extension
    std::string extension;  // empty: the format's own
    std::optional<std::string> bundleID;
    std::optional<std::string> version;          // CFBundleShortVersionString
    std::optional<std::string> buildVersion;     // CFBundleVersion
    std::optional<std::string> auComponentName;  // "Maker: Name" of the first AudioComponents entry
    std::optional<std::string> auType;           // "aumu", "aufx", ...
    std::vector<std::string> vst3SubCategories;  // moduleinfo.json "Sub Categories"; empty: no file
    std::string vst3ClassId;                     // moduleinfo.json "CID"; empty: one made from the name
    std::vector<Arch> archs = {Arch::arm64, Arch::x86_64};
    std::string signerName;  // certificate common name; empty: unsigned
    bool adhocSigned = false;
    std::vector<Arch> unsignedArchs;  // slices left unsigned even when the others are signed
    // The download mark's value on the bundle and everything in it, as an archive tool leaves it;
    // none: not quarantined.
    std::optional<std::string> quarantine;
    bool binaryPlist = false;
    Damage damage = Damage::none;
    std::size_t extraFiles = 0;  // resource files, to give the bundle weight
    std::size_t extraFileBytes = 512;
    std::size_t executablePadding = 0;
};

// The identities a bundle of this recipe declares, as a project that uses it records them: the Audio
// Unit's subtype and manufacturer codes and the VST3 class ID.
std::string auSubtypeOf(const BundleRecipe& recipe);
std::string auManufacturerOf(const BundleRecipe& recipe);
std::string vst3ClassIdOf(const BundleRecipe& recipe);

struct DemoPaths {
    std::string root;
    std::string home;
};

class TreeBuilder {
public:
    // `root` is the system root folder; the home folder is root/Users/<user>.
    explicit TreeBuilder(std::string root, std::string user = "musician");
    ~TreeBuilder();

    const std::string& root() const { return paths_.root; }
    const std::string& home() const { return paths_.home; }

    // Writes one bundle and answers its path.
    std::string addBundle(const BundleRecipe& recipe);

    // The folder a bundle of this format and scope lives in (active or disabled).
    std::string pluginFolder(Format format, Scope scope, bool disabled) const;

    // Creates the plug-in folders of every root (active and disabled), as a fresh Mac has most of them.
    void createPluginFolders() const;

    // One signing identity per common name, made on first use and kept for the builder's life.
    const DemoSigner& signer(const std::string& commonName);

    static std::string extensionOf(Format format);

    // Writes a plain file (parents created) or creates a folder, for the files around plug-ins.
    void writeFile(const std::string& path, const std::string& bytes) const;
    void addFolder(const std::string& path) const;

    // Puts the download mark on the item and, for a folder, on everything in it (links are left
    // alone). False when the file system refuses extended attributes.
    static bool quarantine(const std::string& path, const std::string& value);

private:
    DemoPaths paths_;
    std::map<std::string, std::unique_ptr<DemoSigner>> signers_;
};

// The demo inventory of about sixty products from a dozen makers, with disabled, damaged, hidden,
// deep, Intel-only and redundant bundles, and what a real Mac has around them: presets, support
// folders, preferences, caches, logs, services, an application, documents, installer receipts
// (also of uninstalled plug-ins) and the package-tool stand-in. Answers the number of bundles.
std::size_t buildDemoInventory(TreeBuilder& builder);

// A large tree for benchmarks: `bundles` bundles spread over all roots, each with about
// `filesPerBundle` files.
std::size_t buildBenchInventory(TreeBuilder& builder, std::size_t bundles, std::size_t filesPerBundle);

// A tree for the leftover scan: `packages` installer receipts over many makers (one for about six
// packages) and the package-tool stand-in. Some plug-ins are installed, some disabled, some gone
// with their support files, presets and preferences left behind or gone entirely, some packages
// hold presets only; the makers share a licence folder, and a few makers have nothing installed.
// Answers the number of packages.
std::size_t buildLeftoverInventory(TreeBuilder& builder, std::size_t packages);

// Music/Projects in the home folder: a few projects of each DAW using demo products, one plug-in
// that is not installed and one that ships with the DAW. Answers the number of projects.
std::size_t addDemoProjects(TreeBuilder& builder);

// A download mark as the Mac writes it: flags, time, the application that downloaded, an id.
std::string quarantineValue(const std::string& agent, std::size_t serial);

// Writes ROOT/usr/bin/xattr, the stand-in for the Mac's tool: -d NAME PATH... and -w NAME VALUE
// PATH..., with -r (folders all through), -s (links themselves: always so here) and -x (the value
// in hexadecimal). Attribute names are the Mac's. False when it cannot be written or its helper
// program is not found.
bool installXattrStandIn(const std::string& root);

// Builds the demo tree once in the user's cache folder (rebuilt when its layout version changes)
// and answers its root and home. An error text when it cannot be written.
struct DemoTree {
    std::string root;
    std::string home;
    std::string error;
};
DemoTree ensureDemoTree();

}  // namespace sorvana::demo
