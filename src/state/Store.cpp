#include "state/Store.h"

#include "fileops/SystemAccess.h"
#include "inventory/Scanner.h"
#include "platform/Text.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace sorvana {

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

std::vector<std::string> dawNames(const std::vector<platform::RunningApplication>& apps) {
    std::vector<std::string> names;
    for (const auto& app : apps) {
        if (app.bundleIdentifier.empty()) continue;
        const std::string id = platform::text::toLower(app.bundleIdentifier);
        for (const DAW& daw : kDAWTable)
            if (id.rfind(daw.prefix, 0) == 0 && std::find(names.begin(), names.end(), daw.name) == names.end())
                names.emplace_back(daw.name);
    }
    return names;
}

StoreServices StoreServices::system() {
    return {platform::systemWorkspace(), &Scanner::scanAll, &SystemAccess::isUnlocked};
}

struct Store::ScanResult {
    std::vector<PluginProduct> products;
    bool unlocked = true;
    bool hasSystem = false;
};

namespace {

// Runs `fn` on the main thread if `guard` still exists by then.
template <class Fn>
void onMainThread(QPointer<Store> guard, Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [guard, fn = std::move(fn)]() mutable {
            if (guard) fn(*guard);
        },
        Qt::QueuedConnection);
}

template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}  // namespace

Store::Store(StoreServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), language_(L10n::choice()) {
    if (!services_.scan) services_.scan = &Scanner::scanAll;
    if (!services_.isUnlocked) services_.isUnlocked = &SystemAccess::isUnlocked;
}

Store::~Store() = default;  // the subscriptions stop their callbacks before they go

void Store::start() {
    refreshDAWs();
    if (services_.workspace) {
        QPointer<Store> guard(this);
        // The workspace calls back on a thread of its own; the refresh runs later, on the main thread.
        observers_.push_back(services_.workspace->observe(
            [guard] { onMainThread(guard, [](Store& s) { s.refreshDAWs(); }); }));
    }
    rescan();
}

void Store::refreshDAWs() {
    if (!services_.workspace) return;
    if (assign(runningDAWs_, dawNames(services_.workspace->runningApplications()))) emit runningDAWsChanged();
}

void Store::rescan() {
    if (isScanning_) return;
    isScanning_ = true;
    emit isScanningChanged();
    QPointer<Store> guard(this);
    auto scan = services_.scan;
    auto isUnlocked = services_.isUnlocked;
    QThreadPool::globalInstance()->start([guard, scan, isUnlocked] {
        ScanResult result;
        std::vector<PluginBundle> bundles = scan();
        result.hasSystem = std::any_of(bundles.begin(), bundles.end(),
                                       [](const PluginBundle& b) { return b.scope == PluginScope::system; });
        result.products = Scanner::group(bundles);
        result.unlocked = isUnlocked();
        onMainThread(guard, [result = std::move(result)](Store& s) mutable { s.publish(std::move(result)); });
    });
}

void Store::publish(ScanResult result) {
    const bool productsDiffer = assign(products_, std::move(result.products));
    std::set<std::string> kept;
    for (const auto& id : marked_)
        if (std::any_of(products_.begin(), products_.end(), [&](const PluginProduct& p) { return p.id == id; }))
            kept.insert(id);
    const bool marksDiffer = assign(marked_, std::move(kept));
    const bool unlockedDiffers = assign(systemUnlocked_, result.unlocked);
    const bool systemDiffers = assign(hasSystemPlugins_, result.hasSystem);
    isScanning_ = false;
    scanDate_ = std::chrono::system_clock::now();

    // Emitted after every value is in place, so a view reacting to one sees all of them.
    if (productsDiffer) emit productsChanged();
    if (marksDiffer) emit markedChanged();
    if (unlockedDiffers) emit systemUnlockedChanged();
    if (systemDiffers) emit hasSystemPluginsChanged();
    emit isScanningChanged();
    emit scanDateChanged();
    emit scanFinished();
}

void Store::setLanguage(AppLanguage language) {
    if (language == language_) return;
    L10n::set(language);
    language_ = language;
    emit languageChanged();
    rescan();
}

void Store::setWorking(bool value) {
    if (assign(isWorking_, value)) emit isWorkingChanged();
}

void Store::setMarked(std::set<std::string> ids) {
    if (assign(marked_, std::move(ids))) emit markedChanged();
}

void Store::setAskResetAUCache(bool value) {
    if (assign(askResetAUCache_, value)) emit askResetAUCacheChanged();
}

void Store::setAskUnlock(bool value) {
    if (assign(askUnlock_, value)) emit askUnlockChanged();
}

void Store::setAskLock(bool value) {
    if (assign(askLock_, value)) emit askLockChanged();
}

}  // namespace sorvana
