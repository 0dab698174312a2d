#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "fileops/ProductPlans.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/Plist.h"
#include "related/Linker.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

// Small Macs built around a few plug-ins, each with what real installs put beside them: other
// programs, drivers, licence systems, the user's own work. Every check asks what the product detail
// would tick and what trashing the product in bulk (or `trash --related`) would move.
class LinkerRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::useLanguage("en");
        demo::installPkgutilStandIn(tmp.root());
    }

    // A plug-in in two formats; the Audio Unit names the maker.
    void plugin(const std::string& maker, const std::string& name, const std::string& domain) {
        for (demo::Format f : {demo::Format::vst3, demo::Format::au}) {
            demo::BundleRecipe s;
            s.format = f;
            s.name = name;
            s.bundleID = domain + "." + normalizeToken(name) + "." + demo::TreeBuilder::extensionOf(f);
            if (f == demo::Format::au) {
                s.auComponentName = maker + ": " + name;
                s.auType = "aufx";
            }
            builder.addBundle(s);
        }
    }

    void app(const std::string& path, const std::string& id) {
        platform::PlistDict info{
            {"CFBundleIdentifier", id},
            {"CFBundleName",
             std::string(path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5))}};
        builder.writeFile(path + "/Contents/Info.plist",
                          platform::serializePlist(info, platform::PlistFormat::xml));
    }

    void receipt(const std::string& id, std::vector<std::string> files) {
        demo::ReceiptRecipe r;
        r.id = id;
        r.files = std::move(files);
        ASSERT_TRUE(demo::writeReceipt(tmp.root(), r));
        for (const std::string& f : r.files)
            if (f.find(".vst3/") == std::string::npos && f.find(".component/") == std::string::npos)
                tmp.write(tmp.sys("/" + f), "x");
    }

    static std::vector<std::string> bundleFiles(const std::string& name) {
        return {"Library/Audio/Plug-Ins/VST3/" + name + ".vst3/Contents/Info.plist",
                "Library/Audio/Plug-Ins/Components/" + name + ".component/Contents/Info.plist"};
    }

    PluginProduct product(const std::string& name) {
        all = Scanner::group(Scanner::scanAll());
        auto it =
            std::find_if(all.begin(), all.end(), [&](const PluginProduct& p) { return p.name == name; });
        EXPECT_NE(it, all.end()) << name;
        return it == all.end() ? PluginProduct{} : *it;
    }

    LinkResult linksOf(const std::string& name) {
        const PluginProduct p = product(name);
        return Linker::links(p, all);
    }

    static const LinkedItem* item(const LinkResult& r, const std::string& path) {
        auto it =
            std::find_if(r.items.begin(), r.items.end(), [&](const LinkedItem& i) { return i.path == path; });
        return it == r.items.end() ? nullptr : &*it;
    }

    // The paths trashing the product whole with its related files would move.
    std::vector<std::string> trashedWith(const std::string& name) {
        const PluginProduct p = product(name);
        std::vector<std::string> paths;
        for (const FileOp& op : FileActions::productTrashOps(
                 {p}, {}, true, true, [&](const PluginProduct& q) { return Linker::links(q, all); }))
            paths.push_back(op.kind == FileOp::Kind::forgetReceipt ? "receipt:" + op.path : op.path);
        return paths;
    }

    static bool has(const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }

    std::string rel(const std::string& path) const {
        return path.rfind(tmp.root(), 0) == 0 ? path.substr(tmp.root().size()) : path;
    }

    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    std::vector<PluginProduct> all;
};

// What is expected of one path: not listed at all, listed for information only, or listed with a
// rating (and then whether bulk trashing takes it).
enum class Seen { absent, information, listed };
struct Expect {
    std::string path;
    Seen seen;
    std::optional<LinkMatch> match = std::nullopt;
    bool moved = false;
};

