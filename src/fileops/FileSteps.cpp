#include "fileops/FileSteps.h"

#include "fileops/Privileged.h"
#include "platform/FileSystem.h"
#include "platform/SystemRoot.h"
#include "related/Receipts.h"

namespace sorvana {

FileSteps FileSteps::system() {
    FileSteps steps;
    steps.exists = [](const std::string& path) { return platform::fs::exists(path); };
    steps.createDirectory = [](const std::string& path) { return platform::fs::createDirectory(path); };
    steps.move = [](const std::string& from, const std::string& to) { return platform::fs::move(from, to); };
    steps.moveToTrash = [](const std::string& path) { return platform::fs::moveToTrash(path); };
    steps.runPrivileged = [](const std::string& script) { return Privileged::run(script, true); };
    steps.safeToForget = [](const std::string& pkg, const std::vector<std::string>& removing) {
        return Receipts::safeToForget(pkg, removing);
    };
    steps.receiptBundles = [](const std::string& pkg) { return Receipts::bundleLocations(pkg); };
    steps.restartRegistrar = [] {
        runProcess(platform::systemPath("/usr/bin/killall"), {"-9", "AudioComponentRegistrar"});
    };
    steps.now = [] { return std::chrono::system_clock::now(); };
    return steps;
}

}  // namespace sorvana
