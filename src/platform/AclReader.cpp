/*
 * Looks up the effective user's name in the password database and falls back to the decimal uid
 * when the lookup fails or finds no name.
 */
#include "platform/AclReader.h"

#include <pwd.h>
#include <unistd.h>

namespace sorvana::platform::acl {

std::string currentUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    uid_t uid = geteuid();
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

}  // namespace sorvana::platform::acl