void check(const LinkResult& r, const std::vector<std::string>& trashed, const std::vector<Expect>& rows,
           const std::function<std::string(const std::string&)>& rel) {
    for (const Expect& e : rows) {
        const auto it = std::find_if(r.items.begin(), r.items.end(),
                                     [&](const LinkedItem& i) { return i.path == e.path; });
        const LinkedItem* i = it == r.items.end() ? nullptr : &*it;
        EXPECT_EQ(std::find(trashed.begin(), trashed.end(), e.path) != trashed.end(), e.moved) << rel(e.path);
        if (e.seen == Seen::absent) {
            EXPECT_EQ(i, nullptr) << rel(e.path);
            continue;
        }
        ASSERT_NE(i, nullptr) << rel(e.path);
        EXPECT_EQ(i->informational, e.seen == Seen::information) << rel(e.path);
        if (e.match) {
            EXPECT_EQ(i->match, *e.match) << rel(e.path);
        }
        EXPECT_EQ(FileActions::goesWithProduct(*i), e.moved) << rel(e.path);
    }
}

// "klang" is a word of "Klang Audio", never a part of "Klangwerk"; a maker "Studio Pro" is not a
// DAW's "Tonstudio Pro".
TEST_F(LinkerRulesTest, TokensMatchWholeWordsOnly) {
    plugin("Klang", "Bassline", "com.klang");
    plugin("Klangwerk", "Werkbank", "de.klangwerk");
    plugin("Studio Pro", "Glasshall", "com.studiopro");
    const std::string support = tmp.sys("/Library/Application Support/");
    for (const char* folder : {"Klang/Bassline", "Klangwerk/Bassline Kits", "Klang Audio",
                               "Tonstudio Pro/Impulses", "Studio Pro/Glasshall", "Studio Pro Impulses"})
        tmp.mkdirs(support + folder);
    tmp.mkdirs(tmp.user("Music/Tonstudio Pro/Glasshall Takes"));

    const std::string rs = support;
    check(linksOf("Bassline"), trashedWith("Bassline"),
          {{rs + "Klang", Seen::listed, LinkMatch::vendor},
           {rs + "Klang/Bassline", Seen::listed, LinkMatch::product, true},
           {rs + "Klang Audio", Seen::listed, LinkMatch::vendor},
           {rs + "Klangwerk", Seen::absent},
           {rs + "Klangwerk/Bassline Kits", Seen::absent}},
          [&](const std::string& p) { return rel(p); });
    check(linksOf("Glasshall"), trashedWith("Glasshall"),
          {{rs + "Studio Pro", Seen::listed, LinkMatch::vendor},
           {rs + "Studio Pro/Glasshall", Seen::listed, LinkMatch::product, true},
           {rs + "Studio Pro Impulses", Seen::listed, LinkMatch::vendor},
           {rs + "Tonstudio Pro", Seen::absent}},
          [&](const std::string& p) { return rel(p); });
}

