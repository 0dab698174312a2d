/*
 * Binds the executor's steps to the real system: file moves, the Trash, extended attributes,
 * receipts, administrator scripts and the Audio Unit registrar. FileSteps::system fills one
 * function per step and hands the table back by value, so the executor calls through the table and
 * not the platform directly. Most entries forward their arguments unchanged; the walk for marked
 * items and the administrator step have code of their own here. The only state carried between
 * calls is the privileged route, which the administrator step keeps alive.
 */
#include "fileops/FileSteps.h"

#include <utility>

#include "fileops/Privileged.h"
#include "platform/FileSystem.h"
#include "platform/SystemRoot.h"
#include "platform/TrashPlace.h"
#include "platform/Xattr.h"
#include "related/Receipts.h"

namespace sorvana {

// The order of the result is the item itself first, then what the walk meets inside it. An item
// for which the attribute cannot be had is left out, while one with an empty value is still
// recorded, so that an undo can write the empty value back.
std::vector<SavedAttribute> markedItems(const std::string& path, const std::string& name) {
    std::vector<SavedAttribute> found;
    auto look = [&](const std::string& item) {
        if (std::optional<std::string> value = platform::xattr::get(item, name))
            found.push_back({item, std::move(*value)});
    };
    // The item is looked at before the link test, so a link's own mark is still reported. If the
    // link test gives no answer, value_or(true) counts the item as a link and nothing inside it is
    // walked.
    look(path);
    // A bundle that is a link is only the link: its target may be anywhere.
    if (platform::fs::isSymbolicLink(path).value_or(true)) return found;
    platform::fs::enumerate(path, {}, [&](const platform::fs::EnumEntry& e) {
        look(e.path);
        return platform::fs::Visit::proceed;
    });
    return found;
}

std::function<ProcessResult(const std::string& script)> administratorStep(
    std::shared_ptr<platform::PrivilegedRoute> route) {
    // The route is settled before it is captured, because the function below dereferences it
    // without a test. The closure shares ownership, so the route lives as long as any copy of the
    // step.
    if (!route) route = Privileged::unavailableRoute();
    return [route = std::move(route)](const std::string& script) {
        return Privileged::run(*route, script, true);
    };
}

FileSteps FileSteps::system(std::shared_ptr<platform::PrivilegedRoute> route) {
    FileSteps steps;
    steps.exists = [](const std::string& path) { return platform::fs::exists(path); };
    steps.createDirectory = [](const std::string& path) { return platform::fs::createDirectory(path); };
    steps.throughRealFolders = [](const std::string& within, const std::string& folder, bool missingTail) {
        return platform::fs::reachedThroughRealFolders(within, folder, missingTail);
    };
    steps.move = [](const std::string& from, const std::string& to) { return platform::fs::move(from, to); };
    steps.moveToTrash = [](const std::string& path) { return platform::fs::moveToTrash(path); };
    steps.marked = &markedItems;
    steps.unmark = [](const std::string& path, const std::string& name) {
        return platform::xattr::remove(path, name);
    };
    steps.mark = [](const std::string& path, const std::string& name, const std::string& value) {
        return platform::xattr::set(path, name, value);
    };
    steps.runPrivileged = administratorStep(std::move(route));
    steps.safeToForget = [](const std::string& pkg, const std::vector<std::string>& removing) {
        return Receipts::forgetVerdict(pkg, removing);
    };
    steps.receiptBundles = [](const std::string& pkg) { return Receipts::bundleLocations(pkg); };
    // The process result is dropped: killall also reports failure when no registrar is running,
    // which is no trouble here.
    steps.restartRegistrar = [] {
        runProcess(platform::systemPath("/usr/bin/killall"), {"-9", "AudioComponentRegistrar"});
    };
    steps.now = [] { return std::chrono::system_clock::now(); };
    steps.identify = &platform::fs::identify;
    steps.ownerOf = &platform::fs::ownerOf;
    steps.dropTrashRecord = &platform::trash::dropRecord;
    return steps;
}

}  // namespace sorvana
