#pragma once
// Sizes of files and folders measured one after another in the background, so that a long list
// fills in row by row without keeping the disk busy with many walks at once.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvana::ui {

class SizeQueue : public QObject {
    Q_OBJECT
public:
    using Measure = std::function<std::int64_t(const std::string&)>;
    using OnSize = std::function<void(const std::string& path, std::int64_t size)>;

    // Without `measure`, the allocated size on disk.
    explicit SizeQueue(Measure measure = {}, QObject* parent = nullptr);

    // Measures `paths` in their order; `onSize` and then `onDone` run on the main thread. Starting
    // again, cancelling or destroying the queue means no result of the earlier list arrives.
    void start(std::vector<std::string> paths, OnSize onSize, std::function<void()> onDone = {});
    void cancel();
    bool isRunning() const { return running_; }

private:
    void next();

    Measure measure_;
    std::vector<std::string> paths_;
    std::size_t position_ = 0;
    OnSize onSize_;
    std::function<void()> onDone_;
    std::uint64_t generation_ = 0;
    bool running_ = false;
};

}  // namespace sorvana::ui
