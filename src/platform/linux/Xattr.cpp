/*
 * Keeps Mac-named attributes in Linux's user namespace: systemName adds the prefix on the way in,
 * and list strips it on the way out. The path calls are the l-variants, which act on a link
 * itself. Failures carry the errno of the system call.
 */
#include "platform/Xattr.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "platform/XattrSupport.h"

namespace sorvana::platform::xattr {

using detail::failureOf;
using detail::readSized;

namespace {

constexpr std::string_view kUserPrefix = "user.";

}  // namespace

std::string systemName(const std::string& name) {
    return std::string(kUserPrefix) + name;
}

bool has(const std::string& path, const std::string& name) {
    // With size 0 the call only reports the value's length, so an empty value still counts as
    // present.
    return ::lgetxattr(path.c_str(), systemName(name).c_str(), nullptr, 0) >= 0;
}

bool has(int descriptor, const std::string& name) {
    return ::fgetxattr(descriptor, systemName(name).c_str(), nullptr, 0) >= 0;
}

std::optional<std::string> get(const std::string& path, const std::string& name) {
    const std::string key = systemName(name);
    return readSized(
        [&](char* buffer, std::size_t size) { return ::lgetxattr(path.c_str(), key.c_str(), buffer, size); });
}

Outcome<void> set(const std::string& path, const std::string& name, const std::string& value) {
    // Flags 0 create the attribute or replace it, whichever applies.
    if (::lsetxattr(path.c_str(), systemName(name).c_str(), value.data(), value.size(), 0) != 0)
        return failureOf(errno, "Cannot mark", path);
    return {};
}

Outcome<void> remove(const std::string& path, const std::string& name) {
    if (::lremovexattr(path.c_str(), systemName(name).c_str()) == 0) return {};
    // Kept now, since the lstat below may overwrite errno.
    const int err = errno;
    if (err == ENODATA) return {};
    // A link holds no user attributes here, and asking it to drop one is refused.
    struct stat st {};
    // EPERM on anything but a link remains a failure.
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
    // "user.com.apple.quarantine" is listed as "com.apple.quarantine"; "security.selinux" is
    // skipped, as is a bare "user.", which would leave an empty name.
    for (std::string_view one : detail::splitNames(*names))
        if (one.size() > kUserPrefix.size() && one.substr(0, kUserPrefix.size()) == kUserPrefix)
            out.emplace_back(one.substr(kUserPrefix.size()));
    return out;
}

}  // namespace sorvana::platform::xattr
