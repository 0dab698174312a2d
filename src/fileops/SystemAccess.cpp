#include "fileops/SystemAccess.h"

#include <mutex>
#include <utility>

#include "platform/AclReader.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace sorvana::SystemAccess {
namespace {

struct UserOverride {
    std::mutex mutex;
    std::optional<std::string> name;
};

UserOverride& userOverride() {
    static UserOverride instance;
    return instance;
}

}  // namespace

std::string user() {
    {
        UserOverride& o = userOverride();
        std::lock_guard lock(o.mutex);
        if (o.name) return *o.name;
    }
    return platform::acl::currentUserName();
}

void setUserForTesting(std::optional<std::string> name) {
    UserOverride& o = userOverride();
    std::lock_guard lock(o.mutex);
    o.name = std::move(name);
}

std::string ace() {
    return "user:" + user() +
           " allow list,add_file,search,add_subdirectory,delete_child,delete,readattr,writeattr,"
           "readextattr,writeextattr,readsecurity,file_inherit,directory_inherit";
}

std::vector<PluginRoot> systemRoots() {
    std::vector<PluginRoot> roots;
    for (PluginRoot& root : PluginRoots::all()) {
        if (root.scope == PluginScope::system && platform::fs::exists(root.active))
            roots.push_back(std::move(root));
    }
    return roots;
}

bool listingHasEntry(std::string_view listing, std::string_view userName) {
    for (std::string_view line : platform::text::splitNonEmpty(listing, '\n'))
        if (platform::acl::isEntryFor(line, userName)) return true;
    return false;
}

bool hasRule(const std::string& path) {
    // Exit status and error text are not looked at: a folder the tool cannot list prints no entry,
    // and neither does a listing stopped at the tool time limit.
    platform::acl::ListCommand command = platform::acl::listCommand(path);
    return listingHasEntry(runProcess(command.tool, command.arguments, ProcessLimits{}).out, user());
}

bool isUnlocked() {
    for (const PluginRoot& root : systemRoots()) {
        if (!hasRule(root.active)) return false;
    }
    return true;
}

}  // namespace sorvana::SystemAccess
