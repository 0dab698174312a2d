#pragma once
// The longest time the event loop went without running a 1 ms timer while the watch ran: what the
// user sees as a frozen window. A step of the main thread longer than a frame (16 ms) shows here.
// On a busy machine the wait also holds the time the thread waited for a processor, so the main
// thread's own CPU time between two ticks is kept too: the cost of the longest step itself.
#include <time.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace sorvana::bench {

class LoopWatch : public QObject {
public:
    LoopWatch() {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed(), cpu = threadCpuNs();
            if (last_ >= 0) {
                longest_ = std::max(longest_, now - last_);
                longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            }
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start() {
        longest_ = longestCpu_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    // Milliseconds: the longest wait and the most CPU the main thread spent between two ticks.
    double longestMs() const { return double(longest_) / 1e6; }
    double longestCpuMs() const { return double(longestCpu_) / 1e6; }
    double stop() {
        timer_.stop();
        return longestMs();
    }

private:
    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1, longest_ = 0, lastCpu_ = 0, longestCpu_ = 0;
};

}  // namespace sorvana::bench
