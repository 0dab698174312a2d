// kqueue rather than FSEvents: its notices are queued when the change is made, so the watcher can
// read everything that happened before a given moment, which FSEvents' delivery delay does not allow.
#include "platform/FolderEvents.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/event.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <map>

namespace sorvana::platform::detail {

namespace {

// NOTE_WRITE on a folder: an entry was added, removed or renamed. The others end the folder's watch.
constexpr unsigned kGone = NOTE_DELETE | NOTE_RENAME | NOTE_REVOKE;
constexpr unsigned kFlags = NOTE_WRITE | kGone;

// The bound only keeps a writer that never stops from holding the caller.
constexpr int kMaxReads = 64;

class KqueueEvents final : public FolderEvents {
public:
    explicit KqueueEvents(int kq) : kq_(kq) {}
    ~KqueueEvents() override {
        for (const auto& [fd, folder] : byFd_) ::close(fd);
        ::close(kq_);
    }

    int descriptor() const override { return kq_; }

    bool add(const std::string& folder) override {
        if (byFolder_.count(folder)) return true;
        // O_EVTONLY: the watch does not keep a drive from being ejected.
        const int fd = ::open(folder.c_str(), O_EVTONLY | O_CLOEXEC | O_DIRECTORY);
        if (fd < 0) return false;
        struct kevent change;
        EV_SET(&change, fd, EVFILT_VNODE, EV_ADD | EV_CLEAR, kFlags, 0, nullptr);
        if (kevent(kq_, &change, 1, nullptr, 0, nullptr) < 0) {
            ::close(fd);
            return false;
        }
        byFolder_[folder] = fd;
        byFd_[fd] = folder;
        return true;
    }

    void remove(const std::string& folder) override {
        auto it = byFolder_.find(folder);
        if (it == byFolder_.end()) return;
        forget(it->second);
    }

    std::vector<FolderNotice> take() override {
        std::vector<FolderNotice> notices;
        struct kevent events[64];
        const struct timespec none = {0, 0};
        for (int reads = 0; reads < kMaxReads;) {
            const int count = kevent(kq_, nullptr, 0, events, 64, &none);
            if (count < 0 && errno == EINTR) continue;
            ++reads;
            if (count <= 0) break;
            for (int i = 0; i < count; ++i) {
                if (events[i].flags & EV_ERROR) continue;
                const int fd = static_cast<int>(events[i].ident);
                auto it = byFd_.find(fd);
                if (it == byFd_.end()) continue;
                const bool gone = (events[i].fflags & kGone) != 0;
                notices.push_back({it->second, gone});
                if (gone) forget(fd);  // closing the folder also drops what the kernel still holds for it
            }
        }
        return notices;
    }

private:
    void forget(int fd) {
        auto it = byFd_.find(fd);
        if (it == byFd_.end()) return;
        byFolder_.erase(it->second);
        byFd_.erase(it);
        ::close(fd);
    }

    int kq_;
    std::map<std::string, int> byFolder_;
    std::map<int, std::string> byFd_;
};

}  // namespace

std::unique_ptr<FolderEvents> makeFolderEvents() {
    const int kq = kqueue();
    if (kq < 0) return nullptr;
    ::fcntl(kq, F_SETFD, FD_CLOEXEC);
    return std::make_unique<KqueueEvents>(kq);
}

}  // namespace sorvana::platform::detail
