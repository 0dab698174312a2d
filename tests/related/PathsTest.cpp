/*
 * Fixes the path rules: which paths are forbidden, what lies in a plug-in folder and where its
 * disabled twin is, which category a path belongs to, and how folders are listed and reduced to
 * one entry per tree. The rules depend on a root and a home set through platform::configureRoot,
 * state shared by the whole process, so they must be set before Paths is asked. One group of tests
 * uses an empty root and compares documented paths as text; another works in a temporary tree and
 * expects physical paths to follow the same rules. The last two tests check that the cached
 * constants are shared between threads and outlive a change of configuration.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <latch>
#include <map>
#include <thread>

#include "l10n/L10n.h"
#include "platform/SystemRoot.h"
#include "related/Paths.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;

// Some expectations spell this same path out literally, so changing the value here alone would
// make them fail.
const std::string kHome = "/Users/ann";

// The rules compare documented paths; with an empty root those are the paths themselves.
class PathRulesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::configureRoot("", kHome); }
    // The configuration outlives the fixture object, so without this step a later test in the same
    // process would still see this home.
    void TearDown() override { platform::configureRoot(std::nullopt, std::nullopt); }
};

// One yes-or-no case, used by tests of both fixtures. The path is a std::string because many rows
// are joined from the home or the temporary tree at run time.
struct BoolRow {
    const char* name;
    std::string path;
    bool expected;
};

// The order of the list is part of what is checked. Four formats, each enabled and then disabled,
// fill places 0 to 7 for the system and 8 to 15 for the user; the two Avid folders follow, which
// makes 18.
TEST_F(PathRulesTest, ConstantsFollowTheHome) {
    const std::vector<std::string> roots = Paths::pluginRootPaths();
    // An assertion that stops the test, because the indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(roots.size(), 18u);
    EXPECT_EQ(roots[0], "/Library/Audio/Plug-Ins/Components");
    EXPECT_EQ(roots[1], "/Library/Audio/Plug-Ins Disabled/Components");
    EXPECT_EQ(roots[8], kHome + "/Library/Audio/Plug-Ins/Components");
    EXPECT_EQ(roots[15], kHome + "/Library/Audio/Plug-Ins Disabled/CLAP");
    EXPECT_EQ(roots[16], "/Library/Application Support/Avid/Audio/Plug-Ins");
    EXPECT_EQ(roots[17], "/Library/Application Support/Avid/Audio/Plug-Ins (Unused)");

    const std::set<std::string>& exact = Paths::protectedExact();
    // The exact size is checked so that an entry added or dropped is noticed even when it is not
    // among the samples below.
    EXPECT_EQ(exact.size(), 41u + 22u);
    for (const std::string p : {"/", "/var", "/Library/Audio/Plug-Ins/HAL", "/Users/ann", "/Users/ann/.Trash",
                                "/Users/ann/Library/Saved Application State"})
        EXPECT_EQ(exact.count(p), 1u) << p;

    EXPECT_EQ(Paths::homeStandardFolders().size(), 10u);
    EXPECT_EQ(Paths::home(), kHome);
}

// The whole list is compared, so order counts as well as content. Where a folder exists for both
// user and system, the user's comes first, and the home itself closes the list.
// ConstantsArePhysical relies on places 0, 1 and 16 of this order.
TEST_F(PathRulesTest, SpotsInOrder) {
    const std::vector<Paths::Spot> expected = {
        {kHome + "/Library/Application Support", true, false},
        {"/Library/Application Support", true, false},
        {kHome + "/Library/Preferences", false, false},
        {"/Library/Preferences", false, false},
        {kHome + "/Library/Caches", false, false},
        {kHome + "/Library/Logs", false, false},
        {kHome + "/Library/Audio/Presets", true, true},
        {"/Library/Audio/Presets", true, true},
        {kHome + "/Library/LaunchAgents", false, false},
        {"/Library/LaunchAgents", false, false},
        {"/Library/LaunchDaemons", false, false},
        {"/Library/PrivilegedHelperTools", false, false},
        {"/Applications", true, false},
        {"/Users/Shared", true, false},
        {kHome + "/Documents", true, true},
        {kHome + "/Music", true, true},
        {kHome, false, true},
    };
    EXPECT_EQ(Paths::spots(), expected);
}

// A path is forbidden when it is a protected folder, when it holds one, or when it lies under a
// forbidden prefix. The first kind does not reach downwards: "/usr/local/share" is refused but
// "/usr/local/share/maker" is allowed, while everything sampled below "/usr/bin" or the trash is
// refused.
TEST_F(PathRulesTest, IsForbidden) {
    // Paths are cleaned before they are compared: "/Library/Application Support/Maker/.." becomes
    // the support folder itself, which is protected. Prefixes end at a slash, so "/Library/Apple
    // Loops" does not fall under "/Library/Apple/", nor ".Trashy" under the trash.
    const BoolRow rows[] = {
        {"root", "/", true},
        {"empty", "", true},
        {"top-level folder", "/Volumes", true},
        {"protected system folder", "/Library/Audio", true},
        {"protected child of a kept folder", "/usr/local/share", true},
        {"home", kHome, true},
        {"home music", kHome + "/Music", true},
        {"trash folder", kHome + "/.Trash", true},
        {"inside the trash", kHome + "/.Trash/x", true},
        {"ancestor of disabled folders", "/Library/Audio/Plug-Ins Disabled", true},
        {"ancestor of user disabled folders", kHome + "/Library/Audio/Plug-Ins Disabled", true},
        {"plug-in folder", "/Library/Audio/Plug-Ins/VST3", true},
        {"aax unused folder", "/Library/Application Support/Avid/Audio/Plug-Ins (Unused)", true},
        {"system", "/System/Library/x", true},
        {"receipts database", "/private/var/db/receipts/x", true},
        {"etc", "/etc/hosts", true},
        {"apple library", "/Library/Apple/System", true},
        {"dot segments climb to a protected folder", "/Library/Application Support/Maker/..", true},
        {"app", "/Applications/Maker App.app", false},
        {"support folder", "/Library/Application Support/Maker", false},
        {"user music folder", kHome + "/Music/Maker", false},
        {"child of a protected folder", "/usr/local/share/maker", false},
        {"name that only begins like the trash", kHome + "/.Trashy", false},
        {"bundle in a plug-in folder", "/Library/Audio/Plug-Ins/VST3/Maker", false},
        {"prefix without its slash", "/Library/Apple Loops", false},
        // What holds a protected folder is protected too: a receipt lists the parents of its files.
        {"forbidden-prefix folder itself", "/usr/bin", true},
        {"ancestor of a forbidden-prefix folder", "/private/var", true},
        {"receipts database folder", "/private/var/db", true},
        {"apple library folder", "/Library/Apple", true},
        {"system folder", "/System", true},
        {"maker folder beside the receipts database", "/private/var/log/Maker", false},
        {"system log folder", "/private/var/log", true},
        {"system folder of the unix hierarchy", "/usr/include", true},
        {"maker folder in the unix hierarchy", "/usr/include/maker", false},
        // A Mac volume ignores letter case.
        {"lower-case protected folder", "/library/audio", true},
        {"plug-in folder in another case", "/Library/Audio/Plug-ins/VST3", true},
        {"forbidden prefix in another case", "/USR/BIN/tool", true},
        {"home trash in another case", kHome + "/.trash/x", true},
        {"home in another case", "/users/ANN", true},
        {"support folder in another case", "/library/application support/Maker", false},
    };
    for (const BoolRow& r : rows) EXPECT_EQ(Paths::isForbidden(r.path), r.expected) << r.name;
}

// Only what lies below a plug-in folder counts, never the folder itself. The comparison stops at a
// whole folder name, so VST3x is not VST3, and only the configured home has user plug-in folders.
TEST_F(PathRulesTest, IsInsidePluginRoot) {
    const BoolRow rows[] = {
        {"component", "/Library/Audio/Plug-Ins/Components/X.component", true},
        {"user disabled vst", kHome + "/Library/Audio/Plug-Ins Disabled/VST/X.vst", true},
        {"deep inside aax", "/Library/Application Support/Avid/Audio/Plug-Ins/M/X.aaxplugin/Contents", true},
        {"plug-in folder itself", "/Library/Audio/Plug-Ins/Components", false},
        {"hal is no plug-in folder", "/Library/Audio/Plug-Ins/HAL/X.driver", false},
        {"sibling with a longer name", "/Library/Audio/Plug-Ins/VST3x/X.vst3", false},
        {"plug-in folder in another case", "/library/audio/plug-ins/vst3/X.vst3", true},
        {"another user's plug-ins", "/Users/bob/Library/Audio/Plug-Ins/VST3/X.vst3", false},
    };
    for (const BoolRow& r : rows) EXPECT_EQ(Paths::isInsidePluginRoot(r.path), r.expected) << r.name;
}

// The plug-in folder at the start of the path is exchanged for its disabled twin and the rest is
// kept, including a maker's subfolder. For Avid the twin is the "(Unused)" folder rather than
// "Plug-Ins Disabled".
TEST_F(PathRulesTest, DisabledCounterpart) {
    struct Row {
        const char* name;
        std::string path;
        // No value means that there is no disabled place for this path: it is already disabled, is
        // the plug-in folder itself, or lies outside all of them.
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"system vst3", "/Library/Audio/Plug-Ins/VST3/Maker/X.vst3",
         "/Library/Audio/Plug-Ins Disabled/VST3/Maker/X.vst3"},
        {"vst is not taken for vst3", "/Library/Audio/Plug-Ins/VST3/X.vst3",
         "/Library/Audio/Plug-Ins Disabled/VST3/X.vst3"},
        {"user component", kHome + "/Library/Audio/Plug-Ins/Components/X.component",
         kHome + "/Library/Audio/Plug-Ins Disabled/Components/X.component"},
        {"aax", "/Library/Application Support/Avid/Audio/Plug-Ins/X.aaxplugin",
         "/Library/Application Support/Avid/Audio/Plug-Ins (Unused)/X.aaxplugin"},
        {"already disabled", "/Library/Audio/Plug-Ins Disabled/VST3/Maker/X.vst3", std::nullopt},
        {"plug-in folder itself", "/Library/Audio/Plug-Ins/VST3", std::nullopt},
        {"outside every plug-in folder", "/Library/Application Support/Maker", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(Paths::disabledCounterpart(r.path), r.expected) << r.name;
}

// The category comes from where the path lies and from the folder names within it.
TEST_F(PathRulesTest, Category) {
    struct Row {
        std::string path;
        LinkCategory expected;
    };
    // A telling folder name wins over the place: Caches below Documents gives cache, not
    // documents, and Preferences below Application Support gives preferences, not support. The
    // presets folder itself is other, while what lies in it is presets. Another user's Music
    // folder is other because only the configured home counts.
    const Row rows[] = {
        {kHome + "/Maker", LinkCategory::content},
        {kHome + "/Library/Caches/com.maker.app", LinkCategory::cache},
        {"/Library/Audio/Presets/Maker/X", LinkCategory::presets},
        {"/Library/Audio/Presets", LinkCategory::other},
        {kHome + "/Library/Application Support/Maker/Preferences/a.xml", LinkCategory::preferences},
        {"/Library/Application Support/Maker", LinkCategory::support},
        {"/Library/Logs/Maker", LinkCategory::other},
        {"/Users/Shared/Maker", LinkCategory::content},
        {kHome + "/Applications/Maker.app", LinkCategory::application},
        {"/Applications/Maker/Maker.app", LinkCategory::application},
        {"/Library/LaunchDaemons/com.maker.helper.plist", LinkCategory::service},
        {"/Library/PrivilegedHelperTools/com.maker.helper", LinkCategory::service},
        {kHome + "/Music/Maker", LinkCategory::documents},
        {kHome + "/Documents/Maker/Caches/x", LinkCategory::cache},
        {"/Users/bob/Music/Maker", LinkCategory::other},
    };
    for (const Row& r : rows) EXPECT_EQ(Paths::category(r.path), r.expected) << r.path;
}

using Predicate = std::function<bool(const std::string&)>;

// The returned function owns its set, so it stays usable after the argument is gone. With an empty
// set it answers no to every path, which is a different case from passing no function at all.
Predicate among(std::set<std::string> chosen) {
    return [chosen = std::move(chosen)](const std::string& p) { return chosen.count(p) > 0; };
}

// Of several nested paths the shallowest one that is not forbidden stands for the tree. A
// preferred path further down is kept in addition to it, not instead of it.
TEST_F(PathRulesTest, RepresentativesKeepOneEntryPerTree) {
    const std::set<std::string> tree = {"/a/Maker", "/a/Maker/X", "/a/Maker/X/y"};
    struct Row {
        const char* name;
        std::set<std::string> paths;
        Predicate preferred;
        Predicate forbidden;
        std::vector<std::string> expected;
    };
    // With "/a/Maker" forbidden, the next level "/a/Maker/X" takes over and still covers
    // "/a/Maker/X/y". In the last row both functions are empty; calling an empty std::function
    // throws, so representatives has to test them first.
    const Row rows[] = {
        {"shallowest wins", tree, among({}), among({}), {"/a/Maker"}},
        {"forbidden top", tree, among({}), among({"/a/Maker"}), {"/a/Maker/X"}},
        {"deeper preferred", tree, among({"/a/Maker/X"}), among({}), {"/a/Maker", "/a/Maker/X"}},
        {"everything forbidden", tree, among({}), among(tree), {}},
        {"separate trees sorted", {"/b/Y", "/a/X", "/a/X/z"}, among({}), among({}), {"/a/X", "/b/Y"}},
        {"root path has no candidate", {"/"}, among({}), among({}), {}},
        {"no predicates given", tree, nullptr, nullptr, {"/a/Maker"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Paths::representatives(r.paths, r.preferred, r.forbidden), r.expected) << r.name;
}

// The paths share their beginnings: "/a" is the start of five of the six. Asking about it again
// for each of them would repeat a check that may be costly, so the calls are counted by path.
TEST_F(PathRulesTest, RepresentativesAskEachPredicateOncePerCandidate) {
    const std::set<std::string> paths = {"/a", "/a/b", "/a/b/c", "/a/b/c/d", "/a/b/e", "/f"};
    std::map<std::string, int> preferredAsked, forbiddenAsked;
    // Both functions record the question before they answer, so the maps hold exactly what
    // representatives asked.
    Predicate preferred = [&](const std::string& p) {
        ++preferredAsked[p];
        return false;
    };
    Predicate forbidden = [&](const std::string& p) {
        ++forbiddenAsked[p];
        return p == "/a";
    };
    // With "/a" refused, "/a/b" becomes the top of its tree and covers "/a/b/c", "/a/b/c/d" and
    // "/a/b/e"; "/f" stands alone.
    EXPECT_EQ(Paths::representatives(paths, preferred, forbidden), (std::vector<std::string>{"/a/b", "/f"}));
    for (const auto& [path, count] : preferredAsked) EXPECT_EQ(count, 1) << path;
    for (const auto& [path, count] : forbiddenAsked) EXPECT_EQ(count, 1) << path;
    // The loops above look only at paths that were asked about. This size check adds that none of
    // the six was left out.
    EXPECT_EQ(forbiddenAsked.size(), paths.size());
    EXPECT_EQ(preferredAsked.count("/a"), 0u) << "a forbidden prefix is no candidate";
}

// Raw values are fixed Italian words that do not follow the display language, whereas titles do.
// Code that keeps a raw value can therefore read it back after the language has changed.
TEST(LinkCategoriesTest, RawValuesTitlesAndSymbols) {
    // Running over allCases brings a newly listed category into the round trip without a change
    // here.
    for (LinkCategory c : LinkCategories::allCases)
        EXPECT_EQ(LinkCategories::fromRawValue(LinkCategories::rawValue(c)), c)
            << LinkCategories::caseName(c);
    EXPECT_EQ(LinkCategories::rawValue(LinkCategory::preferences), "Preferenze");
    // The name of the case is not its raw value, so it must not be accepted in its place.
    EXPECT_EQ(LinkCategories::fromRawValue("preferences"), std::nullopt);
    EXPECT_EQ(LinkCategories::fromRawValue("altro"), std::nullopt);
    EXPECT_EQ(LinkCategories::caseName(LinkCategory::application), "application");
    EXPECT_EQ(LinkCategories::symbol(LinkCategory::presets), "square.stack.3d.up");

    // The chosen language is shared state. The test goes through three and leaves English selected
    // for whatever runs next.
    L10n::useLanguage("de");
    EXPECT_EQ(LinkCategories::title(LinkCategory::preferences), "Einstellungen");
    EXPECT_EQ(LinkCategories::title(LinkCategory::other), "Sonstiges");
    L10n::useLanguage("it");
    EXPECT_EQ(LinkCategories::title(LinkCategory::content), "Contenuti");
    L10n::useLanguage("en");
    EXPECT_EQ(LinkCategories::title(LinkCategory::presets), "Presets");
}

// Under a system root the same rules hold for the physical paths.
class PathsUnderRootTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with its own tree.
    // In the tests, sys() and user() turn a documented path into the physical one inside it.
    test::TempRoot tree;
};

TEST_F(PathsUnderRootTest, PhysicalPathsObeyTheDocumentedRules) {
    // Anything outside the tree is forbidden, even where the documented rules would allow it.
    // "/Applications/Maker App.app" is allowed under an empty root, but here it means the folder
    // of the real machine and is refused.
    const BoolRow forbidden[] = {
        {"root itself", tree.root(), true},
        {"protected folder", tree.sys("/Library/Audio"), true},
        {"plug-in folder", tree.sys("/Library/Audio/Plug-Ins/VST3"), true},
        {"home", tree.home(), true},
        {"home music", tree.user("Music"), true},
        {"top-level folder of the tree", tree.sys("/Volumes"), true},
        {"outside the root", "/srv/elsewhere/Maker/x", true},
        {"the real applications folder", "/Applications/Maker App.app", true},
        {"app", tree.sys("/Applications/Maker App.app"), false},
        {"user support folder", tree.user("Library/Application Support/Maker"), false},
    };
    for (const BoolRow& r : forbidden) EXPECT_EQ(Paths::isForbidden(r.path), r.expected) << r.name;

    EXPECT_TRUE(Paths::isInsidePluginRoot(tree.user("Library/Audio/Plug-Ins/VST3/X.vst3")));
    // The spelling is that of a plug-in path, but it does not lie under the root. The missing
    // counterpart and the category other further down have the same cause.
    EXPECT_FALSE(Paths::isInsidePluginRoot("/Library/Audio/Plug-Ins/VST3/X.vst3"));
    EXPECT_EQ(Paths::disabledCounterpart(tree.sys("/Library/Audio/Plug-Ins/VST3/M/X.vst3")),
              tree.sys("/Library/Audio/Plug-Ins Disabled/VST3/M/X.vst3"));
    EXPECT_EQ(Paths::disabledCounterpart("/Library/Audio/Plug-Ins/VST3/M/X.vst3"), std::nullopt);
    EXPECT_EQ(Paths::category(tree.user("Maker")), LinkCategory::content);
    EXPECT_EQ(Paths::category(tree.sys("/Users/Shared/Maker")), LinkCategory::content);
    EXPECT_EQ(Paths::category("/Users/Shared/Maker"), LinkCategory::other);
}

// Folders handed out for use are physical paths that can be opened, while the set of protected
// paths stays in documented form. Code that compares a physical path with that set has to convert
// it first.
TEST_F(PathsUnderRootTest, ConstantsArePhysical) {
    EXPECT_EQ(Paths::home(), tree.home());
    EXPECT_EQ(Paths::pluginRootPaths().front(), tree.sys("/Library/Audio/Plug-Ins/Components"));
    EXPECT_EQ(Paths::pluginRootPaths()[8], tree.user("Library/Audio/Plug-Ins/Components"));
    EXPECT_EQ(Paths::protectedExact().count("/Users/tester/Music"), 1u) << "rules keep the documented form";
    const std::vector<Paths::Spot> spots = Paths::spots();
    // Stops the test on a shorter list, since place 16 is read below.
    ASSERT_EQ(spots.size(), 17u);
    EXPECT_EQ(spots[0].url, tree.user("Library/Application Support"));
    EXPECT_EQ(spots[1].url, tree.sys("/Library/Application Support"));
    EXPECT_EQ(spots[16].url, tree.home());
}

// Such a home has no documented form under the root, so no rule can vouch for what is in it. The
// spots still name its folders, but isForbidden refuses their contents and no plug-in path is
// recognised there. The part inside the tree keeps working, as the last line checks.
TEST_F(PathsUnderRootTest, HomeOutsideTheRootIsNeverOffered) {
    platform::configureRoot(tree.root(), "/srv/elsewhere/ann");
    EXPECT_EQ(Paths::home(), "/srv/elsewhere/ann");
    EXPECT_EQ(Paths::spots()[0].url, "/srv/elsewhere/ann/Library/Application Support");
    EXPECT_TRUE(Paths::isForbidden("/srv/elsewhere/ann/Music/Maker"));
    EXPECT_FALSE(Paths::isInsidePluginRoot("/srv/elsewhere/ann/Library/Audio/Plug-Ins/VST3/X.vst3"));
    EXPECT_EQ(Paths::disabledCounterpart("/srv/elsewhere/ann/Library/Audio/Plug-Ins/VST3/X.vst3"),
              std::nullopt);
    EXPECT_FALSE(Paths::isForbidden(tree.sys("/Library/Application Support/Maker")));
}

// Keeps the order of the input, so the lists compared below also check how children sorts its
// result.
std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(stdfs::path(p).filename().string());
    return out;
}

TEST_F(PathsUnderRootTest, ChildrenOfHomeSkipStandardAndHiddenEntries) {
    // The ten standard folders and the trash must disappear from the listing; only Maker and Zeta
    // may remain as folders.
    for (const char* folder : {"Library", "Documents", "Music", "Desktop", "Downloads", "Movies", "Pictures",
                               "Public", "Applications", "Sites", ".Trash", "Maker", "Zeta"})
        tree.mkdirs(tree.user(folder));
    tree.write(tree.user("notes.txt"), "x");
    tree.write(tree.user(".hidden"), "x");
    stdfs::create_directory_symlink(tree.user("Maker"), tree.user("MakerLink"));

    // Capital letters sort before small ones, which puts Zeta ahead of notes.txt. The second
    // argument limits the result to folders: with false the link and the text file are listed,
    // with true both are gone.
    EXPECT_EQ(names(Paths::children(tree.home(), false)),
              (std::vector<std::string>{"Maker", "MakerLink", "Zeta", "notes.txt"}));
    EXPECT_EQ(names(Paths::children(tree.home(), true)), (std::vector<std::string>{"Maker", "Zeta"}));
    EXPECT_EQ(names(Paths::children(tree.home() + "/", true)), (std::vector<std::string>{"Maker", "Zeta"}))
        << "home spelled with a trailing slash is still home";
    EXPECT_TRUE(Paths::isDirectory(tree.user("Maker")));
    EXPECT_FALSE(Paths::isDirectory(tree.user("MakerLink"))) << "a link to a folder is not a folder";
    EXPECT_FALSE(Paths::isDirectory(tree.user("notes.txt")));
    // A path that does not exist gives a plain false, so callers need not check for it beforehand.
    EXPECT_FALSE(Paths::isDirectory(tree.user("missing")));
}

// The standard names are skipped only directly in the home. Library and Music under the shared
// folder may belong to a maker and stay in the list, while hidden entries are dropped here as
// well.
TEST_F(PathsUnderRootTest, ChildrenOfOtherFoldersKeepEveryVisibleEntry) {
    const std::string shared = tree.sys("/Users/Shared");
    for (const char* folder : {"Library", "Music", "Maker"}) tree.mkdirs(shared + "/" + folder);
    tree.write(shared + "/readme.txt", "x");
    tree.write(shared + "/.DS_Store", "x");

    EXPECT_EQ(names(Paths::children(shared, false)),
              (std::vector<std::string>{"Library", "Maker", "Music", "readme.txt"}));
    EXPECT_EQ(names(Paths::children(shared, true)), (std::vector<std::string>{"Library", "Maker", "Music"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(Paths::children(tree.sys("/Library/Missing"), false).empty());
}

// Permissions do not hold back the superuser, so the check has to run as an ordinary user to mean
// anything when the tests run as root.
TEST_F(PathsUnderRootTest, UnreadableFolderHasNoChildren) {
    const std::string locked = tree.sys("/Library/Application Support/Locked");
    const std::string open = tree.sys("/Library/Application Support/Open");
    tree.write(locked + "/x", "x");
    tree.write(open + "/x", "x");
    // The folders on the way down from the tree's root are opened to everyone. Otherwise the
    // ordinary user might be stopped before reaching either folder, and the empty result would say
    // nothing about the locked one.
    for (const std::string& p :
         {tree.root(), tree.sys("/Library"), tree.sys("/Library/Application Support"), open})
        ::chmod(p.c_str(), 0755);
    ::chmod(locked.c_str(), 0700);

    // The open folder is the control: its one entry shows that the user can get this far, so the
    // empty list for the other comes from its 0700 mode.
    EXPECT_TRUE(test::runAsUnprivileged(
        [&] { return Paths::children(locked, false).empty() && Paths::children(open, false).size() == 1; }));
}

TEST(PathsFirstUseTest, ConcurrentFirstUseBuildsOneSnapshot) {
    // A home no other test uses, so this really is the first use of its configuration.
    platform::configureRoot("", "/Users/first-use-" + std::to_string(::getpid()));
    constexpr int kThreads = 8;
    // Holds the threads back until all eight have arrived, so that their first calls overlap as
    // closely as possible.
    std::latch start(kThreads);
    // Sized before the threads start, so the vector never grows while they run. Each thread writes
    // only its own place, and the places are read after the joins, so no lock is needed.
    std::vector<const std::set<std::string>*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it while earlier threads may
        // still be running.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &Paths::protectedExact();
        });
    }
    for (std::thread& t : threads) t.join();
    // Addresses are compared, not contents: two equal sets built by different threads would fail
    // here.
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(seen[0]->count("/Users/first-use-" + std::to_string(::getpid()) + "/Music"), 1u);
    // No fixture cleans up after this test, so it resets the configuration itself.
    platform::configureRoot(std::nullopt, std::nullopt);
}

// Callers may hold on to a reference from protectedExact, so a change of configuration must
// neither destroy nor rewrite the set behind it.
TEST(PathsFirstUseTest, ReferencesStayValidAcrossConfigurations) {
    platform::configureRoot("", "/Users/one");
    const std::set<std::string>& first = Paths::protectedExact();
    platform::configureRoot("", "/Users/two");
    EXPECT_EQ(Paths::protectedExact().count("/Users/two"), 1u);
    // Read after the switch on purpose: the old set must still exist and still describe the first
    // home.
    EXPECT_EQ(first.count("/Users/one"), 1u);
    platform::configureRoot("", "/Users/one");
    // Going back to an earlier configuration finds the set already built for it, at the same
    // address, instead of making a second one.
    EXPECT_EQ(&Paths::protectedExact(), &first);
    platform::configureRoot(std::nullopt, std::nullopt);
}

}  // namespace
}  // namespace sorvana
