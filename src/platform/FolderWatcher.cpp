#include "platform/FolderWatcher.h"

#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <set>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/FolderEvents.h"
#include "platform/PathText.h"
#include "platform/Text.h"

namespace sorvana::platform {

namespace {

// Where one asked-for folder stands on disk, and so what watches it needs.
struct Arm {
    bool looked = false;  // false: not looked at yet, so neither present nor missing
    bool present = false;
    std::string waitAt;              // missing: its nearest existing parent
    std::vector<std::string> inner;  // present: the folders inside it that are watched too
    bool operator==(const Arm&) const = default;
};

bool isFolder(const std::string& path) {
    return fs::isDirectory(path).value_or(false);
}

// Most entries of a plug-in folder are bundles: their extension answers without asking the system.
bool knownPackageName(const std::string& path) {
    const std::string extension = text::asciiLowered(path::extension(path));
    if (extension.empty()) return false;
    const auto& known = fs::packageExtensions();
    return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
        return text::asciiLowered(candidate) == extension;
    });
}

Arm armFor(const std::string& folder) {
    Arm arm;
    arm.looked = true;
    if (isFolder(folder)) {
        arm.present = true;
        // Read through the folder's handle, one level, by the listing's own types where it tells
        // them: a plug-in folder of thousands of bundles costs no look at each of them, and this
        // runs on the main thread after every scan. Links are not entered, as the scan does not
        // enter them; hidden items are left out.
        if (const auto open = fs::OpenFolder::open(folder, true))
            fs::enumerate(*open, 1, {.skipHidden = true}, [&](const fs::EnumEntry& e) {
                if (e.info && e.info->type == fs::FileType::directory && !knownPackageName(e.path) &&
                    !fs::isPackage(e.path).value_or(true))
                    arm.inner.push_back(e.path);
                return fs::Visit::skipDescendants;
            });
        return arm;
    }
    for (std::string at(path::parent(folder)); !at.empty(); at = std::string(path::parent(at))) {
        if (isFolder(at)) {
            arm.waitAt = at;
            break;
        }
        if (at == "/") break;
    }
    return arm;
}

class KernelWatcher final : public FolderWatcher {
public:
    KernelWatcher(std::function<void()> changed, std::unique_ptr<detail::FolderEvents> events)
        : changed_(std::move(changed)), events_(std::move(events)) {
        if (!changed_) events_.reset();  // nobody to tell: nothing to watch
        if (!events_) return;
        notifier_ = std::make_unique<QSocketNotifier>(events_->descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { handle(true); });
    }

    void watch(const std::vector<std::string>& folders) override {
        if (!events_) return;
        std::vector<Arm> arms(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            auto known = std::find(wanted_.begin(), wanted_.end(), folders[i]);
            if (known != wanted_.end()) arms[i] = arms_[known - wanted_.begin()];
        }
        wanted_ = folders;
        arms_ = std::move(arms);
        std::vector<std::size_t> all(wanted_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        // A folder that appeared or went since the last look may have done so after the caller's own
        // look, and its notice would now go to a watch that is no longer there: it is told, later.
        if (rearm(std::move(all)))
            QMetaObject::invokeMethod(
                notifier_.get(), [this] { changed_(); }, Qt::QueuedConnection);
    }

    void absorbPending() override {
        if (events_) handle(false);
    }

private:
    void handle(bool report) {
        const std::vector<detail::FolderNotice> notices = events_->take();
        if (notices.empty()) return;
        std::set<std::string> touched, gone;
        for (const auto& notice : notices) {
            touched.insert(notice.folder);
            if (!notice.gone) continue;
            gone.insert(notice.folder);
            watched_.erase(notice.folder);  // the kernel's watch has ended
        }
        bool changed = false;
        std::vector<std::size_t> again;
        for (std::size_t i = 0; i < wanted_.size(); ++i) {
            const Arm& arm = arms_[i];
            const bool own = touched.count(wanted_[i]) != 0;
            const auto innerIn = [&](const std::set<std::string>& set) {
                return std::any_of(arm.inner.begin(), arm.inner.end(),
                                   [&](const std::string& f) { return set.count(f) != 0; });
            };
            if ((own && arm.present) || innerIn(touched)) changed = true;
            // Entries of a waiting place change for reasons of their own: only a folder that appeared
            // counts, which the new look tells.
            if (own || touched.count(arm.waitAt) || innerIn(gone)) again.push_back(i);
        }
        if (rearm(std::move(again))) changed = true;
        if (changed && report) changed_();
    }

    // Looks at the given folders again and brings the watches in line; true when one of them
    // appeared or went.
    bool rearm(std::vector<std::size_t> indices) {
        bool presenceChanged = false;
        // A folder made between the look and the new watch would never be noticed: where a watch is
        // new, look once more, until the picture holds.
        for (int round = 0; round < 4 && !indices.empty(); ++round) {
            for (std::size_t i : indices) {
                Arm fresh = armFor(wanted_[i]);
                if (arms_[i].looked && fresh.present != arms_[i].present) presenceChanged = true;
                arms_[i] = std::move(fresh);
            }
            const std::set<std::string> fresh = apply();
            std::vector<std::size_t> next;
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                const Arm& arm = arms_[i];
                const bool uses = fresh.count(wanted_[i]) || fresh.count(arm.waitAt) ||
                                  std::any_of(arm.inner.begin(), arm.inner.end(),
                                              [&](const std::string& f) { return fresh.count(f) != 0; });
                if (uses && armFor(wanted_[i]) != arm) next.push_back(i);
            }
            indices = std::move(next);
        }
        return presenceChanged;
    }

    // Answers the folders whose watch was newly tried.
    std::set<std::string> apply() {
        std::set<std::string> needed;
        for (std::size_t i = 0; i < wanted_.size(); ++i) {
            const Arm& arm = arms_[i];
            if (arm.present) {
                needed.insert(wanted_[i]);
                needed.insert(arm.inner.begin(), arm.inner.end());
            } else if (!arm.waitAt.empty()) {
                needed.insert(arm.waitAt);
            }
        }
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (needed.count(*it)) {
                ++it;
            } else {
                events_->remove(*it);
                it = watched_.erase(it);
            }
        }
        std::set<std::string> tried;
        for (const std::string& folder : needed) {
            if (watched_.count(folder)) continue;
            tried.insert(folder);
            if (events_->add(folder)) watched_.insert(folder);
        }
        return tried;
    }

    std::function<void()> changed_;
    std::unique_ptr<detail::FolderEvents> events_;
    std::unique_ptr<QSocketNotifier> notifier_;  // destroyed first: no call reaches a closed queue
    std::vector<std::string> wanted_;
    std::vector<Arm> arms_;          // one per wanted folder
    std::set<std::string> watched_;  // what events_ watches
};

}  // namespace

std::unique_ptr<FolderWatcher> makeFolderWatcher(std::function<void()> changed) {
    return std::make_unique<KernelWatcher>(std::move(changed), detail::makeFolderEvents());
}

}  // namespace sorvana::platform
