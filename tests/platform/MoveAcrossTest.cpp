// Moves between volumes never split an item: whatever happens, it is whole in exactly one place and
// the outcome says which. The removal and putting-back steps are handed in, so their failures are
// made here on one volume; a mounted tmpfs gives the real crossing where the test may mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "TreeSnapshot.h"
#include "demo/TreeBuilder.h"
#include "platform/FileSystem.h"
#include "platform/MoveAcross.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"
#include "support/TmpfsMount.h"

namespace sorvana::platform::fs {
namespace {

using test::allNamesIn;
using test::snapshot;
using test::TreeSnapshot;
namespace stdfs = std::filesystem;

// A flag that keeps even root from removing an item, set for the life of the object where the file
// system keeps such flags, and cleared again so that the temporary tree can go.
class LockFlag {
public:
    enum Kind { immutable, appendOnly };
    LockFlag(std::string path, Kind kind) : path_(std::move(path)) {
#if defined(__linux__)
        flag_ = kind == immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL;
        set_ = change(flag_, 0);
#elif defined(__APPLE__)
        flag_ = kind == immutable ? UF_IMMUTABLE : UF_APPEND;
        struct stat st {};
        set_ = lstat(path_.c_str(), &st) == 0 && chflags(path_.c_str(), st.st_flags | flag_) == 0;
#else
        (void)kind;
#endif
    }
    ~LockFlag() {
        if (!set_) return;
#if defined(__linux__)
        change(0, flag_);
#elif defined(__APPLE__)
        struct stat st {};
        if (lstat(path_.c_str(), &st) == 0)
            chflags(path_.c_str(), st.st_flags & ~static_cast<unsigned>(flag_));
#endif
    }
    LockFlag(const LockFlag&) = delete;
    LockFlag& operator=(const LockFlag&) = delete;
    bool isSet() const {
        return set_;
    }

private:
#if defined(__linux__)
    bool change(int add, int remove) const {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = (flags | add) & ~remove;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
#endif
    std::string path_;
    int flag_ = 0;
    bool set_ = false;
};

// Every folder in the tree open to everyone, so that only what a case closes again stops a user.
void openToEveryone(const std::string& top) {
    chmod(top.c_str(), 0777);
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(top, ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0777);
}

class MoveAcrossTest : public ::testing::Test {
protected:
    // The unprivileged cases must be able to walk down to the tree.
    void SetUp() override { chmod(t.root().c_str(), 0755); }

    // A plug-in as installers leave them, in a folder of its own: the builder's bundle with a
    // framework link, a nested folder, a read-only file, a read-only folder and old dates.
    std::string bundle(const std::string& folder) {
        demo::BundleRecipe recipe;
        recipe.name = "Sky Verb";
        recipe.subfolder = folder;
        recipe.extraFiles = 2;
        const std::string path = builder.addBundle(recipe);
        t.write(path + "/Contents/Frameworks/Versions/A/Engine", "engine");
        stdfs::create_directory_symlink("Versions/A", path + "/Contents/Frameworks/Current");
        t.write(path + "/Contents/Resources/Licence.txt", "licence");
        chmod((path + "/Contents/Resources/Licence.txt").c_str(), 0444);
        t.write(path + "/Contents/Resources/Locked/Factory.preset", "preset");
        const timespec old[2] = {{1'200'000'000, 500}, {1'200'000'000, 500}};
        for (const char* item :
             {"/Contents/Resources/Licence.txt", "/Contents/Resources/Locked", "/Contents"})
            utimensat(AT_FDCWD, (path + item).c_str(), old, AT_SYMLINK_NOFOLLOW);
        chmod((path + "/Contents/Resources/Locked").c_str(), 0555);
        return path;
    }

    // An empty destination folder, open to everyone.
    std::string destination(const std::string& name) {
        const std::string dir = t.sys("/Fallback/" + name);
        t.mkdirs(dir);
        chmod(dir.c_str(), 0777);
        chmod(t.sys("/Fallback").c_str(), 0755);
        return dir;
    }

