#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/Process.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

struct QuoteRow {
    const char* name;
    std::string text;
    std::string quoted;
};

TEST(ShellQuote, WrapsEveryTextInSingleQuotes) {
    const QuoteRow rows[] = {
        {"plain", "abc", "'abc'"},
        {"empty", "", "''"},
        {"inner quote", "O'Brien", "'O'\\''Brien'"},
        {"only a quote", "'", "''\\'''"},
        {"double quote and dollar stay as they are", "a\"$b", "'a\"$b'"},
    };
    for (const QuoteRow& row : rows) EXPECT_EQ(shellQuote(row.text), row.quoted) << row.name;
}

// The shell's own view: each quoted text must arrive as exactly one argument, byte for byte.
TEST(ShellQuote, EveryTextReachesTheShellAsOneArgument) {
    const std::vector<std::string> texts = {
        "/Library/Audio/Plug-Ins/My Synth.vst3",
        "O'Brien's \"Delay\"",
        "$HOME and $(echo nope) and `echo nope`",
        "*",
        "back\\slash\\",
        "two\nlines\n",
        "",
        "-n",
        "tab\there; rm -rf /tmp/x &",
        "Überweich ♫",
    };
    std::string command = "printf '%s\\0'";
    for (const std::string& text : texts) command += " " + shellQuote(text);
    ProcessResult result = runProcess("/bin/sh", {"-c", command});
    ASSERT_EQ(result.status, 0) << result.err;

    std::vector<std::string> received;
    std::istringstream stream(result.out);
    for (std::string piece; std::getline(stream, piece, '\0');) received.push_back(piece);
    EXPECT_EQ(received, texts);
}

struct JoinRow {
    const char* name;
    std::vector<std::string> components;
    std::string path;
};

TEST(JoinPath, MakesOneAbsolutePath) {
    const JoinRow rows[] = {
        {"slashes and dots tidied",
         {"/Library/", "./Audio", "Plug-Ins//Components"},
         "/Library/Audio/Plug-Ins/Components"},
        {"empty list", {}, "/"},
        {"nothing left", {"", ".", "/", "//./"}, "/"},
        {"dot-dot stays", {"/Users/ann", "..", "bob"}, "/Users/ann/../bob"},
        {"relative piece becomes absolute", {"Library", "Caches"}, "/Library/Caches"},
        {"blanks kept", {"/Users/Shared", "My Presets/"}, "/Users/Shared/My Presets"},
    };
    for (const JoinRow& row : rows) EXPECT_EQ(joinPath(row.components), row.path) << row.name;
}

TEST(RunProcess, PassesArgumentsWithoutAShellAndKeepsBothStreams) {
    ProcessResult result = runProcess("/bin/sh", {"-c", "printf '[%s]' \"$@\"; printf 'warn\\n' >&2; exit 3",
                                                  "sh", "", "a b", "$HOME", "*"});
    EXPECT_EQ(result, (ProcessResult{3, "[][a b][$HOME][*]", "warn\n"}));
}

struct StatusRow {
    const char* name;
    std::string script;
    int status;
};

TEST(RunProcess, ReportsTheChildsStatus) {
    const StatusRow rows[] = {
        {"success", "true", 0},
        {"exit code", "exit 42", 42},
        {"killed by a signal", "kill -TERM $$", 128 + SIGTERM},
    };
    for (const StatusRow& row : rows)
        EXPECT_EQ(runProcess("/bin/sh", {"-c", row.script}).status, row.status) << row.name;
}

TEST(RunProcess, ProgramThatCannotStartGivesMinusOneAndAReason) {
    test::TempRoot root;
    root.write(root.sys("/not-executable"), "#!/bin/sh\necho hi\n");
    chmod(root.sys("/not-executable").c_str(), 0644);
    const std::string paths[] = {root.sys("/missing/tool"), root.sys("/not-executable"), root.root()};
    for (const std::string& path : paths) {
        ProcessResult result = runProcess(path, {"--help"});
        EXPECT_EQ(result.status, -1) << path;
        EXPECT_EQ(result.out, "") << path;
        EXPECT_NE(result.err.find(path), std::string::npos) << result.err;
    }
    EXPECT_NE(runProcess(root.sys("/missing/tool"), {}).err.find("No such file"), std::string::npos);
}

