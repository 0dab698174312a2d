#pragma once
// Runs the Store's actions: one piece of work at a time on the thread pool while the window shows
// it working, then, back on the main thread, the outcome published in a fixed order. Lives inside
// the Store, which hands in what an outcome changes there.
#include <QObject>
#include <functional>

#include "fileops/FileOp.h"

namespace sorvana {

class ChangeWatch;

class ActionRunner : public QObject {
    Q_OBJECT
public:
    // What an ended action changes in the Store, called in this order on the main thread.
    struct Ending {
        std::function<void()> clearMarks;
        std::function<void(OpReport)> report;
        std::function<void()> rescan;
    };

    ActionRunner(ChangeWatch& watch, Ending ending, QObject* parent = nullptr);

    bool isWorking() const { return isWorking_; }

    // Returns at once. Whatever `work` does, throwing included, the working state ends and a report
    // is published; the marks are cleared first when asked, and a rescan starts last.
    void run(std::function<OpReport()> work, bool clearMarks);

signals:
    void isWorkingChanged();

private:
    void finish(OpReport report, bool clearMarks);
    void setWorking(bool value);

    ChangeWatch& watch_;
    Ending ending_;
    bool isWorking_ = false;
};

}  // namespace sorvana