    test::TempRoot t;
    demo::TreeBuilder builder{t.root()};
};

// The original stopped part-way through its removal: it is made whole again from the copy, which
// then goes, and nothing is left at the destination.
TEST_F(MoveAcrossTest, PartialRemovalIsPutBackWhole) {
    struct Row {
        const char* name;
        std::vector<std::string> taken;  // what the removal takes before it stops
    };
    const Row rows[] = {
        {"the executable and the property list", {"Contents/MacOS", "Contents/Info.plist"}},
        {"a link and a read-only folder", {"Contents/Frameworks/Current", "Contents/Resources/Locked"}},
        {"everything but the bundle folder", {"Contents"}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string case_ = "case" + std::to_string(++n);
        const std::string from = bundle(case_);
        const std::string dest = destination(case_);
        const std::string to = dest + "/Sky Verb.vst3";
        const TreeSnapshot before = snapshot(from);

        TreeSnapshot atRemoval;
        detail::MoveSteps steps = detail::systemMoveSteps();
        steps.remove = [&](const std::string& item) -> Outcome<void> {
            atRemoval = snapshot(to);
            for (const std::string& taken : row.taken) stdfs::remove_all(item + "/" + taken);
            return Failure{EPERM, "Cannot remove “" + item + "/Contents/PkgInfo”", FailureKind::cannotMove,
                           item + "/Contents/PkgInfo"};
        };
        const Outcome<void> moved = detail::moveAcrossVolumes(from, to, steps);

        ASSERT_FALSE(moved);
        EXPECT_EQ(atRemoval, before) << "the original goes only once its complete copy is in place";
        EXPECT_EQ(moved.failure().kind, FailureKind::cannotMove);
        EXPECT_EQ(moved.failure().code, EPERM);
        EXPECT_EQ(moved.failure().subject, from);
        EXPECT_NE(moved.error().find("left whole"), std::string::npos) << moved.error();
        EXPECT_EQ(snapshot(from), before) << "files, folders, links, modes and times are back";
        EXPECT_EQ(allNamesIn(dest), std::vector<std::string>{}) << "no copy and no staging folder left";
    }
}

// When even putting back fails, the complete copy is the item: the outcome names where it is now.
TEST_F(MoveAcrossTest, OriginalThatCannotBePutBackLeavesTheWholeItemAtTheDestination) {
    const std::string from = bundle("remains");
    const std::string dest = destination("remains");
    const std::string to = dest + "/Sky Verb.vst3";
    const TreeSnapshot before = snapshot(from);

    detail::MoveSteps steps = detail::systemMoveSteps();
    steps.remove = [](const std::string& item) -> Outcome<void> {
        stdfs::remove_all(item + "/Contents/MacOS");
        stdfs::remove(item + "/Contents/Info.plist");
        return Failure{EACCES, "Cannot remove “" + item + "/Contents/PkgInfo”", FailureKind::cannotMove,
                       item + "/Contents/PkgInfo"};
    };
    steps.putBack = [](const std::string& copy, const std::string& original) -> Outcome<void> {
        // One item goes back, then the disk is full.
        detail::systemMoveSteps().putBack(copy + "/Contents/Info.plist", original + "/Contents/Info.plist");
        return Failure{ENOSPC, "Cannot write: No space left on device", FailureKind::cannotWrite, original};
    };
    const Outcome<void> moved = detail::moveAcrossVolumes(from, to, steps);

    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.failure().kind, FailureKind::originalRemains);
    EXPECT_EQ(moved.failure().subject, to);
    EXPECT_EQ(moved.failure().code, EACCES) << "the removal's reason";
    EXPECT_NE(moved.error().find("“" + from + "” still holds"), std::string::npos) << moved.error();
    EXPECT_EQ(snapshot(to), before) << "the complete copy stays";
    EXPECT_EQ(allNamesIn(dest), std::vector<std::string>{"Sky Verb.vst3"}) << "no staging folder left";
    EXPECT_FALSE(exists(from + "/Contents/MacOS")) << "what went stays gone: the copy holds it";
}

// What this process could not remove is found before anything is copied: the original stays as it
// is, and the destination gets nothing, not even a staging folder. As root, modes never stop a
// removal, so those cases run as an ordinary user.
TEST_F(MoveAcrossTest, OriginalThatCannotBeRemovedIsNotCopied) {
    struct Row {
        const char* name;
        bool unprivileged;
        // Closes the original somehow; answers the lock it set (none for a mode) or false when this
        // machine cannot make the case.
        std::function<bool(const std::string& from, std::vector<std::unique_ptr<LockFlag>>& locks)> close;
    };
    const Row rows[] = {
        {"a folder inside that the user may not change", true,
         [](const std::string& from, auto&) {
             openToEveryone(from);
             return chmod((from + "/Contents/Resources").c_str(), 0555) == 0;
         }},
        {"a parent folder the user may not change", true,
         [](const std::string& from, auto&) {
             openToEveryone(from);
             return chmod(stdfs::path(from).parent_path().c_str(), 0755) == 0;
         }},
        {"someone else's item in a sticky folder", true,
         [](const std::string& from, auto&) {
             openToEveryone(from);
             return chmod(stdfs::path(from).parent_path().c_str(), 01777) == 0;
         }},
        {"a locked file", false,
         [](const std::string& from, auto& locks) {
             locks.push_back(std::make_unique<LockFlag>(from + "/Contents/Info.plist", LockFlag::immutable));
             return locks.back()->isSet();
         }},
        {"an append-only folder", false,
         [](const std::string& from, auto& locks) {
             locks.push_back(std::make_unique<LockFlag>(from + "/Contents/MacOS", LockFlag::appendOnly));
             return locks.back()->isSet();
         }},
    };
    int n = 0, tried = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string case_ = "closed" + std::to_string(++n);
        const std::string from = bundle(case_);
        const std::string dest = destination(case_);
        const std::string to = dest + "/Sky Verb.vst3";
        chmod(stdfs::path(from).parent_path().c_str(), 0777);
        std::vector<std::unique_ptr<LockFlag>> locks;
        if (!row.close(from, locks)) continue;  // no such flags on this file system
        ++tried;
        const TreeSnapshot before = snapshot(from);

        auto refused = [from, to] {
            const Outcome<void> moved = detail::moveAcrossVolumes(from, to, detail::systemMoveSteps());
            return !moved && moved.failure().kind == FailureKind::cannotRemoveOriginal &&
                   moved.failure().subject == from &&
                   (moved.failure().code == EACCES || moved.failure().code == EPERM);
        };
        EXPECT_TRUE(row.unprivileged ? test::runAsUnprivileged(refused) : refused());
        EXPECT_EQ(snapshot(from), before);
        EXPECT_EQ(allNamesIn(dest), std::vector<std::string>{}) << "nothing was copied";
    }
    EXPECT_GE(tried, 3);
}

TEST_F(MoveAcrossTest, StagingOfAProcessThatIsGoneIsClearedAndALiveOnesKept) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dest = destination("staging");
    const std::string stale = ".sorvana-move-" + std::to_string(gone) + "-a1B2c3";
    const std::string live = ".sorvana-move-" + std::to_string(getpid()) + "-d4E5f6";
    const std::string unnamed = ".sorvana-move-Xy12Z9";  // no process to ask: left alone
    t.write(dest + "/" + stale + "/Sky Verb.vst3/Contents/Locked/half", "half a copy");
    chmod((dest + "/" + stale + "/Sky Verb.vst3/Contents/Locked").c_str(), 0555);
    t.write(dest + "/" + live + "/Other.vst3/busy", "being copied");
    t.mkdirs(dest + "/" + unnamed);

