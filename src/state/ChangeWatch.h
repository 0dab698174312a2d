#pragma once
// Follows a set of folders (the plug-in folders, the project folders) for changes made by other
// programs (an installer, a Finder copy, a DAW saving) and asks for one rescan once they have been
// quiet for a while. Lives on the main thread, inside the Store; while an action runs the plug-in
// watch is paused, as the action rescans for its own moves.
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace sorvana::platform {
class FolderWatcher;
}

namespace sorvana {

class ChangeWatch : public QObject {
    Q_OBJECT
public:
    using MakeWatcher =
        std::function<std::unique_ptr<platform::FolderWatcher>(std::function<void()> changed)>;

    using Folders = std::function<std::vector<std::string>()>;

    // Without `make` nothing is watched and nothing is ever asked for. `folders` is asked again at
    // every start and rewatch.
    ChangeWatch(MakeWatcher make, Folders folders, std::chrono::milliseconds quietInterval,
                std::function<void()> rescan, QObject* parent = nullptr);
    ~ChangeWatch() override;

    // Arms the watcher on the folders, once; before the first scan, so that nothing
    // changed between the two goes unseen.
    void start();
    // After every scan: folders made or removed since the last look are watched, or waited for.
    void rewatch();

    // An action starts: what changed before it is seen by the rescan that ends it, and its own
    // moves are no one else's business.
    void pause();
    // The action's results are published: its notices are all queued by now, so they are dropped,
    // and whatever is noticed from here on happened after its rescan started.
    void resume();

private:
    void changed();
    void quiet();

    MakeWatcher make_;
    Folders folders_;
    std::chrono::milliseconds quietInterval_;
    std::function<void()> rescan_;
    std::unique_ptr<platform::FolderWatcher> watcher_;
    QTimer* quietTimer_;  // runs from a change until the folders were quiet long enough
    std::chrono::steady_clock::time_point burstStart_;
    bool paused_ = false;
};

}  // namespace sorvana
