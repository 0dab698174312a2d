#include "platform/AclReader.h"

namespace sorvana::platform::acl {

// getfacl is the machine's own tool, not a Mac one, so it is not looked up under the system root.
ListCommand listCommand(const std::string& path) {
    return {"/usr/bin/getfacl", {"--omit-header", "--absolute-names", "--", path}};
}

// Entry lines read "user:ann:rwx" (or "default:user:ann:rwx"); the colon ends the name.
std::string entryMarker(std::string_view user) {
    return "user:" + std::string(user) + ":";
}

}  // namespace sorvana::platform::acl
