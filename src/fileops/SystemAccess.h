#pragma once
// The authorise-once rule on the system plug-in folders: its text, the read-only test whether it
// is in place, and the two actions that add and remove it with one authorisation each.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/FileOp.h"
#include "inventory/Model.h"
#include "platform/PrivilegedRoute.h"

namespace sorvana::SystemAccess {

// The short name of the user running the application, read from the system. The application
// reads it once at start and hands it to everything below; tests, which cannot create accounts,
// hand in a name of their own.
std::string user();

// "user:<name> allow list,add_file,...,file_inherit,directory_inherit": the entry in the text
// form of the Mac's chmod +a.
std::string ace(const std::string& user);

// The system-scope roots of PluginRoots::all(), in order, whose active folder exists.
std::vector<PluginRoot> systemRoots();

// True when the folder's access-control list holds an entry that gives `user` a right on the folder
// itself (not one that is only passed on to new items, nor a deny). A folder that cannot be listed
// has no rule. Starts one child process and waits for it.
bool hasRule(const std::string& path, const std::string& user);

// True when every system root's active folder carries `user`'s rule, and when there is no system
// root. The disabled folders are not looked at.
bool isUnlocked(const std::string& user);

// The administrator scripts grant and revoke run for `user`, built and not run (for a dry run);
// none when they would run nothing.
std::optional<std::string> grantScript(const std::string& user);
std::optional<std::string> revokeScript(const std::string& user);

// Gives `user` the rule on every folder of the system roots, their disabled folders made first;
// plug-in bundles get it but are not entered. One run of `route`; the report says what happened.
// Without system roots only a note, and nothing is run.
OpReport grant(platform::PrivilegedRoute& route, const std::string& user);

// Removes `user`'s entries of the rule below the system roots' existing active and disabled
// folders. One run of `route`; an empty report, with nothing run, when none of them exists.
OpReport revoke(platform::PrivilegedRoute& route, const std::string& user);

// The test hasRule applies to the listing tool's output: does it hold such an entry for `userName`?
bool listingHasEntry(std::string_view listing, std::string_view userName);

}  // namespace sorvana::SystemAccess