// The child fills the standard-error pipe before it writes a byte to standard output: a reader
// that waited for standard output first would never return.
TEST(RunProcess, DrainsBothPipesTogether) {
    const std::string script =
        "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o; "
        "head -c 1048576 /dev/zero | tr '\\0' E >&2";
    ProcessResult result = runProcess("/bin/sh", {"-c", script});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(1 << 20, 'o'));
    EXPECT_EQ(result.err, std::string(1 << 20, 'e') + std::string(1 << 20, 'E'));
}

TEST(RunProcess, InvalidUtf8BecomesReplacementCharacters) {
    ProcessResult result =
        runProcess("/bin/sh", {"-c", "printf 'a\\377b\\303(\\342\\231\\253\\n'; printf '\\300' >&2"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "a\uFFFDb\uFFFD(\u266B\n");
    EXPECT_EQ(result.err, "\uFFFD");
}

#if defined(__linux__)
// The pipes a descriptor listing (`ls -l /proc/self/fd/`) shows above standard error.
std::set<std::string> pipesAboveStandardError(const std::string& listing) {
    std::set<std::string> pipes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        auto arrow = line.find(" -> pipe:");
        if (arrow == std::string::npos) continue;
        auto fdStart = line.rfind(' ', arrow - 1) + 1;
        if (std::stoi(line.substr(fdStart, arrow - fdStart)) > 2) pipes.insert(line.substr(arrow + 4));
    }
    return pipes;
}

