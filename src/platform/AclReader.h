#pragma once
// Reading the access-control entries of a folder with the system's own tool. Only the tool, its
// arguments and the text of an entry differ between the OSes; the test over the output is the
// caller's.
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::platform::acl {

struct ListCommand {
    std::string tool;  // absolute path of the executable
    std::vector<std::string> arguments;
};

// The call that prints the folder's entries, one per line. Mac: /bin/ls -lde (under the system
// root). Linux: getfacl without header, which also prints the default (inherited) entries.
ListCommand listCommand(const std::string& path);

// Whether one line of the listing is an entry for `user` on the folder itself, so that an entry
// for "anna" does not count for "ann". Mac: " 0: user:ann allow ...". Linux: "user:ann:rwx"; a
// "default:user:ann:rwx" line only passes rights on to new items and gives none on the folder.
bool isEntryFor(std::string_view line, std::string_view user);

// The short name of the user the process runs as; the numeric id when it has no name, as the
// tools print it then.
std::string currentUserName();

}  // namespace sorvana::platform::acl
