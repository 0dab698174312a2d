// The product detail in the window, offscreen. On the demo tree: for every product, the time from
// its selection to its bundles shown (the selection's own event) and to its related files shown
// (the linker answered and the list painted). On a generated tree of ten thousand bundles: the same
// for a few products. On both, the longest the event loop waited from the selection (posted as a
// click would be) until every related size was measured, which says whether the window ever
// blocks. Aims: bundles within one frame (16 ms); the loop never waits longer than a frame.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "ui/detail/RelatedList.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/MainWindow.h"

namespace {

using namespace sorvana;

std::size_t envSize(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// A tree in a temporary folder, the system root while it lives; gone with it.
struct Tree {
    std::string root;
    template <class Build>
    explicit Tree(Build build) {
        root = (std::filesystem::temp_directory_path() / "sorvana-bench-XXXXXX").string();
        if (!mkdtemp(root.data())) std::abort();
        demo::TreeBuilder builder(root, "bench");
        build(builder);
        platform::configureRoot(root, builder.home());
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

using bench::LoopWatch;

struct Timing {
    std::string name;
    std::size_t bundles = 0, related = 0;
    double shownMs = 0, relatedMs = 0, sizedMs = 0, longestWaitMs = 0, longestStepCpuMs = 0, listPaintMs = 0,
           windowPaintMs = 0;
};

bool runUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

Timing measure(ui::MainWindow& window, const PluginProduct& product, LoopWatch& watch) {
    Timing t;
    t.name = product.name;
    t.bundles = product.bundles.size();
    window.state().setSelection({});
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // The selection arrives through the event loop, as a click would, so that its own step counts
    // among the loop's waits.
    QElapsedTimer clock;
    bool selected = false;
    watch.start();
    QTimer::singleShot(0, [&] {
        clock.start();
        window.state().setSelection({product.id});
        t.shownMs = double(clock.nsecsElapsed()) / 1e6;
        selected = true;
    });
    runUntil([&] { return selected; });
    ui::ProductDetail* d = window.detail()->productDetail();
    if (!d) {
        watch.stop();
        return t;
    }
    runUntil([&] { return !d->model().loading(); });
    // Shown: the list laid out and painted once with its rows.
    QCoreApplication::processEvents();
    d->relatedList()->viewport()->repaint();
    t.relatedMs = double(clock.nsecsElapsed()) / 1e6;
    t.related = d->model().linked().size();
    runUntil([&] {
        const auto& items = d->model().linked();
        return std::all_of(items.begin(), items.end(), [](const LinkedItem& i) { return i.size >= 0; });
    });
    t.sizedMs = double(clock.nsecsElapsed()) / 1e6;
    t.longestWaitMs = watch.stop();
    t.longestStepCpuMs = watch.longestCpuMs();
    QElapsedTimer paint;
    paint.start();
    d->relatedList()->viewport()->repaint();
    t.listPaintMs = double(paint.nsecsElapsed()) / 1e6;
    paint.start();
    window.repaint();
    t.windowPaintMs = double(paint.nsecsElapsed()) / 1e6;
    return t;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5))];
}

void report(const char* title, const std::vector<Timing>& timings, bool each) {
    std::vector<double> shown, related, sized, waits, steps, listPaint, windowPaint;
    for (const Timing& t : timings) {
        shown.push_back(t.shownMs);
        related.push_back(t.relatedMs);
        sized.push_back(t.sizedMs);
        waits.push_back(t.longestWaitMs);
        steps.push_back(t.longestStepCpuMs);
        listPaint.push_back(t.listPaintMs);
        windowPaint.push_back(t.windowPaintMs);
        if (each)
            std::printf(
                "  %-28s %2zu bundles %3zu related: bundles %6.2f ms, related %7.1f ms, sized %7.1f ms, "
                "longest loop wait %5.1f ms (its CPU %5.1f ms)\n",
                t.name.c_str(), t.bundles, t.related, t.shownMs, t.relatedMs, t.sizedMs, t.longestWaitMs,
                t.longestStepCpuMs);
    }
    std::printf("%s (%zu products)\n", title, timings.size());
    std::printf("  selection to bundles shown:       median %7.2f ms, max %7.2f ms (aim: 16 ms)%s\n",
                percentile(shown, 0.5), percentile(shown, 1), percentile(shown, 1) > 16 ? "  MISSED" : "");
    std::printf("  selection to related files shown: median %7.1f ms, max %7.1f ms\n",
                percentile(related, 0.5), percentile(related, 1));
    std::printf("  selection to every size measured: median %7.1f ms, max %7.1f ms\n", percentile(sized, 0.5),
                percentile(sized, 1));
    std::printf(
        "  longest event-loop wait from the selection to every size: median %5.1f ms, max %5.1f ms "
        "(aim: 16 ms)%s\n",
        percentile(waits, 0.5), percentile(waits, 1), percentile(waits, 1) > 16 ? "  MISSED" : "");
    std::printf(
        "  the main thread's CPU between two loop turns meanwhile: median %5.1f ms, max %5.1f ms (aim: 16 "
        "ms)%s\n",
        percentile(steps, 0.5), percentile(steps, 1), percentile(steps, 1) > 16 ? "  MISSED" : "");
    std::printf(
        "  one paint of the related list: median %5.2f ms, max %5.2f ms; of the whole window: median "
        "%5.2f ms, max %5.2f ms\n",
        percentile(listPaint, 0.5), percentile(listPaint, 1), percentile(windowPaint, 0.5),
        percentile(windowPaint, 1));
}

std::vector<Timing> run(std::size_t every, const std::function<void(demo::TreeBuilder&)>& build) {
    const Tree tree(build);
    ::setenv("SORVANA_CONFIG_DIR", (tree.root + "/config").c_str(), 1);
    auto store = std::make_unique<Store>(StoreServices::system());
    auto window = std::make_unique<ui::MainWindow>(*store);
    window->show();
    bool scanned = false;
    QObject::connect(store.get(), &Store::scanFinished, [&] { scanned = true; });
    store->start();
    runUntil([&] { return scanned; }, 600000);
    {
        QElapsedTimer copy;
        copy.start();
        auto links = store->linkFinder();
        const double first = double(copy.nsecsElapsed()) / 1e6;
        copy.start();
        links = store->linkFinder();
        std::printf("  the Store's linker for a product (%zu products): first %.2f ms, then %.3f ms\n",
                    store->products().size(), first, double(copy.nsecsElapsed()) / 1e6);
    }
    LoopWatch watch;
    // The same loop with nothing to do: what the machine itself adds to every wait.
    watch.start();
    runUntil([] { return false; }, 2000);
    std::printf("  longest event-loop wait with nothing selected (2 s): %5.1f ms (its CPU %.1f ms)\n",
                watch.stop(), watch.longestCpuMs());
    std::vector<Timing> timings;
    const std::vector<PluginProduct> products = store->products();
    for (std::size_t i = 0; i < products.size(); i += every)
        timings.push_back(measure(*window, products[i], watch));
    window.reset();
    store.reset();
    return timings;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    L10n::useLanguage("en");
    ui::setUpSymbols();

    const bool each = argc > 1 && std::string(argv[1]) == "--each";
    report("demo tree", run(1, [](demo::TreeBuilder& b) { demo::buildDemoInventory(b); }), each);

    const std::size_t bundles = envSize("SORVANA_BENCH_BUNDLES", 10000);
    if (bundles == 0) return 0;
    const std::size_t files = envSize("SORVANA_BENCH_FILES", 8);
    const std::vector<Timing> large = run(envSize("SORVANA_BENCH_EVERY", 400), [&](demo::TreeBuilder& b) {
        demo::buildBenchInventory(b, bundles, files);
    });
    char title[80];
    std::snprintf(title, sizeof title, "generated tree of %zu bundles", bundles);
    report(title, large, each);
    return 0;
}
