/*
 * Writes made-up macOS trees with plug-in bundles, installer receipts, support files and projects
 * through a TreeBuilder. ensureDemoTree keeps one demo in the cache folder and has
 * buildDemoInventory fill it; two further builders make trees of a requested size for many bundles
 * or many packages. Most variety comes from remainders of running indexes over fixed tables, with
 * no random numbers, so a change to a table or to the order of calls shifts versions, sizes,
 * folders and receipts of what follows. Bundles come first, since the receipts are made from the
 * paths they were given.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "demo/ProjectWriter.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "platform/Plist.h"

namespace sorvana::demo {

namespace stdfs = std::filesystem;

namespace {

// Relative to the root and without a leading slash, as receipts record paths. Several unrelated
// receipts name this one file, so it belongs to no single product.
constexpr const char* kLicenceSystemFile = "Library/Application Support/Tessera Licensing/Tessera.conf";

// One invented maker, from which baseRecipe derives the identifiers, signer and component names of
// its bundles.
struct Maker {
    const char* name;       // as the Audio Unit names it
    const char* legalName;  // as the certificate names it
    const char* domain;     // bundle identifier prefix
    std::vector<Arch> archs;
    std::vector<std::pair<const char*, const char*>> products;  // name, kind ("inst", "fx", "midi")
};

// The order matters: other functions pick makers by position, such as 3 for Studio Lumen, 7 for
// Fjord Audio and 11 for Humble Bee, and a product's place in the whole list decides its formats.
// Append new makers at the end. The static list lives as long as the program, so pointers to its
// entries stay valid.
const std::vector<Maker>& makers() {
    static const std::vector<Maker> list = {
        {"Acme Audio",
         "Acme Audio GmbH",
         "com.acmeaudio",
         {Arch::x86_64, Arch::arm64},
         {{"Big Synth", "inst"},
          {"Tape Echo", "fx"},
          {"Warm Comp", "fx"},
          {"Glass Keys", "inst"},
          {"Filter-Q 3", "fx"},
          {"Arp Forge", "midi"}}},
        {"Northwind Sound",
         "Northwind Sound, LLC",
         "com.northwindsound",
         {Arch::arm64, Arch::x86_64},
         {{"Gale Reverb", "fx"},
          {"Drift Pad", "inst"},
          {"Squall Drive", "fx"},
          {"Breeze EQ", "fx"},
          {"Doldrums", "fx"}}},
        {"Polar Bits",
         "Polar Bits Oy",
         "fi.polarbits",
         {Arch::arm64},
         {{"Aurora", "inst"}, {"Tundra Bass", "inst"}, {"Permafrost", "fx"}, {"Icefield", "fx"}}},
        {"Studio Lumen",
         "Studio Lumen Ltd",
         "com.studiolumen",
         {Arch::x86_64, Arch::arm64},
         {{"Lumen Verb", "fx"},
          {"Prism Chorus", "fx"},
          {"Halo Strings", "inst"},
          {"Flare Limiter", "fx"},
          {"Beam Gate", "fx"}}},
        {"Valvetone",
         "Valvetone Inc.",
         "com.valvetone",
         {Arch::x86_64, Arch::arm64},
         {{"VT-1 Preamp", "fx"},
          {"VT-2 Channel", "fx"},
          {"Tube Saturator", "fx"},
          {"Vari-Mu", "fx"},
          {"Valve Organ", "inst"}}},
        {"Orbital Instruments",
         "Orbital Instruments B.V.",
         "nl.orbitalinstruments",
         {Arch::x86_64, Arch::arm64},
         {{"Perigee", "inst"},
          {"Apogee Delay", "fx"},
          {"Satellite", "inst"},
          {"Eclipse", "fx"},
          {"Moonbase Drums", "inst"}}},
        {"Kiwi DSP",
         "Kiwi DSP Pty Ltd",
         "com.kiwidsp",
         {Arch::x86_64},
         {{"Kea Phaser", "fx"},
          {"Tui Flanger", "fx"},
          {"Synth (x64)", "inst"},
          {"Synth", "inst"},
          {"Pohutukawa", "fx"}}},
        {"Fjord Audio",
         "Fjord Audio AB",
         "se.fjordaudio",
         {Arch::arm64, Arch::x86_64},
         {{"Skerry Compressor", "fx"},
          {"Fika Tape", "fx"},
          {"Norrsken", "inst"},
          {"Vinter Bells", "inst"},
          {"Stilla", "fx"}}},
        {"Bruma Suoni",
         "Bruma Suoni S.r.l.",
         "it.brumasuoni",
         {Arch::x86_64, Arch::arm64},
         {{"Nebbia", "fx"},
          {"Scirocco Synth", "inst"},
          {"Campanile", "inst"},
          {"Laguna Delay", "fx"},
          {"Ünïcödé Synth", "inst"}}},
        {"Kobold Klang",
         "Kobold Klang UG",
         "de.koboldklang",
         {Arch::i386, Arch::x86_64},
         {{"Grummel Bass", "inst"}, {"Zwerg Comp", "fx"}, {"Stollen Hall", "fx"}, {"Bergwerk", "fx"}}},
        {"Tessera Labs",
         "Tessera Labs SAS",
         "fr.tesseralabs",
         {Arch::x86_64, Arch::arm64},
         {{"Mosaic Sampler", "inst"}, {"Tile Slicer", "fx"}, {"Grout", "fx"}, {"Chord Tessellator", "midi"}}},
        {"Humble Bee",
         "",
         "com.yourcompany",
         {Arch::x86_64, Arch::arm64},
         {{"Buzz Distortion", "fx"}, {"Honeycomb", "inst"}, {"Pollen Gate", "fx"}}},
    };
    return list;
}

// Builds a certificate name with a ten-character team id from the maker's letters in capitals,
// filled up with digits that follow the position: "Kiwi DSP" gives KIWIDSP and then 789. A maker
// without a legal name yields an empty signer, which is how Humble Bee's bundles come to have
// none.
std::string signerFor(const Maker& m) {
    if (!*m.legalName) return {};
    std::string team;
    for (const char* p = m.name; *p && team.size() < 10; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) team += char(std::toupper(*p));
    while (team.size() < 10) team += char('0' + team.size());
    return std::string("Developer ID Application: ") + m.legalName + " (" + team + ")";
}

// Reduces a name to lower-case letters and digits for identifiers: "Filter-Q 3" becomes
// "filterq3". It works byte by byte, so in the default C locale accented letters are dropped.
// Should nothing remain, "plugin" keeps the identifier from ending in an empty part.
std::string compact(const std::string& name) {
    std::string s;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) s += char(std::tolower(c));
    return s.empty() ? "plugin" : s;
}

// The formats and scope of the j-th product of a maker: most products come in several formats,
// a few for the user only.
struct Layout {
    std::vector<Format> formats;
    Scope scope;
};

// Spreads versions by remainders: index 1 gives 1+1, 1 and 1, that is "2.1.1". baseRecipe uses the
// same formula with a serial per bundle.
std::string productVersion(std::size_t index) {
    return std::to_string(1 + index % 4) + "." + std::to_string(index % 10) + "." + std::to_string(index % 3);
}

// Repeats five layouts, 13 bundles for every five products. The argument is a running number over
// all makers, not the place within one maker: Aurora, the first product of Polar Bits, is number
// 11 and gets layout 1.
Layout layoutFor(std::size_t j) {
    switch (j % 5) {
        case 0:
            return {{Format::vst3, Format::au, Format::vst2, Format::clap}, Scope::system};
        case 1:
            return {{Format::vst3, Format::au}, Scope::system};
        case 2:
            return {{Format::au, Format::vst2}, Scope::user};
        case 3:
            return {{Format::vst3, Format::au, Format::aax}, Scope::system};
        default:
            return {{Format::clap, Format::vst3}, Scope::user};
    }
}

// Fills in a complete, intact recipe that callers then alter. The serial only varies version,
// build number, plist form and sizes; name, identifier and signer do not depend on it. Serial 7
// gives version 4.7.1, build 107, 5 extra files of 2048 bytes and a padding of 73728.
BundleRecipe baseRecipe(const Maker& m, const std::string& product, const char* kind, Format f,
                        std::size_t serial) {
    BundleRecipe s;
    s.format = f;
    s.name = product;
    // Ends in the format's extension, so the bundles of one product have different identifiers.
    s.bundleID = std::string(m.domain) + "." + compact(product) + "." + TreeBuilder::extensionOf(f);
    s.version =
        std::to_string(1 + serial % 4) + "." + std::to_string(serial % 10) + "." + std::to_string(serial % 3);
    s.buildVersion = std::to_string(100 + serial);
    s.archs = m.archs;
    s.signerName = signerFor(m);
    s.binaryPlist = serial % 3 == 0;
    s.extraFiles = 3 + serial % 5;
    s.extraFileBytes = 2048 + (serial % 7) * 4096;
    s.executablePadding = 16384 + (serial % 11) * 8192;
    // Copied into a string so that the comparisons below look at the text and not at pointers.
    const std::string k = kind;
    if (f == Format::au) {
        s.auComponentName = std::string(m.name) + ": " + product;
        // The Audio Unit type codes for instruments, MIDI processors and effects; an unknown kind
        // counts as an effect.
        s.auType = k == "inst" ? "aumu" : k == "midi" ? "aumi" : "aufx";
    }
    // MIDI products get no VST3 categories, since the two choices here are only instrument and
    // effect.
    if (f == Format::vst3 && k != "midi")
        s.vst3SubCategories = {k == "inst" ? "Instrument" : "Fx", k == "inst" ? "Synth" : "Dynamics"};
    return s;
}

// A product with the places of its bundles, filled while they are written and read later when its
// receipt is made. The pointer refers to the static makers() list.
struct DemoProduct {
    const Maker* maker;
    std::string name;
    std::vector<std::string> bundles;  // physical paths
};

// Strips the root and its slash. The slash is part of the comparison, so "/tmp/demo2/x" does not
// count as lying in "/tmp/demo". A path outside the root comes back unchanged, which callers can
// use as the sign of it.
std::string relativeToRoot(const TreeBuilder& b, const std::string& path) {
    return path.compare(0, b.root().size() + 1, b.root() + "/") == 0 ? path.substr(b.root().size() + 1)
                                                                     : path;
}

// Where the installer put a bundle: the user may have disabled it since, the receipt does not know.
std::string installedPlace(std::string relative) {
    // Turns "Library/Audio/Plug-Ins (Unused)/VST3/X.vst3" into
    // "Library/Audio/Plug-Ins/VST3/X.vst3". A path with neither folder stays as it is.
    for (const auto& [disabled, active] :
         {std::pair<std::string, std::string>{"/Plug-Ins Disabled/", "/Plug-Ins/"},
          {"/Plug-Ins (Unused)/", "/Plug-Ins/"}})
        if (auto at = relative.find(disabled); at != std::string::npos)
            relative.replace(at, disabled.size(), active);
    return relative;
}

// The files an installer records for a bundle: the property list always, the executable mostly.
void recordBundle(std::vector<std::string>& files, const std::string& relative, bool infoPlistOnly) {
    files.push_back(relative + "/Contents/Info.plist");
    if (!infoPlistOnly) {
        files.push_back(relative + "/Contents/PkgInfo");
        // The executable is expected under the bundle's name without its extension: "Big
        // Synth.vst3" holds "Big Synth".
        files.push_back(relative + "/Contents/MacOS/" + stdfs::path(relative).stem().string());
    }
}

void addProductSurroundings(TreeBuilder& b, const DemoProduct& p, std::size_t index) {
    // The index is the product's place in the whole list, the same number that chose its layout.
    // Its remainders decide which files surround it: product 3 gets user settings, user presets
    // and system presets, but no factory support folder and no cache.
    const Maker& m = *p.maker;
    const std::string home = b.home(), root = b.root(),
                      prefix = std::string(m.domain) + "." + compact(p.name);
    const std::string supportRel = std::string("Library/Application Support/") + m.name + "/" + p.name;
    if (index % 2 == 0) b.writeFile(root + "/" + supportRel + "/Factory/Default.preset", "preset");
    if (index % 3 == 0)
        b.writeFile(home + "/Library/Application Support/" + m.name + "/" + p.name + "/settings.xml",
                    "<settings/>");
    if (index % 2 == 1)
        b.writeFile(home + "/Library/Audio/Presets/" + m.name + "/" + p.name + "/Init.aupreset", "aupreset");
    if (index % 7 == 3)
        b.writeFile(root + "/Library/Audio/Presets/" + m.name + "/" + p.name + "/Factory.aupreset",
                    "aupreset");
    // Every product has preferences, named by maker domain and compacted name without a format, so
    // all of its bundles share them.
    platform::PlistDict prefs{{"WindowScale", 1.25}, {"LastPreset", "Init"}};
    b.writeFile(home + "/Library/Preferences/" + prefix + ".plist",
                platform::serializePlist(prefs, platform::PlistFormat::binary));
    if (index % 4 == 0)
        b.writeFile(home + "/Library/Caches/" + prefix + "/cache.db", std::string(4096, '\0'));

    // Most products came from an installer; some receipts list only the bundles' property lists,
    // some were installed relative to the plug-in folder.
    if (index % 3 == 2) return;
    ReceiptRecipe receipt;
    receipt.id = std::string(m.domain) + ".pkg." + compact(p.name);
    receipt.version = "1." + std::to_string(index % 10);
    // Spaces the installations a day apart (86400 seconds) in product order; the cast makes the
    // product a 64-bit one.
    receipt.installTime = 1650000000 + std::int64_t(index) * 86400;
    // True for products 1, 6, 11 and so on, which also have the layout of VST3 and Audio Unit in
    // the system folders, so there is always something to record.
    const bool relativeLocation = index % 5 == 1;
    const std::string pluginsRel = "Library/Audio/Plug-Ins";
    for (const auto& bundle : p.bundles) {
        // The root goes first and the disabled folder is undone second, so a disabled bundle is
        // recorded at its enabled place.
        std::string rel = installedPlace(relativeToRoot(b, bundle));
        if (rel == bundle || rel.rfind("Users/", 0) == 0)
            continue;  // user bundles are not installed by packages
        if (relativeLocation) {
            // Paths in such a receipt count from its location, so the folder is cut off the front:
            // "VST3/X.vst3/Contents/Info.plist". A bundle elsewhere could not be expressed that
            // way and is left out.
            if (rel.rfind(pluginsRel + "/", 0) != 0) continue;
            rel = rel.substr(pluginsRel.size() + 1);
        }
        recordBundle(receipt.files, rel, index % 4 == 0);
    }
    // The preset lies outside the plug-in folder, so a receipt with a relative location does not
    // list it, though the file exists on disk: product 6 is such a case. The test for even indexes
    // must agree with the one that writes the preset above.
    if (relativeLocation)
        receipt.location = pluginsRel;
    else if (index % 2 == 0)
        receipt.files.push_back(supportRel + "/Factory/Default.preset");
    // A licence system that several makers' installers bring along.
    if (index % 6 == 0 && !relativeLocation) {
        receipt.files.push_back(kLicenceSystemFile);
        b.writeFile(root + "/" + kLicenceSystemFile, "server = localhost\n");
    }
    // Product 9 has user bundles only and an odd index, so nothing was collected and it gets no
    // receipt. Product 12 is also for the user only, but its receipt still lists the preset and
    // the licence file without any bundle.
    if (!receipt.files.empty()) writeReceipt(root, receipt);
}

// Files that belong to a maker rather than to one product. The index is the maker's place in
// makers(): Acme Audio, at 0, gets a launch agent, a helper, a manager application and a Documents
// folder, but neither a shared library nor a Music folder.
void addMakerSurroundings(TreeBuilder& b, const Maker& m, std::size_t index) {
    const std::string home = b.home(), root = b.root(), domain = m.domain;
    b.writeFile(home + "/Library/Logs/" + m.name + "/" + m.name + ".log", "started\n");
    platform::PlistDict licence{{"Licensee", "Demo User"}, {"Serial", "0000-1111"}};
    // Named after the maker's domain alone, without a product, so no single plug-in can claim it
    // by its identifier.
    b.writeFile(root + "/Library/Preferences/" + domain + ".licence.plist",
                platform::serializePlist(licence, platform::PlistFormat::xml));
    if (index % 2 == 0) {
        platform::PlistDict agent{{"Label", domain + ".licensed"}, {"RunAtLoad", true}};
        b.writeFile(root + "/Library/LaunchAgents/" + domain + ".licensed.plist",
                    platform::serializePlist(agent, platform::PlistFormat::xml));
    }
    if (index % 3 == 0)
        b.writeFile(root + "/Library/PrivilegedHelperTools/" + domain + ".helper", "#!/bin/sh\n");
    if (index % 4 == 0) {
        platform::PlistDict app{{"CFBundleIdentifier", domain + ".manager"},
                                {"CFBundleName", std::string(m.name) + " Manager"}};
        b.writeFile(root + "/Applications/" + m.name + " Manager.app/Contents/Info.plist",
                    platform::serializePlist(app, platform::PlistFormat::xml));
    }
    if (index % 5 == 0) b.writeFile(home + "/Documents/" + m.name + "/Read Me.txt", "Thank you\n");
    if (index % 3 == 1)
        b.addFolder(root + "/Users/Shared/" + m.name + "/" + m.products.front().first + " Library");
    if (index % 4 == 1) b.addFolder(home + "/Music/" + m.name + "/Samples");
}

// What uninstalled plug-ins leave behind: receipts whose bundles are gone (with support folders and
// presets, or with nothing at all), preset folders of products that no longer exist, and what must
// never be taken for leftovers: a plug-in that is only disabled (Doldrums, whose receipt names its
// enabled place), a package of presets only, the system's own packages and Apple's preset folder.
void addLeftovers(TreeBuilder& b) {
    const std::string root = b.root(), home = b.home();
    // Writes the files that survived and then the receipt. What the receipt names but onDisk
    // leaves out, chiefly the bundles, is what counts as gone. Callers pass entries of
    // receipt.files by position, so inserting a path into a list means checking those positions.
    auto keep = [&](const ReceiptRecipe& receipt, const std::vector<std::string>& onDisk) {
        for (const std::string& file : onDisk) b.writeFile(root + "/" + file, "leftover " + file + "\n");
        writeReceipt(root, receipt);
    };
    const std::string support = "Library/Application Support/";

    // A maker still installed: its folder stays, the product's own folders go.
    ReceiptRecipe glacier;
    glacier.id = "fi.polarbits.pkg.glacierreverb";
    glacier.version = "0.9.3";
    glacier.files = {"Library/Audio/Plug-Ins/Components/Glacier Reverb.component/Contents/Info.plist",
                     "Library/Audio/Plug-Ins/VST3/Glacier Reverb.vst3/Contents/Info.plist",
                     support + "Polar Bits/Glacier Reverb/Impulses/Hall.wav",
                     "Library/Audio/Presets/Polar Bits/Glacier Reverb/Cathedral.aupreset"};
    // Put at the end, so the positions 2 and 3 used below still mean the support file and the
    // preset.
    glacier.files.push_back(kLicenceSystemFile);
    keep(glacier, {glacier.files[2], glacier.files[3]});
    // Replaces the short text that keep() has just written with 8192 bytes, so the leftover has a
    // noticeable size. It has to come after keep(), which would overwrite it.
    b.writeFile(root + "/" + support + "Polar Bits/Glacier Reverb/Impulses/Hall.wav", std::string(8192, 'w'));

    // Beside the installed products' folders and a licence folder they all use.
    ReceiptRecipe maestrale;
    maestrale.id = "it.brumasuoni.pkg.maestrale";
    maestrale.files = {"Library/Audio/Plug-Ins/VST3/Maestrale.vst3/Contents/Info.plist",
                       "Library/Audio/Plug-Ins/Components/Maestrale.component/Contents/Info.plist",
                       support + "Bruma Suoni/Maestrale/Patches/Libeccio.patch",
                       support + "Bruma Suoni/Common/Licenze/bruma.lic"};
    // The licence in the Common folder stays on disk beside the product's own patch, though only
    // this receipt names it.
    keep(maestrale, {maestrale.files[2], maestrale.files[3]});

    // A maker with nothing installed any more: its folders go whole.
    ReceiptRecipe ghost;
    ghost.id = "com.retrovendor.pkg.tapeghost";
    ghost.version = "2.1";
    ghost.files = {"Library/Audio/Plug-Ins/VST3/Tape Ghost.vst3/Contents/Info.plist",
                   "Library/Audio/Plug-Ins/Components/Tape Ghost.component/Contents/Info.plist",
                   "Library/Audio/Plug-Ins/VST/Tape Ghost.vst/Contents/Info.plist",
                   support + "Retro Vendor/Tape Ghost/Tapes/Reel 1.wav",
                   support + "Retro Vendor/Common/licence.key",
                   "Library/Preferences/com.retrovendor.tapeghost.plist",
                   "Users/Shared/Retro Vendor/Tape Ghost Manual.pdf",
                   kLicenceSystemFile};
    // Position 7, the shared licence system file, is not written here: it is on disk already
    // through the installed products whose receipts also name it.
    keep(ghost, {ghost.files[3], ghost.files[4], ghost.files[5], ghost.files[6]});

    // Removed with its files; only the receipt is left.
    ReceiptRecipe moa;
    moa.id = "com.kiwidsp.pkg.moapitch";
    moa.files = {"Library/Audio/Plug-Ins/VST3/Moa Pitch.vst3/Contents/Info.plist",
                 "Library/Audio/Plug-Ins/Components/Moa Pitch.component/Contents/Info.plist",
                 support + "Kiwi DSP/Moa Pitch/Moa Pitch.db"};
    // Calls writeReceipt directly because there is no file to put on disk.
    writeReceipt(root, moa);

    // Presets for an installed product, in a package of their own.
    ReceiptRecipe expansion;
    expansion.id = "se.fjordaudio.pkg.skerryexpansion";
    expansion.files = {"Library/Audio/Presets/Fjord Audio/Skerry Compressor/Expansion/Glue.aupreset"};
    keep(expansion, expansion.files);

    // The system's own: never examined, and its preset folder is never offered.
    ReceiptRecipe apple;
    apple.id = "com.apple.pkg.AUSampleDelay";
    apple.files = {"Library/Audio/Plug-Ins/Components/AUSampleDelay.component/Contents/Info.plist",
                   "Library/Audio/Presets/Apple/AUSampleDelay/Slapback.aupreset"};
    // Only the preset is written; the component the receipt names does not exist in the tree.
    keep(apple, {apple.files[1]});

    // These four presets appear in no receipt, so only their folder names tell whose they were.
    // Northwind Sound is still installed but has no Old Breeze, Retro Vendor's receipt does not
    // list this user preset, and Lumina Works is not among the makers at all.
    b.writeFile(home + "/Library/Audio/Presets/Northwind Sound/Old Breeze/Soft.aupreset", "aupreset");
    b.writeFile(home + "/Library/Audio/Presets/Retro Vendor/Tape Ghost/Warm.aupreset", "aupreset");
    b.writeFile(root + "/Library/Audio/Presets/Lumina Works/Starfield/Nebula.aupreset", "aupreset");
    b.writeFile(root + "/Library/Audio/Presets/Lumina Works/Comet Trail/Tail.aupreset", "aupreset");
    // An empty folder in the home folder that carries the name of an installed product without
    // being one of its support folders.
    b.addFolder(home + "/Glass Keys Projects");
}

// An audio interface's software beside the maker's plug-ins: its control application, driver and
// daemon belong to the interface, so a Valvetone plug-in lists them for information only.
void addInterfaceSoftware(TreeBuilder& b) {
    // All identifiers here begin with com.valvetone, the domain of the maker's plug-ins, so a
    // search by that prefix finds them as well.
    const std::string root = b.root();
    platform::PlistDict app{{"CFBundleIdentifier", "com.valvetone.vtlink"},
                            {"CFBundleName", "VT-Link Control"}};
    b.writeFile(root + "/Applications/Valvetone VT-Link Control.app/Contents/Info.plist",
                platform::serializePlist(app, platform::PlistFormat::xml));
    platform::PlistDict driver{{"CFBundleIdentifier", "com.valvetone.vtlink.driver"}};
    // The driver lies under Library/Audio/Plug-Ins, next to the plug-in folders, but is none of
    // the formats that recipes build.
    b.writeFile(root + "/Library/Audio/Plug-Ins/HAL/Valvetone VT-Link.driver/Contents/Info.plist",
                platform::serializePlist(driver, platform::PlistFormat::xml));
    platform::PlistDict daemon{{"Label", "com.valvetone.vtlink.daemon"}, {"RunAtLoad", true}};
    b.writeFile(root + "/Library/LaunchDaemons/com.valvetone.vtlink.daemon.plist",
                platform::serializePlist(daemon, platform::PlistFormat::xml));
}

// What downloads bring: bundles copied out of an archive with the download mark on them (one
// product in the system folders, one for the user), an Audio Unit built without a signature beside
// its signed VST3, and a product whose VST3 was updated while its Audio Unit was not. Answers the
// number of bundles.
std::size_t addDownloadTroubles(TreeBuilder& b) {
    // Counts the bundles and also numbers them: the serials run from 910 to 917, and the result is
    // 8. Each bundle must raise the count exactly once, or serials repeat and the total is wrong.
    std::size_t count = 0;
    const Maker& lumen = makers()[3];
    for (Format f : {Format::vst3, Format::au}) {
        BundleRecipe moth = baseRecipe(lumen, "Moth Chorus", "fx", f, 910 + count);
        moth.version = "1.2.0";
        // Both formats get the same mark, as they came in one download.
        moth.quarantine = quarantineValue("Safari", 910);
        b.addBundle(moth);
        ++count;
    }
    const Maker& fjord = makers()[7];
    for (Format f : {Format::clap, Format::vst3}) {
        BundleRecipe isbre = baseRecipe(fjord, "Isbre Delay", "fx", f, 910 + count);
        isbre.version = "0.9.1";
        isbre.scope = Scope::user;
        isbre.quarantine = quarantineValue("Firefox", 911);
        b.addBundle(isbre);
        ++count;
    }
    const Maker& polar = makers()[2];
    BundleRecipe snowVst3 = baseRecipe(polar, "Snowdrift", "inst", Format::vst3, 910 + count++);
    snowVst3.version = "1.0.3";
    b.addBundle(snowVst3);
    BundleRecipe snowAU = baseRecipe(polar, "Snowdrift", "inst", Format::au, 910 + count++);
    snowAU.version = "1.0.3";
    // arm64 is the only architecture Polar Bits builds for, so no part of this Audio Unit is
    // signed while the VST3 above keeps its signature.
    snowAU.unsignedArchs = {Arch::arm64};
    b.addBundle(snowAU);
    const Maker& valvetone = makers()[4];
    BundleRecipe rippleVst3 = baseRecipe(valvetone, "Ripple Phaser", "fx", Format::vst3, 910 + count++);
    rippleVst3.version = "2.1.0";
    b.addBundle(rippleVst3);
    BundleRecipe rippleAU = baseRecipe(valvetone, "Ripple Phaser", "fx", Format::au, 910 + count++);
    // The VST3 is at 2.1.0; unequal versions within a product arise only where a recipe sets them,
    // as here.
    rippleAU.version = "1.4.2";
    b.addBundle(rippleAU);
    return count;
}

// A reference to a demo product as a project records it.
ProjectPlugin demoPlugin(const Maker& m, const std::string& product, const char* kind,
                         ProjectPlugin::Kind as) {
    // Any kind other than VST3, Audio Unit or CLAP is taken as VST2.
    const Format format = as == ProjectPlugin::Kind::vst3   ? Format::vst3
                          : as == ProjectPlugin::Kind::au   ? Format::au
                          : as == ProjectPlugin::Kind::clap ? Format::clap
                                                            : Format::vst2;
    // Takes names and identifiers from the same recipe code as the installed bundles, so both
    // sides agree. The serial 0 need not be that of the installed bundle, because it touches
    // neither the name nor the identifier.
    const BundleRecipe r = baseRecipe(m, product, kind, format, 0);
    ProjectPlugin p;
    p.kind = as;
    p.name = product;
    p.maker = m.name;
    p.file = product + "." + TreeBuilder::extensionOf(format);
    p.classId = vst3ClassIdOf(r);
    // A second recipe is needed because baseRecipe sets a type only for Audio Units. As a result
    // each reference carries the identities of all kinds, and the project writer can pick those
    // that suit its format.
    const BundleRecipe au = baseRecipe(m, product, kind, Format::au, 0);
    p.auType = au.auType.value_or("aufx");
    p.auSubtype = auSubtypeOf(au);
    p.auManufacturer = auManufacturerOf(au);
    p.clapId = r.bundleID.value_or("");
    return p;
}

// What no demo bundle provides: the one plug-in the projects miss.
ProjectPlugin vaporTape() {
    ProjectPlugin p;
    p.kind = ProjectPlugin::Kind::vst3;
    p.name = "Vapor Tape";
    p.maker = "Ghostline Audio";
    p.file = "Vapor Tape.vst3";
    p.classId = "56A9F0E2C31B4D7A9E0F112233445566";
    return p;
}

}  // namespace

std::size_t addDemoProjects(TreeBuilder& b) {
    using Kind = ProjectPlugin::Kind;
    // Puts all projects in one folder. Night Drive and Harbour Mix both name Vapor Tape, so the
    // same absent plug-in turns up in two projects and two file formats.
    const std::string folder = b.home() + "/Music/Projects";
    const Maker &acme = makers()[0], &northwind = makers()[1], &polar = makers()[2], &lumen = makers()[3],
                &fjord = makers()[7];

    // A Live project folder, with an earlier save in its Backup folder that is not a project of its own.
    const std::string live = folder + "/Night Drive Project";
    const std::vector<ProjectPlugin> nightDrive = {demoPlugin(acme, "Big Synth", "inst", Kind::vst3),
                                                   demoPlugin(northwind, "Gale Reverb", "fx", Kind::au),
                                                   vaporTape()};
    // Two levels of rack surround the plug-ins, so a reader has to look for them below the top
    // level.
    b.writeFile(live + "/Night Drive.als", gzipped(liveSetXml(nightDrive, {.rackDepth = 2})));
    // Holds only the first plug-in, so taking this save for the project itself would show in the
    // result.
    b.writeFile(live + "/Backup/Night Drive [2024-05-01 101500].als", gzipped(liveSetXml({nightDrive[0]})));
    b.writeFile(live + "/Ableton Project Info/Project8_1.cfg", "cfg\n");

    // Filled in by hand because ReaComp comes with REAPER and no demo maker offers it.
    ProjectPlugin reaComp;
    reaComp.kind = Kind::vst2;
    reaComp.name = "ReaComp";
    reaComp.maker = "Cockos";
    reaComp.file = "reacomp.vst.dylib";
    reaComp.vst2Id = codeValue("reco");
    b.writeFile(folder + "/Harbour Mix.rpp",
                reaperProject({demoPlugin(acme, "Tape Echo", "fx", Kind::vst3),
                               demoPlugin(lumen, "Lumen Verb", "fx", Kind::au), reaComp, vaporTape()}));

    b.writeFile(folder + "/Field Notes.dawproject",
                dawprojectArchive({demoPlugin(fjord, "Isbre Delay", "fx", Kind::clap),
                                   demoPlugin(polar, "Aurora", "inst", Kind::vst3)}));

    // Warm Comp and Tundra Bass are products 2 and 12, whose layout installs an Audio Unit and a
    // VST2 only. This project names them as VST3, so no bundle of the same format is there for
    // them.
    ProjectPlugin glue = demoPlugin(acme, "Warm Comp", "fx", Kind::vst3);
    // The label shown in the project differs from the plug-in's real name, which stays in name.
    glue.shownName = "Bus Glue";
    ProjectPlugin enhancer;
    enhancer.name = "StereoEnhancer";
    enhancer.classId = "77BBA7CA90F14C9BB298BA9010D6DD78";
    b.writeFile(folder + "/Cold Open.cpr",
                cubaseProject({glue, demoPlugin(polar, "Tundra Bass", "inst", Kind::vst3), enhancer}));

    // Cut off while it was being copied: listed as unreadable.
    const std::string whole = gzipped(liveSetXml({demoPlugin(acme, "Big Synth", "inst", Kind::vst3)}));
    // Half of the gzip stream keeps the header but loses the end, so the file looks like a Live
    // set until it is unpacked.
    b.writeFile(folder + "/Unfinished Copy.als", whole.substr(0, whole.size() / 2));
    // Night Drive, Harbour Mix, Field Notes, Cold Open and Unfinished Copy; the save in the Backup
    // folder is not counted. Adjust the number when a project is added.
    return 5;
}

// Fills the whole demo tree and answers the number of bundles, not of products or projects. The 56
// products give 147 bundles, the odd ones below add 9 and the downloads 8: 164 in all.
std::size_t buildDemoInventory(TreeBuilder& b) {
    b.createPluginFolders();
    // The serial advances with each bundle and productIndex with each product, so the bundles of
    // one product differ in size and build number yet share their layout.
    std::size_t count = 0, serial = 0, productIndex = 0;
    std::vector<DemoProduct> products;
    for (const Maker& m : makers()) {
        for (std::size_t j = 0; j < m.products.size(); ++j) {
            const auto& [product, kind] = m.products[j];
            Layout layout = layoutFor(productIndex++);
            // Entered with no bundles; the format loop appends each path to this last entry.
            products.push_back({&m, product, {}});
            for (Format f : layout.formats) {
                // The version from this serial is replaced at once. By then productIndex has
                // already advanced, so the first product has layout 0 but the version for 1,
                // "2.1.1".
                BundleRecipe s = baseRecipe(m, product, kind, f, serial++);
                // One product, one version: an installer updates every format together.
                s.version = productVersion(productIndex);
                s.scope = f == Format::aax ? Scope::system : layout.scope;
                if (std::string(m.name) == "Acme Audio" && f == Format::vst3) s.subfolder = "Acme Audio";
                // Northwind's old VST2s were disabled into a maker folder; Doldrums entirely.
                if (std::string(m.name) == "Northwind Sound") {
                    if (f == Format::vst2) {
                        s.disabled = true;
                        s.subfolder = "Northwind Sound";
                    }
                    // Doldrums is product 10, with layout 0, so its VST3, Audio Unit, VST2 and
                    // CLAP are all disabled.
                    if (std::string(product) == "Doldrums") s.disabled = true;
                }
                // Keeps the path where the bundle really went, disabled or not;
                // addProductSurroundings turns it into the installed place.
                products.back().bundles.push_back(b.addBundle(s));
                ++count;
            }
        }
    }
    installPkgutilStandIn(b.root());
    installXattrStandIn(b.root());
    // Runs after all bundles exist, because the receipts are built from their paths. The position
    // i equals the number that chose the layout, which several conditions in there rely on.
    for (std::size_t i = 0; i < products.size(); ++i) addProductSurroundings(b, products[i], i);
    for (std::size_t i = 0; i < makers().size(); ++i) addMakerSurroundings(b, makers()[i], i);
    addLeftovers(b);
    addInterfaceSoftware(b);
    // The number of projects is dropped, as the total returned here is of bundles.
    addDemoProjects(b);

    // Problems and oddities a real Mac collects over the years.
    const Maker& acme = makers()[0];
    // The bundles from here on are not entered in products, so they have no presets, preferences
    // or receipts. Their serials start at 900, far above those of the loop, so adding a product
    // does not change them.
    BundleRecipe broken = baseRecipe(acme, "Old Vocoder", "fx", Format::vst2, 900);
    broken.damage = Damage::missingExecutable;
    b.addBundle(broken);
    BundleRecipe noPlist = baseRecipe(makers()[3], "Half Installed", "fx", Format::vst3, 901);
    noPlist.damage = Damage::noInfoPlist;
    // Without a property list the recipe should not describe the plug-in in another place either,
    // so its categories go too.
    noPlist.vst3SubCategories.clear();
    b.addBundle(noPlist);
    BundleRecipe badPlist = baseRecipe(makers()[4], "Corrupt Amp", "fx", Format::au, 902);
    badPlist.damage = Damage::brokenInfoPlist;
    b.addBundle(badPlist);
    // The leading dot makes the bundle hidden on macOS.
    BundleRecipe hidden = baseRecipe(acme, ".Acme Helper", "fx", Format::vst3, 903);
    b.addBundle(hidden);
    BundleRecipe deep = baseRecipe(makers()[5], "Deep Space", "inst", Format::vst3, 904);
    // Four folders deep, while the next bundle lies five deep. The pair shows what one more level
    // of nesting changes, so keep the depths when renaming the folders.
    deep.subfolder = "Orbital/Legacy/2019/Installers";
    b.addBundle(deep);
    BundleRecipe tooDeep = baseRecipe(makers()[5], "Too Deep", "inst", Format::vst3, 905);
    tooDeep.subfolder = "Orbital/Legacy/2018/Installers/Extras";
    b.addBundle(tooDeep);
    BundleRecipe adhoc = baseRecipe(makers()[11], "Nectar Free", "fx", Format::clap, 906);
    // Humble Bee has no legal name, so the signer is empty already; clearing it keeps this bundle
    // ad hoc signed even if the maker is given one.
    adhoc.signerName.clear();
    adhoc.adhocSigned = true;
    adhoc.scope = Scope::user;
    b.addBundle(adhoc);
    // Starts from an empty recipe instead of baseRecipe, so no identifier, version, signer or
    // maker is filled in and the name is all there is to go by.
    BundleRecipe mystery;
    mystery.format = Format::vst2;
    mystery.name = "Mystery Box";
    mystery.damage = Damage::noInfoPlist;
    mystery.scope = Scope::user;
    b.addBundle(mystery);
    BundleRecipe midi = baseRecipe(makers()[10], "Strum Engine", "midi", Format::au, 907);
    // The extra blanks around the product name must be trimmed before it can equal "Strum Engine".
    midi.auComponentName = "Tessera Labs:   Strum Engine  ";
    b.addBundle(midi);
    // The 9 stands for the addBundle calls between the projects and this line; change it when one
    // is added or removed. The last bundles are written by the call in this expression.
    return count + 9 + addDownloadTroubles(b);
}

// Writes as many bundles as asked for, taking makers, products and formats in turn, with no
// receipts or surroundings. Bundle 0 meets most conditions at once: user scope, disabled, in a
// maker subfolder and with a download mark.
std::size_t buildBenchInventory(TreeBuilder& b, std::size_t bundles, std::size_t filesPerBundle) {
    b.createPluginFolders();
    const Format formats[] = {Format::vst3, Format::au, Format::clap, Format::vst2, Format::aax};
    const auto& list = makers();
    for (std::size_t i = 0; i < bundles; ++i) {
        const Maker& m = list[i % list.size()];
        Format f = formats[i % 5];
        // The number at the end keeps names distinct when the same maker and product come round
        // again.
        std::string name = std::string(m.products[i % m.products.size()].first) + " " + std::to_string(i);
        BundleRecipe s = baseRecipe(m, name, m.products[i % m.products.size()].second, f, i);
        // The condition reads as (AAX or i not divisible by 3): bundle 3 goes to the user folder,
        // whereas bundle 9, also divisible by 3, is AAX and stays in the system one.
        s.scope = f == Format::aax || i % 3 ? Scope::system : Scope::user;
        s.disabled = i % 17 == 0;
        s.subfolder = i % 4 == 0 ? std::string(m.name) : std::string();
        // Info.plist, PkgInfo, executable and moduleinfo.json make the rest of the files.
        s.extraFiles = filesPerBundle > 4 ? filesPerBundle - 4 : 0;
        // Sizes run from 1 KB to 13 KB and start again after 13 bundles.
        s.extraFileBytes = 1024 + (i % 13) * 1024;
        s.executablePadding = 32768;
        if (i % 10 == 0) s.quarantine = quarantineValue("Safari", i);
        b.addBundle(s);
    }
    return bundles;
}

// Writes one receipt per package, with bundles and files on disk or not according to its state, to
// give a leftover scan a tree of any size. Nothing is random, so the same number of packages gives
// the same names and states.
std::size_t buildLeftoverInventory(TreeBuilder& b, std::size_t packages) {
    b.createPluginFolders();
    installPkgutilStandIn(b.root());
    static const char* const kFirst[] = {"Bel", "Cor", "Dra", "Fen", "Gal", "Hol", "Jun", "Kel",
                                         "Lum", "Mor", "Nex", "Pyr", "Quo", "Rav", "Syl", "Tor"};
    static const char* const kSecond[] = {"dor", "mira", "tek", "vox", "lith", "nova", "quill", "rune"};
    static const char* const kAdjective[] = {
        "Amber", "Brass", "Cobalt", "Dusty", "Ember", "Frozen", "Gilded", "Hollow", "Iron",  "Jade",
        "Lunar", "Misty", "Neon",   "Onyx",  "Pale",  "Quiet",  "Rusty",  "Silver", "Tidal", "Velvet"};
    static const char* const kNoun[] = {"Drive", "Pulse",  "Choir", "Wash",    "Grain",
                                        "Bloom", "Spring", "Crush", "Shimmer", "Filter",
                                        "Organ", "Drums",  "Bass",  "Verb",    "Delay"};
    // About six packages for each maker: 600 packages make 100 makers. At least one is needed,
    // because the count is a divisor below.
    const std::size_t makerCount = std::max<std::size_t>(1, packages / 6);
    const std::string root = b.root(), support = "Library/Application Support/";
    auto rel = [&](const std::string& path) { return relativeToRoot(b, path); };
    auto touch = [&](const std::string& relative) { b.writeFile(root + "/" + relative, relative + "\n"); };

    for (std::size_t p = 0; p < packages; ++p) {
        const std::size_t m = p % makerCount;
        // The first part changes with every maker and the second after sixteen: maker 17 is
        // "Cormira Works". The tables allow 16 times 8, or 128, names before they repeat.
        const std::string maker = std::string(kFirst[m % 16]) + kSecond[m / 16 % 8] + " Works";
        const std::string domain = "com." + compact(maker);
        // The added p / 20 shifts the noun each time the adjectives start over: package 1 is
        // "Hollow Wash" and package 21 "Hollow Grain", where both would otherwise be the same.
        const std::string product =
            std::string(kAdjective[(p * 7) % 20]) + " " + kNoun[(p * 3 + p / 20) % 15];
        // 0: gone, files left; 3: gone with its files; 4: disabled; 6: presets only; the rest installed.
        // Every ninth maker has nothing installed any more.
        const std::size_t state = m % 9 == 8 ? 0 : p % 7;
        const bool gone = state == 0 || state == 3;

        ReceiptRecipe receipt;
        // Ends in the package number, so receipts stay distinct even where maker and product names
        // repeat.
        receipt.id = domain + ".pkg." + compact(product) + "." + std::to_string(p);
        if (state != 6) {
            const std::vector<Format> formats = p % 3 == 0 ? std::vector{Format::vst3, Format::au}
                                                : p % 3 == 1
                                                    ? std::vector{Format::vst3, Format::au, Format::clap}
                                                    : std::vector{Format::au, Format::vst2};
            for (Format f : formats) {
                // Works out the enabled place even for a disabled bundle, so its receipt names a
                // path where the bundle no longer is. For a package that is gone, this path is
                // recorded and no bundle is written.
                std::string bundle = b.pluginFolder(f, Scope::system, false) + "/" + product + "." +
                                     TreeBuilder::extensionOf(f);
                if (!gone) {
                    BundleRecipe recipe;
                    recipe.format = f;
                    recipe.name = product;
                    recipe.bundleID = domain + "." + compact(product) + "." + TreeBuilder::extensionOf(f);
                    recipe.disabled = state == 4;
                    if (f == Format::au) {
                        recipe.auComponentName = maker + ": " + product;
                        recipe.auType = "aufx";
                    }
                    b.addBundle(recipe);
                }
                recordBundle(receipt.files, rel(bundle), false);
            }
        }
        const std::string own = support + maker + "/" + product;
        // Licence.dat is shared by all packages of a maker, so it can exist although a package
        // that removed its own files names it too.
        std::vector<std::string> files = {
            own + "/Data/Tables.bin", own + "/Data/Voices.bin", support + maker + "/Common/Licence.dat",
            "Library/Audio/Presets/" + maker + "/" + product + "/Init.aupreset",
            "Library/Preferences/" + domain + "." + compact(product) + ".plist"};
        if (p % 5 == 2) files.push_back("Users/Shared/" + maker + "/" + product + " Library/Samples/Hit.wav");
        // Replaces the whole list, including the sample added just above, so a presets package
        // records a single file.
        if (state == 6)
            files = {"Library/Audio/Presets/" + maker + "/" + product + " Expansion/Bank.aupreset"};
        for (const std::string& file : files) {
            receipt.files.push_back(file);
            // State 3 records its files without writing them, so only the receipt tells that the
            // package was there.
            if (state != 3) touch(file);
        }
        writeReceipt(root, receipt);
    }
    return packages;
}

namespace {

// Raised whenever the builder writes a different tree, so that older cached demos are rebuilt.
constexpr const char* kDemoLayout = "demo-v8";

// Chooses the cache folder of the platform. An unset or empty HOME falls back to /tmp; outside
// macOS an absolute XDG_CACHE_HOME goes before HOME, and a relative one is ignored, as the XDG
// rules ask.
std::string cacheFolder() {
    const char* home = std::getenv("HOME");
    std::string base = home && *home ? home : "/tmp";
#ifdef __APPLE__
    return base + "/Library/Caches/Sorvana";
#else
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/sorvana";
    return base + "/.cache/sorvana";
#endif
}

}  // namespace

// Answers the cached demo, building it on first use. The result holds root, home and error text:
// on failure the paths are empty and the error is set, and exceptions from the build are turned
// into that text.
DemoTree ensureDemoTree() {
    const std::string final = cacheFolder() + "/" + kDemoLayout;
    const std::string user = "musician";
    std::error_code ec;
    // The marker, not the folder, tells that a tree is complete. The folder's name contains the
    // layout version, so a new version never meets an old tree.
    if (stdfs::exists(final + "/.complete", ec)) return {final, final + "/Users/" + user, {}};
    // Built aside and renamed into place, so a half-built tree is never taken for the demo.
    const std::string scratch = final + ".building-" + std::to_string(::getpid());
    try {
        // Clears what an earlier process with the same id may have left. Its errors are ignored,
        // while the next call throws when the folder cannot be made.
        stdfs::remove_all(scratch, ec);
        stdfs::create_directories(scratch);
        TreeBuilder builder(scratch, user);
        buildDemoInventory(builder);
        // Must stay the last write, as it vouches for everything before it. The temporary stream
        // is closed at the end of the statement, before the rename.
        std::ofstream(scratch + "/.complete") << kDemoLayout << "\n";
    } catch (const std::exception& e) {
        stdfs::remove_all(scratch, ec);
        return {{}, {}, std::string("cannot build the demo tree in ") + final + ": " + e.what()};
    }
    // Renaming onto a folder that is not empty fails, so a process that comes second ends up in
    // the branch below instead of replacing a tree in use.
    stdfs::rename(scratch, final, ec);
    if (ec) {
        // Another process may have finished first; its tree is as good as ours.
        stdfs::remove_all(scratch, ec);
        // The marker decides: if it is there, another process delivered the tree and the failed
        // rename does not matter; if not, the error is reported.
        if (!stdfs::exists(final + "/.complete", ec))
            return {{}, {}, "cannot place the demo tree in " + final};
    }
    return {final, final + "/Users/" + user, {}};
}

}  // namespace sorvana::demo
