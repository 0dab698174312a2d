#pragma once
// Built on Apple only (Package.cpp): the system's own answer behind fs::isPackage.
#include <optional>
#include <string>

namespace sorvana::platform::mac {

// Whether the Finder shows this folder as one item; no value when the system cannot tell.
std::optional<bool> folderIsPackage(const std::string& folder);

}  // namespace sorvana::platform::mac