    const Outcome<void> moved =
        detail::moveAcrossVolumes(bundle("staging"), dest + "/Sky Verb.vst3", detail::systemMoveSteps());
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(allNamesIn(dest), (std::vector<std::string>{live, unnamed, "Sky Verb.vst3"}));
    EXPECT_EQ(readFile(dest + "/" + live + "/Other.vst3/busy"), "being copied");
}

// Whoever waits on a move hears where the complete copy is before anything of the original goes,
// each notice alive on the thread, the oldest first; a notice that has ended hears nothing.
TEST_F(MoveAcrossTest, WholeCopyIsToldBeforeTheOriginalGoes) {
    const std::string from = bundle("told");
    const std::string to = destination("told") + "/Sky Verb.vst3";
    const TreeSnapshot before = snapshot(from);
    std::vector<std::string> heard;
    TreeSnapshot copyWhenTold, originalWhenTold;
    detail::MoveSteps steps = detail::systemMoveSteps();
    steps.remove = [&heard](const std::string& item) {
        heard.push_back("remove");
        return detail::systemMoveSteps().remove(item);
    };
    const WholeCopyNotice outer([&](const std::string& copy) {
        heard.push_back("outer " + copy);
        copyWhenTold = snapshot(copy);
        originalWhenTold = snapshot(from);
    });
    {
        const WholeCopyNotice inner([&](const std::string& copy) { heard.push_back("inner " + copy); });
        ASSERT_TRUE(detail::moveAcrossVolumes(from, to, steps));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"outer " + to, "inner " + to, "remove"}));
    EXPECT_EQ(copyWhenTold, before);
    EXPECT_EQ(originalWhenTold, before) << "nothing of the original had gone yet";

    heard.clear();
    ASSERT_TRUE(detail::moveAcrossVolumes(to, from, steps));
    EXPECT_EQ(heard, (std::vector<std::string>{"outer " + from, "remove"}));
}

