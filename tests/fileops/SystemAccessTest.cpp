#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "fileops/SystemAccess.h"
#include "l10n/L10n.h"
#include "platform/AclReader.h"
#include "platform/Process.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

#if !defined(__APPLE__)
#include "platform/linux/ShellRoute.h"
#endif

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
using platform::acl::AclDialect;

class SystemAccessTest : public ::testing::Test {
protected:
    void TearDown() override { L10n::useLanguage("en"); }

    // An entry for `user` ("daemon", or a numeric id) on the folder, as the access rule adds it.
    static void allow(const std::string& user, const std::string& folder, bool inherited = false) {
        std::vector<std::string> arguments;
        // With -d the entry becomes a default one: new items inherit it, but it gives no right on
        // the folder itself.
        if (inherited) arguments.push_back("-d");
        arguments.insert(arguments.end(), {"-m", "u:" + user + ":rwx", folder});
        ProcessResult result = runProcess("/usr/bin/setfacl", arguments);
        // A fatal check in a helper ends the helper and not the test that called it.
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The system roots of the table that the test makes exist, by format.
    static PluginRoot systemRoot(PluginFormat format) {
        // The first root of the format in the table, or an empty PluginRoot if there is none. Its
        // paths lie inside the temporary tree, which has to exist when they are asked for.
        for (const PluginRoot& root : PluginRoots::all())
            if (root.scope == PluginScope::system && root.format == format) return root;
        return {};
    }
    static PluginRoot userRoot(PluginFormat format) {
        for (const PluginRoot& root : PluginRoots::all())
            if (root.scope == PluginScope::user && root.format == format) return root;
        return {};
    }

    // Tests that loop over rows delete folders inside this tree themselves, because it lives for
    // the whole test and not for one row.
    test::TempRoot tree;
    // The user the access rule is for in the tests that really change access lists.
    const std::string daemon = "daemon";
};

TEST_F(SystemAccessTest, AceNamesTheUserAndIsInherited) {
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    // The last two words make new files and folders inherit the entry; without them, plug-ins
    // installed later would not carry it.
    EXPECT_EQ(SystemAccess::ace("ann"),
              "user:ann allow list,add_file,search,add_subdirectory,delete_child,delete,readattr,writeattr,"
              "readextattr,writeextattr,readsecurity,file_inherit,directory_inherit");
    // The rule is for the effective user, so the expected name is looked up by geteuid.
    EXPECT_EQ(SystemAccess::user(), me->pw_name);
}

#if defined(__APPLE__)
// "anna" begins with "ann": a search for the shorter name as plain text would count her entry as
// his.
const std::string annaOnly =
    "drwxr-xr-x+ 3 root wheel 96 May  1 10:22 /Library/Audio/Plug-Ins/VST3\n"
    " 0: user:anna allow list,add_file,search\n";
const std::string annAndAnna = annaOnly + " 1: user:ann allow list,add_file,search,file_inherit\n";
#else
const std::string annaOnly = "user::rwx\nuser:anna:rwx\ngroup::r-x\nmask::rwx\nother::r-x\n";
// getfacl adds the effective rights behind a tab when the mask cuts an entry down. The entry still
// has to be recognised with that text at its end.
const std::string annAndAnna = annaOnly + "user:ann:rwx\t#effective:r-x\n";
#endif

// Reads a whole listing, in the form of the system the test is built for, and tells whether one of
// its lines counts for the user. An empty listing has no entry.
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

// One line of a listing, the dialect it is to be read in, and whether it counts for the user
// "ann".
struct EntryLineRow {
    AclDialect dialect;
    const char* line;
    bool forAnn;
};

// Only an entry that gives the user a right on the folder itself counts, in either dialect.
TEST_F(SystemAccessTest, EntryLinesOfBothDialectsCountOnlyTheUsersOwnRights) {
    // A line counts when it is written in the dialect asked for, names the user exactly, and
    // allows something on the folder itself. So user:ann:--- gives nothing, a group called ann is
    // someone else, and a deny or only_inherit entry does not count. In the Mac dialect the entry
    // must open the line, so the text of one inside a folder's name in the mode line is ignored.
    const EntryLineRow rows[] = {
        {AclDialect::posix, "user:ann:rwx", true},
        {AclDialect::posix, "user:ann:r--\t#effective:r--", true},
        {AclDialect::posix, "user:ann:---", false},
        {AclDialect::posix, "user:anna:rwx", false},
        {AclDialect::posix, "group:ann:rwx", false},
        {AclDialect::posix, "default:user:ann:rwx", false},
        {AclDialect::posix, " 0: user:ann allow list", false},
        {AclDialect::mac, " 0: user:ann allow list", true},
        {AclDialect::mac, " 12: user:ann inherited allow list,search,file_inherit,directory_inherit", true},
        {AclDialect::mac, " 0: user:ann deny delete", false},
        {AclDialect::mac, " 0: user:ann allow list,file_inherit,directory_inherit,only_inherit", false},
        {AclDialect::mac, " 0: user:anna allow list", false},
        {AclDialect::mac, " 0: group:ann allow list", false},
        {AclDialect::mac, "drwxr-xr-x+ 3 ann staff 96 May  1 10:22 /Users/ann/ 0: user:ann allow list",
         false},
        {AclDialect::mac, "user:ann:rwx", false},
    };
    for (const EntryLineRow& row : rows)
        EXPECT_EQ(platform::acl::isEntryFor(row.line, "ann", row.dialect), row.forAnn) << row.line;
}

#if !defined(__APPLE__)
// setfacl and getfacl are Linux's; the Mac's listing is read from a stand-in for its ls below.
struct RuleRow {
    const char* name;
    std::vector<std::string> allowed;    // users given an entry on the folder
    std::vector<std::string> inherited;  // users given an inherited-only entry
    std::string user;
    bool hasRule;
};

// Ids without a name are listed as numbers: 4242 and 42420 play ann and anna on the real tool.
TEST_F(SystemAccessTest, HasRuleLooksForAnEntryOfTheUserOnTheFolder) {
    // If one of the ids had a name here, the tool would list that name instead of the number, and
    // the rows would no longer test a longer name that begins with a shorter one.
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
        // A folder of its own for each row, so that entries set for one row cannot be seen by the
        // next.
        const std::string folder = tree.sys("/Library/Rules/" + std::to_string(index++));
        tree.mkdirs(folder);
        // Real entries are set with setfacl first, so hasRule is tested on what the system's own
        // tool then lists.
        for (const std::string& user : row.allowed) allow(user, folder);
        for (const std::string& user : row.inherited) allow(user, folder, true);
        EXPECT_EQ(SystemAccess::hasRule(folder, row.user), row.hasRule) << row.name;
    }
    // A folder that cannot be listed has no rule; the question is answered with false and not with
    // an error.
    EXPECT_FALSE(SystemAccess::hasRule(tree.sys("/Library/Rules/missing"), "root"));
}
#endif

