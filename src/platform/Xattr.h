#pragma once
// Extended attributes of single items. A link's own attributes are meant, never its target's.
// Names are the Mac's ("com.apple.quarantine"); elsewhere they live in the user namespace
// ("user.com.apple.quarantine"), where any owner may keep them, so that a Mac-shaped tree carries
// real attributes.
#include <optional>
#include <string>
#include <vector>

#include "platform/Outcome.h"

namespace sorvana::platform::xattr {

// The download mark: macOS may refuse to load code that carries it.
inline constexpr const char* kQuarantine = "com.apple.quarantine";

// The system's command-line tool for them (documented path, resolved under the system root).
inline constexpr const char* kTool = "/usr/bin/xattr";

// The name the system stores a Mac attribute name under.
std::string systemName(const std::string& name);

// Whether the item carries the attribute: one look-up, the value is not read.
bool has(const std::string& path, const std::string& name);
// The same for an item held open (a descriptor), so that its path is not resolved again.
bool has(int descriptor, const std::string& name);

// The value; no value when the item has no such attribute or it cannot be read.
std::optional<std::string> get(const std::string& path, const std::string& name);

// Writes the attribute, replacing its value.
Outcome<void> set(const std::string& path, const std::string& name, const std::string& value);

// Success when the attribute is gone afterwards, also when it was never there.
Outcome<void> remove(const std::string& path, const std::string& name);

// The Mac names of the item's attributes (on Linux those of the user namespace).
Outcome<std::vector<std::string>> list(const std::string& path);

}  // namespace sorvana::platform::xattr
