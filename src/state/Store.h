#pragma once
// The application's single state object. Lives on the main thread; every published property has
// its own change signal, emitted only when the value really changes.
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fileops/Executor.h"
#include "fileops/FileOp.h"
#include "fileops/ProductPlans.h"
#include "inventory/Model.h"
#include "l10n/L10n.h"
#include "platform/StopToken.h"
#include "related/Linker.h"
#include "state/CsvExport.h"
#include "state/ProjectUsage.h"
#include "state/Sidebar.h"

namespace sorvana::platform {
class FolderWatcher;
class PrivilegedRoute;
class Workspace;
class WorkspaceSubscription;
struct RunningApplication;
}  // namespace sorvana::platform

namespace sorvana {

class ActionRunner;
class ChangeWatch;

// What the Store needs from the world; tests hand in fakes.
struct StoreServices {
    std::shared_ptr<platform::Workspace> workspace;  // running applications
    // Default: Scanner::scanAll, remembering what it read. The token is asked to stop when the
    // Store goes (the window quits); what a stopped scan answers is never shown.
    std::function<std::vector<PluginBundle>(platform::StopToken)> scan;
    // The administrator route of the default perform, grant and revoke, and the user the access
    // rule is for. system() makes the real ones; without a route nothing runs as administrator,
    // without a user the one running the application is read.
    std::shared_ptr<platform::PrivilegedRoute> route;
    std::string user;
    std::function<bool()> isUnlocked;  // default: SystemAccess::isUnlocked for `user`
    // The actions' work; each runs on a background thread.
    // Default: the executor through `route`, journaling each batch ahead. One given here is
    // journaled afterwards.
    std::function<FileActions::BatchOutcome(const std::vector<FileOp>&)> perform;
    std::function<OpReport()> grant;   // SystemAccess::grant through `route` for `user`
    std::function<OpReport()> revoke;  // SystemAccess::revoke through `route` for `user`
    // Linker::links; its token is asked to stop when the search's owner goes.
    std::function<LinkResult(const PluginProduct&, const std::vector<PluginProduct>&, platform::StopToken)>
        links;
    std::function<bool(const std::string&)> exists;  // counts links; default: the file services
    std::function<std::string()> journalFile;        // default: Journal::defaultFile
    CsvExport::WriteFile writeFile;                  // default: writeFileExclusively, which never replaces
    // Watches the plug-in folders, and the project folders while projects are read, from start()
    // on, calling back on the main thread; none: changes made by other programs wait for a rescan
    // (the default; system() gives the platform's). One watcher is made for each.
    std::function<std::unique_ptr<platform::FolderWatcher>(std::function<void()> changed)> folderWatcher;
    // How long the plug-in folders must stay quiet after a change before it is rescanned for: an
    // installer or a Finder copy changes them many times in a row.
    static constexpr std::chrono::milliseconds kQuietInterval{500};
    std::chrono::milliseconds quietInterval = kQuietInterval;
    // Reads the project files below the folders, calling `progress` from any thread; none: projects
    // are never read (system() gives the cached project index of the configured home). The token is
    // asked to stop when the folders change during the scan and when the Store goes.
    using ProjectProgress = std::function<void(std::size_t done, std::size_t total)>;
    std::function<projects::IndexResult(const std::vector<std::string>& folders,
                                        const ProjectProgress& progress, platform::StopToken stop)>
        scanProjects;
    // Where projects are looked for until the user says otherwise; none: ~/Music and ~/Documents.
    std::optional<std::vector<std::string>> projectFolders;
    static StoreServices system();
};

struct DAW {
    const char* prefix;
    const char* name;
};
extern const std::vector<DAW> kDAWTable;

// Display names of the DAWs among the running applications, in their order, without duplicates.
std::vector<std::string> dawNames(const std::vector<platform::RunningApplication>& apps);

class Store : public QObject {
    Q_OBJECT

public:
    using Date = std::chrono::system_clock::time_point;

    explicit Store(StoreServices services, QObject* parent = nullptr);
    ~Store() override;