// The Mac's ls -ldeq, as its manual page shows the listing: the mode line, then one numbered line
// per entry. A folder's entries are kept beside it, in "<folder>.entries".
const char* const macLs =
    "#!/bin/sh\n"
    "[ \"$#\" -eq 2 ] && [ \"$1\" = -ldeq ] || { echo 'usage: ls -ldeq folder' >&2; exit 64; }\n"
    "[ -d \"$2\" ] || { printf 'ls: %s: No such file or directory\\n' \"$2\" >&2; exit 1; }\n"
    "if [ -f \"$2.entries\" ]; then mode='drwxrwxr-x+'; else mode='drwxrwxr-x '; fi\n"
    "printf '%s 3 ann  admin  96 May  1 10:22 %s\\n' \"$mode\" \"$2\"\n"
    "[ -f \"$2.entries\" ] && cat \"$2.entries\"\n"
    "exit 0\n";

// The rights as they stand behind "allow " in a listing. The rows put a user and a number before
// it, and one adds only_inherit at the end.
const std::string macRule =
    "list,add_file,search,add_subdirectory,delete_child,readattr,writeattr,readextattr,writeextattr,"
    "readsecurity,file_inherit,directory_inherit";

struct MacListingRow {
    const char* name;
    std::string entries;  // as ls prints them; empty: the folder has none
    std::string user;
    bool hasRule;
    // The default lets rows leave this out.
    std::string folderName = {};  // empty: one of its own
};

