#pragma once
// Lock-guarded result slots for parallel work: job i writes slot i, so the collected values keep
// the job order whatever order the jobs finish in.
#include <cassert>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvana {

template <class T>
class ResultBox {
public:
    explicit ResultBox(std::size_t count) : items_(count) {}

    void set(std::size_t index, std::optional<T> value) {
        std::lock_guard lock(mutex_);
        assert(index < items_.size());
        items_.at(index) = std::move(value);
    }

    std::vector<T> values() const {
        std::lock_guard lock(mutex_);
        std::vector<T> out;
        out.reserve(items_.size());
        for (const auto& item : items_)
            if (item) out.push_back(*item);
        return out;
    }

    // Hands the values out without copying; the box is empty afterwards.
    std::vector<T> takeValues() {
        std::lock_guard lock(mutex_);
        std::vector<T> out;
        out.reserve(items_.size());
        for (auto& item : items_)
            if (item) out.push_back(std::move(*item));
        items_.assign(items_.size(), std::nullopt);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::optional<T>> items_;
};

}  // namespace sorvana
