#pragma once
// The leftovers view's state and rules, free of widgets: the groups of the last leftover scan with
// their sizes filling in, the ones the search leaves, the ticked items and receipts, the footer's
// sums, the confirmation and the clean-up it runs. Lives on the main thread, as long as the window:
// the results outlast the view, and the next inventory replaces them with a scan of its own.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/StopToken.h"
#include "related/LeftoverScanner.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class SizeQueue;

class LeftoversModel : public QObject {
    Q_OBJECT
public:
    using Scan =
        std::function<std::vector<LeftoverGroup>(const std::vector<PluginProduct>&, platform::StopToken)>;
    using Measure = std::function<std::int64_t(const std::string&)>;

    // `scan` runs on a worker thread, its token asked to stop when the model goes (the window
    // quits); `measure` (default: the allocated size) on another, one path at a time.
    explicit LeftoversModel(Store& store, Scan scan = LeftoverScanner::scan, Measure measure = {},
                            QObject* parent = nullptr);
    ~LeftoversModel() override;

    // noMatch: there are groups, but the search leaves none of them.
    enum class Content { fresh, scanning, nothing, noMatch, groups };
    Content content() const;

    const std::vector<LeftoverGroup>& groups() const { return groups_; }
    bool scanning() const { return scanning_; }
    bool scanned() const { return scanned_; }
    const std::set<std::string>& checked() const { return checked_; }
    const std::set<std::string>& forget() const { return forget_; }
    bool confirm() const { return confirm_; }
    bool measuring() const { return measuring_; }

    void setChecked(const std::string& id, bool on);
    void setForget(const std::string& pkg, bool on);

    // How many of a group's items are ticked; none for a group without items. Its receipt plays no
    // part: forgetting one cannot be undone, so it is always a choice of its own. Nor does the
    // user's own work (holdsUserWork): all is every other item ticked.
    enum class GroupTicks { none, some, all };
    GroupTicks groupTicks(std::size_t group) const;
    // Ticks every item of the group but the user's own work, which only a tick of its own takes;
    // unticks every item.
    void setGroupChecked(std::size_t group, bool on);

    // The window's search text: the groups whose title or package contains it are shown, in their
    // order; the ticks stay, shown or not, as the table's marks do.
    void setFilter(std::string text);
    const std::vector<std::size_t>& shownGroups() const { return shown_; }

    // The ticked items in the order of the groups, a path ticked in two groups only once.
    std::vector<LinkedItem> selectedItems() const;
    // Only what has been measured counts.
    std::int64_t selectedSize() const;

    bool canScan() const;
    bool canCleanUp() const;
    std::string scanButtonText() const;
    std::string summary() const;  // "2 items · 1.5 MB · 1 receipt"; nothing before the first scan

    struct Confirmation {
        std::string title;
        std::string message;
        std::string confirm;
        std::string cancel;
    };
    Confirmation confirmation() const;  // in the current language, with the current sums

    // Starts a leftover scan of the Store's products unless one is running.
    void scan();
    // The clean-up button: asks first.
    void askCleanUp();
    // The alert closed; the clean-up runs only when confirmed.
    void answer(bool confirmed);
    // What the clean-up hands to the Store: the ticked items to the Trash, then the ticked receipts.
    std::vector<FileOp> cleanUpOps() const;

signals:
    void contentChanged();  // scanning, scanned, or whether the Store scans
    void groupsChanged();   // a scan's result replaced them, and the ticks are empty
    void shownChanged();    // the search changed which groups are shown
    void sizeMeasured(const std::string& path);
    void ticksChanged();
    void confirmChanged();

private:
    void finishScan(std::uint64_t generation, std::optional<std::vector<LeftoverGroup>> groups);
    void measureSizes();
    void applySize(std::uint64_t generation, const std::string& path, std::int64_t size);
    void setConfirm(bool value);
    void updateShown();

    Store& store_;
    Scan scan_;
    SizeQueue* sizes_;
    std::vector<LeftoverGroup> groups_;
    bool scanning_ = false;
    bool scanned_ = false;
    bool measuring_ = false;
    bool confirm_ = false;
    std::set<std::string> checked_;
    std::set<std::string> forget_;
    std::string filter_;
    std::vector<std::size_t> shown_;  // positions in groups_
    // Counts the scans: a size belongs to the groups of the scan it was measured for.
    std::uint64_t generation_ = 0;
    platform::StopSource scanStop_;  // of the running scan
};

}  // namespace sorvana::ui
