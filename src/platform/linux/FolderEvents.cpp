#include "platform/FolderEvents.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>

namespace sorvana::platform::detail {

namespace {

// Entry changes of the folder and the end of the folder itself; file contents and attributes are
// not the inventory's business.
constexpr std::uint32_t kMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A full queue (16384 notices by default) fits in far fewer reads than this; the bound only keeps a
// writer that never stops from holding the caller.
constexpr int kMaxReads = 64;

class InotifyEvents final : public FolderEvents {
public:
    explicit InotifyEvents(int fd) : fd_(fd) {}
    ~InotifyEvents() override { ::close(fd_); }

    int descriptor() const override { return fd_; }

    bool add(const std::string& folder) override {
        if (byFolder_.count(folder)) return true;
        const int wd = inotify_add_watch(fd_, folder.c_str(), kMask);
        if (wd < 0) return false;
        // Two paths to one folder (a linked root) share one watch.
        byFolder_[folder] = wd;
        folders_[wd].insert(folder);
        return true;
    }

    void remove(const std::string& folder) override {
        auto it = byFolder_.find(folder);
        if (it == byFolder_.end()) return;
        const int wd = it->second;
        byFolder_.erase(it);
        auto names = folders_.find(wd);
        if (names == folders_.end()) return;
        names->second.erase(folder);
        if (!names->second.empty()) return;
        folders_.erase(names);
        inotify_rm_watch(fd_, wd);  // its IN_IGNORED arrives later for a descriptor no longer known
    }

    std::vector<FolderNotice> take() override {
        std::vector<FolderNotice> notices;
        bool overflow = false;
        alignas(inotify_event) char buffer[16384];
        for (int reads = 0; reads < kMaxReads;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) continue;
            ++reads;
            if (length <= 0) break;  // EAGAIN: nothing more waits
            for (const char* p = buffer; p < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    overflow = true;
                    continue;
                }
                note(*event, notices);
            }
        }
        if (overflow)
            for (const auto& [folder, wd] : byFolder_) notices.push_back({folder, false});
        return notices;
    }

private:
    void note(const inotify_event& event, std::vector<FolderNotice>& notices) {
        auto it = folders_.find(event.wd);
        if (it == folders_.end()) return;
        const bool gone = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
        for (const std::string& folder : it->second) notices.push_back({folder, gone});
        if (!gone) return;
        // A moved folder keeps its watch wherever it went; the caller watches the path, not the folder.
        if (!(event.mask & IN_IGNORED)) inotify_rm_watch(fd_, event.wd);
        for (const std::string& folder : it->second) byFolder_.erase(folder);
        folders_.erase(it);
    }

    int fd_;
    std::map<std::string, int> byFolder_;
    std::map<int, std::set<std::string>> folders_;
};

}  // namespace

std::unique_ptr<FolderEvents> makeFolderEvents() {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<InotifyEvents>(fd);
}

}  // namespace sorvana::platform::detail
