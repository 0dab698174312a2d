/*
 * Turns recipes into plug-in bundles on disk under a root folder that stands for a whole Mac
 * volume. A bundle's folder follows from format, scope and the disabled flag; then come its
 * property list, executable, module description and filler files, and last the download mark,
 * which can only reach files that already exist. Identity codes are worked out from the recipe
 * alone, so other code can ask for the same values without reading the bundle. Signers are shared
 * between bundles through a map in the builder. Most write failures throw, while the marking and
 * the tool install answer false.
 */
#include "demo/TreeBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Plist.h"
#include "platform/Xattr.h"

namespace sorvana::demo {

namespace stdfs = std::filesystem;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// The aax case is there to complete the switch: pluginFolder returns that format's folder before
// it gets here.
const char* subfolderOf(Format f) {
    switch (f) {
        case Format::au:
            return "Components";
        case Format::vst2:
            return "VST";
        case Format::vst3:
            return "VST3";
        case Format::clap:
            return "CLAP";
        case Format::aax:
            return "";
    }
    return "";
}

// Takes the first four letters in lower case and skips digits, spaces and signs. Missing places
// are filled from the salt and the current length: "X9" with salt 2 starts as "x", then adds
// letters 3, 4 and 5 counted from a = 0, giving "xdef".
std::string fourCharCode(const std::string& name, std::size_t salt) {
    std::string code;
    for (char c : name)
        if (std::isalpha(static_cast<unsigned char>(c)) && code.size() < 4) code += char(std::tolower(c));
    while (code.size() < 4) code += char('a' + (salt + code.size()) % 26);
    return code;
}

std::string moduleInfo(const BundleRecipe& recipe) {
    // Written by hand, as the SDK's tool does, with comments and trailing commas.
    std::string subs;
    // Each entry brings its own line and comma, so the last one leaves a trailing comma before the
    // closing bracket.
    for (const auto& s : recipe.vst3SubCategories) subs += "\n          \"" + s + "\",";
    // A recipe without a version is described here as 1.0.0, while its Info.plist simply lacks the
    // version key.
    return "{\n"
           "  // Generated module description\n"
           "  \"Name\": \"" +
           recipe.name +
           "\",\n"
           "  \"Version\": \"" +
           recipe.version.value_or("1.0.0") +
           "\",\n"
           "  \"Factory Info\": {\n"
           "    \"Vendor\": \"Demo\",\n"
           "    \"URL\": \"\",\n"
           "    \"E-Mail\": \"\",\n"
           "    \"Flags\": { \"Unicode\": true, \"Classes Discardable\": false, },\n"
           "  },\n"
           "  /* one processor class */\n"
           "  \"Classes\": [\n"
           "    {\n"
           "      \"CID\": \"" +
           vst3ClassIdOf(recipe) +
           "\",\n"
           "      \"Category\": \"Audio Module Class\",\n"
           "      \"Name\": \"" +
           recipe.name +
           "\",\n"
           "      \"Sub Categories\": [" +
           subs +
           "\n      ],\n"
           "      \"Class Flags\": 0,\n"
           "      \"Cardinality\": 2147483647,\n"
           "      \"Snapshots\": [],\n"
           "    },\n"
           "  ],\n"
           "}\n";
}

}  // namespace

// The name's length is the salt, so it only matters for names with fewer than four letters.
std::string auSubtypeOf(const BundleRecipe& recipe) {
    return fourCharCode(recipe.name, recipe.name.size());
}

// With "Maker: Name" the code comes from the maker's first four letters, so bundles of one maker
// share it. A shorter maker borrows from the product: "Air: Verb" gives "airv". Without a
// component name the result is "demo".
std::string auManufacturerOf(const BundleRecipe& recipe) {
    return fourCharCode(recipe.auComponentName.value_or("Demo"), 7);
}

std::string vst3ClassIdOf(const BundleRecipe& recipe) {
    // An ID given in the recipe is returned unchanged, without a check of its length or digits.
    if (!recipe.vst3ClassId.empty()) return recipe.vst3ClassId;
    // Two FNV-1a hashes of the name: stable across runs, different for every name.
    auto hash = [&](std::uint64_t h) {
        // Unsigned bytes keep the result the same whether or not plain char is signed, and the
        // multiplication wraps modulo 2^64 by definition.
        for (unsigned char c : recipe.name) h = (h ^ c) * 1099511628211ULL;
        return h;
    };
    // Two hashes of 16 hex digits each, zero-padded, plus the closing null. The differing start
    // values make the two halves differ.
    char text[33];
    std::snprintf(text, sizeof text, "%016llX%016llX",
                  static_cast<unsigned long long>(hash(14695981039346656037ULL)),
                  static_cast<unsigned long long>(hash(1469598103934665603ULL)));
    return text;
}

