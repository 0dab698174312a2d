#pragma once
// Asking background work to stop: the source stays with whoever started the work, the token goes
// with the work, which looks at it between items. A token made without a source is never asked.
#include <atomic>
#include <memory>
#include <utility>

namespace sorvana::platform {

class StopToken {
public:
    StopToken() = default;
    bool stopRequested() const { return flag_ && flag_->load(std::memory_order_relaxed); }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

// Copies share one request. Replacing the source gives later work a token of its own.
class StopSource {
public:
    void requestStop() { flag_->store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return flag_->load(std::memory_order_relaxed); }
    StopToken token() const { return StopToken(flag_); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace sorvana::platform
