#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "platform/Text.h"

extern char** environ;

namespace sorvana {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a stopped child gets to end on SIGTERM before SIGKILL.
constexpr milliseconds stopGrace{2000};
constexpr milliseconds longestTimeout =
    std::chrono::duration_cast<milliseconds>(std::chrono::hours(24 * 365));

ProcessResult startFailure(int code, const std::string& path) {
    return {ProcessResult::notStarted, {}, std::system_category().message(code) + ": " + path};
}

// Both ends close on exec, so a spawn on another thread never inherits them; only the ends the
// file actions hand to our own child survive there.
bool openPipe(int fds[2]) {
#if defined(__linux__)
    return pipe2(fds, O_CLOEXEC) == 0;
#else
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
#endif
}

void closeAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

class SpawnSetup {
public:
    SpawnSetup(int outWrite, int errWrite, bool ownGroup) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_adddup2(&actions_, outWrite, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, errWrite, STDERR_FILENO);
        posix_spawnattr_init(&attributes_);
        // A parent that ignores SIGPIPE or blocks signals on this thread must not pass that on.
        sigset_t defaults, mask;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&mask);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setsigmask(&attributes_, &mask);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownGroup) {
            // The group's id is the child's pid: stopping it reaches whatever the child started.
            posix_spawnattr_setpgroup(&attributes_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
        // Apple has no pipe2: close everything the child is not given, so a pipe made on another
        // thread between pipe() and fcntl() cannot leak into this child. Standard input stays.
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
        posix_spawn_file_actions_addinherit_np(&actions_, STDIN_FILENO);
#endif
        posix_spawnattr_setflags(&attributes_, flags);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Zero or the error number; glibc and Apple both report a failed exec here.
    int spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(&pid, path.c_str(), &actions_, &attributes_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

enum class Stop { none, timedOut, outputCapped };

// Milliseconds for poll: -1 without a deadline, 0 once it has passed.
int pollWait(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Reads both pipes until both reach end of file, whichever has data first, or until the deadline
// passes or a stream brings more than `cap` bytes (the bytes past the cap are dropped).
Stop drain(int outRead, int errRead, std::string& out, std::string& err, std::size_t cap,
           const std::optional<Clock::time_point>& deadline) {
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    char buffer[65536];
    int open = 2;
    while (open > 0) {
        if (deadline && Clock::now() >= *deadline) return Stop::timedOut;
        if (poll(fds, 2, pollWait(deadline)) < 0) {
            if (errno == EINTR) continue;
            return Stop::none;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::size_t room = cap - std::min(cap, sinks[k]->size());
                sinks[k]->append(buffer, std::min(room, static_cast<std::size_t>(got)));
                if (static_cast<std::size_t>(got) > room) return Stop::outputCapped;
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[k].fd = -1;  // poll skips negative descriptors
                --open;
            }
        }
    }
    return Stop::none;
}

int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // as the shell reports it
    return -1;
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return decodeStatus(status);
}

// Whether the child has ended by `deadline`. It is left unreaped, so its pid, and the id of the
// group it leads, cannot be given to another process while we may still signal them.
bool endsBy(pid_t pid, Clock::time_point deadline) {
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid != 0) return true;
        } else if (errno != EINTR) {
            return true;  // nothing left to wait for
        }
        auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, milliseconds(20));
    }
}

// Asks the child (and its group, when it leads one) to end, then forces it, then reaps it.
void stop(pid_t pid, bool ownGroup) {
    pid_t target = ownGroup ? -pid : pid;
    kill(target, SIGTERM);
    endsBy(pid, Clock::now() + stopGrace);
    // Also when the child has ended: a process it started may have ignored SIGTERM.
    kill(target, SIGKILL);
    waitForExit(pid);
}

std::string durationText(milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// `note` as the last line of `err`.
std::string withNote(std::string err, const std::string& note) {
    if (!err.empty() && err.back() != '\n') err += '\n';
    return err + note + '\n';
}

}  // namespace

ProcessResult runProcess(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessLimits& limits) {
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (!openPipe(outPipe) || !openPipe(errPipe)) {
        int code = errno;
        closeAll({outPipe[0], outPipe[1], errPipe[0], errPipe[1]});
        return startFailure(code, path);
    }
    // Only a child we may have to stop gets a group of its own: an untimed one (the administrator
    // route) stays in ours, where a password prompt on the terminal can read its answer.
    const bool ownGroup = limits.timeout.has_value();
    std::optional<Clock::time_point> deadline;
    // Clamped so that a "practically never" limit cannot overflow the clock.
    if (limits.timeout)
        deadline = Clock::now() + std::clamp(*limits.timeout, milliseconds(0), longestTimeout);
    pid_t pid = -1;
    int spawnError = SpawnSetup(outPipe[1], errPipe[1], ownGroup).spawn(pid, path, arguments);
    closeAll({outPipe[1], errPipe[1]});
    if (spawnError != 0) {
        closeAll({outPipe[0], errPipe[0]});
        return startFailure(spawnError, path);
    }
    std::string out, err;
    Stop stopped = drain(outPipe[0], errPipe[0], out, err, limits.outputCap, deadline);
    // Closed before waiting: should reading have stopped early, the child gets EPIPE, not a stall.
    closeAll({outPipe[0], errPipe[0]});
    // A child that closed its streams may still run: the time limit holds until it has ended.
    if (stopped == Stop::none && deadline && !endsBy(pid, *deadline)) stopped = Stop::timedOut;

    int status = 0;
    std::string note;
    switch (stopped) {
        case Stop::none:
            status = waitForExit(pid);
            break;
        case Stop::timedOut:
            stop(pid, ownGroup);
            status = ProcessResult::timedOut;
            note = "timed out after " + durationText(*limits.timeout);
            break;
        case Stop::outputCapped:
            stop(pid, ownGroup);
            status = ProcessResult::outputCapped;
            note = "output cut after " + std::to_string(limits.outputCap) + " bytes";
            break;
    }
    err = platform::text::sanitizeUtf8(err);
    if (!note.empty()) err = withNote(std::move(err), note);
    return {status, platform::text::sanitizeUtf8(out), std::move(err)};
}

std::string shellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string joinPath(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components) {
        for (std::string_view piece : platform::text::splitNonEmpty(component, '/')) {
            if (piece == ".") continue;
            path += '/';
            path += piece;
        }
    }
    return path.empty() ? "/" : path;
}

}  // namespace sorvana
