#pragma once
// The leftovers views' tests: groups and items made by hand, and a leftover scan and size measure
// that the test holds and releases.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/StopToken.h"
#include "related/LeftoverScanner.h"

namespace sorvana::test {

inline LinkedItem item(std::string path, LinkMatch match = LinkMatch::receipt) {
    LinkedItem i;
    i.path = std::move(path);
    i.match = match;
    i.isDirectory = true;
    return i;
}

// A leftover to the Trash as the clean-up plans it: its report line names its folder.
inline FileOp leftoverTrash(std::string path) {
    FileOp op = FileOp::trash(std::move(path));
    op.labelNamesFolder = true;
    return op;
}

inline LeftoverGroup package(std::string pkg, std::vector<LinkedItem> items) {
    return {pkg, "Title of " + pkg, "VST3 · plugin no longer installed · " + pkg, std::move(items), pkg};
}

inline LeftoverGroup presets(std::vector<LinkedItem> items) {
    return {"presets", "Presets of plugins not installed",
            "Folders in Audio/Presets without a matching plugin", std::move(items), std::nullopt};
}

// The leftover scan and the size measure as the test sets them: each may be held until released,
// and each counts its calls. Both run on worker threads.
class FakeWork {
public:
    // A held scan also goes once `stop` is asked, answering nothing, as the real one does.
    std::vector<LeftoverGroup> scan(const std::vector<PluginProduct>&, platform::StopToken stop = {}) {
        std::unique_lock lock(mutex_);
        ++scans_;
        changed_.notify_all();
        while (!changed_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !holdScans_; }))
            if (stop.stopRequested()) {
                ++stoppedScans_;
                return {};
            }
        if (failScans_) throw std::runtime_error("no receipts");
        return groups_;
    }
    std::int64_t measure(const std::string& path) {
        std::unique_lock lock(mutex_);
        measured_.push_back(path);
        changed_.notify_all();
        changed_.wait(lock, [&] { return held_.count(path) == 0; });
        ++returned_;
        return sizes_.count(path) ? sizes_[path] : 0;
    }

    void setGroups(std::vector<LeftoverGroup> groups) {
        std::lock_guard lock(mutex_);
        groups_ = std::move(groups);
    }
    void setSize(const std::string& path, std::int64_t size) {
        std::lock_guard lock(mutex_);
        sizes_[path] = size;
    }
    void failScans(bool fail) {
        std::lock_guard lock(mutex_);
        failScans_ = fail;
    }
    void holdScans(bool hold) {
        std::lock_guard lock(mutex_);
        holdScans_ = hold;
        changed_.notify_all();
    }
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.erase(path);
        changed_.notify_all();
    }
    int scans() {
        std::lock_guard lock(mutex_);
        return scans_;
    }
    int stoppedScans() {
        std::lock_guard lock(mutex_);
        return stoppedScans_;
    }
    int returned() {
        std::lock_guard lock(mutex_);
        return returned_;
    }
    std::vector<std::string> measured() {
        std::lock_guard lock(mutex_);
        return measured_;
    }
    // Lets every held call go; a test that ends early must not leave a worker waiting.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        holdScans_ = false;
        held_.clear();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<LeftoverGroup> groups_;
    std::map<std::string, std::int64_t> sizes_;
    std::set<std::string> held_;
    std::vector<std::string> measured_;
    bool holdScans_ = false;
    bool failScans_ = false;
    int scans_ = 0;
    int stoppedScans_ = 0;
    int returned_ = 0;
};

}  // namespace sorvana::test