TEST_F(SystemAccessTest, MacListingCountsOnlyEntriesThatGiveTheUserARightOnTheFolder) {
    const MacListingRow rows[] = {
        {"no entries: the owner in the mode line does not count", "", "ann", false},
        {"the rule for the user", " 0: user:ann allow " + macRule + "\n", "ann", true},
        {"only anna's: not ann's", " 0: user:anna allow " + macRule + "\n", "ann", false},
        {"only anna's, asked for anna", " 0: user:anna allow " + macRule + "\n", "anna", true},
        {"a group named like the user", " 0: group:ann allow list,add_file,search\n", "ann", false},
        {"group entries before the user's",
         " 0: group:everyone deny delete\n 1: group:staff allow list,search\n 2: user:ann allow " + macRule +
             "\n",
         "ann", true},
        {"a deny entry takes rights away", " 0: user:ann deny delete,delete_child\n", "ann", false},
        {"deny and allow", " 0: user:ann deny delete\n 1: user:ann allow " + macRule + "\n", "ann", true},
        {"inherited from the parent folder", " 0: user:ann inherited allow " + macRule + "\n", "ann", true},
        {"passed on to new items only", " 0: user:ann allow " + macRule + ",only_inherit\n", "ann", false},
        {"many entries", " 9: user:bob allow list\n 10: user:cy allow list\n 11: user:ann allow list\n",
         "ann", true},
        {"the folder's name holds an entry's text", "", "ann", false, " 0: user:ann allow " + macRule},
    };
    // The place where the system's ls is looked for inside the temporary root.
    const std::string ls = tree.sys("/bin/ls");
    tree.write(ls, macLs);
    chmod(ls.c_str(), 0755);
    int index = 0;
    for (const MacListingRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows without a name of their own get the next number. In the last row the folder is
        // called like an entry, so the mode line ends with " 0: user:ann allow ..." although the
        // folder has no entries.
        const std::string folder =
            tree.sys("/Library/Rules/" + (row.folderName.empty() ? std::to_string(index++) : row.folderName));
        tree.mkdirs(folder);
        if (!row.entries.empty()) tree.write(folder + ".entries", row.entries);
        EXPECT_EQ(platform::acl::hasEntry(folder, row.user, AclDialect::mac), row.hasRule);
        // On a Mac the stand-in is the system's tool: under the root, systemPath("/bin/ls") is it.
        if (platform::acl::systemAclDialect() == AclDialect::mac) {
            EXPECT_EQ(SystemAccess::hasRule(folder, row.user), row.hasRule);
        }
    }
    EXPECT_FALSE(platform::acl::hasEntry(tree.sys("/Library/Rules/missing"), "ann", AclDialect::mac));
}

TEST_F(SystemAccessTest, SystemRootsAreTheSystemActiveFoldersOnDisk) {
    // AAX is made before VST3, yet VST3 is expected first: the order does not come from the order
    // of creation. A disabled folder and one of the user's own are there to be left out.
    tree.mkdirs(systemRoot(PluginFormat::aax).active);
    tree.mkdirs(systemRoot(PluginFormat::vst3).active);
    tree.mkdirs(systemRoot(PluginFormat::au).disabled);
    tree.mkdirs(userRoot(PluginFormat::clap).active);
    EXPECT_EQ(SystemAccess::systemRoots(),
              (std::vector<PluginRoot>{systemRoot(PluginFormat::vst3), systemRoot(PluginFormat::aax)}));
}

// The window offers to authorise only folders that are there: a plug-in folder that links to an
// unplugged drive is not one.
TEST_F(SystemAccessTest, SystemRootThatLinksNowhereIsNoRoot) {
    const PluginRoot vst3 = systemRoot(PluginFormat::vst3);
    const std::string drive = tree.sys("/Volumes/Studio/VST3");
    // What the active VST3 folder is in this row: a link or a real folder, with or without
    // something at the other end.
    struct Row {
        const char* name;
        std::string linkTo;  // empty: a real folder
        bool makeTarget;
        bool isRoot;
    };
    const Row rows[] = {
        {"link to an unplugged drive", drive, false, false},
        {"link to a folder on a drive", drive, true, true},
        {"real folder", "", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removing the tree takes a link away without following it, so the drive's folder has to
        // be removed separately.
        stdfs::remove_all(tree.sys("/Library"));
        stdfs::remove_all(tree.sys("/Volumes"));
        if (row.makeTarget) tree.mkdirs(drive);
        if (row.linkTo.empty()) {
            tree.mkdirs(vst3.active);
        } else {
            // The link takes the place of the active folder, so its parent is made and the folder
            // itself is not. A link can be created while its target is missing, which is how the
            // unplugged drive is played.
            tree.mkdirs(stdfs::path(vst3.active).parent_path());
            stdfs::create_directory_symlink(row.linkTo, vst3.active);
        }
        // The whole list is compared, so a root of another format that turned up would fail the
        // row as well.
        EXPECT_EQ(SystemAccess::systemRoots(),
                  row.isRoot ? std::vector<PluginRoot>{vst3} : std::vector<PluginRoot>{});
    }
}

#if !defined(__APPLE__)
// setfacl and getfacl are Linux's; the Mac's listing is read from a stand-in for its ls below.
struct UnlockRow {
    const char* name;
    std::vector<std::string> withRule;     // folders created with the user's entry
    std::vector<std::string> withoutRule;  // folders created bare
    bool unlocked;
};

// Each active system root that exists must carry the rule. With no such root there is nothing to
// ask a password for, so the answer is true; an entry on a disabled folder does not make up for a
// bare active one.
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
    for (const UnlockRow& row : rows) {
        // Both places are emptied, since the rows create folders of the system and of the user.
        stdfs::remove_all(tree.sys("/Library"));
        stdfs::remove_all(tree.user("Library"));
        for (const std::string& folder : row.withRule) {
            tree.mkdirs(folder);
            // An access entry without a default one is enough: whether a root is unlocked depends
            // on the right on the folder itself.
            allow("daemon", folder);
        }
        for (const std::string& folder : row.withoutRule) tree.mkdirs(folder);
        EXPECT_EQ(SystemAccess::isUnlocked("daemon"), row.unlocked) << row.name;
    }
}

