#pragma once
// The window's tests: one widgets application per test binary, a Store whose scan answers what the
// test sets and whose actions only record what they were asked, and the main window over it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "l10n/L10n.h"
#include "platform/Preferences.h"
#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/Gate.h"
#include "support/RecordingServices.h"
#include "support/TempRoot.h"
#include "ui/common/Symbols.h"
#include "ui/common/WindowState.h"
#include "ui/window/MainWindow.h"

namespace sorvana::test {

inline QApplication& widgetsApplication() {
    static int argc = 1;
    static char name[] = "sorvana-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        ui::setUpSymbols();
        return a;
    }();
    return *app;
}

// The application object, and English texts chosen from a preference store of the test's own.
inline void startWidgetsInEnglish() {
    widgetsApplication();
    L10n::useEnvironment({platform::memoryPreferences(), [] { return std::vector<std::string>{"en-US"}; }});
    L10n::useLanguage("en");
}

// A bundle as the scanner would give it: the product is its name, the maker its Audio Unit maker.
struct Bundle {
    PluginBundle b;
    Bundle(std::string name, std::string maker, PluginFormat format = PluginFormat::vst3) {
        b.name = std::move(name);
        b.vendorAU = std::move(maker);
        b.format = format;
        b.scope = PluginScope::user;
        b.archs = {"arm64", "x86_64"};
        b.url = "/Users/ann/Library/Audio/Plug-Ins/" + PluginFormats::rawValue(format) + "/" + b.name + "." +
                PluginFormats::fileExtension(format);
        b.size = 1000;
    }
    Bundle& size(std::int64_t n) { return b.size = n, *this; }
    Bundle& system() {
        b.scope = PluginScope::system;
        b.url = "/Library/Audio/Plug-Ins/" + PluginFormats::rawValue(b.format) + "/" + b.name;
        return *this;
    }
    Bundle& disabled() { return b.isDisabled = true, *this; }
    Bundle& damaged() { return b.isDamaged = true, *this; }
    Bundle& intel() { return b.archs = {"x86_64"}, *this; }
    Bundle& quarantined() { return b.isQuarantined = true, *this; }
    Bundle& kind(PluginKind k) { return b.kind = k, *this; }
    operator PluginBundle() const { return b; }
};

// The Store's recording services, and what the window asked the system for.
struct Recorder : RecordingServices {
    Recorder() {
        exists = [](const std::string&) { return true; };
    }
    std::vector<std::string> opened;
    std::vector<std::string> revealed;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        startWidgetsInEnglish();
        store = std::make_unique<Store>(recorder.services(tmp));
        ui::WindowServices services;
        services.openFolder = [this](const std::string& folder) { recorder.opened.push_back(folder); };
        services.chooseFile = [](const std::string&) { return std::optional<std::string>(); };
        services.reveal = [this](const std::string& path) { recorder.revealed.push_back(path); };
        window = std::make_unique<ui::MainWindow>(*store, services);
    }
    void TearDown() override {
        // A test that ends early must not leave a scan or an action waiting.
        recorder.scanGate.release();
        recorder.actionGate.release();
        window.reset();
        // A Store gone with work still queued is a guard's business; let the pool finish first.
        store.reset();
        // Nothing started by the test may still run once its temporary root is gone.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Scans these bundles and waits until the window has them.
    void scan(std::vector<PluginBundle> bundles) {
        {
            std::lock_guard lock(recorder.mutex);
            recorder.bundles = std::move(bundles);
        }
        const int before = recorder.scans;
        store->rescan();
        ASSERT_TRUE(spinUntil([&] { return recorder.scans > before && !store->isScanning(); }));
    }
    void settle() {
        ASSERT_TRUE(spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
        QApplication::processEvents();
    }

    // The Store caught working: an action (the authorisation) whose work waits until finishWork().
    void startWork() {
        recorder.actionGate.hold();
        store->unlockSystemFolders();
        ASSERT_TRUE(store->isWorking());
        QApplication::processEvents();
    }
    // Lets that action end, and closes the sheet of its report.
    void finishWork() {
        recorder.actionGate.release();
        settle();
        store->setReport(std::nullopt);
        QApplication::processEvents();
    }

    ui::WindowState& state() { return window->state(); }

    TempRoot tmp;
    Recorder recorder;
    std::unique_ptr<Store> store;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace sorvana::test
