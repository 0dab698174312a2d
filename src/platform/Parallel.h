#pragma once
// A parallel loop over worker threads, like the platform's concurrent iteration: returns when
// every iteration has finished.
#include <cstddef>
#include <functional>

namespace sorvana::platform {

// Number of worker threads used by parallelFor (the processor cores, at least 1).
unsigned workerCount();

// The threads a loop of parallelFor with this `threadLimit` runs on, at most.
unsigned threadsFor(unsigned threadLimit);

// Runs body(i) for i in [0, count) on up to workerCount() threads, and on no more than
// `threadLimit` when it is not 0 (unless $SORVANA_WORKERS sets the count). An iteration that throws is given
// up; the others still run, and nothing is thrown to the caller.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body, unsigned threadLimit = 0);

}  // namespace sorvana::platform
