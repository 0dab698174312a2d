#include "platform/AclReader.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform::acl {

ListCommand listCommand(const std::string& path) {
    return {systemPath("/bin/ls"), {"-lde", path}};
}

// Entry lines read " 0: user:ann allow list,add_file,..."; the blank ends the name.
bool isEntryFor(std::string_view line, std::string_view user) {
    return line.find("user:" + std::string(user) + " ") != std::string_view::npos;
}

}  // namespace sorvana::platform::acl
