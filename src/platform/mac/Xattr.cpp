/*
 * Wraps the macOS extended-attribute calls. Those that take a path pass XATTR_NOFOLLOW, so they
 * act on a symbolic link itself and not on its target. Reads of unknown length go through
 * readSized, while failed writes and removals turn errno into an Outcome through failureOf.
 */
#include "platform/Xattr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "platform/XattrSupport.h"

namespace sorvana::platform::xattr {

using detail::failureOf;
using detail::readSized;

std::string systemName(const std::string& name) {
    return name;
}

bool has(const std::string& path, const std::string& name) {
    // A null buffer of size 0 asks for the value's length alone; an empty attribute answers 0 and
    // still counts as present.
    return ::getxattr(path.c_str(), name.c_str(), nullptr, 0, 0, XATTR_NOFOLLOW) >= 0;
}

bool has(int descriptor, const std::string& name) {
    return ::fgetxattr(descriptor, name.c_str(), nullptr, 0, 0, 0) >= 0;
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
    // ENOATTR means the attribute is already gone, so removing it twice succeeds.
    if (::removexattr(path.c_str(), name.c_str(), XATTR_NOFOLLOW) != 0 && errno != ENOATTR)
        return failureOf(errno, "Cannot unmark", path);
    return {};
}

Outcome<std::vector<std::string>> list(const std::string& path) {
    // Cleared so that the code read below can't be left over from an earlier call.
    errno = 0;
    const std::optional<std::string> names = readSized([&](char* buffer, std::size_t size) {
        return ::listxattr(path.c_str(), buffer, size, XATTR_NOFOLLOW);
    });
    if (!names) {
        // Copied first, because building the message may change errno.
        const int err = errno;
        return Failure{err, "Cannot list the attributes of “" + path + "”: " + std::strerror(err),
                       FailureKind::other, path};
    }
    std::vector<std::string> out;
    for (std::string_view one : detail::splitNames(*names)) out.emplace_back(one);
    return out;
}

}  // namespace sorvana::platform::xattr