TreeBuilder::TreeBuilder(std::string root, std::string user) {
    // Trailing slashes are cut before the home path is built, so "/tmp/tree/" and "/tmp/tree" lead
    // to the same paths.
    paths_.root = std::move(root);
    while (paths_.root.size() > 1 && paths_.root.back() == '/') paths_.root.pop_back();
    paths_.home = paths_.root + "/Users/" + user;
    stdfs::create_directories(paths_.home);
}

TreeBuilder::~TreeBuilder() = default;

std::string TreeBuilder::extensionOf(Format format) {
    switch (format) {
        case Format::au:
            return "component";
        case Format::vst2:
            return "vst";
        case Format::vst3:
            return "vst3";
        case Format::clap:
            return "clap";
        case Format::aax:
            return "aaxplugin";
    }
    return {};
}

std::string TreeBuilder::pluginFolder(Format format, Scope scope, bool disabled) const {
    // This format has one system-wide place, so scope is ignored, and its disabled bundles go to a
    // sibling folder with a suffix.
    if (format == Format::aax) {
        std::string avid = paths_.root + "/Library/Application Support/Avid/Audio/Plug-Ins";
        return disabled ? avid + " (Unused)" : avid;
    }
    std::string base =
        scope == Scope::system ? paths_.root + "/Library/Audio/" : paths_.home + "/Library/Audio/";
    // The disabled folder replaces Plug-Ins as a whole and keeps the format folder below it: a
    // disabled VST3 bundle of the user lands in Library/Audio/Plug-Ins Disabled/VST3 under home.
    base += disabled ? "Plug-Ins Disabled/" : "Plug-Ins/";
    return base + subfolderOf(format);
}

// Makes the nine active folders: four formats in two scopes, plus the single aax one. A disabled
// folder appears when addBundle first needs it.
void TreeBuilder::createPluginFolders() const {
    for (Format f : {Format::au, Format::vst2, Format::vst3, Format::clap})
        for (Scope s : {Scope::system, Scope::user}) stdfs::create_directories(pluginFolder(f, s, false));
    stdfs::create_directories(pluginFolder(Format::aax, Scope::system, false));
}

const DemoSigner& TreeBuilder::signer(const std::string& commonName) {
    // Looking up a new name inserts an empty pointer, filled just below. The signer lives on the
    // heap, so references handed out earlier stay valid as the map grows.
    auto& slot = signers_[commonName];
    if (!slot) slot = std::make_unique<DemoSigner>(commonName);
    return *slot;
}