// The active folder links into a place the user cannot enter: it exists, but its entries cannot
// be read, so the rule does not count even though the target carries it.
TEST_F(SystemAccessTest, RootThatCannotBeListedIsNotUnlocked) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The target is readable for now. The parent folder Private is what gets closed later, so the
    // entry on VST3 stays untouched.
    const std::string target = tree.sys("/Volumes/Private/VST3");
    tree.mkdirs(target);
    allow("nobody", target);
    const std::string active = systemRoot(PluginFormat::vst3).active;
    tree.mkdirs(stdfs::path(active).parent_path());
    stdfs::create_directory_symlink(target, active);
    // The other user has to be able to enter the temporary root, or the first check would fail for
    // a reason that has nothing to do with the link.
    chmod(tree.root().c_str(), 0755);

    // An empty list of roots counts as unlocked, so the number of roots is checked too. The user
    // is asked for inside the function, where it is the unprivileged one.
    auto unlockedWithOneRoot = [] {
        return SystemAccess::isUnlocked(SystemAccess::user()) && SystemAccess::systemRoots().size() == 1;
    };
    auto lockedWithOneRoot = [] {
        return !SystemAccess::isUnlocked(SystemAccess::user()) && SystemAccess::systemRoots().size() == 1;
    };
    EXPECT_TRUE(test::runAsUnprivileged(unlockedWithOneRoot));
    // From here on, root alone can enter the folder, and the link can no longer be followed by the
    // other user.
    chmod(tree.sys("/Volumes/Private").c_str(), 0700);
    // The root still has to be listed although it cannot be read. If it were dropped, no root
    // would be left and the answer would turn to unlocked.
    EXPECT_TRUE(test::runAsUnprivileged(lockedWithOneRoot));

    // Root can read the entry as before: what changed is the access to the list and not the list.
    EXPECT_TRUE(SystemAccess::hasRule(active, "nobody"));
}
#endif

// Records what it is handed and answers with a fixed result.
class RecordingRoute final : public platform::PrivilegedRoute {
public:
    explicit RecordingRoute(ProcessResult answer) : answer_(std::move(answer)) {}
    // Runs nothing, so the folders stay as they are and a test can count the scripts and look into
    // them. The prompt is not kept.
    ProcessResult run(const std::string& script, const std::string& /*prompt*/) override {
        scripts.push_back(script);
        return answer_;
    }
    std::vector<std::string> scripts;

private:
    ProcessResult answer_;
};

// A report as the lines it shows, in order: successes, failures, notes.
std::vector<std::string> lines(const OpReport& report) {
    // One list for the whole report lets a test compare text, kind and number of lines at once; an
    // unexpected extra note fails it too.
    std::vector<std::string> shown;
    for (const std::string& text : report.succeeded) shown.push_back("ok: " + text);
    for (const OpFailure& failure : report.failed)
        shown.push_back("failed: " + failure.label + ": " + failure.reason);
    for (const std::string& text : report.notes) shown.push_back("note: " + text);
    return shown;
}

// Shared by the English row below and the test that grants on real folders.
const std::string passwordNote =
    "From now on, disabling, enabling and trashing plugins no longer asks for the password. It may still be "
    "asked for related files in system folders (e.g. /Library/Application Support) or to forget receipts, "
    "but "
    "only once every few minutes.";

// The texts of one language. unlocked and note appear together after a successful grant, and
// cancelled is the reason for both a dismissed grant and a dismissed revoke.
struct LanguageRow {
    const char* language;
    std::string nothingToUnlock;
    std::string unlocked;
    std::string note;
    std::string unlocking;
    std::string cancelled;
    std::string revoked;
    std::string revoking;
};