// Pipes made for one run must never reach a child started by another thread at the same time,
// or that child would hold them open and the first run would wait for it. Pipes the test process
// itself inherited are not ours and are left out.
TEST(RunProcess, ConcurrentRunsDoNotLeakPipesIntoEachOther) {
    std::set<std::string> inherited;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        inherited.insert(std::filesystem::read_symlink(entry.path()).string());
    constexpr int threads = 4, runs = 25;
    std::set<std::string> leaks[threads];
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&inherited, &found = leaks[t]] {
            for (int i = 0; i < runs; ++i) {
                for (const std::string& pipe :
                     pipesAboveStandardError(runProcess("/bin/ls", {"-l", "/proc/self/fd/"}).out))
                    if (!inherited.count(pipe)) found.insert(pipe);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (const auto& found : leaks) EXPECT_TRUE(found.empty()) << *found.begin();
}
#else
// Without /proc a descriptor has no name to tell a pipe by, so the child names the descriptors it
// holds above standard error. A child started while no other run is going shows what every child
// holds (what this process hands on, and the shell's own); a descriptor beyond those was made for
// another run.
std::set<int> descriptorsOfAChild() {
    const std::string probe = "n=3; while [ $n -le 64 ]; do [ -e /dev/fd/$n ] && echo $n; n=$((n+1)); done";
    std::set<int> fds;
    std::istringstream lines(runProcess("/bin/sh", {"-c", probe}).out);
    for (int fd; lines >> fd;) fds.insert(fd);
    return fds;
}

TEST(RunProcess, ConcurrentRunsDoNotLeakPipesIntoEachOther) {
    const std::set<int> alone = descriptorsOfAChild();
    constexpr int threads = 4, runs = 25;
    std::set<int> leaks[threads];
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&alone, &found = leaks[t]] {
            for (int i = 0; i < runs; ++i)
                for (int fd : descriptorsOfAChild())
                    if (!alone.count(fd)) found.insert(fd);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (const auto& found : leaks) EXPECT_TRUE(found.empty()) << "descriptor " << *found.begin();
}
#endif

using namespace std::chrono_literals;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Gone, or a zombie nobody has reaped yet (a container's first process may never reap). A signal
// takes effect when the process next runs, so this waits a while (a hang guard, not a timing test).
bool processEnds(const std::string& pid) {
    for (int i = 0; i < 1000; ++i) {
#if defined(__linux__)
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        auto close = line.rfind(')');
        if (close != std::string::npos && line.compare(close, 3, ") Z") == 0) return true;
#else
        // No /proc: the signal nobody receives tells that it is gone, ps that it is a zombie.
        const pid_t number = static_cast<pid_t>(std::atoi(pid.c_str()));
        if (number <= 0) return false;
        if (::kill(number, 0) != 0 && errno == ESRCH) return true;
        if (runProcess("/bin/ps", {"-o", "stat=", "-p", pid}).out.find('Z') != std::string::npos) return true;
#endif
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct HangRow {
    const char* name;
    std::string script;
};

// Each child would keep the caller for 100 seconds; the limit stops it and says so. The first
// line of output is the pid of a process the child started, which must be stopped too.
TEST(RunProcess, ChildPastItsTimeLimitIsStoppedWithEverythingItStarted) {
    const HangRow rows[] = {
        {"never answers", "echo $$; exec sleep 100"},
        {"waits for a process it started", "sleep 100 & echo $!; echo working >&2; wait"},
        {"closes its streams and keeps running", "sleep 100 >/dev/null 2>&1 & echo $!; exec >&- 2>&-; wait"},
        {"leaves a process behind holding the pipes", "sleep 100 & echo $!"},
        {"ignores SIGTERM", "trap '' TERM; sleep 100 & echo $!; wait"},
    };
    for (const HangRow& row : rows) {
        ProcessResult result = runProcess("/bin/sh", {"-c", row.script}, {.timeout = 300ms});
        EXPECT_EQ(result.status, ProcessResult::timedOut) << row.name;
        EXPECT_TRUE(endsWith(result.err, "timed out after 300 ms\n")) << row.name << ": " << result.err;
        std::string pid = result.out.substr(0, result.out.find('\n'));
        ASSERT_FALSE(pid.empty()) << row.name;
        EXPECT_TRUE(processEnds(pid)) << row.name << ": " << pid;
    }
    ProcessResult spoke = runProcess("/bin/sh", {"-c", rows[1].script}, {.timeout = 1s});
    EXPECT_EQ(spoke.err, "working\ntimed out after 1 s\n");
}

// A limit meant as "practically never" must not overflow the clock into "already passed".
TEST(RunProcess, HugeTimeLimitLetsTheChildFinish) {
    ProcessResult result =
        runProcess("/bin/sh", {"-c", "exit 3"}, {.timeout = std::chrono::milliseconds::max()});
    EXPECT_EQ(result, (ProcessResult{3, "", ""}));
}

struct FloodRow {
    const char* name;
    std::string script;
    ProcessLimits limits;
    bool onStandardError;
};

// `yes` never stops on its own: the cap must stop it, with or without a time limit.
TEST(RunProcess, StreamPastItsCapStopsTheChildAndKeepsWhatCameBefore) {
    constexpr std::size_t cap = 1 << 20;
    std::string yLines;
    for (std::size_t i = 0; i < cap / 2; ++i) yLines += "y\n";
    const FloodRow rows[] = {
        {"standard output", "exec yes", {.outputCap = cap}, false},
        {"standard error", "exec yes >&2", {.outputCap = cap}, true},
        {"no time limit", "exec yes", {std::nullopt, cap}, false},
    };
    for (const FloodRow& row : rows) {
        ProcessResult result = runProcess("/bin/sh", {"-c", row.script}, row.limits);
        EXPECT_EQ(result.status, ProcessResult::outputCapped) << row.name;
        const std::string& flooded = row.onStandardError ? result.err : result.out;
        EXPECT_EQ(flooded.substr(0, cap), yLines) << row.name;
        EXPECT_EQ(result.out.size(), row.onStandardError ? 0u : cap) << row.name;
        EXPECT_TRUE(endsWith(result.err, "output cut after 1048576 bytes\n")) << row.name;
    }
    // Exactly the cap is not past it.
    ProcessResult full =
        runProcess("/bin/sh", {"-c", "head -c 1024 /dev/zero | tr '\\0' a"}, {.outputCap = 1024});
    EXPECT_EQ(full, (ProcessResult{0, std::string(1024, 'a'), ""}));
}

// The child's pid and the id of the process group it runs in.
std::pair<std::string, std::string> pidAndGroup(const ProcessLimits& limits) {
#if defined(__linux__)
    const std::string script = "echo $$; cut -d' ' -f5 /proc/$$/stat";
#else
    const std::string script = "echo $$; ps -o pgid= -p $$ | tr -d ' '";
#endif
    ProcessResult result = runProcess("/bin/sh", {"-c", script}, limits);
    std::istringstream lines(result.out);
    std::string pid, group;
    std::getline(lines, pid);
    std::getline(lines, group);
    return {pid, group};
}

// A timed child leads a group of its own, so stopping it reaches what it started; an untimed one
// (the administrator route) stays in ours, where a password prompt on the terminal can be answered.
TEST(RunProcess, OnlyATimedChildGetsAProcessGroupOfItsOwn) {
    auto [timedPid, timedGroup] = pidAndGroup({});
    EXPECT_EQ(timedGroup, timedPid);
    auto [untimedPid, untimedGroup] = pidAndGroup(ProcessLimits::untimed());
    EXPECT_EQ(untimedGroup, std::to_string(getpgrp()));
    EXPECT_NE(untimedPid, "");
}

}  // namespace
}  // namespace sorvana
