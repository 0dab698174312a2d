#include "platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace sorvana::platform {
namespace {

std::optional<unsigned> workersFromEnvironment() {
    const char* text = std::getenv("SORVANA_WORKERS");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 1024) return std::nullopt;
    return static_cast<unsigned>(value);
}

}  // namespace

unsigned workerCount() {
    if (auto fromEnvironment = workersFromEnvironment()) return *fromEnvironment;
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned threadsFor(unsigned threadLimit) {
    // A count set in the environment (tests, benchmarks) is taken as it is.
    return threadLimit && !workersFromEnvironment() ? std::min(workerCount(), threadLimit) : workerCount();
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threadLimit) {
    if (count == 0) return;
    // One shared counter: each worker takes the next index when it is free, so uneven items balance.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            // An exception leaving a worker thread would end the process: the item is given up.
            try {
                body(i);
            } catch (...) {
                log::caught(log::Area::platform, "an item of a parallel loop was given up");
            }
        }
    };
    // Threads per call rather than a shared pool: a body may itself call parallelFor without
    // waiting on workers that are busy with its caller.
    const unsigned threads = threadsFor(threadLimit);
    std::size_t helpers = std::min<std::size_t>(threads, count) - 1;
    std::vector<std::thread> started;
    started.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            started.emplace_back(work);
        } catch (const std::exception&) {
            log::caught(log::Area::platform, "a parallel loop runs on fewer threads");
            break;  // out of threads: the ones already running, and this one, finish the loop
        }
    }
    work();
    for (std::thread& thread : started) thread.join();
}

}  // namespace sorvana::platform
