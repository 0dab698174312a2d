#include "platform/AppendLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/PathText.h"

namespace sorvana::platform {

Outcome<void> appendDurably(const std::string& path, std::string_view bytes) {
    if (Outcome<void> made = fs::createDirectory(std::string(path::parent(path))); !made)
        return made.failure();
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int err = errno;
        return Failure{err, "Cannot write " + path + ": " + std::strerror(err), FailureKind::cannotWrite,
                       path};
    }
    struct stat info {};
    Outcome<void> result;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = Failure{EINVAL, path + " is not a regular file", FailureKind::cannotWrite, path};
    } else {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : EIO;
                result = Failure{err, "Cannot write " + path + ": " + std::strerror(err),
                                 FailureKind::cannotWrite, path};
                break;
            }
            written += std::size_t(n);
        }
        if (result && fsync(fd) != 0) {
            const int err = errno;
            result = Failure{err, "Cannot write " + path + ": " + std::strerror(err),
                             FailureKind::cannotWrite, path};
        }
    }
    ::close(fd);
    return result;
}

}  // namespace sorvana::platform
