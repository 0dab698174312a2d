/*
 * Tests the workspace that finds running music programs by reading a process folder, here a fake
 * one made of temporary files. FakeProc adds and removes process entries, and runningApplications
 * is compared with the expected list. For the watch, observe gets a callback that records its
 * calls in a shared Calls object; the test waits on it and then looks at the list again. The last
 * tests cover how a subscription ends: from outside, and from within its own callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/ProcWorkspace.h"
#include "support/TempRoot.h"

namespace sorvana::platform {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// The pid of 0 is filled in by withPid once a test knows under which number the process was added.
const RunningApplication kReaper{"com.cockos.reaper", "REAPER", 0};
const RunningApplication kBitwig{"com.bitwig.BitwigStudio", "Bitwig Studio", 0};
const RunningApplication kRenoise{"com.renoise.renoise", "Renoise", 0};

RunningApplication withPid(RunningApplication app, int pid) {
    app.pid = pid;
    return app;
}

// What the exe entry of a process looks like: a link to the program, an ordinary file that cannot
// be followed as a link, or nothing at all.
enum class Exe { Link, PlainFile, Missing };

// A fake /proc: each process folder is built aside and renamed into place, so that a watcher never
// sees half a process (a real one appears and disappears at once).
class FakeProc {
public:
    // Both folders lie under the same temporary root, which keeps the renames within one file
    // system. They would fail across two.
    FakeProc(const test::TempRoot& temp, const std::string& name)
        : root_(temp.root() + "/" + name), staging_(temp.root() + "/staging-" + name), temp_(temp) {
        temp_.mkdirs(root_);
        temp_.mkdirs(staging_);
    }

    const std::string& root() const { return root_; }

    void add(const std::string& entry, Exe exe, const std::string& exeTarget,
             const std::string& cmdline = "") {
        const std::string folder = staging_ + "/" + entry;
        temp_.mkdirs(folder);
        // The target need not exist: a symbolic link can point nowhere, and its text can still be
        // read.
        if (exe == Exe::Link) stdfs::create_symlink(exeTarget, folder + "/exe");
        if (exe == Exe::PlainFile) temp_.write(folder + "/exe", "");
        // Written for all kinds of process. An empty one is what a kernel thread shows.
        temp_.write(folder + "/cmdline", cmdline);
        // Comes last, when exe and cmdline are both there, so the entry turns up complete.
        stdfs::rename(folder, root_ + "/" + entry);
    }
    void add(const std::string& pid, const std::string& exeTarget) { add(pid, Exe::Link, exeTarget); }

    void remove(const std::string& entry) {
        // Taken out of the watched folder first, because remove_all deletes file by file and would
        // show a process without its exe.
        const std::string aside = staging_ + "/gone-" + entry;
        stdfs::rename(root_ + "/" + entry, aside);
        stdfs::remove_all(aside);
    }

private:
    std::string root_;
    std::string staging_;
    // A reference, so the TempRoot has to outlive this object; the tests declare it first.
    const test::TempRoot& temp_;
};

// What a callback saw, shared with it by pointer so it outlives the test's stack frame if need be.
struct Calls {
    // Guards the fields below, which the watching thread writes and the test reads.
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    std::thread::id thread;
    // With such a callback Calls owns the subscription and the subscription's callback owns Calls.
    // Resetting the subscription breaks that circle.
    std::unique_ptr<WorkspaceSubscription> subscription;  // for a callback that ends its own

    void note() {
        std::lock_guard lock(mutex);
        ++count;
        thread = std::this_thread::get_id();
        arrived.notify_all();
    }
    // Generous, so a slow machine never fails a correct watcher.
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        // The condition also covers signals that came before the wait began. With >= extra signals
        // do no harm, and n counts from the start of the test, not from the last wait.
        return arrived.wait_for(lock, 10s, [&] { return count >= n; });
    }
};

TEST(ProcWorkspace, RecognisesKnownDawsByTheirProgramFile) {
    struct Row {
        const char* label;
        Exe exe;
        std::string exeTarget;
        std::string cmdline;
        std::optional<RunningApplication> expected;
    };
    using namespace std::string_literals;
    // Arguments in cmdline end with NUL, so those rows need the s suffix to keep what follows the
    // first one. The rows with a link show that cmdline is a fallback: python3 with "reaper" as
    // its first word is not recognised.
    const Row rows[] = {
        {"REAPER by its exe link", Exe::Link, "/opt/REAPER/reaper", "", kReaper},
        {"file name in any case", Exe::Link, "/home/me/REAPER/REAPER", "", kReaper},
        {"Bitwig Studio package", Exe::Link, "/opt/bitwig-studio/bitwig-studio", "", kBitwig},
        {"Bitwig Studio without hyphen", Exe::Link, "/opt/Bitwig Studio/BitwigStudio", "", kBitwig},
        {"Renoise with its version in the name", Exe::Link, "/usr/local/bin/renoise-3.4.3", "", kRenoise},
        {"binary replaced while running", Exe::Link, "/opt/REAPER/reaper (deleted)", "", kReaper},
        {"exe unreadable, cmdline's first word", Exe::Missing, "", "/opt/REAPER/reaper\0-nosplash\0"s,
         kReaper},
        {"exe not a link, bare command", Exe::PlainFile, "", "renoise\0"s, kRenoise},
        {"kernel thread: no exe, empty cmdline", Exe::Missing, "", "", std::nullopt},
        {"exe decides over cmdline", Exe::Link, "/usr/bin/python3", "reaper\0"s, std::nullopt},
        {"only the file name counts", Exe::Link, "/opt/reaper/bin/host", "", std::nullopt},
        {"a longer name is another program", Exe::Link, "/usr/bin/reaper-launcher", "", std::nullopt},
    };
    test::TempRoot temp;
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh folder for each row, since they all use pid 42.
        FakeProc proc(temp, "proc" + std::to_string(index++));
        proc.add("42", row.exe, row.exeTarget, row.cmdline);
        std::vector<RunningApplication> expected;
        // Without an expected program the list has to be empty.
        if (row.expected) expected.push_back(withPid(*row.expected, 42));
        EXPECT_EQ(makeProcWorkspace(proc.root())->runningApplications(), expected);
    }
}

TEST(ProcWorkspace, ListsEveryDawProcessByNumericPidOnly) {
    test::TempRoot temp;
    FakeProc proc(temp, "proc");
    proc.add("100", "/opt/REAPER/reaper");
    proc.add("99", "/opt/REAPER/reaper");  // a second instance is listed too
    proc.add("1000", "/opt/bitwig-studio/bitwig-studio");
    proc.add("7", "/usr/bin/bash");
    // Begins with digits but is not a number, so a conversion that stops at the first letter would
    // wrongly list process 12.
    proc.add("12abc", "/opt/REAPER/reaper");
    temp.mkdirs(proc.root() + "/sys");
    temp.write(proc.root() + "/uptime", "1.0 2.0\n");
    temp.write(proc.root() + "/55", "");                            // numeric but not a process folder
    stdfs::create_directory_symlink("100", proc.root() + "/self");  // would list 100 twice

    // Sorted by number: as text, "100" and "1000" would come before "99".
    EXPECT_EQ(makeProcWorkspace(proc.root())->runningApplications(),
              (std::vector{withPid(kReaper, 99), withPid(kReaper, 100), withPid(kBitwig, 1000)}));
}

TEST(ProcWorkspace, MissingProcFolderGivesAnEmptyListAndAQuietWatch) {
    test::TempRoot temp;
    auto workspace = makeProcWorkspace(temp.root() + "/no-proc", 1ms);
    EXPECT_TRUE(workspace->runningApplications().empty());
    auto subscription = workspace->observe([] {});
    subscription.reset();  // stops without hanging
}

TEST(ProcWorkspace, SignalsLaunchAndQuitOnAThreadOfItsOwn) {
    test::TempRoot temp;
    FakeProc proc(temp, "proc");
    proc.add("10", "/opt/REAPER/reaper");
    auto calls = std::make_shared<Calls>();
    // A short interval keeps the waits below brief.
    auto workspace = makeProcWorkspace(proc.root(), 5ms);
    auto subscription = workspace->observe([calls] { calls->note(); });

    proc.add("20", "/opt/bitwig-studio/bitwig-studio");
    ASSERT_TRUE(calls->waitFor(1)) << "no signal after a launch";
    // When the callback runs, the list must already include the change, because a listener will
    // typically ask for it right then.
    EXPECT_EQ(workspace->runningApplications(), (std::vector{withPid(kReaper, 10), withPid(kBitwig, 20)}));
    {
        // Another signal could be writing the thread id at this moment.
        std::lock_guard lock(calls->mutex);
        EXPECT_NE(calls->thread, std::this_thread::get_id());
    }

    proc.remove("10");
    // The second signal since the watch began; the launch was the first.
    ASSERT_TRUE(calls->waitFor(2)) << "no signal after a quit";
    EXPECT_EQ(workspace->runningApplications(), std::vector{withPid(kBitwig, 20)});
}

TEST(ProcWorkspace, ThrowingCallbackLeavesTheWatchRunning) {
    test::TempRoot temp;
    FakeProc proc(temp, "proc");
    auto calls = std::make_shared<Calls>();
    // The workspace is a temporary and is gone after this statement, so the subscription has to go
    // on without it.
    auto subscription = makeProcWorkspace(proc.root(), 5ms)->observe([calls] {
        // Recorded before the throw, so that the test can see that the call took place.
        calls->note();
        throw std::runtime_error("listener failed");
    });
    proc.add("50", "/opt/REAPER/reaper");
    ASSERT_TRUE(calls->waitFor(1));
    proc.remove("50");
    EXPECT_TRUE(calls->waitFor(2)) << "the watch stopped after the first failure";
}

TEST(ProcWorkspace, EndedSubscriptionHasLetGoOfItsCallback) {
    test::TempRoot temp;
    FakeProc proc(temp, "proc");
    auto calls = std::make_shared<Calls>();
    // Does not keep Calls alive; it tells when the last owner has gone.
    std::weak_ptr<Calls> held = calls;
    auto subscription = makeProcWorkspace(proc.root(), 5ms)->observe([calls] { calls->note(); });
    proc.add("30", "/opt/REAPER/reaper");
    ASSERT_TRUE(calls->waitFor(1));

    // The subscription ends first, then the test drops its own pointer. After that just a leftover
    // copy of the callback could still hold Calls.
    subscription.reset();
    calls.reset();
    // The callback (and what it holds) is gone once the destructor returns: it cannot run again.
    EXPECT_TRUE(held.expired());
}

TEST(ProcWorkspace, SubscriptionMayEndInsideItsOwnCallback) {
    test::TempRoot temp;
    FakeProc proc(temp, "proc");
    auto calls = std::make_shared<Calls>();
    {
        // Held during the assignment. A callback that came early would wait for the lock and then
        // find the subscription in place, not a null pointer.
        std::lock_guard lock(calls->mutex);
        calls->subscription = makeProcWorkspace(proc.root(), 5ms)->observe([calls] {
            std::lock_guard inner(calls->mutex);
            // The subscription is destroyed on the thread that runs this callback, so waiting for
            // that thread to finish would block for good. The next lines still use the captured
            // pointer, so the callback object has to last until the call returns.
            calls->subscription.reset();
            ++calls->count;
            calls->arrived.notify_all();
        });
    }
    proc.add("40", "/opt/REAPER/reaper");
    ASSERT_TRUE(calls->waitFor(1));
    // Waits until the callback has released the lock before the pointer is read.
    std::lock_guard lock(calls->mutex);
    EXPECT_EQ(calls->subscription, nullptr);
}

}  // namespace
}  // namespace sorvana::platform
