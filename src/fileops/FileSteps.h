#pragma once
// Every step the executor takes on the disk or outside its own process, one function each. The
// executor looks only at success or failure, so a test can make any single step fail.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/Identity.h"
#include "platform/Outcome.h"
#include "platform/PrivilegedRoute.h"
#include "platform/Process.h"
#include "related/Receipts.h"

namespace sorvana {

struct FileSteps {
    // Anything at the path, a link included (a dangling one too).
    std::function<bool(const std::string& path)> exists;
    // The folder and every missing parent; success when it is already a folder.
    std::function<Outcome<void>(const std::string& path)> createDirectory;
    // platform::fs::reachedThroughRealFolders: no link on the way from `within` down to `folder`.
    std::function<Outcome<void>(const std::string& within, const std::string& folder, bool missingTail)>
        throughRealFolders;
    // Never replaces an existing destination.
    std::function<Outcome<void>(const std::string& from, const std::string& to)> move;
    // Only success when the item really left its place; answers where it went.
    std::function<Outcome<std::string>(const std::string& path)> moveToTrash;
    // The item and everything inside it that carries the extended attribute, each with its value;
    // links count themselves and are never entered.
    std::function<std::vector<SavedAttribute>(const std::string& path, const std::string& name)> marked;
    // Success when the item no longer carries the attribute (also when it never did).
    std::function<Outcome<void>(const std::string& path, const std::string& name)> unmark;
    std::function<Outcome<void>(const std::string& path, const std::string& name, const std::string& value)>
        mark;
    // Runs a /bin/sh script as administrator after one authorisation; the in-process shape of
    // Privileged::run: status 0 and the script's output, or status 1 and the reason.
    // administratorStep() makes one from a route.
    std::function<ProcessResult(const std::string& script)> runPrivileged;
    // Whether the receipt covers no plug-in that stays installed once `removing` is gone, or the
    // package tool did not answer.
    std::function<Receipts::ForgetVerdict(const std::string& pkg, const std::vector<std::string>& removing)>
        safeToForget;
    // Every place a plug-in bundle of the receipt may be installed (Receipts::bundleLocations).
    std::function<std::vector<std::string>(const std::string& pkg)> receiptBundles;
    // Kills the user's Audio Unit registrar so that it starts afresh; the outcome does not matter.
    std::function<void()> restartRegistrar;
    std::function<std::chrono::system_clock::time_point()> now;
    // What is at the path now, a link as itself; no value when nothing is.
    std::function<std::optional<platform::fs::ItemIdentity>(const std::string& path)> identify;
    std::function<std::optional<platform::fs::ItemOwner>(const std::string& path)> ownerOf;
    // Takes the Trash's own record of an item put back out of it (a freedesktop .trashinfo).
    std::function<void(const std::string& trashedItem)> dropTrashRecord;

    // The real ones: the platform's file services, Privileged::run through `route`, the package
    // tool and killall under the system root. Without a route the administrator step fails at
    // once, asking nobody.
    static FileSteps system(std::shared_ptr<platform::PrivilegedRoute> route = nullptr);
};

// Privileged::run through `route` in the in-process shape: the runPrivileged step of a route. Null:
// Privileged::unavailableRoute().
std::function<ProcessResult(const std::string& script)> administratorStep(
    std::shared_ptr<platform::PrivilegedRoute> route);

// The item and everything inside it that carries the attribute, with the values (the real `marked`).
std::vector<SavedAttribute> markedItems(const std::string& path, const std::string& name);

}  // namespace sorvana
