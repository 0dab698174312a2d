/*
 * Checks how items move into a freedesktop Trash or a Mac one, using temporary home and system
 * folders. The usual path is to write an item, move it, then read it back at the path the move
 * returned and see that its old place is empty. The moving functions take just the item's path and
 * find the Trash through the configured root and home, which is process-wide state, so a TempRoot
 * must be set up before they are called. Failure tests also look at what is left behind: the item
 * must stay whole, with no record or stray content in a Trash.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/TrashByHand.h"
#include "platform/TrashPlace.h"
#include "support/TempRoot.h"

namespace sorvana::platform::fs {
namespace {

using test::TempRoot;

// The folders a Trash is private to its owner by.
mode_t modeOf(const std::string& path) {
    // The mask drops the file type and keeps the nine permission bits, so a private folder reads
    // as 0700. A path that cannot be examined gives 0, which fails a comparison with 0700.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(TrashPlaceTest, EachTrashKeepsItsItemsAndRecordsInItsOwnFolders) {
    TempRoot t;
    const trash::Place mac = trash::macPlace(t.home());
    const trash::Place freedesktop = trash::freedesktopPlace(t.home());
    // A Mac place has no records folder, so everything that deals with records must cope with an
    // absent one.
    EXPECT_EQ(mac, (trash::Place{t.user(".Trash"), std::nullopt}));
    EXPECT_EQ(freedesktop,
              (trash::Place{t.user(".local/share/Trash/files"), t.user(".local/share/Trash/info")}));
#if defined(__APPLE__)
    EXPECT_EQ(trash::systemPlace(), mac);
#else
    EXPECT_EQ(trash::systemPlace(), freedesktop);
#endif
    EXPECT_EQ(trash::itemsFolder(), trash::systemPlace().items);

    const std::string item = freedesktop.items + "/Sky Verb.vst3";
    const std::string record = *freedesktop.records + "/Sky Verb.vst3.trashinfo";
    // No item or record has been written yet, so recordOf answers from the path's text and does
    // not ask whether the files exist.
    EXPECT_EQ(freedesktop.recordOf(item), record);
    EXPECT_EQ(freedesktop.recordOf(item + "/Contents"), std::nullopt) << "only the Trash's own children";
    EXPECT_EQ(freedesktop.recordOf(mac.items + "/Sky Verb.vst3"), std::nullopt);
    EXPECT_EQ(mac.recordOf(mac.items + "/Sky Verb.vst3"), std::nullopt);

    // The same item name now lies in both Trashes, so a drop that went to the wrong place would
    // show.
    t.write(item + "/Contents/Info.plist", "item");
    t.write(record, trash::recordText(t.sys("/Library/Audio/Plug-Ins/VST3/Sky Verb.vst3")));
    t.write(mac.items + "/Sky Verb.vst3", "item");
    // With no records folder this has to do nothing. The record of the same name in the other
    // Trash must survive it.
    mac.dropRecord(mac.items + "/Sky Verb.vst3");
    EXPECT_TRUE(exists(record));
    EXPECT_TRUE(exists(mac.items + "/Sky Verb.vst3"));
    freedesktop.dropRecord(item);
    EXPECT_FALSE(exists(record));
    EXPECT_EQ(readFile(item + "/Contents/Info.plist"), "item") << "a record goes, never an item";
}

// fs::moveToTrash fills the Trash that undo and the administrator's script look in.
TEST(SystemTrashTest, ItemLandsInTheSystemPlacesItemsFolder) {
    // This goes through the platform's own route, so the test compares with itemsFolder and spells
    // out no path that holds on one system alone.
    TempRoot t;
    const std::string item = t.sys("/Library/Audio/Plug-Ins/CLAP/Gate.clap");
    t.write(item, "gate");
    const Outcome<std::string> trashed = moveToTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(path::parent(*trashed), trash::itemsFolder());
    EXPECT_EQ(readFile(*trashed), "gate");
    EXPECT_FALSE(exists(item));
    // Where the Trash keeps no records, recordOf gives nothing and the check is passed over; where
    // it does, the move must have written the file.
    if (const std::optional<std::string> record = trash::recordOf(*trashed)) {
        EXPECT_TRUE(exists(*record));
    }
}

// GoogleTest builds a new fixture for every test, so each starts with a TempRoot of its own and
// names taken in one test do not affect the numbering in another.
class TrashTest : public ::testing::Test {
protected:
    std::string trashFiles() const { return t.user(".local/share/Trash/files"); }
    std::string trashInfo() const { return t.user(".local/share/Trash/info"); }

    TempRoot t;
};

TEST_F(TrashTest, ItemLeavesItsPlaceForTheHomeTrashWithItsInfo) {
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/Sky Verb.vst3");
    t.write(item + "/Contents/x86_64-linux/Sky Verb.so", "binary");

    auto trashed = moveToFreedesktopTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Sky Verb.vst3") << "the configured home's Trash, not $HOME's";
    EXPECT_FALSE(exists(item));
    EXPECT_EQ(readFile(*trashed + "/Contents/x86_64-linux/Sky Verb.so"), "binary");

    auto info = readFile(trashInfo() + "/Sky Verb.vst3.trashinfo");
    ASSERT_TRUE(info);
    // A find at position 0 through rfind with 0 means "starts with": the group header has to be
    // the first line.
    EXPECT_EQ(info->rfind("[Trash Info]\n", 0), 0u) << *info;
    // The record percent-encodes the path, so the blank in the name becomes %20 while the slashes
    // stay. It holds the place the item came from, not where it lies now.
    EXPECT_NE(info->find("\nPath=" + t.root() + "/Library/Audio/Plug-Ins/VST3/Sky%20Verb.vst3\n"),
              std::string::npos)
        << *info;
    // Only the century is compared, so the test does not depend on the moment it runs.
    EXPECT_NE(info->find("\nDeletionDate=20"), std::string::npos) << *info;

    EXPECT_EQ(modeOf(t.user(".local/share/Trash")), 0700u) << "the Trash is private to its owner";
}

TEST_F(TrashTest, SameNamesAreAllKept) {
    const std::string first = t.sys("/Library/Audio/Plug-Ins/Components/Dup.component");
    const std::string second = t.user("Library/Audio/Plug-Ins/Components/Dup.component");
    const std::string third = t.sys("/Users/Shared/Dup.component");
    t.write(first + "/which", "system");
    t.write(second + "/which", "user");
    t.write(third + "/which", "shared");

    // The initializers of one declaration run from left to right, so the system item is the first
    // to arrive and gets the plain name. The numbers depend on this order.
    auto a = moveToFreedesktopTrash(first), b = moveToFreedesktopTrash(second),
         c = moveToFreedesktopTrash(third);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, trashFiles() + "/Dup.component");
    EXPECT_EQ(*b, trashFiles() + "/Dup 2.component");
    EXPECT_EQ(*c, trashFiles() + "/Dup 3.component");
    EXPECT_EQ(readFile(*a + "/which"), "system");
    EXPECT_EQ(readFile(*b + "/which"), "user");
    EXPECT_EQ(readFile(*c + "/which"), "shared");
    // The record is named after the name in the Trash, "Dup 2.component", while its Path holds the
    // original "Dup.component". This pairing is what lets an item be traced back to its place.
    auto info = readFile(trashInfo() + "/Dup 2.component.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Path=" + second + "\n"), std::string::npos) << *info;
}

TEST_F(TrashTest, NameTakenInFilesWithoutInfoIsNotReused) {
    // The items folder holds this name but the records folder does not. A name counts as free only
    // if it is free in both.
    t.write(trashFiles() + "/Stray.vst", "left by another program");
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST/Stray.vst");
    t.write(item, "mine");
    auto trashed = moveToFreedesktopTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Stray 2.vst");
    EXPECT_EQ(readFile(trashFiles() + "/Stray.vst"), "left by another program");
    // A record under this name would describe the other program's file as if it had come from the
    // item's old place.
    EXPECT_FALSE(exists(trashInfo() + "/Stray.vst.trashinfo"));
}

TEST_F(TrashTest, MissingItemFailsAndLeavesNoInfo) {
    auto trashed = moveToFreedesktopTrash(t.sys("/Library/Audio/Plug-Ins/VST3/Gone.vst3"));
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.failure().code, ENOENT);
    // A record left here would keep the name taken, although no item ever arrived under it.
    EXPECT_FALSE(exists(trashInfo() + "/Gone.vst3.trashinfo"));
}

TEST_F(TrashTest, ItemThatCannotMoveFailsAndLeavesNoInfo) {
    // A folder cannot go into the Trash that lies inside it.
    t.mkdirs(t.user(".local/share/Trash/files"));
    // The target would be .local/share/Trash/files/.local, a place inside the folder being moved,
    // so no rename can do it. The whole tree must still be there afterwards.
    auto trashed = moveToFreedesktopTrash(t.user(".local"));
    ASSERT_FALSE(trashed);
    EXPECT_TRUE(exists(t.user(".local/share/Trash/files")));
    EXPECT_FALSE(exists(trashInfo() + "/.local.trashinfo"));
}

TEST_F(TrashTest, ItemOnAnotherVolumeIsCopiedIn) {
    // A rename cannot cross file systems, so this move needs a copy and a removal. The device
    // numbers tell whether /dev/shm really is another volume than the temporary root.
    struct stat shm {
    }, root{};
    std::string dir = "/dev/shm/sorvana-trash-XXXXXX";
    // mkdtemp stands last so that the folder is made only once a second volume is known to be
    // there. It writes the final name over the X's in dir itself, which is why it gets the
    // string's own buffer.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(t.root().c_str(), &root) != 0 || shm.st_dev == root.st_dev ||
        !mkdtemp(dir.data()))
        GTEST_SKIP() << "no second volume";
    t.write(dir + "/Far.clap", "far");
    auto trashed = moveToFreedesktopTrash(dir + "/Far.clap");
    // This comes before the assertions, since a failed ASSERT leaves the test at once. rmdir takes
    // only an empty folder, which this is once the item has gone.
    rmdir(dir.c_str());
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(readFile(*trashed), "far");
    EXPECT_FALSE(exists(dir + "/Far.clap"));
}

// An info file whose item never arrived (a run cut short) is cleared once it is old, so that the
// name is free again; a recent one, or any while a move into the Trash is staging, may belong to a
// trasher still at work.
TEST_F(TrashTest, InfoWithoutItsItemIsClearedOnceItIsOld) {
    // Writes a record and sets its time back by the given number of seconds, then returns its
    // path. An hour must count as old and a minute as recent, so the age limit has to lie between
    // the two.
    auto leftInfo = [&](const std::string& name, std::time_t age) {
        const std::string path = trashInfo() + "/" + name + ".trashinfo";
        t.write(path, "[Trash Info]\nPath=/gone/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
        const std::time_t when = std::time(nullptr) - age;
        // The first entry is the access time and the second the modification time; both are set to
        // the same moment.
        const timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    const std::string orphan = leftInfo("Old.vst3", 3600);
    const std::string recent = leftInfo("Recent.vst3", 60);
    const std::string withItem = leftInfo("Kept.vst3", 3600);
    t.write(trashFiles() + "/Kept.vst3", "its item");
    // The name carries the id of this running process, so the folder looks like a move that is
    // still at work.
    const std::string staging = trashFiles() + "/.sorvana-move-" + std::to_string(getpid()) + "-a1B2c3";
    t.mkdirs(staging);

    const std::string first = t.sys("/Library/Audio/Plug-Ins/VST3/Old.vst3");
    t.write(first + "/Contents/Info.plist", "first");
    auto trashed = moveToFreedesktopTrash(first);
    ASSERT_TRUE(trashed) << trashed.error();
    // The hour-old record still holds "Old.vst3", because nothing may be cleared while the staging
    // folder is there. The item therefore takes the next name, "Old 2.vst3".
    EXPECT_EQ(*trashed, trashFiles() + "/Old 2.vst3") << "a live move into the Trash holds off the clearing";
    EXPECT_TRUE(exists(orphan));

    // With the staging folder gone no move is under way, and the next one may clear old records.
    rmdir(staging.c_str());
    const std::string second = t.user("Library/Audio/Plug-Ins/VST3/Old.vst3");
    t.write(second + "/Contents/Info.plist", "second");
    trashed = moveToFreedesktopTrash(second);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Old.vst3") << "the name an interrupted run left taken is free again";
    // The file at this path is a new one: the old record was cleared and the second item's record
    // took its name. A missing file reads as empty text, so it fails the search instead of
    // stopping the test.
    EXPECT_NE(readFile(orphan).value_or("").find("Path=" + second + "\n"), std::string::npos);
    EXPECT_EQ(readFile(*trashed + "/Contents/Info.plist"), "second");
    EXPECT_TRUE(exists(recent));
    // This record is as old as the cleared one, but its item is present, so age alone must not
    // remove it.
    EXPECT_TRUE(exists(withItem));
    EXPECT_EQ(readFile(trashFiles() + "/Kept.vst3"), "its item");
}

// The Mac counterpart of TrashTest, again with a TempRoot for each test. This Trash is one folder
// that holds the items directly.
class MacTrashTest : public ::testing::Test {
protected:
    std::string trash() const { return t.user(".Trash"); }

    TempRoot t;
};

TEST_F(MacTrashTest, ItemLeavesItsPlaceForTheHomesTrashWithoutARecord) {
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/Sky Verb.vst3");
    t.write(item + "/Contents/MacOS/Sky Verb", "binary");

    const Outcome<std::string> trashed = moveToMacTrashByHand(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trash() + "/Sky Verb.vst3") << "the configured home's Trash";
    EXPECT_FALSE(exists(item));
    EXPECT_EQ(readFile(*trashed + "/Contents/MacOS/Sky Verb"), "binary");
    EXPECT_EQ(modeOf(trash()), 0700u) << "the Trash is private to its owner";
    // The move by hand must not touch the freedesktop folders, which lie under .local.
    EXPECT_FALSE(exists(t.user(".local"))) << "no record of another Trash";
}

// A name already in the Trash, left by the Finder or trashed before, is never replaced: the next
// item of that name takes the next free number, before the extension.
TEST_F(MacTrashTest, SameNamesAreAllKeptAndNothingIsReplaced) {
    // The plain name is taken before the first move, so numbering starts at 2 with the first item:
    // the three items named Dup become 2, 3 and 4.
    t.write(trash() + "/Dup.component", "already there");
    const std::string items[] = {
        t.sys("/Library/Audio/Plug-Ins/Components/Dup.component"),
        t.user("Library/Audio/Plug-Ins/Components/Dup.component"),
        t.sys("/Users/Shared/Dup.component"),
        t.sys("/Library/Application Support/Maker/Read Me"),
        t.user("Library/Application Support/Maker/Read Me"),
    };
    // Without an extension the number goes at the end. "Read Me" is not in the Trash at first, so
    // the first one keeps its name and the second becomes "Read Me 2".
    const std::string expected[] = {"Dup 2.component", "Dup 3.component", "Dup 4.component", "Read Me",
                                    "Read Me 2"};
    // Each file holds its own original path, so reading it back in the Trash shows which of the
    // equally named items landed there.
    for (const std::string& item : items) t.write(item, item);
    // The moves must follow the order of the array, as each expected name depends on those already
    // taken.
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const Outcome<std::string> trashed = moveToMacTrashByHand(items[i]);
        ASSERT_TRUE(trashed) << items[i] << ": " << trashed.error();
        EXPECT_EQ(*trashed, trash() + "/" + expected[i]);
        EXPECT_EQ(readFile(*trashed), items[i]);
    }
    EXPECT_EQ(readFile(trash() + "/Dup.component"), "already there");
}

TEST_F(MacTrashTest, MissingItemIsNotFoundAndMakesNoTrash) {
    const std::string gone = t.sys("/Library/Audio/Plug-Ins/VST3/Gone.vst3");
    const Outcome<std::string> trashed = moveToMacTrashByHand(gone);
    ASSERT_FALSE(trashed);
    // The failure carries three parts that callers can use: the kind, the system's error code and
    // the path it is about.
    EXPECT_EQ(trashed.failure().kind, FailureKind::notFound);
    EXPECT_EQ(trashed.failure().code, ENOENT);
    EXPECT_EQ(trashed.failure().subject, gone);
    // The item has to be looked up before the Trash folder is made, or a mistaken path would leave
    // an empty Trash in the home.
    EXPECT_FALSE(exists(trash()));
}

TEST_F(MacTrashTest, ItemThatCannotMoveFailsAndStaysWhole) {
    // A folder cannot go into the Trash that lies inside it.
    t.write(t.user("Music/Song.als"), "song");
    // The home contains its own .Trash, so the target would lie inside the folder being moved.
    const Outcome<std::string> trashed = moveToMacTrashByHand(t.home());
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.failure().kind, FailureKind::cannotTrash);
    EXPECT_EQ(readFile(t.user("Music/Song.als")), "song");
    // Here the item exists, so the Trash folder is made before the move fails. It has to be empty
    // afterwards, with no half-moved content in it.
    const Outcome<std::vector<std::string>> inTrash = listDirectory(trash());
    ASSERT_TRUE(inTrash);
    EXPECT_TRUE(inTrash->empty());
}

// The root and home to configure, and whether homeIsTheUsersOwn must say yes. That answer also
// decides which Trash moveToMacTrash uses.
struct HomeRow {
    const char* name;
    std::string root;
    std::string home;
    bool own;
};

// The Finder's Trash knows only the real home; any other one is filled by hand.
TEST_F(MacTrashTest, SystemTrashOnlyInTheUsersOwnHome) {
    // The home comes from the account database and not from the environment, so a changed HOME
    // does not matter. getpwuid returns storage that a later call may overwrite, hence the copy
    // into a string below.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    const std::string account = me->pw_dir;
    if (!std::filesystem::is_directory(account)) GTEST_SKIP() << "the account has no home folder";
    const std::string link = t.sys("/Account Home");
    // A link gives the same folder a second path, so a comparison of the path texts alone would
    // wrongly refuse the second row.
    std::filesystem::create_directory_symlink(account, link);
    // A system root is enough to make the answer no, even when the home is the account's own, as
    // the fourth row shows.
    const HomeRow rows[] = {
        {"the account's home", "", account, true},
        {"the account's home through a link", "", link, true},
        {"another home", "", t.home(), false},
        {"the account's home under a system root", t.root(), account, false},
        {"a home under a system root", t.root(), t.home(), false},
    };
    // Neither Trash touches the account's home: the item is missing, which the hand-made Trash
    // finds before it makes anything, and the system's is a stand-in.
    const std::string gone = t.sys("/Library/Audio/Plug-Ins/VST3/Gone.vst3");
    std::vector<std::string> asked;
    const SystemTrash finder = [&asked](const std::string& path) -> Outcome<std::string> {
        asked.push_back(path);
        return std::string("in the Finder's Trash");
    };
    for (const HomeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // This replaces the root and home for the whole process. They stay as the last row left
        // them until the call after the loop sets them back.
        configureRoot(row.root, row.home);
        EXPECT_EQ(homeIsTheUsersOwn(), row.own);
        // The list is shared by all rows, so what an earlier row asked must go first.
        asked.clear();
        const Outcome<std::string> trashed = moveToMacTrash(gone, finder);
        if (row.own) {
            // The system's Trash must be asked once, with the path unchanged. The item does not
            // exist, so this also shows that moveToMacTrash leaves the check for it to the route
            // it picks.
            EXPECT_EQ(asked, std::vector<std::string>{gone});
            ASSERT_TRUE(trashed) << trashed.error();
            EXPECT_EQ(*trashed, "in the Finder's Trash");
        } else {
            EXPECT_TRUE(asked.empty());
            ASSERT_FALSE(trashed);
            EXPECT_EQ(trashed.failure().kind, FailureKind::notFound);
        }
    }

    // Back to the temporary folders, so that the item moved below lands there and not under the
    // account's home.
    configureRoot(t.root(), t.home());
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/Here.vst3");
    t.write(item, "here");
    const Outcome<std::string> trashed = moveToMacTrash(item, finder);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trash() + "/Here.vst3");
    // The last row emptied the list and added nothing, so an entry here could come only from the
    // move above.
    EXPECT_TRUE(asked.empty());
}

// A name is cut in its stem, at a character, so that the Trash's own additions fit; the extension
// stays.
TEST(TrashNameTest, LongNamesAreCutInTheirStemAtACharacter) {
    struct Row {
        const char* name;
        std::string given;
        std::string insert;
        std::size_t max;
        std::string expected;
    };
    // The limit counts bytes. With 10 allowed, ".vst3" takes 5 and leaves 5 for the stem, "abcde";
    // a " 2" takes two more and leaves "abc". With two-byte letters the fifth byte would split the
    // third one, so the stem ends after four and the name has 9. An extension that does not fit is
    // cut like any other text.
    const Row rows[] = {
        {"short name untouched", "Sky Verb.vst3", "", 245, "Sky Verb.vst3"},
        {"number before the extension", "Sky Verb.vst3", " 2", 245, "Sky Verb 2.vst3"},
        {"no extension", "Read Me", " 2", 245, "Read Me 2"},
        {"hidden name has no extension", ".hidden", " 2", 245, ".hidden 2"},
        {"stem cut to fit", "abcdefghij.vst3", "", 10, "abcde.vst3"},
        {"stem cut with the number", "abcdefghij.vst3", " 2", 10, "abc 2.vst3"},
        // "é" is two bytes: a cut between them would leave a name no file system shows.
        {"never inside a character", "\xC3\xA9\xC3\xA9\xC3\xA9.vst3", "", 10, "\xC3\xA9\xC3\xA9.vst3"},
        {"extension too long to keep", "a." + std::string(20, 'e'), "", 10, "a.eeeeeeee"},
    };
    for (const Row& r : rows) {
        const std::string fitted = fittedName(r.given, r.insert, r.max);
        EXPECT_EQ(fitted, r.expected) << r.name;
        EXPECT_LE(fitted.size(), r.max) << r.name;
    }
}

// std::function lets one loop run either way of trashing. keepsRecord tells whether there is a
// record to read afterwards.
struct LongNameRow {
    const char* name;
    std::function<Outcome<std::string>(const std::string&)> trash;
    bool keepsRecord;
};

// A name of 246 bytes or more leaves no room for ".trashinfo" or a number: both Trashes take it
// under a shorter name that keeps the extension, twice over, and the record keeps the whole one.
TEST(TrashNameTest, ItemWithALongNameGoesToEitherTrash) {
    // With ".trashinfo" added the full name would come to 260 bytes. The two-byte letter at the
    // front makes bytes and characters differ in number.
    const std::string stem = "\xC3\xA9" + std::string(243, 'n');  // 245 bytes; with ".vst3" 250
    const LongNameRow rows[] = {{"freedesktop", &moveToFreedesktopTrash, true},
                                {"Mac by hand", &moveToMacTrashByHand, false}};
    for (const LongNameRow& r : rows) {
        // Each row gets fresh folders, so names taken by the first Trash do not affect the second.
        TempRoot t;
        const std::string first = t.sys("/Library/Audio/Plug-Ins/VST3/" + stem + ".vst3");
        const std::string second = t.user("Library/Audio/Plug-Ins/VST3/" + stem + ".vst3");
        t.write(first + "/Contents/which", "first");
        t.write(second + "/Contents/which", "second");
        std::vector<std::string> landed;
        for (const std::string& item : {first, second}) {
            const Outcome<std::string> trashed = r.trash(item);
            ASSERT_TRUE(trashed) << r.name << ": " << trashed.error();
            EXPECT_FALSE(exists(item)) << r.name;
            const std::string name(path::lastComponent(*trashed));
            EXPECT_LE(name.size(), kTrashNameMax) << r.name;
            EXPECT_EQ(path::extension(name), "vst3") << r.name;
            landed.push_back(*trashed);
            // The remaining checks read the record, which the Mac Trash does not have.
            if (!r.keepsRecord) continue;
            const std::optional<std::string> record = trash::recordOf(*trashed);
            ASSERT_TRUE(record) << r.name;
            // A shortened name would hold fewer than 243 n's before the extension, so this finds
            // only the full one. The leading letter is left out, so the check does not depend on
            // how the record encodes it.
            EXPECT_NE(readFile(*record).value_or("").find(std::string(243, 'n') + ".vst3\n"),
                      std::string::npos)
                << r.name << ": the record names the item in full";
        }
        // Both items have the same long name and would be shortened alike, so the second must
        // still be given a name of its own.
        EXPECT_NE(landed[0], landed[1]) << r.name;
        EXPECT_EQ(readFile(landed[0] + "/Contents/which"), "first") << r.name;
        EXPECT_EQ(readFile(landed[1] + "/Contents/which"), "second") << r.name;
    }
}

// A Trash folder that is a link, or lies behind one, is no Trash: nothing is made or moved into the
// place it leads to, and the item stays.
TEST(TrashLinkTest, TrashReachedThroughALinkTakesNothing) {
    // One folder to replace by a link and the function that must refuse it. For the freedesktop
    // Trash this covers both inner folders and the folder that holds them.
    struct Row {
        const char* name;
        std::string link;  // relative to the home, made a link to the outside folder
        std::function<Outcome<std::string>(const std::string&)> trash;
    };
    const Row rows[] = {
        {"freedesktop items folder", ".local/share/Trash/files", &moveToFreedesktopTrash},
        {"freedesktop records folder", ".local/share/Trash/info", &moveToFreedesktopTrash},
        {"freedesktop Trash", ".local/share/Trash", &moveToFreedesktopTrash},
        {"Mac Trash", ".Trash", &moveToMacTrashByHand},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempRoot t;
        const std::string outside = t.sys("/etc-stand-in");
        t.mkdirs(outside);
        // The real folders come first, so the link is the one thing out of order on the way to the
        // Trash. remove_all then clears the spot for it and does nothing where there was no
        // folder, as may be the case for .Trash.
        t.mkdirs(t.user(".local/share/Trash/files"));
        t.mkdirs(t.user(".local/share/Trash/info"));
        std::filesystem::remove_all(t.user(r.link));
        std::filesystem::create_directory_symlink(outside, t.user(r.link));
        const std::string item = t.user("Library/Audio/Plug-Ins/VST3/One.vst3");
        t.write(item + "/Contents/x", "x");

        const Outcome<std::string> trashed = r.trash(item);

        EXPECT_FALSE(trashed);
        EXPECT_EQ(readFile(item + "/Contents/x"), "x");
        // Not even an empty folder may appear here. When the whole Trash is the link, making
        // "files" or "info" through it would already write to the outside folder.
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        // is_symlink looks at the link and not at its target: the refusal must not replace the
        // link with a real folder either.
        EXPECT_TRUE(std::filesystem::is_symlink(t.user(r.link)));
    }
}

}  // namespace
}  // namespace sorvana::platform::fs