TEST_F(SystemAccessTest, ReportsSpeakTheCurrentLanguage) {
    const LanguageRow rows[] = {
        {"it", "Non ci sono cartelle di plugin di sistema da sbloccare.",
         "Cartelle dei plugin di sistema sbloccate",
         "Da ora disattivare, riattivare e spostare nel Cestino i plugin non chiede più la password. Può "
         "chiederla "
         "ancora per file collegati in cartelle di sistema (es. /Library/Application Support) o per "
         "dimenticare le "
         "ricevute, ma solo una volta ogni qualche minuto.",
         "Sblocco delle cartelle dei plugin", "Autorizzazione annullata.",
         "Autorizzazione revocata: le cartelle dei plugin sono tornate come prima",
         "Revoca dell'autorizzazione"},
        {"en", "There are no system plugin folders to unlock.", "System plugin folders unlocked",
         passwordNote, "Unlocking the plugin folders", "Authorisation cancelled.",
         "Authorisation revoked: the plugin folders are back as they were", "Revoking the authorisation"},
        {"de", "Es gibt keine System-Plug-in-Ordner zum Freigeben.", "System-Plug-in-Ordner freigegeben",
         "Ab jetzt verlangt das Deaktivieren, Reaktivieren und Löschen von Plug-ins kein Passwort mehr. Für "
         "zugehörige Dateien in Systemordnern (z. B. /Library/Application Support) oder zum Vergessen von "
         "Belegen "
         "kann es noch nötig sein, aber nur einmal alle paar Minuten.",
         "Freigabe der Plug-in-Ordner", "Autorisierung abgebrochen.",
         "Erlaubnis widerrufen: Die Plug-in-Ordner sind wieder wie vorher", "Widerruf der Erlaubnis"},
    };
    // An answer of 0 is enough for a report of success: nothing has been changed on disk, and the
    // lists are not consulted again to confirm it.
    RecordingRoute done({0, "", ""});
    // The route's text stays English in each row while the expected reason is translated, so the
    // reason has to come from recognising the cancellation and not from passing the text on.
    RecordingRoute dismissed({1, "", "0:0: execution error: User canceled. (-128)\n"});
    for (const LanguageRow& row : rows) {
        L10n::useLanguage(row.language);
        // Without this, the folder made for the language before would still be there, and grant
        // would have something to unlock.
        stdfs::remove_all(tree.sys("/Library"));
        EXPECT_EQ(lines(SystemAccess::grant(done, "ann")),
                  std::vector<std::string>{"note: " + row.nothingToUnlock});

        tree.mkdirs(systemRoot(PluginFormat::clap).active);
        EXPECT_EQ(lines(SystemAccess::grant(done, "ann")),
                  (std::vector<std::string>{"ok: " + row.unlocked, "note: " + row.note}));
        EXPECT_EQ(lines(SystemAccess::grant(dismissed, "ann")),
                  std::vector<std::string>{"failed: " + row.unlocking + ": " + row.cancelled});
        EXPECT_EQ(lines(SystemAccess::revoke(done, "ann")), std::vector<std::string>{"ok: " + row.revoked});
        EXPECT_EQ(lines(SystemAccess::revoke(dismissed, "ann")),
                  std::vector<std::string>{"failed: " + row.revoking + ": " + row.cancelled});
    }
}

// Only a disabled folder on disk: nothing to unlock, but something to revoke.
TEST_F(SystemAccessTest, WithoutSystemRootsGrantOnlyNotesAndRevokeRunsOnlyForExistingFolders) {
    // The user's own folders need no administrator, so neither grant nor revoke may start a script
    // for them.
    tree.mkdirs(userRoot(PluginFormat::vst3).active);
    tree.mkdirs(userRoot(PluginFormat::au).disabled);
    RecordingRoute route({0, "", ""});
    EXPECT_EQ(lines(SystemAccess::grant(route, "ann")),
              std::vector<std::string>{"note: There are no system plugin folders to unlock."});
    // With no system folder at all, revoke has nothing to say: no success, no failure and no note.
    EXPECT_TRUE(SystemAccess::revoke(route, "ann").isEmpty());
    EXPECT_TRUE(route.scripts.empty());

    tree.mkdirs(systemRoot(PluginFormat::au).disabled);
    EXPECT_EQ(lines(SystemAccess::grant(route, "ann")),
              std::vector<std::string>{"note: There are no system plugin folders to unlock."});
    EXPECT_TRUE(route.scripts.empty());
    EXPECT_EQ(
        lines(SystemAccess::revoke(route, "ann")),
        std::vector<std::string>{"ok: Authorisation revoked: the plugin folders are back as they were"});
    // Grant returned its note without asking the route, so the one recorded script is the
    // revocation.
    ASSERT_EQ(route.scripts.size(), 1u);
    EXPECT_NE(route.scripts[0].find(shellQuote(systemRoot(PluginFormat::au).disabled)), std::string::npos);
}

// A failing answer of the route and the reason the report must show for it, behind the label of
// the action.
struct FailedRunRow {
    const char* name;
    ProcessResult answer;
    std::string reason;
};

