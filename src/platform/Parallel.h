#pragma once
// A parallel loop over worker threads, like the platform's concurrent iteration: returns when
// every iteration has finished.
#include <cstddef>
#include <functional>

namespace sorvana::platform {

// Number of worker threads used by parallelFor (the processor cores, at least 1).
unsigned workerCount();

// Runs body(i) for i in [0, count) on up to workerCount() threads. The body must not throw.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace sorvana::platform
