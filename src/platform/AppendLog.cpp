/*
 * Adds records to a log and reads back its newest part. The append creates the parent folder,
 * checks the opened file, supplies a missing final line break, writes until nothing is left and
 * then flushes. The reader takes the last bytes and drops a cut first line. Both check the open
 * descriptor, not the path, so the file tested is the file used.
 */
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
    // Read access is needed for the look at the last byte below; O_NONBLOCK keeps a named pipe
    // from holding the open until the type check refuses it.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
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
        char last = '\n';
        // For a file holding "a\nb", the byte at offset 2 is 'b', so it counts as torn. An empty
        // file never does.
        const bool torn = info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
        std::string line;
        line.reserve(bytes.size() + 1);
        if (torn) line.push_back('\n');
        line.append(bytes.data(), bytes.size());
        // The view now points into `line`, which must outlive the write loop.
        bytes = line;
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of zero bytes sets no errno, so EIO stands in for it.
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

std::optional<std::string> readLogTail(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::size_t>(info.st_size);
        const std::size_t start = size > maxBytes ? size - maxBytes : 0;
        std::string buffer(size - start, '\0');
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, off_t(start + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        buffer.resize(got);
        // The first line of a tail is whole only when the byte before it ended a line.
        if (start > 0) {
            // With "ab\ncdef\n" and maxBytes 5, start is 3 and byte 2 is a line break, so "cdef\n"
            // stays whole. With 4, byte 3 is 'c' and the cut leaves an empty string, which is
            // still a value.
            char before = 0;
            if (::pread(fd, &before, 1, off_t(start - 1)) != 1 || before != '\n') {
                const std::size_t cut = buffer.find('\n');
                buffer.erase(0, cut == std::string::npos ? buffer.size() : cut + 1);
            }
        }
        text = std::move(buffer);
    }
    ::close(fd);
    return text;
}

}  // namespace sorvana::platform