void TreeBuilder::writeFile(const std::string& path, const std::string& bytes) const {
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void TreeBuilder::addFolder(const std::string& path) const {
    stdfs::create_directories(path);
}

// Steps run in a fixed order, and an exception part-way leaves the files written so far in place.
// Adding the same recipe twice writes over the first bundle.
std::string TreeBuilder::addBundle(const BundleRecipe& recipe) {
    std::string folder = pluginFolder(recipe.format, recipe.scope, recipe.disabled);
    if (!recipe.subfolder.empty()) folder += "/" + recipe.subfolder;
    const std::string ext = recipe.extension.empty() ? extensionOf(recipe.format) : recipe.extension;
    const std::string bundle = folder + "/" + recipe.name + "." + ext;
    const std::string contents = bundle + "/Contents";
    stdfs::create_directories(contents + "/MacOS");
    stdfs::create_directories(contents + "/Resources");

    // The property list and the file in MacOS must agree on this name; otherwise the bundle would
    // look damaged without being asked to.
    const std::string exeName = recipe.name;
    PlistDict info;
    info["CFBundleDevelopmentRegion"] = "English";
    info["CFBundleExecutable"] = exeName;
    if (recipe.bundleID) info["CFBundleIdentifier"] = *recipe.bundleID;
    info["CFBundleInfoDictionaryVersion"] = "6.0";
    info["CFBundleName"] = recipe.name;
    info["CFBundlePackageType"] = "BNDL";
    info["CFBundleSignature"] = "????";
    if (recipe.version) info["CFBundleShortVersionString"] = *recipe.version;
    if (recipe.buildVersion) info["CFBundleVersion"] = *recipe.buildVersion;
    info["LSMinimumSystemVersion"] = "10.13";
    // Depends on the two optional fields and not on the format, so a recipe of another format that
    // sets one gets this entry too.
    if (recipe.auComponentName || recipe.auType) {
        PlistDict component;
        if (recipe.auComponentName) component["name"] = *recipe.auComponentName;
        if (recipe.auType) component["type"] = *recipe.auType;
        component["subtype"] = auSubtypeOf(recipe);
        component["manufacturer"] = auManufacturerOf(recipe);
        component["version"] = std::int64_t(65536);
        component["description"] = recipe.name;
        component["sandboxSafe"] = true;
        info["AudioComponents"] = PlistArray{PlistValue(component)};
    }

    // The default covers both undamaged bundles and those missing their executable; the latter
    // need a sound property list that names the absent file.
    switch (recipe.damage) {
        case Damage::noInfoPlist:
            break;
        case Damage::brokenInfoPlist:
            writeFile(contents + "/Info.plist", "<?xml version=\"1.0\"?>\n<plist><dict><key>CFBundle");
            break;
        default:
            writeFile(
                contents + "/Info.plist",
                platform::serializePlist(PlistValue(info), recipe.binaryPlist ? platform::PlistFormat::binary
                                                                              : platform::PlistFormat::xml));
    }
    // Repeats the package type and signature set in the property list above, and is written for
    // every kind of damage.
    writeFile(contents + "/PkgInfo", "BNDL????");

    // When skipped, the MacOS folder stays behind empty.
    if (recipe.damage != Damage::missingExecutable) {
        ExecutableRecipe exe;
        exe.archs = recipe.archs;
        exe.identifier = recipe.bundleID.value_or(recipe.name);
        exe.padding = recipe.executablePadding;
        exe.adhoc = recipe.adhocSigned;
        exe.unsignedArchs = recipe.unsignedArchs;
        // The builder owns the signer, so the pointer holds throughout the call that makes the
        // executable.
        if (!recipe.signerName.empty()) exe.signer = &signer(recipe.signerName);
        auto bytes = makeExecutable(exe);
        writeFile(contents + "/MacOS/" + exeName, std::string(bytes.begin(), bytes.end()));
        ::chmod((contents + "/MacOS/" + exeName).c_str(), 0755);
    }
    // The sub-categories decide whether the file exists: a class ID alone in the recipe does not
    // produce one.
    if (recipe.format == Format::vst3 && !recipe.vst3SubCategories.empty())
        writeFile(contents + "/Resources/moduleinfo.json", moduleInfo(recipe));

    std::string filler(recipe.extraFileBytes, 'x');
    for (std::size_t i = 0; i < recipe.extraFiles; ++i)
        writeFile(contents + "/Resources/resource-" + std::to_string(i) + ".bin", filler);
    // A file system without extended attributes gives a tree without marks, not a failed build.
    if (recipe.quarantine) quarantine(bundle, *recipe.quarantine);
    return bundle;
}

// Marks the item itself first and gives up if that fails. Later failures inside a folder do not
// stop the walk, and marks already set are not taken back.
bool TreeBuilder::quarantine(const std::string& path, const std::string& value) {
    if (!platform::xattr::set(path, platform::xattr::kQuarantine, value)) return false;
    std::error_code ec;
    // The status is that of a link itself, not its target, so a link to a folder is never walked.
    if (!stdfs::is_directory(stdfs::symlink_status(path, ec))) return true;
    bool all = true;
    for (auto it = stdfs::recursive_directory_iterator(path, ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        // The call stands before "&& all" on purpose: the other way round, one failure would
        // short-circuit and leave the remaining items unmarked.
        all = platform::xattr::set(it->path().string(), platform::xattr::kQuarantine, value).ok() && all;
    }
    // An error while reading folders ends the loop early and has to count as failure as well.
    return all && !ec;
}

// Depends only on its arguments, so trees built twice carry equal marks.
std::string quarantineValue(const std::string& agent, std::size_t serial) {
    static const char digits[] = "0123456789ABCDEF";
    std::string id;
    for (std::size_t i = 0; i < 32; ++i) {
        // Hyphens before digits 8, 12, 16 and 20 give groups of 8, 4, 4, 4 and 12. For serial 0
        // the first group is 0EE04A2C. The id repeats after sixteen serials, while the time keeps
        // moving.
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += digits[(serial * 7 + i * 13 + i * i) % 16];
    }
    char stamp[16];
    // Each serial is one day, 86400 seconds, later than the one before: serial 1 gives 65a15180.
    std::snprintf(stamp, sizeof stamp, "%08llx",
                  static_cast<unsigned long long>(0x65a00000ULL + serial * 86400));
    return "0083;" + std::string(stamp) + ";" + agent + ";" + id;
}

// The helper's path is fixed when this code is compiled, so a helper moved afterwards is not found
// and the answer is false.
bool installXattrStandIn(const std::string& root) {
    std::error_code ec;
    const stdfs::path helper = SORVANA_XATTR_HELPER;
    const stdfs::path tool = stdfs::path(root) / "usr/bin/xattr";
    if (!stdfs::is_regular_file(helper, ec)) return false;
    stdfs::create_directories(tool.parent_path(), ec);
    if (ec) return false;
    // Without the overwrite option, a second install into the same tree would fail because the
    // file exists.
    stdfs::copy_file(helper, tool, stdfs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    stdfs::permissions(tool,
                       stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                           stdfs::perms::others_read | stdfs::perms::others_exec,
                       ec);
    return !ec;
}

}  // namespace sorvana::demo