// A dismissed dialog has one fixed reason; any other failure shows the route's text as it came.
TEST_F(SystemAccessTest, FailedRunIsOneFailureWithTheRoutesText) {
    // Apart from a cancellation, the error text is shown byte for byte: the two leading blanks and
    // the final newline stay. The standard output "partial" is left out.
    const FailedRunRow rows[] = {
        {"dismissed on the Mac",
         {1, "", "0:0: execution error: User canceled. (-128)\n"},
         "Authorisation cancelled."},
        {"dismissed pkexec", {1, "", "User canceled. (-128)"}, "Authorisation cancelled."},
        {"script failed",
         {1, "", "find: '/Library/Audio/Plug-Ins/VST3/x': Permission denied\n"},
         "find: '/Library/Audio/Plug-Ins/VST3/x': Permission denied\n"},
        {"not authorised",
         {127, "partial\n", "  Error executing command as another user: Not authorized\n"},
         "  Error executing command as another user: Not authorized\n"},
    };
    tree.mkdirs(systemRoot(PluginFormat::vst3).active);
    for (const FailedRunRow& row : rows) {
        RecordingRoute route(row.answer);
        EXPECT_EQ(lines(SystemAccess::grant(route, "ann")),
                  std::vector<std::string>{"failed: Unlocking the plugin folders: " + row.reason})
            << row.name;
        EXPECT_EQ(lines(SystemAccess::revoke(route, "ann")),
                  std::vector<std::string>{"failed: Revoking the authorisation: " + row.reason})
            << row.name;
        // One script for grant and one for revoke: a failed run is not tried a second time.
        EXPECT_EQ(route.scripts.size(), 2u) << row.name;
    }
}

#if !defined(__APPLE__)

// Leaving out the header drops the lines with path, owner and group, so the lists of two different
// folders can be compared as text. The double dash ends the options. A failure is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value.
std::string listing(const std::string& path) {
    ProcessResult result = runProcess("/usr/bin/getfacl", {"--omit-header", "--absolute-names", "--", path});
    EXPECT_EQ(result.status, 0) << path << ": " << result.err;
    return result.out;
}

// Every item below `top`, `top` included, with its access-control list.
std::map<std::string, std::string> aclsBelow(const std::string& top) {
    std::map<std::string, std::string> all{{top, listing(top)}};
    // Links are skipped because getfacl would show the list of the target, which may lie elsewhere
    // or not exist. The walk does not enter linked folders either.
    for (const stdfs::directory_entry& entry : stdfs::recursive_directory_iterator(top))
        if (!entry.is_symlink()) all[entry.path().string()] = listing(entry.path().string());
    return all;
}

// Takes setfacl's arguments as they are, for entries that have nothing to do with the rule, such
// as a group's or a read-only one.
void setAcl(const std::vector<std::string>& arguments) {
    ProcessResult result = runProcess("/usr/bin/setfacl", arguments);
    ASSERT_EQ(result.status, 0) << result.err;
}

// The slash is what keeps a neighbour out: /a/VST3/x is within /a/VST3, but /a/VST3x is not.
bool within(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
}

TEST_F(SystemAccessTest, GrantThenRevokeLeavesEveryAclAsItWas) {
    const PluginRoot vst3 = systemRoot(PluginFormat::vst3);
    const PluginRoot au = systemRoot(PluginFormat::au);
    // Both kinds of quotes, a variable, a command in backticks, a tab, non-ASCII letters and a
    // line break: the script must pass the name on as one path and run nothing in it.
    const std::string odd = vst3.active + "/Odd \"q\" 'sq' $HOME `id` \tÜber Straße\nnext line";
    const std::string outside = tree.sys("/Library/PrivilegedHelperTools");
    // Read line by line, the path of this folder inside a root also names `outside`.
    const std::string decoy = vst3.active + "/x\n" + outside;
    // Plain folders and bundles of three formats, since bundles are handled differently. The VST3
    // disabled folder is left out on purpose, so that grant has to make it.
    for (const std::string& folder :
         {vst3.active + "/Maker/Sub", odd + "/Inner", decoy, vst3.active + "/Synth.vst3/Contents/MacOS",
          odd + "/Odd Bundle.clap/Contents", au.active + "/Fx.component/Contents/Resources", au.disabled,
          outside})
        tree.mkdirs(folder);
    tree.write(vst3.active + "/Synth.vst3/Contents/Info.plist", "<plist/>");
    tree.write(vst3.active + "/Maker/readme.txt", "");
    // Entries that are not the rule's: another user's, inherited or not, and a group named like the user.
    setAcl({"-m", "u:nobody:r-x", vst3.active + "/Maker"});
    setAcl({"-d", "-m", "u:nobody:r-x", au.active});
    setAcl({"-m", "g:daemon:r-x", vst3.active + "/Maker/Sub"});
    // The entries on this folder are the same as the rule's, so a revoke that strayed out of the
    // roots would remove them and show up in the comparison at the end.
    allow("daemon", outside);
    allow("daemon", outside, true);

    // Taken after the last preparation and over the whole tree, so that changes outside the
    // plug-in roots are found too.
    const std::map<std::string, std::string> before = aclsBelow(tree.root());
    platform::ShellRoute route;
    EXPECT_EQ(lines(SystemAccess::grant(route, daemon)),
              (std::vector<std::string>{"ok: System plugin folders unlocked", "note: " + passwordNote}));
    EXPECT_TRUE(SystemAccess::isUnlocked(daemon));
    ASSERT_TRUE(stdfs::is_directory(vst3.disabled));

    for (const auto& [path, acl] : aclsBelow(tree.root())) {
        // Active and disabled folders both belong to the rule's reach.
        const bool inRoot = within(path, vst3.active) || within(path, vst3.disabled) ||
                            within(path, au.active) || within(path, au.disabled);
        // With the slash in the pattern, Synth.vst3 itself is not inside a bundle, but
        // Synth.vst3/Contents is. So the bundle's own folder gets the rule and what lies in it
        // keeps its list.
        const bool inBundle = path.find(".vst3/") != std::string::npos ||
                              path.find(".clap/") != std::string::npos ||
                              path.find(".component/") != std::string::npos;
        if (inRoot && !inBundle && stdfs::is_directory(path)) {
            EXPECT_TRUE(SystemAccess::hasRule(path, daemon)) << path;
            // The default entry is what new items will inherit; hasRule above looks at the access
            // entry alone.
            EXPECT_NE(acl.find("default:user:daemon:rwx"), std::string::npos) << path;
        } else {
            // An item that is new and not covered by the rule would have no earlier list to
            // compare with, so it fails here with its path.
            ASSERT_TRUE(before.contains(path)) << path;
            EXPECT_EQ(acl, before.at(path)) << path;
        }
    }
    // Named one by one, because the loop above checks what it finds by pattern: the folder with
    // the line break in its path and the bundles' own folders must really have been given the
    // rule.
    for (const std::string& folder : {decoy, odd + "/Odd Bundle.clap", vst3.active + "/Synth.vst3"})
        EXPECT_TRUE(SystemAccess::hasRule(folder, daemon)) << folder;

    EXPECT_EQ(
        lines(SystemAccess::revoke(route, daemon)),
        std::vector<std::string>{"ok: Authorisation revoked: the plugin folders are back as they were"});
    EXPECT_FALSE(SystemAccess::isUnlocked(daemon));
    std::map<std::string, std::string> after = aclsBelow(tree.root());
    // The disabled folder grant made is left as a plain folder, like its parent.
    ASSERT_TRUE(after.contains(vst3.disabled));
    // The new folder has no list from before, so that of its parent serves as the measure.
    EXPECT_EQ(after.at(vst3.disabled), before.at(stdfs::path(vst3.disabled).parent_path().string()));
    // With the one expected difference gone, the maps can be compared whole: the same paths, and
    // for each the same list.
    after.erase(vst3.disabled);
    EXPECT_EQ(after, before);
}

