#include "platform/AclReader.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform::acl {

ListCommand listCommand(const std::string& path) {
    return {systemPath("/bin/ls"), {"-lde", path}};
}

// Entry lines read " 0: user:ann allow list,add_file,..."; the blank ends the name.
std::string entryMarker(std::string_view user) {
    return "user:" + std::string(user) + " ";
}

}  // namespace sorvana::platform::acl
