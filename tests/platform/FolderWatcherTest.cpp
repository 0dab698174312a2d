// The folder watcher on real folders. The kernel queues a notice when the change is made, so a
// change that should be noticed is waited for (a hang guard), and one that should not is given a
// few turns of the event loop, which would deliver any notice that is already queued.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/FolderWatcher.h"
#include "support/EventLoop.h"
#include "support/TempRoot.h"

namespace sorvana::platform {
namespace {

namespace stdfs = std::filesystem;

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { test::application(); }

    std::unique_ptr<FolderWatcher> makeWatcher() {
        return makeFolderWatcher([this] { ++calls; });
    }

    // Runs the change and answers whether a call followed. A change meant to be noticed is waited
    // for; for one that is not, the turns of settle() deliver whatever is already queued.
    bool noticed(const std::function<void()>& change, bool meant = true) {
        settle();
        const int before = calls;
        change();
        if (meant) test::spinUntil([&] { return calls > before; });
        settle();  // a second call for the same change would count towards the next step
        return calls > before;
    }

    void settle() {
        for (int turn = 0; turn < 10; ++turn) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    static void mkdirs(const std::string& path) { stdfs::create_directories(path); }
    static void rename(const std::string& from, const std::string& to) { stdfs::rename(from, to); }

    test::TempRoot tmp;
    int calls = 0;
};

TEST_F(FolderWatcherTest, SeesEntriesOfTheFoldersAndOfTheFoldersInsideThem) {
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    const std::string aside = tmp.sys("/aside");
    const std::string elsewhere = tmp.sys("/Volumes/Drive/Plugins");
    mkdirs(vst3 + "/Maker");
    mkdirs(vst3 + "/Old.vst3");
    mkdirs(vst3 + "/Unmarked/Contents");  // a bundle without its extension
    tmp.write(vst3 + "/Unmarked/Contents/Info.plist", "<plist/>");
    mkdirs(vst3 + "/.hidden");
    mkdirs(elsewhere);
    stdfs::create_directory_symlink(elsewhere, vst3 + "/Linked");
    mkdirs(aside);
    auto watcher = makeWatcher();
    watcher->watch({vst3, tmp.sys("/Library/Audio/Plug-Ins/CLAP")});

    struct Step {
        const char* what;
        std::function<void()> change;
        bool seen;
    };
    const Step steps[] = {
        {"a bundle added to the folder", [&] { mkdirs(vst3 + "/New.vst3"); }, true},
        {"a bundle added to a maker's folder", [&] { mkdirs(vst3 + "/Maker/Inner.vst3"); }, true},
        {"a bundle moved away", [&] { rename(vst3 + "/New.vst3", aside + "/New.vst3"); }, true},
        {"a bundle moved back", [&] { rename(aside + "/New.vst3", vst3 + "/New.vst3"); }, true},
        // As an installer fills a bundle it has just made.
        {"the inside of a bundle", [&] { mkdirs(vst3 + "/Old.vst3/Contents"); }, false},
        {"the inside of a bundle without its extension", [&] { mkdirs(vst3 + "/Unmarked/Resources"); },
         false},
        {"a file inside a hidden folder", [&] { tmp.write(vst3 + "/.hidden/x", "x"); }, false},
        {"a file behind a linked folder", [&] { mkdirs(elsewhere + "/X.vst3"); }, false},
        {"a folder beside the watched ones", [&] { mkdirs(tmp.sys("/Library/Audio/MIDI Drivers")); }, false},
        {"a new maker's folder", [&] { mkdirs(vst3 + "/Newcomer"); }, true},
        // Watched from the moment it appeared, without being asked again.
        {"a bundle in the new maker's folder", [&] { mkdirs(vst3 + "/Newcomer/B.vst3"); }, true},
        {"a maker's folder moved away", [&] { rename(vst3 + "/Maker", aside + "/Maker"); }, true},
        {"a bundle in the maker's folder that went", [&] { mkdirs(aside + "/Maker/Gone.vst3"); }, false},
    };
    for (const Step& step : steps) EXPECT_EQ(noticed(step.change, step.seen), step.seen) << step.what;
}

TEST_F(FolderWatcherTest, WaitsForMissingFoldersAndFollowsThemWhenTheyComeAndGo) {
    const std::string plugIns = tmp.sys("/Library/Audio/Plug-Ins");
    const std::string vst3 = plugIns + "/VST3";
    const std::string disabled = tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3");
    mkdirs(tmp.sys("/Library"));
    auto watcher = makeWatcher();
    watcher->watch({vst3, disabled});

    // The parents appearing one by one are not the watched folders.
    EXPECT_FALSE(noticed([&] { mkdirs(tmp.sys("/Library/Audio")); }, false));
    EXPECT_FALSE(noticed([&] { mkdirs(plugIns); }, false));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3); }));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3 + "/A.vst3"); }));
    // Made in one go, parents and all.
    EXPECT_TRUE(noticed([&] { mkdirs(disabled); }));
    EXPECT_TRUE(noticed([&] { mkdirs(disabled + "/B.vst3"); }));

    // A folder that goes is waited for again; the one that went is not followed where it went.
    EXPECT_TRUE(noticed([&] { rename(vst3, plugIns + "/VST3 old"); }));
    EXPECT_FALSE(noticed([&] { mkdirs(plugIns + "/VST3 old/C.vst3"); }, false));
    EXPECT_TRUE(noticed([&] { rename(plugIns + "/VST3 old", vst3); }));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3 + "/D.vst3"); }));
    EXPECT_TRUE(noticed([&] { stdfs::remove_all(vst3); }));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3 + "/E.vst3"); }));
}