TEST_F(SystemAccessTest, GrantMakesTheDisabledFoldersAndNewFoldersInheritTheRuleUntilRevoked) {
    const PluginRoot vst3 = systemRoot(PluginFormat::vst3);
    const PluginRoot au = systemRoot(PluginFormat::au);
    tree.mkdirs(vst3.active);
    tree.mkdirs(au.active);
    // Two active roots exist without the rule; were there none, the answer would be true from the
    // start.
    EXPECT_FALSE(SystemAccess::isUnlocked(daemon));

    platform::ShellRoute route;
    EXPECT_TRUE(SystemAccess::grant(route, daemon).failed.empty());
    EXPECT_TRUE(SystemAccess::isUnlocked(daemon));
    for (const std::string& folder : {vst3.disabled, au.disabled}) {
        EXPECT_TRUE(stdfs::is_directory(folder)) << folder;
        EXPECT_TRUE(SystemAccess::hasRule(folder, daemon)) << folder;
    }
    // These formats have no active folder on disk, so grant must not create a disabled one for
    // them.
    for (PluginFormat format : {PluginFormat::clap, PluginFormat::vst2, PluginFormat::aax})
        EXPECT_FALSE(stdfs::exists(systemRoot(format).disabled)) << PluginFormats::rawValue(format);

    const std::string later = vst3.active + "/Installed Later/Presets";
    // Made after the grant, so the rule can get here through the default entries alone.
    tree.mkdirs(later);
    tree.write(later + "/Init.vstpreset", "");
    EXPECT_TRUE(SystemAccess::hasRule(later, daemon));
    // The text of the entry is what is looked for; for a file the mask may still narrow its
    // effective rights.
    EXPECT_NE(listing(later + "/Init.vstpreset").find("user:daemon:rwx"), std::string::npos);
    // A bundle installed while authorised inherits the entries all through.
    const std::string bundleInside = vst3.active + "/Later.vst3/Contents/Resources";
    tree.mkdirs(bundleInside);
    EXPECT_NE(listing(bundleInside).find("daemon"), std::string::npos);

    EXPECT_TRUE(SystemAccess::revoke(route, daemon).failed.empty());
    EXPECT_FALSE(SystemAccess::isUnlocked(daemon));
    // Revoke has to reach deeper than grant did: a bundle that was there at the time is left alone
    // inside, but one installed later has inherited entries all the way down. Searching for the
    // bare name also finds default entries.
    for (const std::string& folder : {later, vst3.disabled, au.disabled, vst3.active + "/Later.vst3",
                                      vst3.active + "/Later.vst3/Contents", bundleInside})
        EXPECT_EQ(listing(folder).find("daemon"), std::string::npos) << folder;
}