// Other software is listed for information at most, whatever the receipt or the name says: a DAW
// beside the plug-ins it installed, a driver package that carried a plug-in, a sampler's standalone
// application and its maker's download manager, a licence system shared by makers.
TEST_F(LinkerRulesTest, OtherSoftwareIsNeverMoved) {
    // A DAW and the plug-in its package installed.
    plugin("Tonwerk", "Tonwerk Verb", "com.tonwerk");
    app(tmp.sys("/Applications/Tonwerk Studio.app"), "com.tonwerk.studio");
    receipt("com.tonwerk.pkg.studio", [&] {
        std::vector<std::string> f = bundleFiles("Tonwerk Verb");
        f.push_back("Applications/Tonwerk Studio.app/Contents/Info.plist");
        f.push_back("Library/Frameworks/TonwerkEngine.framework/Versions/A/TonwerkEngine");
        f.push_back("Library/Application Support/Tonwerk/Tonwerk Verb/Rooms.bin");
        return f;
    }());
    // A driver package that carried a plug-in.
    plugin("Wirebox", "Wirebox Monitor", "com.wirebox");
    app(tmp.sys("/Applications/Wirebox Control.app"), "com.wirebox.control");
    receipt("com.wirebox.pkg.driver", [&] {
        std::vector<std::string> f = bundleFiles("Wirebox Monitor");
        f.push_back("Library/Audio/Plug-Ins/HAL/Wirebox.driver/Contents/Info.plist");
        f.push_back("Library/Extensions/Wirebox.kext/Contents/Info.plist");
        f.push_back("Library/LaunchDaemons/com.wirebox.control.daemon.plist");
        f.push_back("Library/Application Support/Wirebox/Wirebox Monitor/Layouts.xml");
        return f;
    }());
    // A sampler whose standalone application stays, and the maker's download manager.
    plugin("Samplewerk", "Big Sampler", "com.samplewerk");
    app(tmp.sys("/Applications/Big Sampler.app"), "com.samplewerk.bigsampler");
    app(tmp.sys("/Applications/Samplewerk/Samplewerk Downloader.app"), "com.samplewerk.downloader");
    tmp.mkdirs(tmp.sys("/Library/Application Support/Samplewerk/Big Sampler Engine"));
    // A licence system that keeps several makers' activations, with its library.
    receipt("com.samplewerk.pkg.bigsampler", [&] {
        std::vector<std::string> f = bundleFiles("Big Sampler");
        f.push_back("Library/Application Support/Keyguard/Samplewerk.lic");
        f.push_back("Library/Application Support/Keyguard/Wirebox.lic");
        f.push_back("Library/Application Support/PACE/Samplewerk.dat");
        f.push_back("usr/local/lib/libkeyguard.dylib");
        return f;
    }());

    const std::string sys = tmp.sys("");
    auto relf = [&](const std::string& p) { return rel(p); };
    check(
        linksOf("Tonwerk Verb"), trashedWith("Tonwerk Verb"),
        {{sys + "/Applications/Tonwerk Studio.app", Seen::information},
         {sys + "/Library/Frameworks/TonwerkEngine.framework", Seen::information},
         {sys + "/Library/Application Support/Tonwerk/Tonwerk Verb", Seen::listed, LinkMatch::product, true}},
        relf);
    check(linksOf("Wirebox Monitor"), trashedWith("Wirebox Monitor"),
          {{sys + "/Library/Audio/Plug-Ins/HAL/Wirebox.driver", Seen::information},
           {sys + "/Library/Extensions/Wirebox.kext", Seen::information},
           {sys + "/Applications/Wirebox Control.app", Seen::information},
           {sys + "/Library/LaunchDaemons/com.wirebox.control.daemon.plist", Seen::information},
           {sys + "/Library/Application Support/Wirebox/Wirebox Monitor", Seen::listed, LinkMatch::product,
            true}},
          relf);
    const std::vector<std::string> sampler = trashedWith("Big Sampler");
    check(linksOf("Big Sampler"), sampler,
          {{sys + "/Applications/Big Sampler.app", Seen::information},
           {sys + "/Applications/Samplewerk", Seen::information},
           {sys + "/Library/Application Support/Samplewerk/Big Sampler Engine", Seen::absent},
           {sys + "/Library/Application Support/Keyguard", Seen::information},
           {sys + "/Library/Application Support/PACE", Seen::information},
           {sys + "/usr/local/lib/libkeyguard.dylib", Seen::information}},
          relf);
    // A receipt that still records software that stays is not forgotten with the plug-in.
    EXPECT_FALSE(has(sampler, "receipt:com.samplewerk.pkg.bigsampler"));
    EXPECT_FALSE(has(trashedWith("Wirebox Monitor"), "receipt:com.wirebox.pkg.driver"));
}

