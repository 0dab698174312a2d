/*
 * Holds one process-wide pair, a root folder and a home, and translates paths between their
 * documented and physical forms. The pair is filled from the environment on first use and replaced
 * as a whole by configureRoot. Readers copy what they need under the mutex and work on the copies.
 * The stored root is either empty or an absolute path other than "/", which the joins and prefix
 * cuts rely on.
 */
#include "platform/SystemRoot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/PathText.h"

namespace sorvana::platform {
namespace {

std::string passwordHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit; 16384 bytes then serve.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call returns 0 with a null result for a user without an entry, so both are checked.
    // pw_dir points into the buffer, and the return copies it into a string before the buffer
    // goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string resolveRoot(const std::optional<std::string>& given) {
    std::string root;
    // A given empty string counts as an answer: it means no root, and SORVANA_ROOT is not
    // consulted.
    if (given) {
        root = *given;
    } else if (const char* env = std::getenv("SORVANA_ROOT")) {
        root = env;
    }
    if (root.empty()) return {};
    // Lexical only: a link inside the tree must keep its own name, so nothing is resolved on disk.
    root = path::absolute(root);
    return root == "/" ? std::string() : root;
}

std::string resolveHome(const std::optional<std::string>& given) {
    std::string home;
    // Unlike the root, an empty given home or an empty HOME falls through to the next source.
    if (given && !given->empty()) {
        home = *given;
    } else if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        home = passwordHome();
    }
    return path::absolute(home);
}

struct RootState {
    std::mutex mutex;
    std::string root;
    std::string home;

    // Function-local static: the first use resolves the environment exactly once, even when several
    // threads arrive together.
    RootState() : root(resolveRoot(std::nullopt)), home(resolveHome(std::nullopt)) {}
};

RootState& state() {
    static RootState instance;
    return instance;
}

}  // namespace

void configureRoot(std::optional<std::string> root, std::optional<std::string> home) {
    std::string newRoot = resolveRoot(root);
    std::string newHome = resolveHome(home);
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    s.root = std::move(newRoot);
    s.home = std::move(newHome);
}

std::string systemRoot() {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    return s.root;
}

std::string homeDirectory() {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    return s.home;
}

bool homeIsTheUsersOwn() {
    std::string root, home;
    {
        RootState& s = state();
        std::lock_guard lock(s.mutex);
        root = s.root;
        home = s.home;
    }
    if (!root.empty()) return false;
    const std::string account = path::absolute(passwordHome());
    if (home == account) return true;
    // Two names may lead to one folder; stat follows links, so equal device and inode numbers
    // settle it. If either stat fails, the answer is no.
    struct stat ours {};
    struct stat theirs {};
    return ::stat(home.c_str(), &ours) == 0 && ::stat(account.c_str(), &theirs) == 0 &&
           ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino;
}

std::string systemPath(std::string_view documented) {
    std::string root = systemRoot();
    if (root.empty()) return std::string(documented);
    if (documented.empty() || documented == "/") return root;
    if (documented.front() == '/') return root + std::string(documented);
    return root + "/" + std::string(documented);
}

std::optional<std::string> documentedPath(std::string_view physical) {
    std::string path = path::standardized(physical);
    std::string root = systemRoot();
    if (root.empty()) return path;
    if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return std::nullopt;
    if (path.size() == root.size()) return std::string("/");
    // With the root "/tmp/r", "/tmp/root/x" shares the prefix but lies outside: the next character
    // is "o".
    if (path[root.size()] != '/') return std::nullopt;
    return path.substr(root.size());
}

std::string shownPath(std::string_view physical) {
    std::string root, home;
    {
        // One lock for both copies, so that root and home belong to the same configuration.
        RootState& s = state();
        std::lock_guard lock(s.mutex);
        root = s.root;
        home = s.home;
    }
    std::string path = path::standardized(physical);
    if (root.empty()) return path;
    // The home first: on a Mac it lies under /Users, and "~" is how the user knows it.
    if (home != "/" && path::isSameOrInside(path, home)) return "~" + path.substr(home.size());
    if (path::isSameOrInside(path, root)) return path.size() == root.size() ? "/" : path.substr(root.size());
    return path;
}

}  // namespace sorvana::platform
