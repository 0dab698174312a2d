#include "platform/AclReader.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana::platform::acl {
namespace {

// " 0: user:ann inherited allow list,add_file,...,file_inherit": the entry's number, whose name
// it is, whether it came from the parent, allow or deny, then its rights and inheritance flags.
// The mode line and a group's entry never have this shape.
bool isMacEntryFor(std::string_view line, std::string_view user) {
    const std::size_t number = line.find_first_not_of(' ');
    if (number == std::string_view::npos) return false;
    const std::size_t afterNumber = line.find_first_not_of("0123456789", number);
    if (afterNumber == number || afterNumber == std::string_view::npos) return false;
    line.remove_prefix(afterNumber);
    const std::string head = ": user:" + std::string(user) + " ";
    if (!line.starts_with(head)) return false;
    line.remove_prefix(head.size());
    constexpr std::string_view inherited = "inherited ";
    if (line.starts_with(inherited)) line.remove_prefix(inherited.size());
    constexpr std::string_view allow = "allow ";
    if (!line.starts_with(allow)) return false;
    line.remove_prefix(allow.size());
    for (std::string_view flag : text::splitNonEmpty(line, ','))
        if (flag == "only_inherit") return false;
    return true;
}

// "user:ann:rwx", perhaps followed by "\t#effective:r-x"; the colon ends the name.
bool isPosixEntryFor(std::string_view line, std::string_view user) {
    const std::string marker = "user:" + std::string(user) + ":";
    if (!line.starts_with(marker)) return false;
    const std::string_view rights = line.substr(marker.size(), 3);
    return rights.find_first_not_of('-') != std::string_view::npos;
}

}  // namespace

ListCommand listCommand(const std::string& path, AclDialect dialect) {
    if (dialect == AclDialect::mac) return {systemPath("/bin/ls"), {"-ldeq", path}};
    // getfacl is the machine's own tool, not a Mac one, so it is not looked up under the system root.
    return {"/usr/bin/getfacl", {"--omit-header", "--absolute-names", "--", path}};
}

bool isEntryFor(std::string_view line, std::string_view user, AclDialect dialect) {
    return dialect == AclDialect::mac ? isMacEntryFor(line, user) : isPosixEntryFor(line, user);
}

bool listingHasEntry(std::string_view listing, std::string_view user, AclDialect dialect) {
    for (std::string_view line : text::splitNonEmpty(listing, '\n'))
        if (isEntryFor(line, user, dialect)) return true;
    return false;
}

bool hasEntry(const std::string& path, std::string_view user, AclDialect dialect) {
    // Exit status and error text are not looked at: a folder the tool cannot list prints no entry,
    // and neither does a listing stopped at the tool time limit.
    const ListCommand command = listCommand(path, dialect);
    return listingHasEntry(runProcess(command.tool, command.arguments, ProcessLimits{}).out, user, dialect);
}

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
