#include "platform/ProcWorkspace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Log.h"

namespace sorvana::platform {

namespace {

namespace stdfs = std::filesystem;
using std::chrono::milliseconds;

struct KnownDaw {
    std::string_view executable;  // lower-cased file name
    bool prefix;                  // the file name only starts with `executable`
    std::string_view identifier;  // the macOS bundle identifier, so the Store's DAW table applies
    std::string_view name;
};

constexpr KnownDaw kKnownDaws[] = {
    {"reaper", false, "com.cockos.reaper", "REAPER"},
    {"bitwig-studio", false, "com.bitwig.BitwigStudio", "Bitwig Studio"},
    {"bitwigstudio", false, "com.bitwig.BitwigStudio", "Bitwig Studio"},
    {"renoise", true, "com.renoise.renoise", "Renoise"},  // installed as renoise-3.4.3 and the like
};

const KnownDaw* recognise(std::string_view executable) {
    for (const KnownDaw& daw : kKnownDaws) {
        if (daw.prefix ? executable.starts_with(daw.executable) : executable == daw.executable) return &daw;
    }
    return nullptr;
}

std::optional<int> parsePid(std::string_view name) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// "" when the link cannot be read.
std::string readLink(const std::string& path) {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// The program as started: the arguments are NUL-separated. Empty for kernel threads and zombies.
std::string firstCommandWord(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string buffer(4096, '\0');
    ssize_t length = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (length <= 0) return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer.substr(0, buffer.find('\0'));
}

// The lower-cased file name of the process's program, "" when it cannot be told.
std::string executableName(const std::string& pidFolder) {
    std::string path = readLink(pidFolder + "/exe");
    if (path.empty()) path = firstCommandWord(pidFolder + "/cmdline");
    // A binary replaced by an update while it runs keeps running under its old name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    std::string name = path.substr(path.rfind('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name;
}

std::vector<RunningApplication> listApplications(const std::string& procRoot) {
    std::vector<RunningApplication> apps;
    std::error_code error;
    for (stdfs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        std::optional<int> pid = parsePid(it->path().filename().native());
        if (!pid) continue;  // self, thread-self, sys, …
        if (const KnownDaw* daw = recognise(executableName(it->path().native())))
            apps.push_back({std::string(daw->identifier), std::string(daw->name), *pid});
    }
    std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return apps;
}

struct WatchState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

void watch(WatchState& state, const std::string& procRoot, milliseconds interval,
           const std::function<void()>& changed, std::vector<RunningApplication> seen) {
    std::unique_lock lock(state.mutex);
    bool failing = false;  // a failure that repeats at every tick is logged once
    while (!state.wake.wait_for(lock, interval, [&] { return state.stopping; })) {
        lock.unlock();
        // Nothing may leave the thread: an exception there would end the process. A failed look is
        // tried again at the next tick, a failed callback waits for the next change.
        try {
            std::vector<RunningApplication> now = listApplications(procRoot);
            if (now != seen) {
                seen = std::move(now);
                changed();
            }
            failing = false;
        } catch (...) {
            if (!std::exchange(failing, true))
                log::caught(log::Area::platform, "a look at the running applications failed");
        }
        lock.lock();
    }
}

class ProcSubscription final : public WorkspaceSubscription {
public:
    ProcSubscription(std::string procRoot, milliseconds interval, std::function<void()> changed) {
        // The first picture is taken here, so a launch right after observe() returns is seen.
        std::vector<RunningApplication> seen = listApplications(procRoot);
        try {
            thread_ = std::thread([state = state_, root = std::move(procRoot), interval,
                                   callback = std::move(changed), first = std::move(seen)]() mutable {
                watch(*state, root, interval, callback, std::move(first));
            });
        } catch (const std::system_error&) {
            // No thread to spare: the token stays inert rather than failing the caller.
            log::caught(log::Area::platform, "the running applications are not watched");
        }
    }

    ~ProcSubscription() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
        }
        state_->wake.notify_all();
        if (!thread_.joinable()) return;
        // Destroyed from inside `changed`: the loop sees `stopping` as soon as that call returns.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

private:
    std::shared_ptr<WatchState> state_ = std::make_shared<WatchState>();
    std::thread thread_;
};

class InertSubscription final : public WorkspaceSubscription {};

class ProcWorkspace final : public Workspace {
public:
    ProcWorkspace(std::string procRoot, milliseconds interval)
        : procRoot_(std::move(procRoot)), interval_(std::max(interval, milliseconds(1))) {}

    std::vector<RunningApplication> runningApplications() const override {
        return listApplications(procRoot_);
    }

    std::unique_ptr<WorkspaceSubscription> observe(std::function<void()> changed) override {
        if (!changed) return std::make_unique<InertSubscription>();
        return std::make_unique<ProcSubscription>(procRoot_, interval_, std::move(changed));
    }

private:
    std::string procRoot_;
    milliseconds interval_;
};

}  // namespace

std::shared_ptr<Workspace> makeProcWorkspace(std::string procRoot, milliseconds interval) {
    return std::make_shared<ProcWorkspace>(std::move(procRoot), interval);
}

}  // namespace sorvana::platform
