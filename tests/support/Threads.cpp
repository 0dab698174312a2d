/*
 * Uses pthreads directly because std::thread offers no way to choose the stack size.
 */
#include "support/Threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace sorvana::test {

void onWorkerSizedStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // Passing the address of `work` is enough, as the join below keeps the caller here until the
    // thread ends.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace sorvana::test
