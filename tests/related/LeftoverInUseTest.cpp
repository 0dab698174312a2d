// Leftovers never take what is still in use: Macs with applications, drivers, licence systems and
// content libraries beside the plug-ins, each built as a small tree with its receipts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "related/LeftoverScanner.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Strings = std::vector<std::string>;

const std::string kSupport = "Library/Application Support/";
const std::string kShared = "Users/Shared/";

// One temporary Mac per case; paths are relative to its root.
class Mac {
public:
    Mac() {
        L10n::useLanguage("en");
        ok = demo::installPkgutilStandIn(tmp.root());
    }
    ~Mac() { L10n::useLanguage("en"); }

    // An installed plug-in; answers the receipt line of its bundle.
    std::string plugin(const std::string& name, const std::string& bundleID,
                       demo::Format format = demo::Format::vst3, const std::string& auMaker = "") {
        demo::BundleRecipe r;
        r.format = format;
        r.name = name;
        r.bundleID = bundleID;
        if (format == demo::Format::au) {
            r.auComponentName = (auMaker.empty() ? std::string("Maker") : auMaker) + ": " + name;
            r.auType = "aufx";
        }
        return builder.addBundle(r).substr(tmp.root().size() + 1) + "/Contents/Info.plist";
    }
    // Where a gone plug-in was, for a receipt.
    static std::string gone(const std::string& name, const std::string& ext = "vst3") {
        const std::string folder = ext == "component" ? "Components" : ext == "vst" ? "VST" : "VST3";
        return "Library/Audio/Plug-Ins/" + folder + "/" + name + "." + ext + "/Contents/Info.plist";
    }
    void receipt(const std::string& id, const Strings& files) {
        ok = demo::writeReceipt(tmp.root(), {id, "1", "", files, 1}) && ok;
    }
    void files(const Strings& paths) {
        for (const std::string& p : paths) tmp.write(tmp.sys("/" + p), "x");
    }
    // The receipt of the gone plug-in Velvet Keys, listing `listed` besides its bundle; all on disk.
    void goneVelvetKeys(const Strings& listed) {
        Strings all = listed;
        all.push_back(gone("Velvet Keys"));
        receipt("com.gone.pkg.velvetkeys", all);
        files(listed);
    }
    std::vector<PluginProduct> products() const { return Scanner::group(Scanner::scanAll()); }
    std::vector<LeftoverGroup> scan() const { return LeftoverScanner::scan(products()); }
    const LeftoverGroup* group(const std::vector<LeftoverGroup>& groups, const std::string& id) const {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const LeftoverGroup& g) { return g.id == id; });
        return it == groups.end() ? nullptr : &*it;
    }
    Strings offered(const LeftoverGroup& g) const {
        Strings paths;
        for (const LinkedItem& item : g.items) paths.push_back(item.path.substr(tmp.root().size() + 1));
        return paths;
    }
    // Everything offered by every group.
    Strings offeredAll(const std::vector<LeftoverGroup>& groups) const {
        Strings paths;
        for (const LeftoverGroup& g : groups)
            for (const std::string& p : offered(g)) paths.push_back(p);
        return paths;
    }
    // An application with its bundle identifier and, when named, one Audio Unit extension inside.
    void app(const std::string& path, const std::string& bundleID, const std::string& extension = "",
             const std::string& auName = "") {
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        tmp.write(tmp.sys("/" + path + "/Contents/Info.plist"),
                  head + "<key>CFBundleIdentifier</key><string>" + bundleID + "</string></dict></plist>\n");
        if (extension.empty()) return;
        tmp.write(tmp.sys("/" + path + "/Contents/PlugIns/" + extension + ".appex/Contents/Info.plist"),
                  head + "<key>CFBundleIdentifier</key><string>" + bundleID +
                      ".au</string><key>NSExtension</key><dict><key>NSExtensionAttributes</key><dict>"
                      "<key>AudioComponents</key><array><dict><key>name</key><string>" +
                      auName + "</string></dict></array></dict></dict></dict></plist>\n");
    }
    Strings abs(const Strings& relative) const {
        Strings out;
        for (const std::string& p : relative) out.push_back(tmp.sys("/" + p));
        return out;
    }

    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    bool ok = false;
};

