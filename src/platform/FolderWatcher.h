#pragma once
// Notices that other programs (an installer, the Finder) added or removed items in a set of folders,
// so that the inventory can follow without a manual rescan. Built on the kernel's own queue (inotify
// on Linux, kqueue on a Mac), read by the Qt event loop of the thread that made the watcher.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvana::platform {

class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Replaces the watched list. Each folder is watched with the folders directly inside it that are
    // neither packages, links nor hidden (where makers group their bundles); what lies deeper, a
    // bundle's interior included, is not. A folder that does not exist yet is waited for at its
    // nearest existing parent, and watched from the moment it appears; one that goes away is waited
    // for again. Arming alone never calls back.
    virtual void watch(const std::vector<std::string>& folders) = 0;

    // Reads the changes that happened before this call and drops them without calling back, for a
    // caller that accounts for them itself (its own moves, which it rescans for anyway). Folders that
    // appeared or went meanwhile are re-armed all the same.
    virtual void absorbPending() = 0;
};

// The platform's watcher. It must be made on a thread that runs a Qt event loop (the application's
// main thread) and calls `changed` on that thread, from that loop, once per batch of changes that
// reached it together: when an entry of a watched folder was added, removed or renamed, when a
// watched folder went away, or when a folder that was waited for appeared. Callers coalesce
// further. `changed` must not throw nor destroy the watcher. When the kernel refuses a queue the
// watcher is inert: it never calls back.
std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<void()> changed);

}  // namespace sorvana::platform
