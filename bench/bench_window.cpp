// The window over a generated tree of ten thousand bundles, as the application opens it: the
// resident memory once the first scan is shown, and the time from a keystroke in the search field
// to the table painted with its new rows; then the longest the event loop waited while a search is
// typed, while products are selected one after another with their related files loading, and
// while a rescan is read and shown. Aims: 150 MB, and one frame (16 ms) a keystroke and a loop
// wait.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "LoopWatch.h"
#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "platform/SystemRoot.h"
#include "state/Store.h"
#include "ui/common/Symbols.h"
#include "ui/common/WindowState.h"
#include "ui/detail/ProductDetail.h"
#include "ui/table/ProductTableModel.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/MainWindow.h"

namespace {

using namespace sorvana;

std::size_t envSize(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// A field of /proc/self/status ("VmRSS", "VmHWM") in MB.
double statusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    return 0.0;
}

// Counts the paints of a widget: a keystroke is done when the table has painted after it.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Session {
    ui::MainWindow* window = nullptr;
    PaintCounter* paints = nullptr;
    double startMB = 0, shownMB = 0, shownPeakMB = 0, scanMs = 0, openMs = 0;
    std::size_t bundles = 0;

    ui::ProductTableView& table() const { return *window->content()->table(); }

    // Runs the event loop until the table has painted again; false when it never did.
    bool waitForPaint(int before) {
        QElapsedTimer guard;
        guard.start();
        while (paints->paints == before) {
            if (guard.elapsed() > 10000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // Lets whatever is still pending (layouts, paints) pass before the next measurement.
    void drain() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

Session g;

// The generated tree in a temporary folder, the system root while it lives; gone with it.
struct Tree {
    std::string root;
    Tree(std::size_t bundles, std::size_t files) {
        root = (std::filesystem::temp_directory_path() / "sorvana-bench-XXXXXX").string();
        if (!mkdtemp(root.data())) std::abort();
        demo::TreeBuilder builder(root, "bench");
        demo::buildBenchInventory(builder, bundles, files);
        platform::configureRoot(root, builder.home());
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// A keystroke typed after `before` is in the field; the field is set back outside the timing.
struct Keystroke {
    const char* name;
    const char* before;
    const char* typed;  // UTF-8, one character; empty: Backspace
};

const Keystroke kKeystrokes[] = {
    {"first_letter", "", "s"},           // every row down to those with an "s"
    {"first_letter_accented", "", "ü"},  // the same through the Unicode comparison
    {"narrowing", "synth ", "1"},        // a product's rows down to a few of them
    {"back_to_all", "s", ""},            // every row again, sorted
};

// A key pressed and released, as the platform hands it to the focused field; empty: Backspace.
void type(QWidget* field, const QString& text) {
    const Qt::Key key = text.isEmpty() ? Qt::Key_Backspace
                        : text.size() == 1 && text[0].isLetterOrNumber() && text[0].unicode() < 0x80
                            ? Qt::Key(text[0].toUpper().unicode())
                            : Qt::Key_unknown;
    for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(kind, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &event);
    }
}

void BM_Keystroke(benchmark::State& state, const Keystroke& k) {
    QLineEdit* field = g.window->searchField();
    const QString before = QString::fromUtf8(k.before), typed = QString::fromUtf8(k.typed);
    double handledSeconds = 0;
    for (auto _ : state) {
        field->setText(before);
        field->end(false);
        g.drain();
        const int painted = g.paints->paints;
        const auto start = std::chrono::steady_clock::now();
        type(field, typed);
        const auto handled = std::chrono::steady_clock::now();
        const bool shown = g.waitForPaint(painted);
        const auto end = std::chrono::steady_clock::now();
        if (!shown) {
            state.SkipWithError("the table did not paint after the keystroke");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        handledSeconds += std::chrono::duration<double>(handled - start).count();
    }
    // The share of the key event itself (the rows found and sorted, the model reset); the rest is
    // the layout and the paint.
    state.counters["handled_ms"] =
        benchmark::Counter(handledSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = g.table().productModel().rowCount();
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Steps posted to the event loop one after another, `gapMs` apart, as a user's keys and clicks
// arrive; answers the longest the loop waited meanwhile, the last step's work included.
struct Waits {
    double wallMs = 0, cpuMs = 0;  // see bench::LoopWatch
};

Waits longestWaitDuring(
    const std::vector<std::function<void()>>& steps, int gapMs,
    const std::function<bool()>& settled = [] { return true; }) {
    bench::LoopWatch watch;
    watch.start();
    for (const auto& step : steps) {
        QTimer::singleShot(0, step);
        runFor(gapMs);
    }
    QElapsedTimer guard;
    guard.start();
    while (!settled() && guard.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    runFor(gapMs);
    const double wall = watch.stop();
    return {wall, watch.longestCpuMs()};
}

// A search typed key by key, then taken back key by key.
Waits typingWait() {
    QLineEdit* field = g.window->searchField();
    field->clear();
    g.drain();
    std::vector<std::function<void()>> steps;
    const QString text = QStringLiteral("synth 1");
    for (QChar c : text) steps.push_back([field, c] { type(field, QString(c)); });
    for (qsizetype i = 0; i < text.size(); ++i) steps.push_back([field] { type(field, QString()); });
    steps.push_back([field] { type(field, QStringLiteral("ü")); });
    steps.push_back([field] { type(field, QString()); });
    return longestWaitDuring(steps, 40);
}

// Products selected one after another, each left while its related files load and are measured.
Waits browsingWait(const Store& store, std::size_t count) {
    g.window->searchField()->clear();
    g.drain();
    const std::vector<PluginProduct>& products = store.products();
    std::vector<std::function<void()>> steps;
    const std::size_t every = std::max<std::size_t>(1, products.size() / std::max<std::size_t>(1, count));
    for (std::size_t i = 0; i < products.size() && steps.size() < count; i += every)
        steps.push_back([id = products[i].id] { g.window->state().setSelection({id}); });
    auto settled = [] {
        ui::ProductDetail* d = g.window->detail()->productDetail();
        if (!d) return true;
        const auto& items = d->model().linked();
        return !d->model().loading() &&
               std::all_of(items.begin(), items.end(), [](const LinkedItem& item) { return item.size >= 0; });
    };
    return longestWaitDuring(steps, 150, settled);
}

// A rescan after one bundle grew on disk, as after an update or an action, from its start until
// its products are shown and the projects matched against them.
Waits rescanWait(Store& store) {
    g.window->searchField()->clear();
    g.drain();
    if (!store.products().empty() && !store.products().front().bundles.empty()) {
        std::ofstream grown(store.products().front().bundles.front().url + "/Contents/grown.bin");
        grown << std::string(64 * 1024, 'g');
    }
    bool finished = false, matched = !store.readsProjects();
    const QMetaObject::Connection done =
        QObject::connect(&store, &Store::scanFinished, [&] { finished = true; });
    const QMetaObject::Connection projects = QObject::connect(&store, &Store::projectScanFinished, [&] {
        if (finished) matched = true;
    });
    const Waits waits =
        longestWaitDuring({[&store] { store.rescan(); }}, 40, [&] { return finished && matched; });
    QObject::disconnect(done);
    QObject::disconnect(projects);
    return waits;
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::size_t bundles = envSize("SORVANA_BENCH_BUNDLES", 10000);
    const Tree tree(bundles, envSize("SORVANA_BENCH_FILES", 8));
    // Preferences go into the tree, never into the user's own.
    ::setenv("SORVANA_CONFIG_DIR", (tree.root + "/config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    L10n::useLanguage("en");
    ui::setUpSymbols();

    PaintCounter paints;  // outlives the window it watches
    auto store = std::make_unique<Store>(StoreServices::system());
    auto window = std::make_unique<ui::MainWindow>(*store);
    g.window = window.get();
    g.paints = &paints;
    g.table().viewport()->installEventFilter(&paints);
    window->show();
    g.drain();
    g.startMB = statusMB("VmRSS");

    // The first scan, published and painted: the window as the user first sees it.
    bool scanned = false;
    int paintedBefore = 0;
    QElapsedTimer opening;
    QObject::connect(store.get(), &Store::scanFinished, [&] {
        if (scanned) return;
        scanned = true;
        paintedBefore = g.paints->paints;
        g.scanMs = double(opening.nsecsElapsed()) / 1e6;
    });
    opening.start();
    store->start();
    while (!scanned) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!g.waitForPaint(paintedBefore)) {
        std::cerr << "bench_window: the table never painted\n";
        return 1;
    }
    g.openMs = double(opening.nsecsElapsed()) / 1e6;
    g.drain();
    g.shownMB = statusMB("VmRSS");
    g.shownPeakMB = statusMB("VmHWM");
    g.bundles = store->products().size();
    const QSize viewport = g.table().viewport()->size();
    const int inSight = g.table().rowAt(viewport.height() - 1) - g.table().rowAt(0) + 1;

    // Time is the keystroke's alone; CPU also counts setting the field back between keystrokes.
    for (const Keystroke& k : kKeystrokes)
        benchmark::RegisterBenchmark((std::string("BM_Keystroke/") + k.name).c_str(), BM_Keystroke, k)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const Waits typing = typingWait();
    const Waits browsing = browsingWait(*store, envSize("SORVANA_BENCH_SELECTIONS", 12));
    const Waits rescanning = rescanWait(*store);

    std::printf("\n%zu bundles, %zu products in the table\n", bundles, g.bundles);
    std::printf("window %dx%d, table %dx%d (%d rows in sight)\n", g.window->width(), g.window->height(),
                viewport.width(), viewport.height(), inSight);
    std::printf("first scan: %.0f ms, then painted table after %.0f ms\n", g.scanMs, g.openMs - g.scanMs);
    std::printf("resident memory, empty window:          %6.1f MB\n", g.startMB);
    std::printf("resident memory, window with the scan:  %6.1f MB (aim: 150 MB or less)%s\n", g.shownMB,
                g.shownMB > 150 ? "  MISSED" : "");
    std::printf("peak resident memory up to then:        %6.1f MB\n", g.shownPeakMB);
    for (const auto& [name, ms] : reporter.ms)
        std::printf("keystroke to painted table, %-24s %6.2f ms (aim: 16 ms or less)%s\n",
                    (name.substr(name.find('/') + 1) + ":").c_str(), ms, ms > 16 ? "  MISSED" : "");

    for (const auto& [what, waits] : {std::pair{"typing a search:  ", typing},
                                      {"browsing products:", browsing},
                                      {"rescanning:       ", rescanning}})
        std::printf(
            "longest event-loop wait while %s %6.1f ms, the main thread's CPU in it %6.1f ms (aim: 16 "
            "ms)%s\n",
            what, waits.wallMs, waits.cpuMs, std::max(waits.wallMs, waits.cpuMs) > 16 ? "  MISSED" : "");

    window.reset();
    store.reset();
    benchmark::Shutdown();
    return 0;
}