    // Lists the running DAWs, starts following launches and quits, starts watching the plug-in
    // folders and starts the first scan. Changes made by other programs lead to one rescan once the
    // folders are quiet; those that an action makes are left to the rescan the action starts.
    void start();

    void refreshDAWs();
    void rescan();
    // Reads the projects again (every plug-in scan ends with this); a request during a project scan
    // makes one more when it ends.
    void rescanProjects();
    void setProjectFolders(std::vector<std::string> folders);
    void setLanguage(AppLanguage language);

    // Actions: called on the main thread, they return at once; the work runs in the background,
    // then isWorking ends, the marks are cleared when asked, the report is published and a rescan
    // starts. Every batch that moved something is in the journal before its report is published.
    void perform(std::vector<FileOp> ops, bool clearMarks);
    void trashProducts(std::vector<PluginProduct> products, std::function<bool(const PluginBundle&)> filter,
                       bool includeLinked, bool forgetReceipts);
    // The bulk trash of a sidebar entry: the bundles `item` acts on, knowing their product. With
    // `shown`, the related items and receipts are the ones the confirmation listed, by product id
    // (a product missing there loses none of them), not a second, possibly different, search.
    void trashProducts(std::vector<PluginProduct> products, const SidebarItem& item, bool includeLinked,
                       bool forgetReceipts,
                       std::optional<std::map<std::string, LinkResult>> shown = std::nullopt);
    void unlockSystemFolders();
    void lockSystemFolders();
    void resetAUCache();
    // Puts back what the last batch that is not undone yet moved or trashed.
    void undoLast();

    // The sidebar's rules over the current inventory; computed afresh on every call.
    static bool matches(const PluginProduct& product, const SidebarItem& item) {
        return Sidebar::matches(product, item);
    }
    int count(const SidebarItem& item) const { return Sidebar::count(products_, item); }
    std::vector<VendorEntry> vendors() const { return Sidebar::vendors(products_); }
    // The positions in products() of the table's rows. The sort ranks of the inventory are made on
    // the first call after a scan and kept until the next, so a keystroke sorts only numbers.
    std::vector<std::size_t> rowIndices(const std::optional<SidebarItem>& entry, std::string_view search,
                                        const SortOrder& order) const;

    // The related items of a product among the current inventory, as the actions find them; the
    // function keeps its own share of the inventory, so it may run on any thread.
    // With `stop`, a search stops once it is asked (a detail replaced by the next selection).
    std::function<LinkResult(const PluginProduct&)> linkFinder(platform::StopToken stop = {}) const;

    // Marks: independent of the entry, the search and the table's selection.
    bool isMarked(const std::string& id) const { return marked_.count(id) != 0; }
    void setMarked(const std::string& id, bool marked);
    std::vector<PluginProduct> markedProducts() const { return Sidebar::markedProducts(products_, marked_); }

    // Writes the inventory to the file `choose` answers, on the main thread. Cancelling writes and
    // reports nothing; a failed write leaves the destination as it was and sets the report.
    void exportCSV(const CsvExport::ChooseFile& choose);

    const std::vector<PluginProduct>& products() const { return products_; }
    bool isScanning() const { return isScanning_; }
    bool isWorking() const;
    const std::optional<Date>& scanDate() const { return scanDate_; }
    const std::vector<std::string>& runningDAWs() const { return runningDAWs_; }
    const std::set<std::string>& marked() const { return marked_; }
    bool systemUnlocked() const { return systemUnlocked_; }
    bool hasSystemPlugins() const { return hasSystemPlugins_; }
    AppLanguage language() const { return language_; }
    const std::optional<OpReport>& report() const { return report_; }
    // The history holds a batch that is not put back yet; read by every scan, as every action
    // ends with one.
    bool canUndo() const { return canUndo_; }
    // The batch undo would put back, as of the last scan; read for the Undo command's title.
    const std::optional<JournalBatch>& undoable() const { return undoable_; }
    // What the last project scan found, matched against the products of its time. Every product's
    // projectCount follows it.
    const ProjectUsage& projectUsage() const { return projectUsage_; }
    bool isScanningProjects() const { return isScanningProjects_; }
    // Projects read and found by the running project scan; {0, 0} before it counted them.
    std::pair<std::size_t, std::size_t> projectProgress() const { return projectProgress_; }
    const std::vector<std::string>& projectFolders() const { return projectFolders_; }
    bool readsProjects() const { return static_cast<bool>(services_.scanProjects); }

