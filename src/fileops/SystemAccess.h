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

// The short name of the user running the application.
std::string user();

// Makes user() answer `name` instead (no value: the real user again). For tests, which cannot
// create accounts.
void setUserForTesting(std::optional<std::string> name);

// "user:<name> allow list,add_file,...,file_inherit,directory_inherit": the entry in the text
// form of the Mac's chmod +a.
std::string ace();

// The system-scope roots of PluginRoots::all(), in order, whose active folder exists.
std::vector<PluginRoot> systemRoots();

// True when the folder's access-control list holds any entry for user(). A folder that cannot be
// listed has no rule. Starts one child process and waits for it.
bool hasRule(const std::string& path);

// True when every system root's active folder carries the rule, and when there is no system root.
// The disabled folders are not looked at.
bool isUnlocked();

// The administrator scripts grant and revoke run, built and not run (for a dry run); none when
// they would run nothing.
std::optional<std::string> grantScript();
std::optional<std::string> revokeScript();

// Gives user() the rule on every folder of the system roots, their disabled folders made first;
// plug-in bundles get it but are not entered. One run of `route`; the report says what happened.
// Without system roots only a note, and nothing is run.
OpReport grant(platform::PrivilegedRoute& route);
OpReport grant();  // through Privileged::currentRoute()

// Removes user()'s entries of the rule below the system roots' existing active and disabled
// folders. One run of `route`; an empty report, with nothing run, when none of them exists.
OpReport revoke(platform::PrivilegedRoute& route);
OpReport revoke();  // through Privileged::currentRoute()

// The test hasRule applies to the listing tool's output: does it hold an entry for `userName`?
bool listingHasEntry(std::string_view listing, std::string_view userName);

}  // namespace sorvana::SystemAccess