// A plug-in folder moved to another drive and linked back.
TEST_F(FolderWatcherTest, FollowsALinkedFolder) {
    const std::string drive = tmp.sys("/Volumes/Drive/VST3");
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    mkdirs(drive + "/Maker");
    mkdirs(tmp.sys("/Library/Audio/Plug-Ins"));
    stdfs::create_directory_symlink(drive, vst3);
    auto watcher = makeWatcher();
    watcher->watch({vst3});
    EXPECT_TRUE(noticed([&] { mkdirs(drive + "/A.vst3"); }));
    EXPECT_TRUE(noticed([&] { mkdirs(drive + "/Maker/B.vst3"); }));
}

TEST_F(FolderWatcherTest, AbsorbsWhatHappenedBeforeYetFollowsIt) {
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    const std::string disabled = tmp.sys("/Library/Audio/Plug-Ins Disabled/VST3");
    mkdirs(vst3 + "/A.vst3");
    auto watcher = makeWatcher();
    watcher->watch({vst3, disabled});
    // As an action does: the first disabled plug-in makes the disabled folder.
    mkdirs(disabled);
    rename(vst3 + "/A.vst3", disabled + "/A.vst3");
    watcher->absorbPending();
    settle();
    EXPECT_EQ(calls, 0);
    // The folder made meanwhile is watched all the same.
    EXPECT_TRUE(noticed([&] { mkdirs(disabled + "/B.vst3"); }));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3 + "/C.vst3"); }));
}

// A caller re-arms after its own look at the folders; a folder that appeared just before must not
// be lost because its notice reached a place that is no longer watched.
TEST_F(FolderWatcherTest, ArmingAgainTellsOfAFolderThatAppearedMeanwhile) {
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    mkdirs(tmp.sys("/Library/Audio/Plug-Ins"));
    auto watcher = makeWatcher();
    watcher->watch({vst3});
    EXPECT_TRUE(noticed([&] {
        mkdirs(vst3 + "/A.vst3");
        watcher->watch({vst3});
    }));
    // Arming when nothing changed tells nothing.
    EXPECT_FALSE(noticed([&] { watcher->watch({vst3}); }, false));
    EXPECT_TRUE(noticed([&] { mkdirs(vst3 + "/B.vst3"); }));
}

TEST_F(FolderWatcherTest, StopsWhenDestroyed) {
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    mkdirs(vst3);
    auto watcher = makeWatcher();
    watcher->watch({vst3});
    mkdirs(vst3 + "/A.vst3");  // queued, not read yet
    watcher.reset();
    settle();
    EXPECT_EQ(calls, 0);
    // Without anyone to tell, nothing is watched.
    auto silent = makeFolderWatcher({});
    silent->watch({vst3});
    silent->absorbPending();
}

}  // namespace
}  // namespace sorvana::platform
