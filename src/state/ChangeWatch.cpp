#include "state/ChangeWatch.h"

#include <QTimer>
#include <utility>

#include "platform/FolderWatcher.h"

namespace sorvana {

ChangeWatch::ChangeWatch(MakeWatcher make, Folders folders, std::chrono::milliseconds quietInterval,
                         std::function<void()> rescan, QObject* parent)
    : QObject(parent),
      make_(std::move(make)),
      folders_(std::move(folders)),
      quietInterval_(quietInterval),
      rescan_(std::move(rescan)),
      quietTimer_(new QTimer(this)) {
    quietTimer_->setSingleShot(true);
    quietTimer_->setInterval(quietInterval_);
    connect(quietTimer_, &QTimer::timeout, this, &ChangeWatch::quiet);
}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::start() {
    if (!make_ || watcher_) return;
    // The watcher calls back on this thread, from its event loop, and never after it is gone.
    watcher_ = make_([this] { changed(); });
    if (watcher_) watcher_->watch(folders_());
}

void ChangeWatch::rewatch() {
    if (watcher_) watcher_->watch(folders_());
}

void ChangeWatch::pause() {
    paused_ = true;
    quietTimer_->stop();
}

void ChangeWatch::resume() {
    if (watcher_) watcher_->absorbPending();
    paused_ = false;
}

void ChangeWatch::changed() {
    if (paused_) return;
    // A folder that never stays quiet still gets its rescan now and then.
    constexpr int kLongestWait = 20;  // quiet intervals from the first change of a burst
    if (!quietTimer_->isActive())
        burstStart_ = std::chrono::steady_clock::now();
    else if (std::chrono::steady_clock::now() - burstStart_ >= kLongestWait * quietInterval_)
        return;
    quietTimer_->start();
}

void ChangeWatch::quiet() {
    if (paused_) return;
    // During a scan this becomes the one pending rescan: the scan may have read the folder before.
    rescan_();
}

}  // namespace sorvana
