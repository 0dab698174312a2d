#pragma once
// The leftovers view's state and rules, free of widgets: the groups of the last leftover scan with
// their sizes filling in, the ticked items and receipts, the footer's sums, the confirmation and
// the clean-up it runs. Lives on the main thread, as long as its view.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "related/LeftoverScanner.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class SizeQueue;

class LeftoversModel : public QObject {
    Q_OBJECT
public:
    using Scan = std::function<std::vector<LeftoverGroup>(const std::vector<PluginProduct>&)>;
    using Measure = std::function<std::int64_t(const std::string&)>;

    // `scan` runs on a worker thread; `measure` (default: the allocated size) on another, one path
    // at a time.
    explicit LeftoversModel(Store& store, Scan scan = LeftoverScanner::scan, Measure measure = {},
                            QObject* parent = nullptr);
    ~LeftoversModel() override;

    enum class Content { fresh, scanning, nothing, groups };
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

    // The ticked items in the order of the groups, a path ticked in two groups only once.
    std::vector<LinkedItem> selectedItems() const;
    // Only what has been measured counts.
    std::int64_t selectedSize() const;

    bool canScan() const;
    bool canCleanUp() const;
    std::string scanButtonText() const;
    std::string summary() const;  // "2 items · 1.5 MB · 1 receipt"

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
    void sizeMeasured(const std::string& path);
    void ticksChanged();
    void confirmChanged();

private:
    void finishScan(std::uint64_t generation, std::optional<std::vector<LeftoverGroup>> groups);
    void measureSizes();
    void applySize(std::uint64_t generation, const std::string& path, std::int64_t size);
    void setConfirm(bool value);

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
    // Counts the scans: a size belongs to the groups of the scan it was measured for.
    std::uint64_t generation_ = 0;
};

}  // namespace sorvana::ui
