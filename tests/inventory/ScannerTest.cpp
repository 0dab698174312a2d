/*
 * Builds small plug-in trees in a temporary root, runs Scanner::scanAll over them and compares the
 * bundles it answers with what was planted. A test plants its bundles through recipes first, bends
 * the tree by hand where a recipe cannot (links, pipes, permissions, dates), and only then scans,
 * since a scan sees just what is on disk when it runs. Tests with a ScanMemory scan the same tree
 * again and hold the result against a scan without one, so that remembering never changes an
 * answer. The last tests call the scanner's rules directly, without scanning a tree.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Plist.h"
#include "platform/StatTimes.h"
#include "platform/StopToken.h"
#include "support/Pipes.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using demo::BundleRecipe;
using demo::Format;
using demo::Scope;

// Holds one temporary tree per test. gtest builds a new fixture for each test, so bundles planted
// by one are not seen by another.
class ScannerTest : public ::testing::Test {
protected:
    // The language is pinned before each test body, so no result can vary with the language of the
    // machine.
    void SetUp() override { L10n::useLanguage("en"); }

    // Gives a plain valid bundle for a test to alter. The bundle ID is made from the name, so "Big
    // Synth" becomes "com.acme.Big Synth", and expectations about IDs and the vendor "Acme" rest
    // on this pattern.
    BundleRecipe recipe(Format f, const std::string& name) {
        BundleRecipe s;
        s.format = f;
        s.name = name;
        s.bundleID = "com.acme." + name;
        s.version = "1.0";
        return s;
    }

    // Answers the first bundle of that name, or null if there is none. The pointer leads into
    // `list`, so the list must outlive it and must not be changed meanwhile.
    const PluginBundle* find(const std::vector<PluginBundle>& list, const std::string& name) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const PluginBundle& b) { return b.name == name; });
        return it == list.end() ? nullptr : &*it;
    }

    // Keeps the scan's order and any duplicates, so a comparison also notices a bundle listed
    // twice. Tests that do not care about the order sort the result first.
    std::vector<std::string> names(const std::vector<PluginBundle>& list) {
        std::vector<std::string> out;
        for (const auto& b : list) out.push_back(b.name);
        return out;
    }

    PluginRoot root(PluginFormat f, PluginScope s) {
        for (const auto& r : PluginRoots::all())
            if (r.format == f && r.scope == s) return r;
        return {};
    }

    test::TempRoot tmp;
    // Takes its root from `tmp`, so `tmp` must stay declared above it: members are initialised in
    // the order of their declaration.
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(ScannerTest, FindsBundlesWhereTheyMayLive) {
    builder.addBundle(recipe(Format::vst3, "Top"));
    auto maker = recipe(Format::vst3, "InMaker");
    maker.subfolder = "Acme";
    builder.addBundle(maker);
    // Four folders between the plug-in folder and the bundle are the deepest the scan still
    // searches; the next recipe lies one folder deeper and must not be found.
    auto four = recipe(Format::vst3, "FourDeep");
    four.subfolder = "a/b/c/d";
    builder.addBundle(four);
    auto five = recipe(Format::vst3, "FiveDeep");
    five.subfolder = "a/b/c/d/e";
    builder.addBundle(five);
    // Names that start with a dot are passed over, both for a bundle itself and, in the next
    // recipe, for a folder that holds an ordinary bundle.
    auto hidden = recipe(Format::vst3, ".Hidden");
    builder.addBundle(hidden);
    auto inHiddenFolder = recipe(Format::vst3, "InHiddenFolder");
    inHiddenFolder.subfolder = ".cache";
    builder.addBundle(inHiddenFolder);
    auto capital = recipe(Format::vst3, "Capital");
    // The extension is matched without regard to case, so "Capital.VST3" counts as a VST3.
    capital.extension = "VST3";
    builder.addBundle(capital);
    auto wrongFolder = recipe(Format::vst3, "WrongFolder");  // a VST3 in the VST folder
    // The format picks the folder the builder writes to, while the extension set next picks the
    // bundle's ending, so the two can be made to disagree.
    wrongFolder.format = Format::vst2;
    wrongFolder.extension = "vst3";
    builder.addBundle(wrongFolder);
    auto nested = recipe(Format::vst3, "Outer");
    std::string outer = builder.addBundle(nested);
    // A bundle is not searched for further bundles: Inner.vst3 has the right ending but lies
    // inside Outer.vst3, so only Outer is listed.
    tmp.write(outer + "/Contents/Resources/Inner.vst3/Contents/Info.plist", "x");

    auto list = Scanner::scanAll();
    auto found = names(list);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Capital", "FourDeep", "InMaker", "Outer", "Top"}));
    // The relative path starts below the format's plug-in folder and keeps the maker's folder.
    EXPECT_EQ(find(list, "InMaker")->relativePath(), "Acme/InMaker.vst3");
}

TEST_F(ScannerTest, DisabledFolderIsSearchedWithoutActiveFolder) {
    auto off = recipe(Format::clap, "Sleeper");
    off.scope = Scope::user;
    off.disabled = true;
    off.subfolder = "Maker";
    builder.addBundle(off);
    // The test proves something only while the active folder is absent: a scan that looked for
    // disabled bundles only beside an existing active folder would otherwise pass too.
    ASSERT_FALSE(std::filesystem::exists(tmp.user("Library/Audio/Plug-Ins/CLAP")));

    auto list = Scanner::scanAll();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].isDisabled);
    EXPECT_EQ(list[0].scope, PluginScope::user);
    EXPECT_EQ(list[0].relativePath(), "Maker/Sleeper.clap");
    // The path for enabling is worked out from the active folder and the relative path, so it
    // keeps "Maker" and can name a place that does not exist yet.
    EXPECT_EQ(list[0].enabledURL(), tmp.user("Library/Audio/Plug-Ins/CLAP/Maker/Sleeper.clap"));
}

TEST_F(ScannerTest, ReadsPropertyListsAndDescriptions) {
    auto au = recipe(Format::au, "Big Synth");
    // The component name is split at the colon and both halves are trimmed: "Acme" becomes the
    // vendor and "Big Synth" the name, without the two spaces before it or the space and tab after
    // it.
    au.auComponentName = "Acme:  Big Synth \t";
    au.auType = "AUMU";
    au.binaryPlist = true;
    // With no version given, the build version "42" has to stand in for it.
    au.version.reset();
    au.buildVersion = "42";
    builder.addBundle(au);
    auto noColon = recipe(Format::au, "Plain");
    // Without a colon nothing tells a vendor from a name, so both fields stay empty instead of one
    // of them taking the whole text.
    noColon.auComponentName = "Plain Name";
    noColon.auType = "aufx";
    builder.addBundle(noColon);
    auto vst3 = recipe(Format::vst3, "Keys");
    vst3.vst3SubCategories = {"Instrument", "Synth"};
    builder.addBundle(vst3);
    auto piped = recipe(Format::vst3, "Piped");
    // One entry holding a bar is not split into two. "Instrument|Synth" as a whole is no known
    // category, so the kind stays unknown, unlike that of "Keys" with its two entries.
    piped.vst3SubCategories = {"Instrument|Synth"};
    builder.addBundle(piped);

    auto list = Scanner::scanAll();
    const PluginBundle* b = find(list, "Big Synth");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vendorAU, "Acme");
    EXPECT_EQ(b->auName, "Big Synth");
    EXPECT_EQ(b->kind, PluginKind::instrument);
    EXPECT_EQ(b->version, "42");
    EXPECT_EQ(b->bundleID, "com.acme.Big Synth");
    // Taken from the bundle ID, apart from the vendor in the component name: the part "acme" of
    // "com.acme.Big Synth" gets a capital.
    EXPECT_EQ(b->vendorDomain, "Acme");
    EXPECT_EQ(b->archs, (std::vector<std::string>{"arm64", "x86_64"}));
    EXPECT_FALSE(b->isDamaged);
    EXPECT_TRUE(b->modified.has_value());
    EXPECT_GT(b->size, 0);

    const PluginBundle* plain = find(list, "Plain");
    EXPECT_EQ(plain->vendorAU, std::nullopt);
    EXPECT_EQ(plain->auName, std::nullopt);
    EXPECT_EQ(plain->kind, PluginKind::effect);
    EXPECT_EQ(find(list, "Keys")->kind, PluginKind::instrument);
    EXPECT_EQ(find(list, "Piped")->kind, PluginKind::unknown);
}

TEST_F(ScannerTest, DamagedBundles) {
    auto missing = recipe(Format::vst2, "Missing");
    missing.damage = demo::Damage::missingExecutable;
    builder.addBundle(missing);
    auto noPlist = recipe(Format::vst2, "NoPlist");
    noPlist.damage = demo::Damage::noInfoPlist;
    builder.addBundle(noPlist);
    auto broken = recipe(Format::vst2, "Broken");
    broken.damage = demo::Damage::brokenInfoPlist;
    builder.addBundle(broken);
    // A readable property list that names no executable is fine.
    std::string folder = builder.pluginFolder(Format::vst2, Scope::system, false);
    // Written by hand, as the recipe's damage settings cover only a missing executable and a
    // missing or broken Info.plist. The bundle has no executable and must still count as whole,
    // because its list promises none.
    platform::PlistDict info{{"CFBundleIdentifier", "com.acme.noexe"}};
    tmp.write(folder + "/NoExe.vst/Contents/Info.plist",
              platform::serializePlist(info, platform::PlistFormat::xml));
    // A name of the wrong type counts as absent.
    platform::PlistDict wrongType{{"CFBundleExecutable", std::int64_t(7)}, {"CFBundleVersion", "3"}};
    // The number 7 must not be turned into a file name: that would make the bundle look as if its
    // executable were missing. The version "3" beside it has to be read all the same, so one bad
    // value does not spoil the list.
    tmp.write(folder + "/WrongType.vst/Contents/Info.plist",
              platform::serializePlist(wrongType, platform::PlistFormat::xml));

    // An executable name that climbs out of the bundle names nothing inside it.
    platform::PlistDict outside{{"CFBundleExecutable", "../../Elsewhere"}};
    // The name is joined to Contents/MacOS as it stands. Its two steps up lead to the top of
    // Outside.vst, and leaving the executable's folder this way already counts as outside. The
    // expected detail keeps the path unresolved.
    tmp.write(folder + "/Outside.vst/Contents/Info.plist",
              platform::serializePlist(outside, platform::PlistFormat::xml));

    auto list = Scanner::scanAll();
    // The detail says which file is at fault, so the scan keeps it.
    struct Row {
        const char* name;
        bool damaged;
        BundleDamage damage;
        const char* file;
    };
    for (Row r :
         {Row{"Missing", true, BundleDamage::executableMissing, "Contents/MacOS/Missing"},
          Row{"NoPlist", true, BundleDamage::infoUnreadable, "Contents/Info.plist"},
          Row{"Broken", true, BundleDamage::infoUnreadable, "Contents/Info.plist"},
          Row{"Outside", true, BundleDamage::executableOutside, "Contents/MacOS/../../Elsewhere"},
          Row{"NoExe", false, BundleDamage::none, ""}, Row{"WrongType", false, BundleDamage::none, ""}}) {
        const PluginBundle* b = find(list, r.name);
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->isDamaged, r.damaged) << r.name;
        EXPECT_EQ(b->damage, r.damage) << r.name;
        EXPECT_EQ(b->damagedFile, r.file) << r.name;
        // Architectures come from the executable that Info.plist names. In each of these rows the
        // name is absent or unusable, or no file lies under it, so the list is empty even where
        // the bundle is not damaged.
        EXPECT_TRUE(b->archs.empty()) << r.name;
    }
    EXPECT_EQ(find(list, "Broken")->bundleID, std::nullopt);
    EXPECT_EQ(find(list, "WrongType")->version, "3");
}

TEST_F(ScannerTest, LinksAreListedButNeverEntered) {
    auto real = recipe(Format::vst3, "Real");
    // Four steps up from Library/Audio/Plug-Ins/VST3 reach the top of the tree, so the real bundle
    // lies outside every plug-in folder and can be met only through a link.
    real.subfolder = "../../../../Elsewhere";
    std::string target = builder.addBundle(real);
    std::string vst3 = builder.pluginFolder(Format::vst3, Scope::system, false);
    std::filesystem::create_directories(vst3);
    std::filesystem::create_directory_symlink(target, vst3 + "/Linked.vst3");
    // This link has no bundle ending and leads to the folder that holds Real. Were it entered, the
    // same bundle could be found on a second path, and links pointing upwards could send a scan
    // round in circles.
    std::filesystem::create_directory_symlink(std::filesystem::path(target).parent_path(),
                                              vst3 + "/LinkedFolder");

    auto list = Scanner::scanAll();
    ASSERT_EQ(names(list), std::vector<std::string>{"Linked"});
    EXPECT_EQ(list[0].size, 0);  // a link is never counted
    // The name comes from the link, but the contents are read through it, so the ID is the
    // target's.
    EXPECT_EQ(list[0].bundleID, "com.acme.Real");
}

TEST_F(ScannerTest, PluginFolderMovedElsewhereThroughALink) {
    auto moved = recipe(Format::vst3, "OnDrive");
    moved.scope = Scope::user;
    std::string bundle = builder.addBundle(moved);
    std::string folder = builder.pluginFolder(Format::vst3, Scope::user, false);
    // The folder is moved away before the link takes its place, as a link cannot be made where a
    // folder still stands. The path in `bundle` then works again, now through the link.
    std::filesystem::rename(folder, tmp.root() + "/Volumes-Drive-VST3");
    std::filesystem::create_directory_symlink(tmp.root() + "/Volumes-Drive-VST3", folder);

    auto list = Scanner::scanAll();
    ASSERT_EQ(names(list), std::vector<std::string>{"OnDrive"});
    // The bundle is reported under the path through the plug-in folder, not under the place the
    // link leads to. Links below a plug-in folder are not entered, but the plug-in folder itself
    // may be one, and its bundles are measured as usual.
    EXPECT_EQ(list[0].url, bundle);
    EXPECT_GT(list[0].size, 0);
}

TEST_F(ScannerTest, UnreadableFoldersAreSkippedNotFatal) {
    builder.addBundle(recipe(Format::vst3, "Readable"));
    auto locked = recipe(Format::vst3, "Locked");
    locked.subfolder = "Private";
    builder.addBundle(locked);
    auto truncated = recipe(Format::vst3, "Truncated");
    std::string t = builder.addBundle(truncated);
    // Six bytes hold the four-byte magic number of a Mach-O file but not the header that follows.
    // The file exists, so the bundle is not damaged; it merely has no architectures to show.
    std::filesystem::resize_file(t + "/Contents/MacOS/Truncated", 6);
    std::string vst3 = builder.pluginFolder(Format::vst3, Scope::system, false);
    // The unprivileged user must be able to pass through the temporary root, or the scan would
    // find nothing and the test would say nothing about the one locked folder.
    std::filesystem::permissions(tmp.root(), std::filesystem::perms(0755));
    std::filesystem::permissions(vst3 + "/Private", std::filesystem::perms::none);

    // As a user who may not enter the maker folder, the scan goes on without it.
    bool ok = test::runAsUnprivileged([&] {
        auto list = Scanner::scanAll();
        std::vector<std::string> got = names(list);
        std::sort(got.begin(), got.end());
        const PluginBundle* cut = find(list, "Truncated");
        // The outcome leaves the lambda as a single bool, so all checks are joined here. `cut` is
        // tested before it is used, so a missing bundle gives false and not a crash.
        return got == std::vector<std::string>{"Readable", "Truncated"} && cut && cut->archs.empty() &&
               !cut->isDamaged;
    });
    EXPECT_TRUE(ok);
}

// A named pipe or a socket where a bundle's file belongs is outside input like any other: the scan
// returns, and only the field that file feeds stays empty.
TEST_F(ScannerTest, PipesAndSocketsInBundlesNeverHoldTheScan) {
    struct Row {
        const char* name;
        const char* file;  // inside Contents
        bool socket = false;
    };
    const Row rows[] = {
        {"PipeInfo", "Info.plist"},
        {"PipeModule", "Resources/moduleinfo.json"},
        {"PipeExecutable", "MacOS/PipeExecutable"},
        {"PipeSignature", "_CodeSignature/CodeSignature"},
        {"SocketInfo", "Info.plist", true},
    };
    std::vector<std::string> pipes;
    std::vector<int> sockets;
    for (const Row& r : rows) {
        auto s = recipe(Format::vst3, r.name);
        // The module description says "Fx", so a bundle that loses only its Info.plist must still
        // come out as an effect, and the unknown kind of "PipeModule" can only come from its lost
        // description.
        s.vst3SubCategories = {"Fx"};
        const std::string file = builder.addBundle(s) + "/Contents/" + r.file;
        // An unsigned bundle need not have a _CodeSignature folder, so the parent is made first.
        // The file is then removed, because mkfifo and bind both fail on a path that is taken.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::remove(file);
        if (r.socket) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // A socket address holds only a short path. Strictly less leaves at least one of the
            // zeros from the initialiser behind the copied path to end it.
            ASSERT_LT(file.size(), sizeof address.sun_path);
            file.copy(address.sun_path, file.size());
            sockets.push_back(socket(AF_UNIX, SOCK_STREAM, 0));
            ASSERT_EQ(bind(sockets.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        } else {
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
            // Only pipes are handed to the helper: opening a pipe for reading waits until a writer
            // comes, which could hold a scan for ever, while opening a socket's file fails at
            // once.
            pipes.push_back(file);
        }
    }

    const auto list = test::finishDespitePipes([] { return Scanner::scanAll(); }, pipes);
    for (int sock : sockets) close(sock);
    ASSERT_EQ(list.size(), std::size(rows));
    for (const char* name : {"PipeInfo", "SocketInfo"}) {
        EXPECT_TRUE(find(list, name)->isDamaged) << name;
        EXPECT_EQ(find(list, name)->bundleID, std::nullopt) << name;
        EXPECT_EQ(find(list, name)->kind, PluginKind::effect) << name;
    }
    // Here the pipe takes the place of moduleinfo.json: the kind is lost, but the ID from
    // Info.plist is still read.
    EXPECT_EQ(find(list, "PipeModule")->kind, PluginKind::unknown);
    EXPECT_EQ(find(list, "PipeModule")->bundleID, "com.acme.PipeModule");
    EXPECT_TRUE(find(list, "PipeExecutable")->archs.empty());
    EXPECT_EQ(find(list, "PipeSignature")->vendorSigner, std::nullopt);
    EXPECT_EQ(find(list, "PipeSignature")->archs, (std::vector<std::string>{"arm64", "x86_64"}));
}

// The Mac's existence test follows links: an executable that leads nowhere is missing.
TEST_F(ScannerTest, ExecutableLinksCountOnlyWhenTheyLeadSomewhere) {
    struct Row {
        const char* name;
        std::string target;  // relative to Contents/MacOS
        bool damaged;
    };
    // "Looping" is a link to itself, so following it fails just as it does for a name that leads
    // to nothing. "Relinked" leads to the executable, now called "real", and the bundle is whole.
    const Row rows[] = {
        {"Dangling", "gone", true},
        {"Looping", "Looping", true},
        {"Relinked", "real", false},
    };
    for (const Row& r : rows) {
        const std::string macos = builder.addBundle(recipe(Format::vst2, r.name)) + "/Contents/MacOS/";
        // The executable stays in the folder as "real" in all three rows, so the rows differ only
        // in where the link leads. The rename also frees the name for the link.
        std::filesystem::rename(macos + r.name, macos + "real");
        std::filesystem::create_symlink(r.target, macos + r.name);
    }
    const auto list = Scanner::scanAll();
    for (const Row& r : rows) {
        const PluginBundle* b = find(list, r.name);
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->isDamaged, r.damaged) << r.name;
        EXPECT_EQ(b->archs.empty(), r.damaged) << r.name;
    }
}

// A bundle folder met on two paths is one bundle: the scan keeps the first path it meets.
TEST_F(ScannerTest, BundleReachedTwiceIsListedOnce) {
    // The user's VST3 folder is a link to the system one.
    std::string shared = builder.addBundle(recipe(Format::vst3, "Shared"));
    // Only the parent is made: the VST3 folder itself must not exist, since the link takes its
    // name.
    std::filesystem::create_directories(tmp.user("Library/Audio/Plug-Ins"));
    std::filesystem::create_directory_symlink(builder.pluginFolder(Format::vst3, Scope::system, false),
                                              builder.pluginFolder(Format::vst3, Scope::user, false));
    // A link in the system AU folder to a user Audio Unit; the system folder is scanned first.
    auto unit = recipe(Format::au, "Unit");
    unit.scope = Scope::user;
    const std::string userUnit = builder.addBundle(unit);
    const std::string linkedUnit =
        builder.pluginFolder(Format::au, Scope::system, false) + "/Linked.component";
    // The Audio Unit was planted in the user's folder, so nothing has made the system one yet, and
    // the link needs it.
    std::filesystem::create_directories(builder.pluginFolder(Format::au, Scope::system, false));
    std::filesystem::create_directory_symlink(userUnit, linkedUnit);
    // A link to a bundle outside every plug-in folder is still listed.
    auto outside = recipe(Format::vst3, "Outside");
    outside.subfolder = "../../../../Elsewhere";
    std::filesystem::create_directory_symlink(
        builder.addBundle(outside), builder.pluginFolder(Format::vst3, Scope::system, false) + "/Alias.vst3");

    auto list = Scanner::scanAll();
    std::vector<std::string> urls;
    for (const auto& b : list) urls.push_back(b.url);
    std::sort(urls.begin(), urls.end());
    // `userUnit` is left out on purpose: the system folder is scanned first, so its link is met
    // before the real bundle and is the path that stays. The same order keeps "Shared" under the
    // system folder.
    std::vector<std::string> expected = {
        linkedUnit, builder.pluginFolder(Format::vst3, Scope::system, false) + "/Alias.vst3", shared};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(urls, expected);
    EXPECT_EQ(find(list, "Shared")->scope, PluginScope::system);
    EXPECT_EQ(find(list, "Linked")->bundleID, "com.acme.Unit");
}

// Dates the clock cannot hold (past 2262 where it counts nanoseconds) are left empty, never wrapped.
TEST_F(ScannerTest, BundleDatesPastTheClockRangeAreRightOrEmpty) {
    using namespace std::chrono;
    const std::string bundle = builder.addBundle(recipe(Format::clap, "Future"));
    // The first second of 2300. A signed 64-bit count of nanoseconds ends near 9,223,372,036
    // seconds, in 2262, so this date does not fit where the clock counts that way.
    const seconds year2300{10'413'792'000};
    const timespec times[2] = {{year2300.count(), 0}, {year2300.count(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, bundle.c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(bundle.c_str(), &st), 0);
    // Some file systems clip dates they cannot store without an error, so the date is read back
    // before anything is concluded from it.
    if (platform::fs::modificationTime(st).tv_sec != year2300.count()) GTEST_SKIP() << "the file system cannot keep a date in 2300";

    // Where the clock can hold the date (a Mac counts microseconds), it is kept exactly.
    std::optional<system_clock::time_point> expected;
    // The comparison is made in whole seconds, because turning 2300 into the clock's own unit
    // first could overflow. With nanoseconds 10,413,792,000 is above the limit and `expected`
    // stays empty; with microseconds the limit is a thousand times higher.
    if (year2300 < duration_cast<seconds>(system_clock::duration::max()))
        expected = system_clock::time_point(year2300);
    const auto list = Scanner::scanAll();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].modified, expected);
}

// An Info.plist too large to be one is unreadable; the rest of the bundle is still read.
TEST_F(ScannerTest, OversizedPropertyListLeavesOnlyItsOwnFieldsEmpty) {
    auto big = recipe(Format::vst3, "Big");
    big.vst3SubCategories = {"Instrument"};
    const std::string bundle = builder.addBundle(big);
    std::string padded = platform::serializePlist(platform::PlistDict{{"CFBundleIdentifier", "com.acme.big"}},
                                                  platform::PlistFormat::xml);
    // Spaces after the closing tag leave the XML valid, so only the size of 5 MB can be the reason
    // for refusing it.
    padded.resize(5u << 20, ' ');
    tmp.write(bundle + "/Contents/Info.plist", padded);

    const auto list = Scanner::scanAll();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bundleID, std::nullopt);
    EXPECT_TRUE(list[0].isDamaged);
    EXPECT_EQ(list[0].name, "Big");
    // The kind comes from the module description, which the oversized Info.plist does not touch.
    EXPECT_EQ(list[0].kind, PluginKind::instrument);
    EXPECT_TRUE(list[0].modified.has_value());
    EXPECT_GT(list[0].size, 0);
}

TEST_F(ScannerTest, ResultOrderFollowsRootsNotThreads) {
    for (int i = 0; i < 40; ++i) {
        // The remainders by 2, 3 and 5 vary independently, so 40 bundles cover every mix of
        // format, scope and state. Number 15, for example, is a disabled Audio Unit in the user's
        // folder, and number 16 an active VST3 in the system's.
        auto s = recipe(i % 2 ? Format::au : Format::vst3, "B" + std::to_string(i));
        s.scope = i % 3 ? Scope::system : Scope::user;
        s.disabled = i % 5 == 0;
        builder.addBundle(s);
    }
    auto first = Scanner::scanAll();
    auto second = Scanner::scanAll();
    ASSERT_EQ(first.size(), 40u);
    // Bundles of one root have no prescribed order here, but two scans must agree on it, however
    // the work was shared out.
    EXPECT_EQ(names(first), names(second));
    // Roots in table order: system AU (active, then disabled) before system VST3 before user AU.
    auto rank = [&](const PluginBundle& b) {
        auto roots = PluginRoots::all();
        // Each root takes two ranks, the even one for active and the odd one for disabled bundles:
        // the root at index 3 gives 6 and 7.
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i].format == b.format && roots[i].scope == b.scope) return i * 2 + b.isDisabled;
        return std::size_t(99);
    };
    // Equal ranks are allowed, so this checks the order of the groups and not that within a group.
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(),
                               [&](const auto& a, const auto& b) { return rank(a) < rank(b); }));
}

// What a scan remembers for the next: a clock an hour ahead counts everything the tests wrote as
// settled.
class ScanMemoryTest : public ScannerTest {
protected:
    // The clock is passed in, which spares the tests a real wait of kSettle. The memory starts
    // empty in each test.
    Scanner::ScanMemory memory{{}, Scanner::ScanMemory::kSettle, [] {
                                   return std::chrono::system_clock::now() + std::chrono::hours(1);
                               }};
};

TEST_F(ScanMemoryTest, RescanOfAnUnchangedTreeReadsNothingAgain) {
    demo::buildDemoInventory(builder);
    const auto fresh = Scanner::scanAll();
    // The first scan fills the empty memory and must already answer the same as a scan without
    // one.
    EXPECT_EQ(Scanner::scanAll(&memory), fresh);
    const std::size_t remembered = memory.size();
    // Every bundle's Info.plist and executable at least, and the module descriptions read.
    EXPECT_GT(remembered, fresh.size());
    EXPECT_EQ(Scanner::scanAll(&memory), fresh);
    // As many reuses as there are entries means that no remembered file was read again.
    EXPECT_EQ(memory.reusedLastScan(), remembered);
    EXPECT_EQ(memory.size(), remembered);
}

// A scan told to stop (the window quitting) reads nothing more and answers none of the tree,
// and what the memory knew stays for the next scan.
TEST_F(ScanMemoryTest, StoppedScanAnswersNothingAndKeepsTheMemory) {
    const std::size_t bundles = demo::buildBenchInventory(builder, 2000, 1);
    const auto fresh = Scanner::scanAll(&memory);
    ASSERT_EQ(fresh.size(), bundles);
    const std::size_t remembered = memory.size();
    platform::StopSource stop;
    // Asked before the scan starts, so the result does not depend on how far a scan gets in a
    // given time.
    stop.requestStop();
    // An empty answer here does not mean an empty tree. If the memory took it so, it would forget
    // every bundle.
    EXPECT_TRUE(Scanner::scanAll(&memory, stop.token()).empty());
    EXPECT_EQ(memory.size(), remembered);
    EXPECT_EQ(Scanner::scanAll(&memory), fresh);
    // The entries are not only still counted: a full scan can use each of them again.
    EXPECT_EQ(memory.reusedLastScan(), remembered);
}

// Each change made after a scan reaches the next one, which reads again only what changed.
TEST_F(ScanMemoryTest, RescanSeesEveryChange) {
    auto version = recipe(Format::au, "Version");
    builder.addBundle(version);
    auto kind = recipe(Format::vst3, "Kind");
    kind.vst3SubCategories = {"Fx"};
    builder.addBundle(kind);
    const std::string replaced = builder.addBundle(recipe(Format::vst2, "Replaced"));
    auto intel = recipe(Format::aax, "Intel");
    intel.archs = {demo::Arch::x86_64};
    const std::string intelOnly = builder.addBundle(intel);
    const std::string marked = builder.addBundle(recipe(Format::clap, "Marked"));
    const std::string moved = builder.addBundle(recipe(Format::vst3, "Moved"));
    const std::string gone = builder.addBundle(recipe(Format::vst2, "Gone"));
    auto signedRecipe = recipe(Format::vst3, "Signed");
    signedRecipe.signerName = "Developer ID Application: Acme Audio GmbH (ABCDE12345)";
    builder.addBundle(signedRecipe);

    const auto before = Scanner::scanAll(&memory);
    const std::size_t remembered = memory.size();
    // Past the file system clock's tick, as any real change after a scan is.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // "1.0" and "2.0" are equally long, so a memory that compared only sizes would answer the old
    // version.
    version.version = "2.0";  // the same size: only the file's times tell
    builder.addBundle(version);
    kind.vst3SubCategories = {"Instrument"};
    // This rewrite changes the module description, from which the kind is taken.
    builder.addBundle(kind);
    // An installer's way: the new file put in the old one's place.
    std::filesystem::rename(intelOnly + "/Contents/MacOS/Intel", replaced + "/Contents/MacOS/Replaced");
    // The mark is an extended attribute and leaves the file's contents as they were. Not every
    // file system can store one, hence the answer kept for the check below.
    const bool canMark = demo::TreeBuilder::quarantine(marked + "/Contents/MacOS/Marked", "0081;00000000;;");
    const std::string disabledFolder = builder.pluginFolder(Format::vst3, Scope::system, true);
    std::filesystem::create_directories(disabledFolder);
    // Moving the bundle's folder leaves the files inside untouched, so what is known about them
    // still holds on the new path; only the disabled state is new.
    std::filesystem::rename(moved, disabledFolder + "/Moved.vst3");
    std::filesystem::remove(gone + "/Contents/MacOS/Gone");

    const auto after = Scanner::scanAll(&memory);
    // The central promise of the memory: same answer as a scan without it. This second scan is
    // given no memory, so the count of reuses checked below still belongs to the scan before.
    EXPECT_EQ(after, Scanner::scanAll());
    EXPECT_EQ(find(after, "Version")->version, "2.0");
    EXPECT_EQ(find(after, "Kind")->kind, PluginKind::instrument);
    EXPECT_EQ(find(after, "Replaced")->archs, (std::vector<std::string>{"x86_64"}));
    if (canMark) {
        EXPECT_TRUE(find(after, "Marked")->isQuarantined);
    }
    EXPECT_TRUE(find(after, "Moved")->isDisabled);
    EXPECT_EQ(find(after, "Moved")->archs, find(before, "Moved")->archs);
    EXPECT_TRUE(find(after, "Gone")->isDamaged);
    EXPECT_EQ(find(after, "Signed")->vendorSigner, "Acme Audio");
    // Rewriting a bundle rewrites all its files. Taken from the memory: the Info.plists of
    // Replaced, Intel, Marked and Gone, and both files of Moved (the same files, elsewhere) and
    // Signed.
    EXPECT_EQ(remembered, 8u + 8u + 1u);
    // Of the 17 entries nine are out of date: two files of Version, three of Kind, and the
    // executables of Replaced, Intel, Marked and Gone. That leaves 17 - 9 = 8.
    EXPECT_EQ(memory.reusedLastScan(), 4u + 2u + 2u);
}

// A file changed too recently to tell a second change from the first is read again next time, as
// is one dated ahead of the clock.
TEST_F(ScannerTest, MemoryKeepsOnlySettledFiles) {
    const std::string bundle = builder.addBundle(recipe(Format::clap, "Fresh"));
    Scanner::ScanMemory justNow;
    const auto fresh = Scanner::scanAll();
    EXPECT_EQ(Scanner::scanAll(&justNow), fresh);
    // The files were written a moment ago by this memory's clock, so the scan uses them for its
    // answer but remembers none.
    EXPECT_EQ(justNow.size(), 0u);

    using namespace std::chrono;
    const auto tomorrow =
        duration_cast<seconds>((system_clock::now() + hours(24)).time_since_epoch()).count();
    // A day ahead of the real clock is still about 23 hours ahead of the memory's clock below, so
    // the executable stays in the future for it.
    const timespec times[2] = {{tomorrow, 0}, {tomorrow, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (bundle + "/Contents/MacOS/Fresh").c_str(), times, 0), 0);
    Scanner::ScanMemory anHourAhead({}, Scanner::ScanMemory::kSettle,
                                    [] { return system_clock::now() + hours(1); });
    EXPECT_EQ(Scanner::scanAll(&anHourAhead), Scanner::scanAll());
    EXPECT_EQ(anHourAhead.size(), 1u);  // the Info.plist, not the executable
}

// The memory's file carries it to the next run; whatever the file holds, a scan gives what a scan
// without it gives, and takes only the lines that are whole.
TEST_F(ScanMemoryTest, FileCarriesTheMemoryToTheNextRun) {
    demo::buildDemoInventory(builder);
    const auto fresh = Scanner::scanAll();
    const std::string file = tmp.user("Library/Caches/Sorvana/bundles.cache");
    auto anHourAhead = [] { return std::chrono::system_clock::now() + std::chrono::hours(1); };
    std::size_t remembered = 0;
    {
        // The inner block ends this memory before the file is looked at, as the end of a run
        // would. The count is copied out first.
        Scanner::ScanMemory first(file, Scanner::ScanMemory::kSettle, anHourAhead);
        EXPECT_EQ(Scanner::scanAll(&first), fresh);
        remembered = first.size();
    }
    // A file that was not written becomes an empty text, which then fails the check on the number
    // of lines below.
    const std::string saved = platform::fs::readWholeFile(file, 64u << 20).value_or("");
    std::vector<std::string> lines;
    // Splits at line ends and drops them. A last part without a line end is taken whole, and the
    // rest is then emptied, so the loop also ends on a file that was cut off.
    for (std::string_view rest = saved; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    ASSERT_EQ(lines.size(), remembered + 1);  // and its header

    // Puts the lines back together from a given one on; body(1) is the file without its header.
    auto body = [&](std::size_t from) {
        std::string out;
        for (std::size_t i = from; i < lines.size(); ++i) out += lines[i] + "\n";
        return out;
    };
    const std::string wholeLine = lines[1];
    struct Row {
        const char* what;
        std::string content;
        std::size_t reused;
    };
    // `reused` is how many entries the next scan can take from the file. A wrong or absent header
    // discards even good lines, while below a good header each line stands alone: the whole line
    // in the last row counts although broken ones come before it. Those fail by too few or too
    // many stamp numbers, a number too big for 64 bits, an unknown kind, or a value of the wrong
    // type.
    const std::vector<Row> rows = {
        {"as written", saved, remembered},
        {"another version's header", "sorvana-bundles 0\n" + body(1), 0},
        {"no header", body(1), 0},
        {"empty", "", 0},
        {"cut off inside a line",
         lines[0] + "\n" + wholeLine + "\n" + wholeLine.substr(0, wholeLine.size() / 2), 1},
        {"lines that are not the memory's",
         lines[0] + "\n[1,2]\n{}\nnot json\n" + wholeLine + "\n" +
             R"({"file":"info","stamp":"1 2 3","members":true,"auKind":"effect"})"
             "\n" +
             R"({"file":"module","stamp":"1 2 3 4 5 6","kind":"effect"})"
             "\n" +
             R"({"file":"executable","stamp":"99999999999999999999999 2 3 4 5","archs":[]})"
             "\n" +
             R"({"file":"module","stamp":"1 2 3 4 5","kind":"loud"})"
             "\n" +
             R"({"file":"info","stamp":"1 2 3 4 5","id":7,"members":true,"auKind":"effect"})"
             "\n" +
             R"({"file":"executable","stamp":"1 2 3 4 5","archs":[1],"armUnsigned":false,"quarantined":false,"signedInside":false})"
             "\n",
         1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tmp.write(file, r.content);
        // Each row gets a new memory, so all it knows comes from the file just written.
        Scanner::ScanMemory next(file, Scanner::ScanMemory::kSettle, anHourAhead);
        EXPECT_EQ(Scanner::scanAll(&next), fresh);
        EXPECT_EQ(next.reusedLastScan(), r.reused);
        // What the scan learnt is written back whole.
        EXPECT_EQ(platform::fs::readWholeFile(file, 64u << 20).value_or("").size(), saved.size());
    }

    // A file that cannot be written costs the next run its memory, never this scan.
    const std::string blocked = tmp.user("Library/Caches/NotAFolder");
    // An ordinary file stands where the cache's folder would have to be, so no file can be made
    // below it.
    tmp.write(blocked, "x");
    Scanner::ScanMemory unwritable(blocked + "/bundles.cache", Scanner::ScanMemory::kSettle, anHourAhead);
    EXPECT_EQ(Scanner::scanAll(&unwritable), fresh);
    EXPECT_EQ(Scanner::scanAll(&unwritable), fresh);
    // Without a file the memory still works within the run: the second scan takes everything from
    // the first.
    EXPECT_EQ(unwritable.reusedLastScan(), remembered);
}

TEST(ScannerRules, VendorFromBundleID) {
    struct Row {
        std::optional<std::string> id;
        std::optional<std::string> vendor;
    };
    // After a leading "com" or "ch", in any case, the next part is the vendor, with its first
    // letter raised and the rest kept. Placeholder names such as "yourcompany" give none.
    // "acme.audio.synth" shows a vendor in front, while the two parts of "acme.synth" are not
    // enough. Empty parts are dropped, so "com..acme..synth" reads like "com.acme.synth", and
    // "ünï" shows that the capital is not limited to ASCII.
    const Row rows[] = {
        {"com.acme.synth", "Acme"},
        {"com.AcmeAudio.synth", "AcmeAudio"},
        {"ch.acme.fx", "Acme"},
        {"COM.acme.fx", "Acme"},
        {"com.yourcompany.synth", std::nullopt},
        {"com.JUCE.synth", std::nullopt},
        {"acme.synth", std::nullopt},
        {"audio.x.synth", std::nullopt},
        {"acme.audio.synth", "Acme"},
        {"com..acme..synth", "Acme"},
        {"com.ünï.synth", "Ünï"},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Scanner::vendorFromBundleID(r.id), r.vendor) << r.id.value_or("(none)");
}

TEST(ScannerRules, AudioUnitTypes) {
    struct Row {
        const char* type;
        PluginKind kind;
    };
    // Case is ignored, as "AUMU" shows. A valid type that is neither instrument, effect nor MIDI,
    // such as the output unit "auou", is unknown, and so is an empty one.
    for (Row r :
         {Row{"AUMU", PluginKind::instrument}, Row{"augn", PluginKind::instrument},
          Row{"aufx", PluginKind::effect}, Row{"aumf", PluginKind::effect}, Row{"aumi", PluginKind::midi},
          Row{"auou", PluginKind::unknown}, Row{"", PluginKind::unknown}})
        EXPECT_EQ(Scanner::kindForAUType(r.type), r.kind) << r.type;
}

TEST(ScannerRules, ModuleDescriptions) {
    // These rules are tested without the fixture, so the test brings its own folder.
    test::TempRoot tmp;
    struct Row {
        const char* name;
        const char* json;
        PluginKind kind;
    };
    // The first row needs a lenient reader: a comment, bare keys, single quotes and trailing
    // commas. "Category" must match exactly, while the sub categories ignore case. Classes of
    // another category are skipped, so the controller's "Fx" does not hide the "Instrument" after
    // it. Wrong types and broken text give unknown, not an error.
    const Row rows[] = {
        {"fx with comments",
         "{ // c\n Classes: [{Category: 'Audio Module Class', 'Sub Categories': ['Fx','EQ',],},],}",
         PluginKind::effect},
        {"instrument ignoring case",
         R"({"Classes":[{"Category":"Audio Module Class","Sub Categories":["INSTRUMENT"]}]})",
         PluginKind::instrument},
        {"controller class skipped",
         R"({"Classes":[{"Category":"Component Controller Class","Sub Categories":["Fx"]},{"Category":"Audio Module Class","Sub Categories":["Instrument"]}]})",
         PluginKind::instrument},
        {"category case matters",
         R"({"Classes":[{"Category":"audio module class","Sub Categories":["Fx"]}]})", PluginKind::unknown},
        {"sub categories of wrong type",
         R"({"Classes":[{"Category":"Audio Module Class","Sub Categories":"Fx"}]})", PluginKind::unknown},
        {"classes not objects", R"({"Classes":[1,2]})", PluginKind::unknown},
        {"top level array", R"([{"Classes":[]}])", PluginKind::unknown},
        {"malformed", R"({"Classes":[{"Category":)", PluginKind::unknown},
        {"empty file", "", PluginKind::unknown},
    };
    for (const Row& r : rows) {
        std::string bundle = tmp.root() + "/" + r.name + ".vst3";
        // The description is the only file in the bundle, so the kind can depend on nothing else.
        tmp.write(bundle + "/Contents/Resources/moduleinfo.json", r.json);
        EXPECT_EQ(Scanner::vst3Kind(bundle), r.kind) << r.name;
    }
    // A bundle that does not exist is answered like one without a description.
    EXPECT_EQ(Scanner::vst3Kind(tmp.root() + "/absent.vst3"), PluginKind::unknown);
}

}  // namespace
}  // namespace sorvana
