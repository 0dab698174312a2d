#include "platform/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/AppendLog.h"
#include "platform/SystemRoot.h"

namespace sorvana::platform::log {
namespace {

// Debug lines stay off unless QT_LOGGING_RULES asks for them.
Q_LOGGING_CATEGORY(platformCategory, "sorvana.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(inventoryCategory, "sorvana.inventory", QtInfoMsg)
Q_LOGGING_CATEGORY(relatedCategory, "sorvana.related", QtInfoMsg)
Q_LOGGING_CATEGORY(fileopsCategory, "sorvana.fileops", QtInfoMsg)
Q_LOGGING_CATEGORY(stateCategory, "sorvana.state", QtInfoMsg)
Q_LOGGING_CATEGORY(uiCategory, "sorvana.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(cliCategory, "sorvana.cli", QtInfoMsg)

const QLoggingCategory& category(Area area) {
    switch (area) {
        case Area::platform:
            return platformCategory();
        case Area::inventory:
            return inventoryCategory();
        case Area::related:
            return relatedCategory();
        case Area::fileops:
            return fileopsCategory();
        case Area::state:
            return stateCategory();
        case Area::ui:
            return uiCategory();
        case Area::cli:
            break;
    }
    return cliCategory();
}

// A burst beyond this many waiting lines (a scan where every item fails) is cut, not kept in memory.
constexpr std::size_t kMaxWaiting = 1000;
// A message that large is a bug elsewhere; its head says enough.
constexpr std::size_t kMaxMessage = 4000;

struct Line {
    std::string file;
    std::string text;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Line> waiting;
    std::size_t dropped = 0;
    bool writing = false;
    bool started = false;
    Sinks sinks;
};

// Never destroyed: a pool thread may still log while the process exits.
Writer& writer() {
    static Writer* instance = new Writer;
    return *instance;
}

std::string stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%03dZ", static_cast<int>(millis));
    return std::string(text, length) + tail;
}

// One event, one line: a message never breaks the file's lines or reaches a terminal's controls.
std::string lineOf(std::string_view level, Area area, std::string_view message) {
    if (message.size() > kMaxMessage) {
        std::size_t cut = kMaxMessage;
        while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
        message = message.substr(0, cut);
    }
    std::string line = stamp();
    line += ' ';
    line += level;
    line += ' ';
    line += category(area).categoryName();
    line += ": ";
    for (char c : message) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    line += '\n';
    return line;
}

void writeWaiting() {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&] { return !w.waiting.empty(); });
        std::deque<Line> lines = std::exchange(w.waiting, {});
        const std::size_t dropped = std::exchange(w.dropped, 0);
        w.writing = true;
        lock.unlock();
        try {
            if (dropped > 0 && !lines.empty())
                lines.push_front({lines.front().file,
                                  lineOf("warning", Area::platform,
                                         std::to_string(dropped) + " lines were dropped: too many at once")});
            // Lines for the same file go in one write, so a rotation never splits a burst.
            while (!lines.empty()) {
                const std::string file = lines.front().file;
                std::string bytes;
                while (!lines.empty() && lines.front().file == file) {
                    bytes += lines.front().text;
                    lines.pop_front();
                }
                rotateIfFull(file, bytes.size());
                (void)appendDurably(file, bytes);
            }
        } catch (...) {
            // A log that cannot be written must not take anything else down with it.
        }
        lock.lock();
        w.writing = false;
        w.idle.notify_all();
    }
}

void flushBriefly() {
    // At exit a disk that hangs must not keep the process alive: the lines get a moment only.
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait_for(lock, std::chrono::seconds(2), [&] { return w.waiting.empty() && !w.writing; });
}

// The caller holds the mutex.
bool startWriter(Writer& w) {
    if (w.started) return true;
    try {
        std::thread(writeWaiting).detach();
    } catch (...) {
        return false;
    }
    w.started = true;
    std::atexit(flushBriefly);
    return true;
}

void record(std::string_view level, Area area, std::string_view message) noexcept {
    try {
        const QLoggingCategory& c = category(area);
        if (level == "warning" ? !c.isWarningEnabled() : !c.isInfoEnabled()) return;
        const Sinks to = sinks();
        if (!to.toFile && !to.toStandardError) return;
        std::string line = lineOf(level, area, message);
        if (to.toStandardError) {
            // Straight to the descriptor: a line from a worker must not interleave with the output.
            for (std::size_t done = 0; done < line.size();) {
                const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
                if (n <= 0) break;
                done += std::size_t(n);
            }
        }
        if (!to.toFile) return;
        std::string file = logFile();
        Writer& w = writer();
        std::lock_guard lock(w.mutex);
        if (!startWriter(w)) return;
        if (w.waiting.size() >= kMaxWaiting) {
            ++w.dropped;
            return;
        }
        w.waiting.push_back({std::move(file), std::move(line)});
        w.wake.notify_one();
    } catch (...) {
    }
}

std::string describeCurrentException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "no exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "an exception that is not a std::exception";
}

}  // namespace

void setSinks(Sinks given) noexcept {
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    w.sinks = given;
}

Sinks sinks() noexcept {
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    return w.sinks;
}

std::string logFile() {
#ifdef __APPLE__
    const bool macPlace = true;
#else
    const bool macPlace = !systemRoot().empty();
#endif
    const std::string home = homeDirectory();
    if (macPlace) return home + "/Library/Logs/Sorvana/sorvana.log";
    // The XDG rule: a relative value is ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/' ? std::string(state) : home + "/.local/state";
    return base + "/sorvana/sorvana.log";
}

void info(Area area, std::string_view message) noexcept {
    record("info", area, message);
}

void warning(Area area, std::string_view message) noexcept {
    record("warning", area, message);
}

void caught(Area area, std::string_view what) noexcept {
    try {
        warning(area, std::string(what) + ": " + describeCurrentException());
    } catch (...) {
    }
}

void flush() noexcept {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&] { return w.waiting.empty() && !w.writing; });
}

bool rotateIfFull(const std::string& file, std::uintmax_t incoming) noexcept {
    try {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return false;
        if (static_cast<std::uintmax_t>(info.st_size) + incoming <= kRotateAt) return false;
        auto numbered = [&](int n) { return n == 0 ? file : file + "." + std::to_string(n); };
        // rename replaces: the oldest kept file goes first.
        for (int n = kKeptFiles - 1; n > 0; --n) std::rename(numbered(n - 1).c_str(), numbered(n).c_str());
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace sorvana::platform::log
