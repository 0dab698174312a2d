#include "platform/Xattr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace sorvana::platform::xattr {

namespace {

Failure failureOf(int err, const std::string& what, const std::string& path) {
    return Failure{err, what + " “" + path + "”: " + std::strerror(err), FailureKind::cannotWrite, path};
}

// Size first, then the bytes; the value may grow in between, so that is tried again a few times.
template <class Read>
std::optional<std::string> readSized(Read read) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return std::nullopt;
        if (size == 0) return std::string();  // asked with no room, the call only tells the size
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string systemName(const std::string& name) {
    return name;
}

bool has(const std::string& path, const std::string& name) {
    return ::getxattr(path.c_str(), name.c_str(), nullptr, 0, 0, XATTR_NOFOLLOW) >= 0;
}

std::optional<std::string> get(const std::string& path, const std::string& name) {
    return readSized([&](char* buffer, std::size_t size) {
        return ::getxattr(path.c_str(), name.c_str(), buffer, size, 0, XATTR_NOFOLLOW);
    });
}

Outcome<void> set(const std::string& path, const std::string& name, const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0, XATTR_NOFOLLOW) != 0)
        return failureOf(errno, "Cannot mark", path);
    return {};
}

Outcome<void> remove(const std::string& path, const std::string& name) {
    if (::removexattr(path.c_str(), name.c_str(), XATTR_NOFOLLOW) != 0 && errno != ENOATTR)
        return failureOf(errno, "Cannot unmark", path);
    return {};
}

Outcome<std::vector<std::string>> list(const std::string& path) {
    errno = 0;
    const std::optional<std::string> names = readSized([&](char* buffer, std::size_t size) {
        return ::listxattr(path.c_str(), buffer, size, XATTR_NOFOLLOW);
    });
    if (!names) {
        const int err = errno;
        return Failure{err, "Cannot list the attributes of “" + path + "”: " + std::strerror(err),
                       FailureKind::other, path};
    }
    std::vector<std::string> out;
    for (std::size_t start = 0; start < names->size();) {
        std::size_t end = names->find('\0', start);
        if (end == std::string::npos) end = names->size();
        if (end > start) out.push_back(names->substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace sorvana::platform::xattr
