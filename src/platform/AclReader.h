#pragma once
// Reading the access-control entries of a folder with a system tool. Two dialects are known, each
// with its tool, its arguments and the text of an entry; both are here on every OS, and the
// system's is the one the functions without a dialect use.
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::platform::acl {

enum class AclDialect {
    mac,    // /bin/ls -ldeq under the system root: " 0: user:ann allow list,add_file,..."
    posix,  // getfacl: "user:ann:rwx", "default:user:ann:rwx"
};

// The dialect of this OS: mac on a Mac, posix elsewhere.
AclDialect systemAclDialect();

struct ListCommand {
    std::string tool;  // absolute path of the executable
    std::vector<std::string> arguments;
};

// The call that prints the folder's entries, one per line. Mac: the mode line, then the numbered
// entries; -q prints a newline in the path as "?", so that a folder's name cannot add a line.
// Linux: getfacl without header, which also prints the default (inherited) entries.
ListCommand listCommand(const std::string& path, AclDialect dialect = systemAclDialect());

// Whether one line of the listing is an entry that gives `user` a right on the folder itself, so
// that an entry for "anna" does not count for "ann", nor a group's entry for a group named "ann".
// Mac: " 0: user:ann allow ..." or " 0: user:ann inherited allow ..." (taken from the parent, in
// force on the folder); a deny entry gives no right, and an only_inherit one passes rights on to
// new items only. Linux: "user:ann:rwx" with at least one right; a "default:user:ann:rwx" line
// only passes rights on to new items.
bool isEntryFor(std::string_view line, std::string_view user, AclDialect dialect = systemAclDialect());

// Whether any line of the tool's output is an entry for `user`.
bool listingHasEntry(std::string_view listing, std::string_view user,
                     AclDialect dialect = systemAclDialect());

// Runs the dialect's tool on the folder and reads its output: whether it holds an entry for
// `user`. A folder the tool cannot list has none. Starts one child process and waits for it.
bool hasEntry(const std::string& path, std::string_view user, AclDialect dialect = systemAclDialect());

// The short name of the user the process runs as; the numeric id when it has no name, as the
// tools print it then.
std::string currentUserName();

}  // namespace sorvana::platform::acl
