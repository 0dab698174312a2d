#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <system_error>

#include "platform/Text.h"

extern char** environ;

namespace sorvana {
namespace {

ProcessResult startFailure(int code, const std::string& path) {
    return {-1, {}, std::system_category().message(code) + ": " + path};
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
    SpawnSetup(int outWrite, int errWrite) {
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

// Reads both pipes until both reach end of file, whichever has data first.
void drain(int outRead, int errRead, std::string& out, std::string& err) {
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    char buffer[65536];
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[k].fd = -1;  // poll skips negative descriptors
                --open;
            }
        }
    }
}

int waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // as the shell reports it
    return -1;
}

}  // namespace

ProcessResult runProcess(const std::string& path, const std::vector<std::string>& arguments) {
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (!openPipe(outPipe) || !openPipe(errPipe)) {
        int code = errno;
        closeAll({outPipe[0], outPipe[1], errPipe[0], errPipe[1]});
        return startFailure(code, path);
    }
    pid_t pid = -1;
    int spawnError = SpawnSetup(outPipe[1], errPipe[1]).spawn(pid, path, arguments);
    closeAll({outPipe[1], errPipe[1]});
    if (spawnError != 0) {
        closeAll({outPipe[0], errPipe[0]});
        return startFailure(spawnError, path);
    }
    std::string out, err;
    drain(outPipe[0], errPipe[0], out, err);
    // Closed before waiting: should reading have stopped early, the child gets EPIPE, not a stall.
    closeAll({outPipe[0], errPipe[0]});
    int status = waitForExit(pid);
    return {status, platform::text::sanitizeUtf8(out), platform::text::sanitizeUtf8(err)};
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