// The user's presets, music and documents are listed to tick by hand, never taken along.
TEST_F(LinkerRulesTest, UsersOwnWorkIsNeverTakenAlong) {
    plugin("Nordwave", "Sky Verb", "com.nordwave");
    tmp.write(tmp.user("Library/Audio/Presets/Nordwave/Sky Verb/Mine.aupreset"), "p");
    tmp.write(tmp.sys("/Library/Audio/Presets/Nordwave/Sky Verb/Factory.aupreset"), "p");
    tmp.write(tmp.user("Library/Application Support/Nordwave/Sky Verb Presets/Mine.preset"), "p");
    tmp.write(tmp.user("Library/Application Support/Sky Verb/User Presets/Mine.preset"), "p");
    tmp.write(tmp.user("Library/Application Support/Nordwave/Sky Verb/cache.bin"), "p");
    tmp.mkdirs(tmp.user("Music/Sky Verb Bounces"));
    tmp.mkdirs(tmp.user("Documents/Sky Verb Manuals"));

    auto u = [&](const char* p) { return tmp.user(p); };
    check(linksOf("Sky Verb"), trashedWith("Sky Verb"),
          {{u("Library/Audio/Presets/Nordwave/Sky Verb"), Seen::listed, LinkMatch::product, false},
           {tmp.sys("/Library/Audio/Presets/Nordwave/Sky Verb"), Seen::listed, LinkMatch::product, true},
           {u("Library/Application Support/Nordwave/Sky Verb Presets"), Seen::listed, LinkMatch::product,
            false},
           {u("Library/Application Support/Sky Verb"), Seen::listed, LinkMatch::product, false},
           {u("Library/Application Support/Nordwave/Sky Verb"), Seen::listed, LinkMatch::product, true},
           {u("Music/Sky Verb Bounces"), Seen::listed, LinkMatch::product, false},
           {u("Documents/Sky Verb Manuals"), Seen::listed, LinkMatch::product, false}},
          [&](const std::string& p) { return rel(p); });
}

// Installed programs and other makers' identifiers explain names better than a plug-in does; the
// system's own files are never a plug-in's.
TEST_F(LinkerRulesTest, ProgramsAndIdentifiersAreRivals) {
    plugin("Squall", "Drive", "com.squall");
    app(tmp.sys("/Applications/Drive.app"), "com.cloudbox.drive");
    tmp.mkdirs(tmp.user("Library/Application Support/Drive"));
    tmp.write(tmp.user("Library/Preferences/com.cloudbox.drive.plist"), "p");
    tmp.mkdirs(tmp.user("Library/Caches/com.cloudbox.drive"));
    tmp.write(tmp.user("Library/Preferences/com.squall.drive.plist"), "p");
    tmp.mkdirs(tmp.user("Library/Application Support/Squall/Drive"));
    plugin("Chronos", "Time Machine", "com.chronos");
    tmp.write(tmp.sys("/Library/Preferences/com.apple.TimeMachine.plist"), "p");
    plugin("Larynx", "Voice", "com.larynx");
    tmp.mkdirs(tmp.user("Library/Application Support/com.apple.voicememos/Recordings"));

    auto relf = [&](const std::string& p) { return rel(p); };
    check(linksOf("Drive"), trashedWith("Drive"),
          {{tmp.sys("/Applications/Drive.app"), Seen::absent},
           {tmp.user("Library/Application Support/Drive"), Seen::absent},
           {tmp.user("Library/Preferences/com.cloudbox.drive.plist"), Seen::absent},
           {tmp.user("Library/Caches/com.cloudbox.drive"), Seen::absent},
           {tmp.user("Library/Preferences/com.squall.drive.plist"), Seen::listed, LinkMatch::product, true},
           {tmp.user("Library/Application Support/Squall/Drive"), Seen::listed, LinkMatch::product, true}},
          relf);
    check(linksOf("Time Machine"), trashedWith("Time Machine"),
          {{tmp.sys("/Library/Preferences/com.apple.TimeMachine.plist"), Seen::absent}}, relf);
    check(linksOf("Voice"), trashedWith("Voice"),
          {{tmp.user("Library/Application Support/com.apple.voicememos"), Seen::absent}}, relf);
}

