#include "platform/Xattr.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace sorvana::platform::xattr {

namespace {

constexpr std::string_view kUserPrefix = "user.";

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
    return std::string(kUserPrefix) + name;
}

bool has(const std::string& path, const std::string& name) {
    return ::lgetxattr(path.c_str(), systemName(name).c_str(), nullptr, 0) >= 0;
}

std::optional<std::string> get(const std::string& path, const std::string& name) {
    const std::string key = systemName(name);
    return readSized(
        [&](char* buffer, std::size_t size) { return ::lgetxattr(path.c_str(), key.c_str(), buffer, size); });
}

Outcome<void> set(const std::string& path, const std::string& name, const std::string& value) {
    if (::lsetxattr(path.c_str(), systemName(name).c_str(), value.data(), value.size(), 0) != 0)
        return failureOf(errno, "Cannot mark", path);
    return {};
}

Outcome<void> remove(const std::string& path, const std::string& name) {
    if (::lremovexattr(path.c_str(), systemName(name).c_str()) == 0) return {};
    const int err = errno;
    if (err == ENODATA) return {};
    // A link holds no user attributes here, and asking it to drop one is refused.
    struct stat st {};
    if (err == EPERM && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
    return failureOf(err, "Cannot unmark", path);
}

Outcome<std::vector<std::string>> list(const std::string& path) {
    errno = 0;
    const std::optional<std::string> names =
        readSized([&](char* buffer, std::size_t size) { return ::llistxattr(path.c_str(), buffer, size); });
    if (!names) {
        const int err = errno;
        return Failure{err, "Cannot list the attributes of “" + path + "”: " + std::strerror(err),
                       FailureKind::other, path};
    }
    std::vector<std::string> out;
    for (std::size_t start = 0; start < names->size();) {
        std::size_t end = names->find('\0', start);
        if (end == std::string::npos) end = names->size();
        const std::string_view one = std::string_view(*names).substr(start, end - start);
        if (one.size() > kUserPrefix.size() && one.substr(0, kUserPrefix.size()) == kUserPrefix)
            out.emplace_back(one.substr(kUserPrefix.size()));
        start = end + 1;
    }
    return out;
}

}  // namespace sorvana::platform::xattr