// A sampler maker's library in /Users/Shared: the gone plug-in's package listed its factory
// library; the download manager wrote licences and content beside it, and the user keeps their own
// multisamples there.
TEST(LeftoversListed, OnlyWhatTheReceiptsListIsOffered) {
    const std::string maker = kShared + "Tonewood/";
    const struct Row {
        const char* name;
        Strings listed;    // on disk and listed by the orphan receipt
        Strings unlisted;  // on disk, listed by no receipt
        Strings expected;
    } rows[] = {
        {"the factory library goes, the licence, the downloads and the user's files stay",
         {maker + "Velvet Keys/Factory/C3.wav", maker + "Velvet Keys/Factory/C4.wav",
          maker + "Velvet Keys/Manual.pdf"},
         {maker + "Velvet Keys/Velvet Keys.lic", maker + "Velvet Keys/Downloads/Expansion.wav",
          maker + "My Multisamples/Cello.wav"},
         {maker + "Velvet Keys/Factory", maker + "Velvet Keys/Manual.pdf"}},
        {"a folder whose every file is listed goes whole",
         {maker + "Velvet Keys/Factory/C3.wav", maker + "Velvet Keys/Manual.pdf"},
         {},
         {kShared + "Tonewood"}},
        {"a hidden file nobody listed keeps its folder",
         {maker + "Velvet Keys/Factory/C3.wav"},
         {maker + "Velvet Keys/Factory/.mine"},
         {maker + "Velvet Keys/Factory/C3.wav"}},
        {"the Finder's view settings keep nothing",
         {maker + "Velvet Keys/Factory/C3.wav"},
         {maker + "Velvet Keys/Factory/.DS_Store"},
         {kShared + "Tonewood"}},
        {"a sub-folder the user made inside the library",
         {maker + "Velvet Keys/Factory/C3.wav", maker + "Velvet Keys/Factory/C4.wav"},
         {maker + "Velvet Keys/Factory/Mine/Cello.wav"},
         {maker + "Velvet Keys/Factory/C3.wav", maker + "Velvet Keys/Factory/C4.wav"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mac mac;
        Strings receipt = row.listed;
        receipt.push_back(Mac::gone("Velvet Keys"));
        mac.receipt("com.tonewood.pkg.velvetkeys", receipt);
        mac.files(row.listed);
        mac.files(row.unlisted);
        ASSERT_TRUE(mac.ok);

        const std::vector<LeftoverGroup> groups = mac.scan();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(mac.offered(groups[0]), row.expected);
        for (const std::string& kept : row.unlisted) {
            if (kept.ends_with(".DS_Store")) continue;
            for (const std::string& path : mac.offered(groups[0])) {
                EXPECT_FALSE(platform::path::isSameOrInside(kept, path)) << kept << " inside " << path;
            }
        }
    }
}

// Packages whose plug-in is gone but which installed something else that is still there: a DAW
// with its framework, an audio interface's driver, kernel extension and control app, a licence
// system's framework and library. Nothing such a package lists is offered, and the group says why.
TEST(LeftoversInUse, AReceiptProtectsEverythingWhileAnythingItInstalledIsThere) {
    const std::string daemon = "Library/LaunchDaemons/com.fjord.helper.plist";
    const struct Row {
        const char* name;
        Strings listed;   // besides the gone plug-in Fjord Strip.vst3
        Strings present;  // of those, on disk
        const char* stays;
        Strings removing;  // what trashed with the rest lets the receipt go
    } rows[] = {
        {"a DAW and its framework",
         {"Applications/Fjord Studio.app/Contents/Info.plist",
          "Library/Frameworks/FjordCore.framework/FjordCore", kSupport + "Fjord/Sound Library/Drums.wav"},
         {"Applications/Fjord Studio.app/Contents/Info.plist",
          "Library/Frameworks/FjordCore.framework/FjordCore", kSupport + "Fjord/Sound Library/Drums.wav"},
         "Fjord Studio.app and FjordCore.framework",
         {"Applications/Fjord Studio.app", "Library/Frameworks/FjordCore.framework"}},
        {"a HAL driver alone",
         {"Library/Audio/Plug-Ins/HAL/Fjord Interface.driver/Contents/Info.plist", daemon},
         {"Library/Audio/Plug-Ins/HAL/Fjord Interface.driver/Contents/Info.plist", daemon},
         "Fjord Interface.driver",
         {"Library/Audio/Plug-Ins/HAL/Fjord Interface.driver"}},
        {"a kernel extension",
         {"Library/Extensions/FjordUSB.kext/Contents/Info.plist", daemon},
         {"Library/Extensions/FjordUSB.kext/Contents/Info.plist", daemon},
         "FjordUSB.kext",
         {"Library/Extensions/FjordUSB.kext"}},
        {"the control app in a maker folder",
         {"Applications/Fjord/Fjord Control.app/Contents/Info.plist", daemon},
         {"Applications/Fjord/Fjord Control.app/Contents/Info.plist", daemon},
         "Fjord Control.app",
         {"Applications/Fjord"}},
        {"a shared library",
         {"usr/local/lib/libfjordkey.dylib", daemon},
         {"usr/local/lib/libfjordkey.dylib", daemon},
         "libfjordkey.dylib",
         {"usr/local/lib/libfjordkey.dylib"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mac mac;
        Strings listed = row.listed;
        listed.push_back(Mac::gone("Fjord Strip"));
        mac.receipt("com.fjord.pkg.suite", listed);
        mac.files(row.present);
        ASSERT_TRUE(mac.ok);

        const std::vector<LeftoverGroup> groups = mac.scan();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_TRUE(groups[0].items.empty());
        EXPECT_FALSE(groups[0].pkgID.has_value()) << "its receipt cannot be forgotten";
        EXPECT_EQ(groups[0].subtitle,
                  "VST3 · still installed from the same package: " + std::string(row.stays) +
                      " (nothing to clean up) · com.fjord.pkg.suite");
        EXPECT_EQ(Receipts::forgetVerdict("com.fjord.pkg.suite", {}), Receipts::ForgetVerdict::stillNeeded);
        // Trashed together with all of it, the receipt may go.
        EXPECT_EQ(Receipts::forgetVerdict("com.fjord.pkg.suite", mac.abs(row.removing)),
                  Receipts::ForgetVerdict::safe);
    }
}

// The group of a package whose application stays tells so in every language, and never rates its
// files as an uninstalled plug-in's; beside it, a package that alone installed its files does.
TEST(LeftoversInUse, TextsTellWhatStaysInEveryLanguage) {
    Mac mac;
    mac.receipt("com.rsn.pkg.studio", {Mac::gone("Pulse Synth", "component"), Mac::gone("Pulse Synth"),
                                       "Applications/Resonance Studio.app/Contents/Info.plist",
                                       kSupport + "Resonance/Library/Drums.wav"});
    mac.receipt("com.gone.pkg.frost", {Mac::gone("Frost"), kSupport + "Frost/Hall.wav"});
    mac.files({"Applications/Resonance Studio.app/Contents/Info.plist",
               kSupport + "Resonance/Library/Drums.wav", kSupport + "Frost/Hall.wav"});
    ASSERT_TRUE(mac.ok);
    const struct {
        const char* lang;
        const char* studio;
        const char* frost;
    } rows[] = {
        {"en",
         "VST3 · AU · still installed from the same package: Resonance Studio.app (nothing to clean up)",
         "VST3 · plugin no longer installed"},
        {"it",
         "VST3 · AU · ancora installato dallo stesso pacchetto: Resonance Studio.app (niente da pulire)",
         "VST3 · plugin non più installato"},
        {"de", "VST3 · AU · aus demselben Paket noch installiert: Resonance Studio.app (nichts aufzuräumen)",
         "VST3 · Plug-in nicht mehr installiert"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        L10n::useLanguage(row.lang);
        const std::vector<LeftoverGroup> groups = mac.scan();
        const LeftoverGroup* studio = mac.group(groups, "com.rsn.pkg.studio");
        const LeftoverGroup* frost = mac.group(groups, "com.gone.pkg.frost");
        ASSERT_TRUE(studio && frost);
        EXPECT_EQ(studio->title, "Pulse Synth");
        EXPECT_EQ(studio->subtitle, std::string(row.studio) + " · com.rsn.pkg.studio");
        EXPECT_TRUE(studio->items.empty());
        EXPECT_EQ(frost->subtitle, std::string(row.frost) + " · com.gone.pkg.frost");
        ASSERT_EQ(mac.offered(*frost), Strings{kSupport + "Frost"});
        EXPECT_EQ(frost->items[0].match, LinkMatch::receipt);
    }
}

// Once the driver, the app and the rest are gone, what the package left is a leftover again.
TEST(LeftoversInUse, WithEverythingElseGoneTheRestIsOffered) {
    Mac mac;
    const std::string daemon = "Library/LaunchDaemons/com.fjord.helper.plist";
    mac.receipt("com.fjord.pkg.suite",
                {Mac::gone("Fjord Strip"), "Applications/Fjord Studio.app/Contents/Info.plist",
                 "Library/Audio/Plug-Ins/HAL/Fjord Interface.driver/Contents/Info.plist",
                 "Library/Frameworks/FjordCore.framework/FjordCore", daemon});
    mac.files({daemon});
    ASSERT_TRUE(mac.ok);
    const std::vector<LeftoverGroup> groups = mac.scan();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(mac.offered(groups[0]), Strings{daemon});
    EXPECT_EQ(groups[0].pkgID, "com.fjord.pkg.suite");
    EXPECT_EQ(Receipts::forgetVerdict("com.fjord.pkg.suite", {}), Receipts::ForgetVerdict::safe);
}

// A licence system shared by makers: its own package installed its folder, daemon, framework and
// library; the gone plug-in's package wrote into the same folder and listed the same daemon. Other
// makers' activations sit in the folder, listed by nobody.
TEST(LeftoversInUse, ASharedLicenceSystemStays) {
    Mac mac;
    const std::string vault = kSupport + "KeyVault/";
    const Strings system = {vault + "Engine/keys.db", "Library/LaunchDaemons/com.keyvault.daemon.plist",
                            "Library/Frameworks/KeyVault.framework/KeyVault",
                            "usr/local/lib/libkeyvault.dylib"};
    mac.receipt("com.keyvault.pkg.system", system);
    mac.receipt("com.glow.pkg.glowsynth",
                {Mac::gone("Glow Synth"), vault + "Activations/Glow.lic",
                 "Library/LaunchDaemons/com.keyvault.daemon.plist", kSupport + "Glow/Glow Synth/Waves.db"});
    mac.files(system);
    mac.files({vault + "Activations/Glow.lic", vault + "Activations/Other Maker.lic",
               kSupport + "Glow/Glow Synth/Waves.db"});
    ASSERT_TRUE(mac.ok);

    const std::vector<LeftoverGroup> groups = mac.scan();
    ASSERT_EQ(groups.size(), 1u) << "the licence system installed no plug-in";
    EXPECT_EQ(mac.offered(groups[0]), Strings{kSupport + "Glow"});
    EXPECT_EQ(Receipts::forgetVerdict("com.keyvault.pkg.system", {}), Receipts::ForgetVerdict::stillNeeded);
    EXPECT_EQ(Receipts::forgetVerdict("com.glow.pkg.glowsynth", {}), Receipts::ForgetVerdict::safe);
}

// A maker's folder is shared on evidence: an installed application of the maker, an installed
// plug-in's maker string however the folder spells it, an installed application's receipt. Inside
// a shared folder only what is named after the gone plug-in goes.
TEST(LeftoversShared, SharedMakerFoldersAreRecognisedByEvidence) {
    const struct Row {
        const char* name;
        std::function<void(Mac&)> installed;
        Strings listed;  // on disk, listed by the receipt of the gone Velvet Keys
        Strings expected;
    } rows[] = {
        {"the sampler maker's download manager is installed",
         [](Mac& m) { m.app("Applications/Tonewood Portal.app", "com.tonewood.portal"); },
         {kShared + "Tonewood/Velvet Keys/C3.wav", kShared + "Tonewood/Engine/core.db"},
         {kShared + "Tonewood/Velvet Keys"}},
        {"wavetables in a folder spelled unlike the Audio Unit maker string",
         [](Mac& m) { m.plugin("Wave Rider", "com.kwd.waverider", demo::Format::au, "Kiwi DSP Ltd"); },
         {kSupport + "Kiwi/Wavetables/Saw.wt", kSupport + "Kiwi/Velvet Keys/a.wt",
          kSupport + "KiwiDSP/Wavetables/Square.wt"},
         {kSupport + "Kiwi/Velvet Keys"}},
        {"a renamed maker's impulses, used by the new name's plug-in",
         [](Mac& m) { m.plugin("Lumen Echo", "com.lumen.echo", demo::Format::au, "Brightline Audio"); },
         {kSupport + "Brightline/Impulses/Hall.wav", kSupport + "Brightline/Licence.dat"},
         {}},
        {"a DAW's sound library from another package",
         [](Mac& m) {
             m.app("Applications/Resonance Studio.app", "com.rsn.studio");
             m.receipt("com.rsn.pkg.studio", {"Applications/Resonance Studio.app/Contents/Info.plist",
                                              kSupport + "Resonance/Engine.db"});
             m.files({kSupport + "Resonance/Engine.db"});
         },
         {kSupport + "Resonance/Sound Library/Piano.wav"},
         {}},
        {"a maker with nothing installed goes whole",
         [](Mac& m) { m.app("Applications/Other Maker.app", "com.othermaker.app"); },
         {kShared + "Tonewood/Velvet Keys/C3.wav", kShared + "Tonewood/Engine/core.db"},
         {kShared + "Tonewood"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mac mac;
        row.installed(mac);
        mac.goneVelvetKeys(row.listed);
        ASSERT_TRUE(mac.ok);

        const std::vector<LeftoverGroup> groups = mac.scan();
        const LeftoverGroup* g = mac.group(groups, "com.gone.pkg.velvetkeys");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(mac.offered(*g), row.expected);
    }
}

// Preset folders that belong to something installed are no orphans: banks under an installed
// maker's folder, the presets of an AUv3 inside an installed application, those of a DAW's own
// instrument.
TEST(LeftoversPresets, PresetsOfWhatIsInstalledAreNoOrphans) {
    Mac mac;
    mac.plugin("Sky Verb", "com.nordwave.skyverb", demo::Format::au, "Nordwave");
    mac.app("Applications/Pocket Synth.app", "com.pws.pocketsynth", "Pocket Synth AU",
            "Pocketworks: Pocket Synth AU");
    mac.app("Applications/Resonance Studio.app", "com.rsn.studio");
    const std::string user = "Users/tester/Library/Audio/Presets/", system = "Library/Audio/Presets/";
    mac.files(
        {user + "Nordwave/User Banks/Mine.aupreset", system + "Nordwave Audio/Old Breeze/a.aupreset",
         user + "Pocketworks/Pocket Synth AU/Bass.aupreset", user + "Pocketworks/Pocket Pads/Pad.aupreset",
         system + "Resonance Studio/Pulse Synth/Lead.aupreset", system + "Gone Maker/Old Synth/a.aupreset"});
    ASSERT_TRUE(mac.ok);

    const std::vector<LeftoverGroup> groups = mac.scan();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, "presets");
    EXPECT_EQ(mac.offered(groups[0]), Strings{system + "Gone Maker"});
}

// What other packages installed too is not a gone package's alone: a licence system that makers'
// installers bring along, a content library from a package of its own.
TEST(LeftoversAlone, WhatOtherPackagesInstalledTooStays) {
    const std::string licence = kSupport + "Tessera Licensing/Tessera.conf";
    const struct Row {
        const char* name;
        const char* otherPackage;
        Strings otherFiles;  // listed by the other package; on disk but its plug-in
        Strings listed;      // on disk, listed by the receipt of the gone Velvet Keys
        Strings expected;
    } rows[] = {
        {"a licence system listed by another maker's gone plug-in",
         "com.drumco.pkg.drumkit",
         {Mac::gone("Drum Kit"), licence, kSupport + "Drumco/Drum Kit/kit.db"},
         {licence, kSupport + "Velvet/Velvet Keys/a.db"},
         {kSupport + "Velvet"}},
        {"a content library from a package that installed no plug-in",
         "com.gone.pkg.velvetlibrary",
         {kShared + "Velvet/Library/Piano.wav"},
         {kShared + "Velvet/Library/Piano.wav", kShared + "Velvet/Velvet Keys/a.db"},
         {kShared + "Velvet/Velvet Keys"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mac mac;
        mac.receipt(row.otherPackage, row.otherFiles);
        for (const std::string& file : row.otherFiles)
            if (file.rfind("Library/Audio/Plug-Ins/", 0) != 0) mac.files({file});
        mac.goneVelvetKeys(row.listed);
        ASSERT_TRUE(mac.ok);

        const std::vector<LeftoverGroup> groups = mac.scan();
        const LeftoverGroup* g = mac.group(groups, "com.gone.pkg.velvetkeys");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(mac.offered(*g), row.expected);
        for (const std::string& path : mac.offeredAll(groups))
            EXPECT_EQ(path.find("Tessera"), std::string::npos) << path;
    }
}

// Two gone packages of one maker that listed the same folder: it is offered once, naming both
// receipts, and the other group says where it went.
TEST(LeftoversAlone, WhatTwoGonePackagesListedIsOfferedOnce) {
    Mac mac;
    const std::string samples = kSupport + "Velvet/Shared Samples/";
    mac.receipt("com.velvet.pkg.keys",
                {Mac::gone("Velvet Keys"), samples + "a.wav", kSupport + "Velvet/Keys/k.db"});
    mac.receipt("com.velvet.pkg.pads",
                {Mac::gone("Velvet Pads"), samples + "a.wav", kSupport + "Velvet/Pads/p.db"});
    mac.files({samples + "a.wav", kSupport + "Velvet/Keys/k.db", kSupport + "Velvet/Pads/p.db"});
    ASSERT_TRUE(mac.ok);

    for (const char* lang : {"en", "it", "de"}) {
        SCOPED_TRACE(lang);
        L10n::useLanguage(lang);
        const std::vector<LeftoverGroup> groups = mac.scan();
        ASSERT_EQ(groups.size(), 2u);
        const LeftoverGroup *keys = mac.group(groups, "com.velvet.pkg.keys"),
                            *pads = mac.group(groups, "com.velvet.pkg.pads");
        ASSERT_TRUE(keys && pads);
        EXPECT_EQ(mac.offered(*keys),
                  (Strings{kSupport + "Velvet/Keys", kSupport + "Velvet/Shared Samples"}));
        EXPECT_EQ(keys->items[1].receipts, (Strings{"com.velvet.pkg.keys", "com.velvet.pkg.pads"}));
        EXPECT_EQ(mac.offered(*pads), Strings{kSupport + "Velvet/Pads"});
        EXPECT_NE(pads->subtitle.find("Velvet Keys"), std::string::npos) << pads->subtitle;
        EXPECT_EQ(keys->subtitle.find("Velvet Pads"), std::string::npos) << keys->subtitle;
    }
}

}  // namespace
}  // namespace sorvana
