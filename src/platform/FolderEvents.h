#pragma once
// The kernel's notices that a folder's entries changed, for the folder watcher only: inotify on
// Linux (linux/FolderEvents.cpp), kqueue on a Mac (mac/FolderEvents.cpp). Owned by one thread.
#include <memory>
#include <string>
#include <vector>

namespace sorvana::platform::detail {

struct FolderNotice {
    std::string folder;  // as handed to add()
    bool gone = false;   // the folder itself was removed or moved away: its watch has ended
    bool operator==(const FolderNotice&) const = default;
};

class FolderEvents {
public:
    virtual ~FolderEvents() = default;

    // Readable while notices wait.
    virtual int descriptor() const = 0;

    // Starts noticing entries added to, removed from or renamed in the folder (a link to a folder
    // is followed); false when the folder cannot be watched. Adding a watched folder again is a no-op.
    virtual bool add(const std::string& folder) = 0;
    virtual void remove(const std::string& folder) = 0;

    // Every notice waiting, without blocking. When the kernel dropped notices for want of room,
    // every watched folder is noticed.
    virtual std::vector<FolderNotice> take() = 0;
};

// Nothing when the kernel refuses a queue.
std::unique_ptr<FolderEvents> makeFolderEvents();

}  // namespace sorvana::platform::detail
