#include "platform/AclReader.h"

namespace sorvana::platform::acl {

// getfacl is the machine's own tool, not a Mac one, so it is not looked up under the system root.
ListCommand listCommand(const std::string& path) {
    return {"/usr/bin/getfacl", {"--omit-header", "--absolute-names", "--", path}};
}

// The colon ends the name.
bool isEntryFor(std::string_view line, std::string_view user) {
    const std::string marker = "user:" + std::string(user) + ":";
    return line.substr(0, marker.size()) == marker;
}

}  // namespace sorvana::platform::acl