// What a removal that stopped part-way left of an item is held by the item's complete copy; a copy
// that lacks anything of it, or holds it differently, does not.
TEST_F(MoveAcrossTest, ACompleteCopyHoldsAllThatIsLeftOfItsOriginal) {
    const std::string original = bundle("left");
    const std::string copy = destination("left") + "/Sky Verb.vst3";
    const struct {
        const char* name;
        std::function<void()> change;  // done to a fresh copy or to what is left
        bool holds;
    } rows[] = {
        {"the copy as it is", [] {}, true},
        {"part of the original removed", [&] { stdfs::remove_all(original + "/Contents/Resources"); }, true},
        {"a file missing in the copy", [&] { stdfs::remove(copy + "/Contents/Info.plist"); }, false},
        {"a file cut short in the copy", [&] { t.write(copy + "/Contents/Frameworks/Versions/A/Engine", "eng"); },
         false},
        {"a link pointing elsewhere in the copy",
         [&] {
             stdfs::remove(copy + "/Contents/Frameworks/Current");
             stdfs::create_directory_symlink("Versions/B", copy + "/Contents/Frameworks/Current");
         },
         false},
        {"a folder that is a file in the copy",
         [&] {
             stdfs::remove_all(copy + "/Contents/Frameworks/Versions");
             t.write(copy + "/Contents/Frameworks/Versions", "file");
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        stdfs::remove_all(copy);
        stdfs::remove_all(original);
        bundle("left");
        stdfs::copy(original, copy, stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks);
        openToEveryone(original);
        openToEveryone(copy);
        row.change();
        EXPECT_EQ(holdsAllOf(copy, original), row.holds);
    }
    EXPECT_FALSE(holdsAllOf(copy + "/nothing", original));
}

// A move killed while it copied across volumes left its staging folder; the next move into that
// folder or out of it clears it, also one within the volume, and so does the next trash for the
// Trash's files.
TEST_F(MoveAcrossTest, StaleStagingGoesWithTheNextMoveIntoOrOutOfItsFolderWhateverTheVolume) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".sorvana-move-" + std::to_string(gone) + "-a1B2c3";
    const std::string live = ".sorvana-move-" + std::to_string(getpid()) + "-d4E5f6";
    using Names = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string folder;  // where the staging folders are
        std::string item;    // what moves, on the same volume
        // Moves the item; answers where it went.
        std::function<Outcome<std::string>(const std::string& item)> move;
        Names left;  // what the folder holds afterwards
    };
    const std::string into = t.sys("/Fallback/Into"), outOf = t.sys("/Fallback/Out");
    std::vector<Row> rows = {
        {"a move into it", into, t.user("Plug-Ins/Sky Verb.vst3"),
         [into](const std::string& item) -> Outcome<std::string> {
             if (Outcome<void> moved = fs::move(item, into + "/Sky Verb.vst3"); !moved) return moved.failure();
             return into + "/Sky Verb.vst3";
         },
         {live, "Sky Verb.vst3"}},
        // Undo of a move killed on its way there: the item comes back out of that folder.
        {"a move out of it", outOf, outOf + "/Sky Verb.vst3",
         [this](const std::string& item) -> Outcome<std::string> {
             t.mkdirs(t.user("Back"));
             if (Outcome<void> moved = fs::move(item, t.user("Back/Sky Verb.vst3")); !moved)
                 return moved.failure();
             return t.user("Back/Sky Verb.vst3");
         },
         {live}},
    };
#if !defined(__APPLE__)
    // The Mac's Trash is the Finder's; this one is written by hand.
    rows.push_back({"a trash", t.user(".local/share/Trash/files"), t.user("Plug-Ins 2/Sky Verb.vst3"),
                    [](const std::string& item) { return moveToTrash(item); }, {live, "Sky Verb.vst3"}});
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        t.write(row.item + "/Contents/Info.plist", "plist");
        t.write(row.folder + "/" + stale + "/Sky Verb.vst3/Contents/half", "half a copy");
        t.write(row.folder + "/" + live + "/Other.vst3/busy", "being copied");

        const Outcome<std::string> moved = row.move(row.item);

        ASSERT_TRUE(moved) << moved.error();
        EXPECT_EQ(readFile(*moved + "/Contents/Info.plist"), "plist");
        EXPECT_EQ(allNamesIn(row.folder), row.left);
    }
}