// The folder's active twin is gone; what remains is the user's entries among others that stay.
TEST_F(SystemAccessTest, RevokeRemovesOnlyTheUsersEntries) {
    const std::string disabled = systemRoot(PluginFormat::au).disabled;
    // A folder with the same list but without the user's entries: what the disabled folder must
    // look like in the end.
    const std::string twin = tree.sys("/Twin");
    for (const std::string& folder : {disabled, twin}) {
        tree.mkdirs(folder);
        // Another user's entries and those of a group with the user's name, as access and as
        // default entries. Removing by name alone would take the group's away too.
        setAcl({"-m", "u:nobody:r-x,g:daemon:r--,d:u:nobody:r-x,d:g:daemon:r-x", folder});
    }
    allow("daemon", disabled);
    allow("daemon", disabled, true);
    // If the two lists were equal already, the comparison at the end would prove nothing.
    ASSERT_NE(listing(disabled), listing(twin));

    platform::ShellRoute route;
    EXPECT_TRUE(SystemAccess::revoke(route, daemon).failed.empty());
    // The whole lists are compared, mask lines included. The user's rwx widened the mask, so it
    // has to be back at its old value as well.
    EXPECT_EQ(listing(disabled), listing(twin));
}

// Hands the script to the shell with stand-in tools first on the search path.
class StandInRoute final : public platform::PrivilegedRoute {
public:
    explicit StandInRoute(std::string bin) : bin_(std::move(bin)) {}
    ProcessResult run(const std::string& script, const std::string& prompt) override {
        // The quoted folder stays one word even with blanks in its name, while $PATH is left
        // outside the quotes for the shell to expand. This reaches tools the script calls by name,
        // not those called by a full path.
        return platform::ShellRoute().run("PATH=" + shellQuote(bin_) + ":$PATH; export PATH; " + script,
                                          prompt);
    }

private:
    std::string bin_;
};

TEST_F(SystemAccessTest, ScriptFailingHalfWayIsAFailure) {
    const std::string active = systemRoot(PluginFormat::vst3).active;
    const std::string locked = active + "/M Locked";
    // Folders on either side of the one that fails, by name, so the failure is neither the first
    // nor the last item in that order.
    for (const char* name : {"A", "M Locked", "Z"}) tree.mkdirs(active + "/" + name);
    platform::ShellRoute route;
    ASSERT_TRUE(SystemAccess::grant(route, daemon).failed.empty());

    const std::string bin = tree.sys("/stand-ins");
    // Refuses any call with an argument ending in "Locked" and passes the others on. The full path
    // in the last line keeps it from finding itself on the search path.
    tree.write(bin + "/setfacl",
               "#!/bin/sh\n"
               "for a; do case $a in *Locked) echo \"setfacl: $a: Operation not permitted\" >&2; exit 1;; "
               "esac; done\n"
               "exec /usr/bin/setfacl \"$@\"\n");
    chmod((bin + "/setfacl").c_str(), 0755);
    StandInRoute failing(bin);
    const std::string reason = "setfacl: " + locked + ": Operation not permitted\n";
    // The report has the one failure and no success beside it, although other folders may have
    // been done, and the tool's message appears in it once.
    EXPECT_EQ(lines(SystemAccess::revoke(failing, daemon)),
              std::vector<std::string>{"failed: Revoking the authorisation: " + reason});
    // The refused call left the entry in place, so the folder really is still authorised.
    EXPECT_TRUE(SystemAccess::hasRule(locked, daemon));
    EXPECT_EQ(lines(SystemAccess::grant(failing, daemon)),
              std::vector<std::string>{"failed: Unlocking the plugin folders: " + reason});
}

TEST_F(SystemAccessTest, DismissedDialogChangesNothing) {
    const PluginRoot vst3 = systemRoot(PluginFormat::vst3);
    tree.mkdirs(vst3.active + "/Maker");
    const std::string elevator = tree.sys("/usr/bin/pkexec");
    tree.write(
        elevator,
        "#!/bin/sh\necho 'Error executing command as another user: Request dismissed' >&2\nexit 126\n");
    chmod(elevator.c_str(), 0755);
    const std::map<std::string, std::string> before = aclsBelow(tree.root());

    platform::ShellRoute route(elevator);
    EXPECT_EQ(lines(SystemAccess::grant(route, daemon)),
              std::vector<std::string>{"failed: Unlocking the plugin folders: Authorisation cancelled."});
    // The maps have the paths as keys, so this also shows that no file or folder was added or
    // removed.
    EXPECT_EQ(aclsBelow(tree.root()), before);
    EXPECT_FALSE(stdfs::exists(vst3.disabled));
}

#endif

}  // namespace
}  // namespace sorvana
