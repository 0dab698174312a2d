#include "state/Store.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <utility>

#include "fileops/Journal.h"
#include "fileops/Privileged.h"
#include "fileops/ProductPlans.h"
#include "fileops/SystemAccess.h"
#include "fileops/Undo.h"
#include "inventory/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/FolderWatcher.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/PrivilegedRoute.h"
#include "platform/Text.h"
#include "platform/Workspace.h"
#include "projects/ProjectIndex.h"
#include "related/Paths.h"
#include "state/ActionRunner.h"
#include "state/Background.h"
#include "state/ChangeWatch.h"

namespace sorvana {

// The prefixes must be lower case, because dawNames lowers the identifier before it compares. They
// match from the start and leave the rest open, so "com.bitwig." covers whatever follows the dot.
const std::vector<DAW> kDAWTable = {
    {"com.ableton.live", "Ableton Live"},
    {"com.apple.logic10", "Logic Pro"},
    {"com.apple.mainstage", "MainStage"},
    {"com.apple.garageband", "GarageBand"},
    {"com.bitwig.", "Bitwig Studio"},
    {"com.avid.protools", "Pro Tools"},
    {"com.cockos.reaper", "REAPER"},
    {"com.image-line.flstudio", "FL Studio"},
    {"com.presonus.studioone", "Studio One"},
    {"com.steinberg.cubase", "Cubase"},
    {"com.renoise.", "Renoise"},
    {"com.native-instruments.maschine", "Maschine"},
    {"com.native-instruments.kontakt", "Kontakt"},
    {"com.cycling74.max", "Max"},
};

// The names come in the order of the running applications. Two applications matching the same row
// give its name once.
std::vector<std::string> dawNames(const std::vector<platform::RunningApplication>& apps) {
    std::vector<std::string> names;
    for (const auto& app : apps) {
        if (app.bundleIdentifier.empty()) continue;
        const std::string id = platform::text::toLower(app.bundleIdentifier);
        for (const DAW& daw : kDAWTable)
            if (id.rfind(daw.prefix, 0) == 0 &&
                std::find(names.begin(), names.end(), daw.name) == names.end())
                names.emplace_back(daw.name);
    }
    return names;
}

StoreServices StoreServices::system() {
    StoreServices s;
    s.workspace = platform::systemWorkspace();
    s.folderWatcher = &platform::makeFolderWatcher;
    s.route = platform::systemPrivilegedRoute();
    s.user = SystemAccess::user();
    s.scanProjects = [](const std::vector<std::string>& folders, const ProjectProgress& progress,
                        platform::StopToken stop) {
        projects::IndexOptions options;
        options.folders = folders;
        options.cacheFile = projects::defaultCacheFile();
        options.progress = progress;
        options.stop = std::move(stop);
        return projects::scanProjects(options);
    };
    return s;
}

struct Store::ScanResult {
    std::vector<PluginProduct> products;
    // Made with them on the worker, so that neither the first keystroke nor the first selection
    // after a scan pays for them on the main thread.
    std::shared_ptr<SortRanks> ranks;  // shared: a result is copied on its way to the main thread
    // A snapshot that link searches can go on reading after a later scan has replaced products_.
    std::shared_ptr<const std::vector<PluginProduct>> linkInventory;
    bool unlocked = true;
    bool hasSystem = false;
    bool canUndo = false;
    std::optional<JournalBatch> undoable;
    bool failed = false;  // the scan threw: nothing above is known
};

namespace {

template <class T>
void freeInBackground(T old) {
    auto bin = std::make_shared<T>(std::move(old));
    QThreadPool::globalInstance()->start([bin = std::move(bin)]() mutable { bin.reset(); });
}

// Tells whether the field changed, so that a setter can stay silent when it did not. An equal
// value leaves the field untouched.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}  // namespace

Store::Store(StoreServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), language_(L10n::choice()) {
    // Rescans read again only what changed since the last one.
    if (!services_.scan)
        services_.scan = [memory = std::make_shared<Scanner::ScanMemory>(Scanner::defaultMemoryFile())](
                             platform::StopToken stop) {
            return Scanner::scanAll(memory.get(), std::move(stop));
        };
    if (!services_.route) services_.route = Privileged::unavailableRoute();
    if (services_.user.empty()) services_.user = SystemAccess::user();
    if (!services_.isUnlocked)
        services_.isUnlocked = [user = services_.user] { return SystemAccess::isUnlocked(user); };
    if (!services_.grant)
        services_.grant = [route = services_.route, user = services_.user] {
            return SystemAccess::grant(*route, user);
        };
    if (!services_.revoke)
        services_.revoke = [route = services_.route, user = services_.user] {
            return SystemAccess::revoke(*route, user);
        };
    if (!services_.links)
        services_.links = [](const PluginProduct& p, const std::vector<PluginProduct>& inventory,
                             platform::StopToken stop) {
            return Linker::links(p, inventory, std::move(stop));
        };
    if (!services_.exists) services_.exists = [](const std::string& p) { return platform::fs::exists(p); };
    if (!services_.journalFile) services_.journalFile = &Journal::defaultFile;
    if (!services_.writeFile) services_.writeFile = &platform::fs::writeFileExclusively;
    projectFolders_ = services_.projectFolders ? *services_.projectFolders : projects::defaultFolders();
    watch_ = std::make_unique<ChangeWatch>(services_.folderWatcher, &Paths::pluginRootPaths,
                                           services_.quietInterval, [this] { rescan(); });
    // Only while projects are read: a saved song is no reason to read anything otherwise.
    if (services_.scanProjects)
        projectWatch_ = std::make_unique<ChangeWatch>(
            services_.folderWatcher, [this] { return projectWatchFolders(); }, services_.quietInterval,
            [this] { rescanProjects(); });
    actions_ = std::make_unique<ActionRunner>(
        *watch_, ActionRunner::Ending{[this] { setMarked({}); },
                                      [this](OpReport report) { setReport(std::move(report)); },
                                      [this] { rescan(); }});
    connect(actions_.get(), &ActionRunner::isWorkingChanged, this, &Store::isWorkingChanged);
}

// The subscriptions stop their callbacks before they go. The pool is waited for when the
// application ends: a scan left running would keep the process alive without a window. An action
// is never stopped half-way; it runs to its end.
Store::~Store() {
    scanStop_.requestStop();
    projectStop_.requestStop();
}

void Store::start() {
    refreshDAWs();
    if (services_.workspace) {
        // The Store may be gone by the time the workspace calls, so the callback holds a guard and
        // not `this`.
        QPointer<Store> guard(this);
        // The workspace calls back on a thread of its own; the refresh runs later, on the main thread.
        observers_.push_back(services_.workspace->observe(
            [guard] { onMainThread(guard, [](Store& s) { s.refreshDAWs(); }); }));
    }
    // The watches start ahead of the first scan, so that a change made while it runs can still ask
    // for another.
    watch_->start();
    if (projectWatch_) projectWatch_->start();
    rescan();
}

bool Store::isWorking() const {
    return actions_->isWorking();
}

void Store::refreshDAWs() {
    if (!services_.workspace) return;
    // An application that adds no known name leaves the list equal, and no signal goes out.
    if (assign(runningDAWs_, dawNames(services_.workspace->runningApplications()))) emit runningDAWsChanged();
}

void Store::rescan() {
    if (isScanning_) {
        // Run once more when this scan ends: what changed meanwhile (the language, an action's
        // result) would otherwise never reach the products. Any number of requests make one scan.
        rescanPending_ = true;
        return;
    }
    // Set before the signal: a slot that answers by calling rescan then leaves a pending request
    // instead of starting a second scan.
    isScanning_ = true;
    emit isScanningChanged();
    startScan();
}

void Store::startScan() {
    // The watches stand before a scan reads the folders, so that nothing slips between the two.
    rewatchIfPending();
    auto scan = services_.scan;
    auto isUnlocked = services_.isUnlocked;
    auto journalFile = services_.journalFile;
    auto exists = services_.exists;
    // Only what the counts are made of: the matched projects stay on the main thread.
    ProjectUsage counts;
    counts.byProduct = projectUsage_.byProduct;
    counts.anyRead = projectUsage_.anyRead;
    runInBackground(
        this,
        [scan, isUnlocked, journalFile, exists, counts = std::move(counts), stop = scanStop_.token()] {
            // One left unanswered would keep the Store scanning for ever: a failure is an outcome too.
            ScanResult result;
            try {
                std::vector<PluginBundle> bundles = scan(stop);
                if (stop.stopRequested()) {
                    result.failed = true;
                    return result;
                }
                result.hasSystem = std::any_of(bundles.begin(), bundles.end(), [](const PluginBundle& b) {
                    return b.scope == PluginScope::system;
                });
                result.products = Scanner::group(bundles);
                // Ranked with the project counts they will be shown with.
                applyProjectCounts(result.products, counts);
                result.ranks = std::make_shared<SortRanks>(result.products, L10n::current());
                result.linkInventory = std::make_shared<const std::vector<PluginProduct>>(result.products);
                result.unlocked = isUnlocked();
                // The batch the action will reach, as it will look at the disk.
                const Undo::Recorder recorder{{}, journalFile, exists};
                if (std::optional<Undo::Next> next = Undo::nextUndo(recorder))
                    result.undoable = std::move(next->batch);
                result.canUndo = result.undoable.has_value();
            } catch (...) {
                platform::log::caught(platform::log::Area::state, "the scan failed");
                result = ScanResult{};
                result.failed = true;
            }
            return result;
        },
        [this](ScanResult result) { publish(std::move(result)); });
}

void Store::afterThisStep(std::function<void()> step) {
    QTimer::singleShot(std::chrono::milliseconds(1), this, std::move(step));
}

void Store::rewatchIfPending() {
    if (std::exchange(rewatchPending_, false)) watch_->rewatch();
}

void Store::publish(ScanResult result) {
    const bool again = std::exchange(rescanPending_, false);
    // What follows the results (looking at every plug-in folder again for the watches, copying the
    // products for the project scan) waits for turns of the event loop of its own: at thousands of
    // bundles, one step doing all of it would hold the window for more than a frame.
    rewatchPending_ = true;
    afterThisStep([this] { rewatchIfPending(); });
    bool productsDiffer = false, marksDiffer = false, unlockedDiffers = false, systemDiffers = false,
         undoDiffers = false;
    // A failed scan leaves the inventory as it was rather than showing an empty one.
    if (!result.failed) {
        // The last counts stand until the projects are matched against the new inventory.
        // Projects read meanwhile change the counts, and with them the worker's ranks.
        if (applyProjectCounts(result.products, projectUsage_)) result.ranks.reset();
        productsDiffer = products_ != result.products;
        if (productsDiffer) {
            // Thousands of products hold hundreds of thousands of strings: the old ones are freed
            // on a worker, not in the step that shows the new ones.
            freeInBackground(std::exchange(products_, std::move(result.products)));
            if (result.ranks)
                sortRanks_ = std::make_unique<SortRanks>(std::move(*result.ranks));
            else
                sortRanks_.reset();
            linkInventory_ = std::move(result.linkInventory);
        }
        std::set<std::string> kept;
        for (const auto& id : marked_)
            if (std::any_of(products_.begin(), products_.end(),
                            [&](const PluginProduct& p) { return p.id == id; }))
                kept.insert(id);
        marksDiffer = assign(marked_, std::move(kept));
        unlockedDiffers = assign(systemUnlocked_, result.unlocked);
        systemDiffers = assign(hasSystemPlugins_, result.hasSystem);
        undoDiffers = assign(canUndo_, result.canUndo);
        undoDiffers = assign(undoable_, std::move(result.undoable)) || undoDiffers;
        scanDate_ = std::chrono::system_clock::now();
    }
    // With a scan still to come, scanning goes on without a break.
    isScanning_ = again;

    // Emitted after every value is in place, so a view reacting to one sees all of them.
    if (productsDiffer) emit productsChanged();
    if (marksDiffer) emit markedChanged();
    if (unlockedDiffers) emit systemUnlockedChanged();
    if (systemDiffers) emit hasSystemPluginsChanged();
    if (undoDiffers) emit canUndoChanged();
    if (!again) emit isScanningChanged();
    if (!result.failed) emit scanDateChanged();
    emit scanFinished();
    if (again)
        startScan();
    else if (!result.failed)
        requestProjectScan(true);
}

std::vector<std::string> Store::projectWatchFolders() const {
    // The watcher sees a folder and the folders directly inside it: the folders that hold the
    // projects found are watched too, or a song saved three levels down would go unseen.
    std::vector<std::string> folders = projectFolders_;
    // Starts with the chosen folders so that none is listed twice. With "/Songs" chosen and
    // projects in "/Songs" and "/Songs/x/y", the result is these two folders, however many
    // projects each holds.
    std::set<std::string> seen(folders.begin(), folders.end());
    for (const projects::MatchedProject& p : projectUsage_.projects) {
        std::string parent(platform::path::parent(p.file.path));
        // The set takes its copy before the string is moved into the list, so the test has to come
        // first.
        if (!parent.empty() && seen.insert(parent).second) folders.push_back(std::move(parent));
    }
    return folders;
}

void Store::setProjectFolders(std::vector<std::string> folders) {
    if (!assign(projectFolders_, std::move(folders))) return;
    // What the running scan reads is of the old folders: the one requested below replaces it.
    if (isScanningProjects_) projectStop_.requestStop();
    if (projectWatch_) projectWatch_->rewatch();
    emit projectFoldersChanged();
    rescanProjects();
}

void Store::rescanProjects() {
    requestProjectScan(false);
}

void Store::requestProjectScan(bool afterThisStepOnly) {
    if (!services_.scanProjects) return;
    if (isScanningProjects_) {
        projectRescanPending_ = true;
        return;
    }
    // Scanning from now on, even when the work itself waits for the next turn of the loop.
    isScanningProjects_ = true;
    emit isScanningProjectsChanged();
    if (afterThisStepOnly)
        afterThisStep([this] { startProjectScan(); });
    else
        startProjectScan();
}

void Store::startProjectScan() {
    if (projectStop_.stopRequested()) projectStop_ = platform::StopSource();
    setProjectProgress({0, 0});
    // Workers report after every file; one queued call at a time carries the latest figures.
    struct Progress {
        std::atomic<std::size_t> done{0}, total{0};
        std::atomic<bool> posted{false};
    };
    auto progress = std::make_shared<Progress>();
    QPointer<Store> guard(this);
    StoreServices::ProjectProgress report = [progress, guard](std::size_t done, std::size_t total) {
        progress->done = done;
        progress->total = total;
        if (progress->posted.exchange(true)) return;
        onMainThread(guard, [progress](Store& s) {
            progress->posted = false;
            if (s.isScanningProjects_) s.setProjectProgress({progress->done.load(), progress->total.load()});
        });
    };
    runInBackground(
        this,
        [scan = services_.scanProjects, folders = projectFolders_, products = products_, report,
         stop = projectStop_.token()]() -> std::optional<ProjectUsage> {
            try {
                projects::IndexResult found = scan(folders, report, stop);
                if (stop.stopRequested()) return std::nullopt;
                return makeProjectUsage(found.projects, products);
            } catch (...) {
                platform::log::caught(platform::log::Area::state, "the project scan failed");
                return ProjectUsage{};
            }
        },
        [this](std::optional<ProjectUsage> usage) { publishProjects(std::move(usage)); });
}

void Store::publishProjects(std::optional<ProjectUsage> usage) {
    const bool again = std::exchange(projectRescanPending_, false);
    if (!usage) {
        // Only a change of folders stops a scan while the Store lives, and it asked for the next.
        isScanningProjects_ = again;
        if (again) return startProjectScan();
        setProjectProgress({0, 0});
        emit isScanningProjectsChanged();
        return;
    }
    projectUsage_ = std::move(*usage);
    if (projectWatch_) projectWatch_->rewatch();
    const bool countsDiffer = applyProjectCounts(products_, projectUsage_);
    if (countsDiffer) sortRanks_.reset();
    isScanningProjects_ = again;
    if (countsDiffer) emit productsChanged();
    emit projectUsageChanged();
    if (!again) {
        setProjectProgress({0, 0});
        emit isScanningProjectsChanged();
    }
    emit projectScanFinished();
    if (again) startProjectScan();
}

void Store::setProjectProgress(std::pair<std::size_t, std::size_t> progress) {
    if (assign(projectProgress_, progress)) emit projectProgressChanged();
}

void Store::setLanguage(AppLanguage language) {
    if (language == language_) return;
    // Comes before the signal and the scan: listeners and the worker read the current language
    // from L10n.
    L10n::set(language);
    language_ = language;
    emit languageChanged();
    rescan();
}

namespace {

// The functions put into the recorder capture copies, so it does not depend on how long `services`
// lives.
Undo::Recorder recorderOf(const StoreServices& services) {
    Undo::Recorder recorder{{}, services.journalFile, services.exists};
    // A supplied `perform` takes the place of the real file steps and is not given the journal
    // sink. Otherwise the steps run through the route, with the sink passed on.
    if (services.perform)
        recorder.perform = [perform = services.perform](const std::vector<FileOp>& ops,
                                                        const FileActions::JournalSink&) {
            return perform(ops);
        };
    else
        recorder.perform = [route = services.route](const std::vector<FileOp>& ops,
                                                    const FileActions::JournalSink& sink) {
            return FileActions::performRecorded(ops, FileSteps::system(route), sink);
        };
    return recorder;
}

}  // namespace

void Store::perform(std::vector<FileOp> ops, bool clearMarks) {
    if (ops.empty()) return;
    // Reads products_, so it has to happen here and not in the job.
    FileActions::attachSeen(ops, products_);
    StoreServices services = services_;
    actions_->run(
        [services, ops = std::move(ops)] { return Undo::performAndRecord(recorderOf(services), ops); },
        clearMarks);
}

void Store::trashProducts(std::vector<PluginProduct> products,
                          std::function<bool(const PluginBundle&)> filter, bool includeLinked,
                          bool forgetReceipts) {
    FileActions::ProductBundleFilter byBundle;
    // A missing filter stays an empty function. Wrapped, it would look present and throw when
    // called.
    if (filter)
        byBundle = [filter = std::move(filter)](const PluginProduct&, const PluginBundle& b) {
            return filter(b);
        };
    // No links were shown to the caller, so the job searches for them itself.
    trashWith(std::move(products), std::move(byBundle), includeLinked, forgetReceipts, std::nullopt);
}

// With `shown`, the action keeps to the link results handed in and makes no search of its own,
// even if the inventory has changed since.
void Store::trashProducts(std::vector<PluginProduct> products, const SidebarItem& item, bool includeLinked,
                          bool forgetReceipts, std::optional<std::map<std::string, LinkResult>> shown) {
    trashWith(std::move(products), item.productBundleFilter(), includeLinked, forgetReceipts,
              std::move(shown));
}

void Store::trashWith(std::vector<PluginProduct> products, FileActions::ProductBundleFilter filter,
                      bool includeLinked, bool forgetReceipts,
                      std::optional<std::map<std::string, LinkResult>> shown) {
    if (products.empty()) return;
    StoreServices services = services_;
    // Fetched before the job starts, because it may have to fill linkInventory_, which belongs to
    // the main thread.
    std::function<LinkResult(const PluginProduct&)> find = linkFinder();
    actions_->run(
        [services, find = std::move(find), products = std::move(products), filter = std::move(filter),
         includeLinked, forgetReceipts, shown = std::move(shown)] {
            auto links = [&](const PluginProduct& p) {
                if (!shown) return find(p);
                auto known = shown->find(p.id);
                // A product absent from `shown` gets an empty result instead of a search. With
                // links given for a and the products a and b, b goes without linked files.
                return known == shown->end() ? LinkResult{} : known->second;
            };
            std::vector<FileOp> ops =
                FileActions::productTrashOps(products, filter, includeLinked, forgetReceipts, links);
            // Uses the products handed in, as the job cannot read products_ while the main thread
            // may replace it.
            FileActions::attachSeen(ops, products);
            return Undo::performAndRecord(recorderOf(services), ops);
        },
        true);
}

std::function<LinkResult(const PluginProduct&)> Store::linkFinder(platform::StopToken stop) const {
    if (!linkInventory_) linkInventory_ = std::make_shared<const std::vector<PluginProduct>>(products_);
    return [links = services_.links, inventory = linkInventory_,
            stop = std::move(stop)](const PluginProduct& p) { return links(p, *inventory, stop); };
}

// systemUnlocked_ is not set here. It follows from isUnlocked in the next scan, so it shows what
// is found and not what was asked for.
void Store::unlockSystemFolders() {
    StoreServices services = services_;
    actions_->run([services] { return services.grant(); }, false);
}

void Store::lockSystemFolders() {
    StoreServices services = services_;
    actions_->run([services] { return services.revoke(); }, false);
}

void Store::resetAUCache() {
    std::vector<FileOp> ops = FileActions::resetAUCacheOps(Paths::home(), services_.exists);
    // With no operations to do, perform returns at once and no action is started.
    perform(std::move(ops), false);
}

void Store::undoLast() {
    StoreServices services = services_;
    // Works from the recorder, which knows the journal, and not from undoable_, which is as old as
    // the last scan.
    actions_->run([services] { return Undo::undoLast(recorderOf(services)); }, false);
}

void Store::setReport(std::optional<OpReport> report) {
    if (assign(report_, std::move(report))) emit reportChanged();
}

// The ids are taken as given, without a look at the products; publish later drops those that match
// none.
void Store::setMarked(std::set<std::string> ids) {
    if (assign(marked_, std::move(ids))) emit markedChanged();
}

std::vector<std::size_t> Store::rowIndices(const std::optional<SidebarItem>& entry, std::string_view search,
                                           const SortOrder& order) const {
    const std::string language = L10n::current();
    // The ranks are missing after project counts change or when a scan's own ranks were dropped,
    // and do not fit once the language has changed. They are made here on demand and kept, so the
    // next keystroke finds them ready, though the method is const.
    if (!sortRanks_ || !sortRanks_->fits(products_, language))
        sortRanks_ = std::make_unique<SortRanks>(products_, language);
    return Sidebar::rowIndices(products_, entry, search, order, sortRanks_.get());
}

void Store::setMarked(const std::string& id, bool marked) {
    // Goes through the setter for the whole set, so marking a product that is already marked sends
    // no signal.
    setMarked(Sidebar::toggled(marked_, id, marked));
}

void Store::exportCSV(const CsvExport::ChooseFile& choose) {
    // Only a failure yields a report; without one, the report already shown stays as it is.
    if (auto failed = CsvExport::exportTo(products_, choose, services_.writeFile))
        setReport(std::move(failed));
}

}  // namespace sorvana
