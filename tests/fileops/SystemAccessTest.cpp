#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fileops/SystemAccess.h"
#include "platform/Process.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;

class SystemAccessTest : public ::testing::Test {
protected:
    void TearDown() override { SystemAccess::setUserForTesting(std::nullopt); }

    // An entry for `user` ("daemon", or a numeric id) on the folder, as the access rule adds it.
    static void allow(const std::string& user, const std::string& folder, bool inherited = false) {
        std::vector<std::string> arguments;
        if (inherited) arguments.push_back("-d");
        arguments.insert(arguments.end(), {"-m", "u:" + user + ":rwx", folder});
        ProcessResult result = runProcess("/usr/bin/setfacl", arguments);
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The system roots of the table that the test makes exist, by format.
    static PluginRoot systemRoot(PluginFormat format) {
        for (const PluginRoot& root : PluginRoots::all())
            if (root.scope == PluginScope::system && root.format == format) return root;
        return {};
    }
    static PluginRoot userRoot(PluginFormat format) {
        for (const PluginRoot& root : PluginRoots::all())
            if (root.scope == PluginScope::user && root.format == format) return root;
        return {};
    }

    test::TempRoot tree;
};

TEST_F(SystemAccessTest, AceNamesTheUserAndIsInherited) {
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    SystemAccess::setUserForTesting("ann");
    EXPECT_EQ(SystemAccess::ace(),
              "user:ann allow list,add_file,search,add_subdirectory,delete_child,delete,readattr,writeattr,"
              "readextattr,writeextattr,readsecurity,file_inherit,directory_inherit");
    SystemAccess::setUserForTesting(std::nullopt);
    EXPECT_EQ(SystemAccess::user(), me->pw_name);
}

#if defined(__APPLE__)
const std::string annaOnly =
    "drwxr-xr-x+ 3 root wheel 96 May  1 10:22 /Library/Audio/Plug-Ins/VST3\n"
    " 0: user:anna allow list,add_file,search\n";
const std::string annAndAnna = annaOnly + " 1: user:ann allow list,add_file,search,file_inherit\n";
#else
const std::string annaOnly = "user::rwx\nuser:anna:rwx\ngroup::r-x\nmask::rwx\nother::r-x\n";
const std::string annAndAnna = annaOnly + "user:ann:rwx\t#effective:r-x\n";
#endif

TEST_F(SystemAccessTest, ListingCountsOnlyEntriesForTheUserItself) {
    EXPECT_FALSE(SystemAccess::listingHasEntry(annaOnly, "ann"));
    EXPECT_TRUE(SystemAccess::listingHasEntry(annaOnly, "anna"));
    EXPECT_TRUE(SystemAccess::listingHasEntry(annAndAnna, "ann"));
    EXPECT_FALSE(SystemAccess::listingHasEntry("", "ann"));
#if !defined(__APPLE__)
    // An inherited-only entry gives no right on the folder itself.
    EXPECT_FALSE(SystemAccess::listingHasEntry(annaOnly + "default:user:ann:rwx\n", "ann"));
#endif
}

struct RuleRow {
    const char* name;
    std::vector<std::string> allowed;    // users given an entry on the folder
    std::vector<std::string> inherited;  // users given an inherited-only entry
    std::string user;
    bool hasRule;
};

// Ids without a name are listed as numbers: 4242 and 42420 play ann and anna on the real tool.
TEST_F(SystemAccessTest, HasRuleLooksForAnEntryOfTheUserOnTheFolder) {
    for (uid_t id : {4242u, 42420u})
        if (getpwuid(id)) GTEST_SKIP() << id << " has a name on this machine";
    const RuleRow rows[] = {
        {"no entry: the owner line does not count", {}, {}, "root", false},
        {"entry for the user", {"daemon"}, {}, "daemon", true},
        {"entry for someone else", {"daemon"}, {}, "nobody", false},
        {"longer name that begins with the user's", {"42420"}, {}, "4242", false},
        {"both names", {"42420", "4242"}, {}, "4242", true},
        {"default-only entry: passed on to new items, no right on the folder",
         {},
         {"daemon"},
         "daemon",
         false},
        {"access and default entries", {"daemon"}, {"daemon"}, "daemon", true},
    };
    int index = 0;
    for (const RuleRow& row : rows) {
        const std::string folder = tree.sys("/Library/Rules/" + std::to_string(index++));
        tree.mkdirs(folder);
        for (const std::string& user : row.allowed) allow(user, folder);
        for (const std::string& user : row.inherited) allow(user, folder, true);
        SystemAccess::setUserForTesting(row.user);
        EXPECT_EQ(SystemAccess::hasRule(folder), row.hasRule) << row.name;
    }
    EXPECT_FALSE(SystemAccess::hasRule(tree.sys("/Library/Rules/missing")));
}

TEST_F(SystemAccessTest, SystemRootsAreTheSystemActiveFoldersOnDisk) {
    tree.mkdirs(systemRoot(PluginFormat::aax).active);
    tree.mkdirs(systemRoot(PluginFormat::vst3).active);
    tree.mkdirs(systemRoot(PluginFormat::au).disabled);
    tree.mkdirs(userRoot(PluginFormat::clap).active);
    EXPECT_EQ(SystemAccess::systemRoots(),
              (std::vector<PluginRoot>{systemRoot(PluginFormat::vst3), systemRoot(PluginFormat::aax)}));
}

struct UnlockRow {
    const char* name;
    std::vector<std::string> withRule;     // folders created with the user's entry
    std::vector<std::string> withoutRule;  // folders created bare
    bool unlocked;
};

TEST_F(SystemAccessTest, IsUnlockedWhenEveryActiveSystemRootHasTheRule) {
    const std::string vst3 = systemRoot(PluginFormat::vst3).active;
    const std::string au = systemRoot(PluginFormat::au).active;
    const std::string auDisabled = systemRoot(PluginFormat::au).disabled;
    const std::string userVst3 = userRoot(PluginFormat::vst3).active;
    const UnlockRow rows[] = {
        {"no system root on disk", {}, {auDisabled, userVst3}, true},
        {"every root has the rule", {vst3, au}, {auDisabled, userVst3}, true},
        {"one root lacks it", {vst3}, {au}, false},
        {"only the disabled folder has it", {auDisabled}, {au}, false},
    };
    SystemAccess::setUserForTesting("daemon");
    for (const UnlockRow& row : rows) {
        stdfs::remove_all(tree.sys("/Library"));
        stdfs::remove_all(tree.user("Library"));
        for (const std::string& folder : row.withRule) {
            tree.mkdirs(folder);
            allow("daemon", folder);
        }
        for (const std::string& folder : row.withoutRule) tree.mkdirs(folder);
        EXPECT_EQ(SystemAccess::isUnlocked(), row.unlocked) << row.name;
    }
}

// The active folder links into a place the user cannot enter: it exists, but its entries cannot
// be read, so the rule does not count even though the target carries it.
TEST_F(SystemAccessTest, RootThatCannotBeListedIsNotUnlocked) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string target = tree.sys("/Volumes/Private/VST3");
    tree.mkdirs(target);
    allow("nobody", target);
    const std::string active = systemRoot(PluginFormat::vst3).active;
    tree.mkdirs(stdfs::path(active).parent_path());
    stdfs::create_directory_symlink(target, active);
    chmod(tree.root().c_str(), 0755);

    auto unlockedWithOneRoot = [] {
        return SystemAccess::isUnlocked() && SystemAccess::systemRoots().size() == 1;
    };
    auto lockedWithOneRoot = [] {
        return !SystemAccess::isUnlocked() && SystemAccess::systemRoots().size() == 1;
    };
    EXPECT_TRUE(test::runAsUnprivileged(unlockedWithOneRoot));
    chmod(tree.sys("/Volumes/Private").c_str(), 0700);
    EXPECT_TRUE(test::runAsUnprivileged(lockedWithOneRoot));

    SystemAccess::setUserForTesting("nobody");
    EXPECT_TRUE(SystemAccess::hasRule(active));
}

}  // namespace
}  // namespace sorvana
