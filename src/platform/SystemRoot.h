#pragma once
// The system root lets the documented Mac paths live inside a folder on any machine. On a Mac the
// root is empty and every path is exactly the documented one.
#include <optional>
#include <string>
#include <string_view>

namespace sorvana::platform {

// Sets root and home explicitly (from --root/--home). An unset value falls back to the
// environment: SORVANA_ROOT for the root, HOME (else the password database) for the home.
// Paths are made absolute and lose any trailing slash. Safe to call from any thread; callers
// normally call it once at start-up, tests call it per case.
void configureRoot(std::optional<std::string> root, std::optional<std::string> home);

// The configured root ("" when none). Resolved once on first use, safe under concurrent first use.
std::string systemRoot();

// The current user's home: an absolute path without a trailing slash.
std::string homeDirectory();

// Whether the home is the user's own, the one the system's services act on whatever the
// configuration says: no system root is set, and the home is the folder the account database
// gives the process's user (by the same name, or the same folder through a link). Any other home
// is a configured one: under a system root (--root, --demo, the tests), or set to another folder
// through --home or HOME. There the application does by hand what the system would do in the
// real home, such as trashing.
bool homeIsTheUsersOwn();

// A documented absolute system path ("/Library/Audio/Plug-Ins") as a physical path under the root.
std::string systemPath(std::string_view documented);

// The documented form of a physical path: the path relative to the root, with a leading "/".
// With an empty root it is the path itself. No value when the path lies outside the root.
std::optional<std::string> documentedPath(std::string_view physical);

// A path as the person at the Mac reads it, for the window and the command line's text: under a
// root, the home as "~" and everything else relative to the root ("/Library/…"); without a root,
// the path itself. A path outside both stays whole. What is revealed, copied or written as JSON
// stays the physical path.
std::string shownPath(std::string_view physical);

}  // namespace sorvana::platform