// A product named with a common or short word claims a name that merely contains it only as
// surely as a maker's folder: never ticked, never moved in bulk.
TEST_F(LinkerRulesTest, CommonWordNamesAreWeakEvidence) {
    plugin("Fika", "Tape", "se.fika");
    plugin("Chronos", "Time Machine", "com.chronos");
    plugin("Larynx", "Voice", "com.larynx");
    plugin("Nordwave", "Sky Verb", "com.nordwave");
    tmp.mkdirs(tmp.user("Music/Tape Transfers"));
    tmp.mkdirs(tmp.user("Tape Archive"));
    tmp.mkdirs(tmp.user("Library/Application Support/Fika/Tape"));
    tmp.mkdirs(tmp.user("Library/Application Support/Fika Tape"));
    tmp.mkdirs(tmp.user("Library/Logs/Time Machine"));
    tmp.mkdirs(tmp.user("Library/Logs/Voice Memos"));
    tmp.mkdirs(tmp.user("Library/Logs/Sky Verb"));
    receipt("com.larynx.pkg.voice", [&] {
        std::vector<std::string> f = bundleFiles("Voice");
        f.push_back("Library/Application Support/Voice Data/Models.bin");
        return f;
    }());

    auto relf = [&](const std::string& p) { return rel(p); };
    check(linksOf("Tape"), trashedWith("Tape"),
          {{tmp.user("Music/Tape Transfers"), Seen::listed, LinkMatch::vendor},
           {tmp.user("Tape Archive"), Seen::listed, LinkMatch::vendor},
           {tmp.user("Library/Application Support/Fika/Tape"), Seen::listed, LinkMatch::product, true},
           {tmp.user("Library/Application Support/Fika Tape"), Seen::listed, LinkMatch::product, true}},
          relf);
    check(linksOf("Time Machine"), trashedWith("Time Machine"),
          {{tmp.user("Library/Logs/Time Machine"), Seen::listed, LinkMatch::vendor}}, relf);
    check(linksOf("Voice"), trashedWith("Voice"),
          {{tmp.user("Library/Logs/Voice Memos"), Seen::listed, LinkMatch::vendor},
           // A receipt lists it: that is proof enough.
           {tmp.sys("/Library/Application Support/Voice Data"), Seen::listed, LinkMatch::product, true}},
          relf);
    // A name that is not a common word keeps its strength.
    check(linksOf("Sky Verb"), trashedWith("Sky Verb"),
          {{tmp.user("Library/Logs/Sky Verb"), Seen::listed, LinkMatch::product, true}}, relf);
}

// A new user's first look: the demo's interface software shows beside a Valvetone plug-in as
// information, and no product of the demo would take other software or the user's presets along.
TEST(LinkerRulesOnTheDemoTree, OtherSoftwareIsListedNotOffered) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildDemoInventory(builder);
    const std::vector<PluginProduct> all = Scanner::group(Scanner::scanAll());
    std::size_t informational = 0;
    for (const PluginProduct& p : all) {
        const LinkResult r = Linker::links(p, all);
        for (const LinkedItem& i : r.items) {
            if (i.informational) ++informational;
            if (i.informational || i.userWork) {
                EXPECT_FALSE(FileActions::goesWithProduct(i)) << p.id << ": " << i.path;
            }
        }
        if (p.name != "VT-1 Preamp") continue;
        // The daemon is named by the application's identifier: the application's, not listed at all.
        for (const std::string& path : {tmp.sys("/Applications/Valvetone VT-Link Control.app")}) {
            auto it = std::find_if(r.items.begin(), r.items.end(),
                                   [&](const LinkedItem& i) { return i.path == path; });
            ASSERT_NE(it, r.items.end()) << path;
            EXPECT_TRUE(it->informational) << path;
        }
    }
    EXPECT_GT(informational, 0u);
}

}  // namespace
}  // namespace sorvana
