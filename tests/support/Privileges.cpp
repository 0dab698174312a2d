#include "support/Privileges.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sorvana::test {
namespace {

constexpr uid_t kNobody = 65534;

bool dropPrivileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
}

}  // namespace

bool runAsUnprivileged(const std::function<bool()>& fn) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // _exit: the child must not run the parent's atexit handlers or flush its buffers twice.
        if (!dropPrivileges()) _exit(2);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace sorvana::test
