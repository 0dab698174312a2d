/*
 * Measures a list of paths one after another in the background, each result starting the next
 * measure. The generation number ties a result to its list: start and cancel raise it, and a
 * result from an older list is dropped.
 */
#include "ui/common/SizeQueue.h"

#include "inventory/Sizes.h"
#include "platform/Log.h"
#include "ui/common/Background.h"

namespace sorvana::ui {

SizeQueue::SizeQueue(Measure measure, QObject* parent) : QObject(parent), measure_(std::move(measure)) {
    if (!measure_) measure_ = &allocatedSize;
}

void SizeQueue::start(std::vector<std::string> paths, OnSize onSize, std::function<void()> onDone) {
    ++generation_;
    paths_ = std::move(paths);
    position_ = 0;
    onSize_ = std::move(onSize);
    onDone_ = std::move(onDone);
    running_ = true;
    next();
}

// A measure already under way is not stopped; its result is ignored, and onDone is not called.
void SizeQueue::cancel() {
    ++generation_;
    running_ = false;
    paths_.clear();
    onSize_ = nullptr;
    onDone_ = nullptr;
}

void SizeQueue::next() {
    // An empty list ends here at once. The state is cleared before the call, so onDone may start a
    // new list.
    if (position_ >= paths_.size()) {
        running_ = false;
        if (auto done = std::exchange(onDone_, nullptr)) done();
        return;
    }
    const std::uint64_t generation = generation_;
    std::string path = paths_[position_];
    runInBackground(
        this,
        [measure = measure_, path]() -> std::int64_t {
            // A failed measure still ends the row's wait, as nothing measured.
            try {
                return measure(path);
            } catch (...) {
                platform::log::caught(platform::log::Area::ui, "a size could not be measured");
                return 0;
            }
        },
        [this, generation, path](std::int64_t size) {
            if (generation != generation_) return;
            ++position_;
            // The callback may start a new list: only this list's next step is skipped then.
            if (onSize_) onSize_(path, size);
            if (generation == generation_) next();
        });
}

}  // namespace sorvana::ui
