#pragma once
#include <functional>

namespace sorvana::test {

// Runs `work` on a thread with 512 KiB of stack, what macOS gives the scanner's worker threads,
// and waits for it. Parsers of outside input must not run out of stack there.
void onWorkerSizedStack(const std::function<void()>& work);

}  // namespace sorvana::test