#if defined(__linux__)
using test::TmpfsMount;

bool sameDevice(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TEST_F(MoveAcrossTest, RealMoveToAnotherFileSystemAndBack) {
    TmpfsMount spare(t.sys("/Volumes/Spare"));
    if (!spare.mounted()) GTEST_SKIP() << spare.why();
    const std::string from = bundle("far");
    ASSERT_FALSE(sameDevice(from, t.sys("/Volumes/Spare")));
    const TreeSnapshot before = snapshot(from);
    const std::string to = t.sys("/Volumes/Spare/Sky Verb.vst3");

    Outcome<void> moved = move(from, to);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_FALSE(exists(from));
    EXPECT_EQ(snapshot(to), before);
    EXPECT_EQ(allNamesIn(t.sys("/Volumes/Spare")), std::vector<std::string>{"Sky Verb.vst3"});

    moved = move(to, from);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_FALSE(exists(to));
    EXPECT_EQ(snapshot(from), before);
    EXPECT_EQ(allNamesIn(stdfs::path(from).parent_path()), std::vector<std::string>{"Sky Verb.vst3"});
}

TEST_F(MoveAcrossTest, RealTrashOnAnotherFileSystem) {
    TmpfsMount share(t.user(".local/share"));
    if (!share.mounted()) GTEST_SKIP() << share.why();
    const std::string files = t.user(".local/share/Trash/files");
    const std::string info = t.user(".local/share/Trash/info");

    // An item that cannot leave entirely does not go at all, and the Trash holds nothing of it.
    const std::string locked = bundle("locked");
    LockFlag lock(locked + "/Contents/MacOS/Sky Verb", LockFlag::immutable);
    if (lock.isSet()) {
        const TreeSnapshot before = snapshot(locked);
        const Outcome<std::string> refused = moveToTrash(locked);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.failure().kind, FailureKind::cannotRemoveOriginal) << refused.error();
        EXPECT_EQ(refused.failure().subject, locked);
        EXPECT_EQ(snapshot(locked), before);
        EXPECT_EQ(allNamesIn(files), std::vector<std::string>{});
        EXPECT_EQ(allNamesIn(info), std::vector<std::string>{}) << "no info without its item";
    }

    const std::string item = bundle("trashed");
    const TreeSnapshot before = snapshot(item);
    const Outcome<std::string> trashed = moveToTrash(item);
    ASSERT_TRUE(trashed) << trashed.error();
    EXPECT_FALSE(sameDevice(*trashed, stdfs::path(item).parent_path()));
    EXPECT_FALSE(exists(item));
    EXPECT_EQ(snapshot(*trashed), before);
    EXPECT_EQ(allNamesIn(files), std::vector<std::string>{"Sky Verb.vst3"}) << "no staging folder left";
    const auto infoText = readFile(info + "/Sky Verb.vst3.trashinfo");
    ASSERT_TRUE(infoText);
    EXPECT_NE(infoText->find("\nPath=" + stdfs::path(item).parent_path().string() + "/Sky%20Verb.vst3\n"),
              std::string::npos)
        << *infoText;
}
#endif

}  // namespace
}  // namespace sorvana::platform::fs