    void setMarked(std::set<std::string> ids);
    void setReport(std::optional<OpReport> report);  // nothing: the report view was closed

signals:
    void productsChanged();
    void isScanningChanged();
    void isWorkingChanged();
    void scanDateChanged();
    void runningDAWsChanged();
    void markedChanged();
    void systemUnlockedChanged();
    void hasSystemPluginsChanged();
    void languageChanged();
    void reportChanged();
    void canUndoChanged();
    // After a scan's results are all published, or after a scan that failed and changed nothing.
    void scanFinished();
    void projectUsageChanged();
    void isScanningProjectsChanged();
    void projectProgressChanged();
    void projectFoldersChanged();
    // After a project scan's results are published, the product counts included.
    void projectScanFinished();

private:
    struct ScanResult;
    void startScan();
    void publish(ScanResult result);
    // Runs `step` once the event loop has had a turn of its own (its input and timers) after the
    // current step; never once the Store is gone. A queued call would run right behind this step.
    void afterThisStep(std::function<void()> step);
    void rewatchIfPending();
    // As rescanProjects; with `afterThisStepOnly` the reading starts a turn of the loop later.
    void requestProjectScan(bool afterThisStepOnly);
    void startProjectScan();
    // None: the scan was stopped, and what it read is not shown.
    void publishProjects(std::optional<ProjectUsage> usage);
    void setProjectProgress(std::pair<std::size_t, std::size_t> progress);
    std::vector<std::string> projectWatchFolders() const;
    void trashWith(std::vector<PluginProduct> products, FileActions::ProductBundleFilter filter,
                   bool includeLinked, bool forgetReceipts,
                   std::optional<std::map<std::string, LinkResult>> shown);

    StoreServices services_;
    std::vector<PluginProduct> products_;
    bool isScanning_ = false;
    bool rescanPending_ = false;   // asked for during a scan
    bool rewatchPending_ = false;  // the watches wait for the folders a scan just read
    std::optional<Date> scanDate_;
    std::vector<std::string> runningDAWs_;
    std::set<std::string> marked_;
    bool systemUnlocked_ = true;  // until the first scan knows better, the menu offers revoking
    bool hasSystemPlugins_ = false;
    AppLanguage language_;
    std::optional<OpReport> report_;
    bool canUndo_ = false;
    std::optional<JournalBatch> undoable_;
    ProjectUsage projectUsage_;
    bool isScanningProjects_ = false;
    bool projectRescanPending_ = false;
    std::pair<std::size_t, std::size_t> projectProgress_{0, 0};
    std::vector<std::string> projectFolders_;
    std::vector<std::unique_ptr<platform::WorkspaceSubscription>> observers_;
    mutable std::unique_ptr<SortRanks> sortRanks_;  // of products_; dropped when they change
    // A copy of products_ the linker's workers read, made on first use after each scan: with
    // thousands of bundles a copy per selected product would cost the detail its first frame.
    mutable std::shared_ptr<const std::vector<PluginProduct>> linkInventory_;
    // The runner pauses the watch while it works: made after it, it goes before it.
    std::unique_ptr<ChangeWatch> watch_;
    std::unique_ptr<ChangeWatch> projectWatch_;  // none while projects are never read
    std::unique_ptr<ActionRunner> actions_;
    // Of the running scans: asked to stop when the Store goes, so that quitting waits for no scan.
    platform::StopSource scanStop_;
    platform::StopSource projectStop_;
};

}  // namespace sorvana
