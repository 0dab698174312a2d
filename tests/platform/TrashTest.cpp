/*
 * Moves planted items into the home Trash with moveToTrash and checks both halves of the result:
 * the item under Trash/files and its .trashinfo under Trash/info. Items are written through the
 * fixture's temporary root, and the expected paths come from the same root, so the code under test
 * must resolve the same configured home. Failed moves are checked for what they leave behind as
 * much as for the error. In the last test the second move is judged against the state the first
 * one left, so its steps cannot be reordered.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/FileSystem.h"
#include "support/TempRoot.h"

namespace sorvana::platform::fs {
namespace {

using test::TempRoot;

class TrashTest : public ::testing::Test {
protected:
    std::string trashFiles() const { return t.user(".local/share/Trash/files"); }
    std::string trashInfo() const { return t.user(".local/share/Trash/info"); }

    // The numbering expected in these tests needs a Trash that starts empty. GoogleTest builds a
    // new fixture, and so a new TempRoot, for each test.
    TempRoot t;
};

TEST_F(TrashTest, ItemLeavesItsPlaceForTheHomeTrashWithItsInfo) {
    // The space in the name shows two spellings: the Trash keeps it as it is, while the info's
    // Path= line must write it as %20.
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST3/Sky Verb.vst3");
    t.write(item + "/Contents/x86_64-linux/Sky Verb.so", "binary");

    auto trashed = moveToTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Sky Verb.vst3") << "the configured home's Trash, not $HOME's";
    EXPECT_FALSE(exists(item));
    EXPECT_EQ(readFile(*trashed + "/Contents/x86_64-linux/Sky Verb.so"), "binary");

    auto info = readFile(trashInfo() + "/Sky Verb.vst3.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rfind("[Trash Info]\n", 0), 0u) << *info;
    EXPECT_NE(info->find("\nPath=" + t.root() + "/Library/Audio/Plug-Ins/VST3/Sky%20Verb.vst3\n"),
              std::string::npos)
        << *info;
    // The date depends on when the test runs, so only the start of the year is pinned; 20 fits
    // 2000 to 2099.
    EXPECT_NE(info->find("\nDeletionDate=20"), std::string::npos) << *info;

    struct stat st {};
    ASSERT_EQ(::stat(t.user(".local/share/Trash").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the Trash is private to its owner";
}

TEST_F(TrashTest, SameNamesAreAllKept) {
    const std::string first = t.sys("/Library/Audio/Plug-Ins/Components/Dup.component");
    const std::string second = t.user("Library/Audio/Plug-Ins/Components/Dup.component");
    const std::string third = t.sys("/Users/Shared/Dup.component");
    t.write(first + "/which", "system");
    t.write(second + "/which", "user");
    t.write(third + "/which", "shared");

    // Declarators are initialised from left to right, so the moves run in the order a, b, c, and
    // the numbers expected below rely on that.
    auto a = moveToTrash(first), b = moveToTrash(second), c = moveToTrash(third);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, trashFiles() + "/Dup.component");
    // The number goes before the extension, so the bundle keeps its type, and counting starts at
    // 2.
    EXPECT_EQ(*b, trashFiles() + "/Dup 2.component");
    EXPECT_EQ(*c, trashFiles() + "/Dup 3.component");
    EXPECT_EQ(readFile(*a + "/which"), "system");
    EXPECT_EQ(readFile(*b + "/which"), "user");
    EXPECT_EQ(readFile(*c + "/which"), "shared");
    auto info = readFile(trashInfo() + "/Dup 2.component.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Path=" + second + "\n"), std::string::npos) << *info;
}

TEST_F(TrashTest, NameTakenInFilesWithoutInfoIsNotReused) {
    t.write(trashFiles() + "/Stray.vst", "left by another program");
    const std::string item = t.sys("/Library/Audio/Plug-Ins/VST/Stray.vst");
    t.write(item, "mine");
    auto trashed = moveToTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Stray 2.vst");
    EXPECT_EQ(readFile(trashFiles() + "/Stray.vst"), "left by another program");
    // Stray.vst has no info of its own, so trying that name first must not leave an info file that
    // would claim the other program's item.
    EXPECT_FALSE(exists(trashInfo() + "/Stray.vst.trashinfo"));
}

TEST_F(TrashTest, MissingItemFailsAndLeavesNoInfo) {
    auto trashed = moveToTrash(t.sys("/Library/Audio/Plug-Ins/VST3/Gone.vst3"));
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.failure().code, ENOENT);
    EXPECT_FALSE(exists(trashInfo() + "/Gone.vst3.trashinfo"));
}

TEST_F(TrashTest, ItemThatCannotMoveFailsAndLeavesNoInfo) {
    // A folder cannot go into the Trash that lies inside it.
    t.mkdirs(t.user(".local/share/Trash/files"));
    auto trashed = moveToTrash(t.user(".local"));
    ASSERT_FALSE(trashed);
    EXPECT_TRUE(exists(t.user(".local/share/Trash/files")));
    EXPECT_FALSE(exists(trashInfo() + "/.local.trashinfo"));
}

TEST_F(TrashTest, ItemOnAnotherVolumeIsCopiedIn) {
    struct stat shm {
    }, root{};
    std::string dir = "/dev/shm/sorvana-trash-XXXXXX";
    // The checks stop at the first that fails, and mkdtemp comes last so that a skipped run leaves
    // no folder behind. It also fills in the XXXXXX inside dir itself. Differing st_dev values
    // rule out a plain rename.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(t.root().c_str(), &root) != 0 || shm.st_dev == root.st_dev ||
        !mkdtemp(dir.data()))
        GTEST_SKIP() << "no second volume";
    t.write(dir + "/Far.clap", "far");
    auto trashed = moveToTrash(dir + "/Far.clap");
    // Runs before the ASSERT, which would return early. rmdir removes only an empty folder, so it
    // succeeds once the item has gone.
    rmdir(dir.c_str());
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(readFile(*trashed), "far");
    EXPECT_FALSE(exists(dir + "/Far.clap"));
}

// An info file whose item never arrived (a run cut short) is cleared once it is old, so that the
// name is free again; a recent one, or any while a move into the Trash is staging, may belong to a
// trasher still at work.
TEST_F(TrashTest, InfoWithoutItsItemIsClearedOnceItIsOld) {
    auto leftInfo = [&](const std::string& name, std::time_t age) {
        const std::string path = trashInfo() + "/" + name + ".trashinfo";
        t.write(path, "[Trash Info]\nPath=/gone/" + name + "\nDeletionDate=2024-01-01T00:00:00\n");
        const std::time_t when = std::time(nullptr) - age;
        const timespec times[2] = {{when, 0}, {when, 0}};
        // Must follow the write, which sets the time to now. All the info files carry the same
        // DeletionDate, so only this file time tells an old one from a recent one.
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    const std::string orphan = leftInfo("Old.vst3", 3600);
    const std::string recent = leftInfo("Recent.vst3", 60);
    const std::string withItem = leftInfo("Kept.vst3", 3600);
    t.write(trashFiles() + "/Kept.vst3", "its item");
    // The name carries this test's own process id, so the process it points to is running for as
    // long as the folder exists.
    const std::string staging = trashFiles() + "/.sorvana-move-" + std::to_string(getpid()) + "-a1B2c3";
    t.mkdirs(staging);

    const std::string first = t.sys("/Library/Audio/Plug-Ins/VST3/Old.vst3");
    t.write(first + "/Contents/Info.plist", "first");
    auto trashed = moveToTrash(first);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Old 2.vst3") << "a live move into the Trash holds off the clearing";
    EXPECT_TRUE(exists(orphan));

    rmdir(staging.c_str());
    const std::string second = t.user("Library/Audio/Plug-Ins/VST3/Old.vst3");
    t.write(second + "/Contents/Info.plist", "second");
    trashed = moveToTrash(second);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_EQ(*trashed, trashFiles() + "/Old.vst3") << "the name an interrupted run left taken is free again";
    // The new info reuses the orphan's file name, so its existence proves nothing; the Path= line
    // shows that it was replaced.
    EXPECT_NE(readFile(orphan).value_or("").find("Path=" + second + "\n"), std::string::npos);
    EXPECT_EQ(readFile(*trashed + "/Contents/Info.plist"), "second");
    EXPECT_TRUE(exists(recent));
    EXPECT_TRUE(exists(withItem));
    EXPECT_EQ(readFile(trashFiles() + "/Kept.vst3"), "its item");
}

}  // namespace
}  // namespace sorvana::platform::fs
