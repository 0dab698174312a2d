#pragma once
// Named pipes as outside input: a reader that opens one without a writer waits for ever, so the
// work under test runs on its own thread. When it is still waiting after a generous pause the test
// fails, and each pipe is given a writer, which releases the reader so that the run still ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace sorvana::test {

template <class Work>
auto finishDespitePipes(Work work, const std::vector<std::string>& pipes) {
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting on a named pipe";
        for (const std::string& pipe : pipes) {
            int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }
    return result.get();
}

}  // namespace sorvana::test
