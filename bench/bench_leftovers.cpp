// The leftover scan over a tree of 300 installer receipts (the package tool's stand-in answers
// them), against running the same package-tool calls one after another. The scan runs them on
// the worker threads; the ratio of the two times is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "platform/Parallel.h"
#include "platform/SystemRoot.h"
#include "related/LeftoverScanner.h"
#include "related/Receipts.h"

namespace {

constexpr std::size_t kPackages = 300;

std::string g_root;
std::vector<sorvana::PluginProduct> g_products;
double g_toolSeconds = 0;  // per iteration
double g_scanSeconds = 0;

void buildTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvana-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    sorvana::demo::TreeBuilder builder(g_root, "bench");
    sorvana::demo::buildLeftoverInventory(builder, kPackages);
    sorvana::platform::configureRoot(g_root, builder.home());
    g_products = sorvana::Scanner::group(sorvana::Scanner::scanAll());
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the scan asks the package tool (the list, then two calls per package), on one thread.
void BM_ToolCallsOneAfterAnother(benchmark::State& state) {
    std::size_t files = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const std::string& pkg : sorvana::Receipts::allPackages())
            files += sorvana::Receipts::files(pkg).size();
        benchmark::DoNotOptimize(files);
    }
    g_toolSeconds = secondsSince(start) / double(state.iterations());
    state.counters["packages"] = double(sorvana::Receipts::allPackages().size());
}

void BM_LeftoverScan(benchmark::State& state) {
    std::size_t groups = 0, items = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        auto result = sorvana::LeftoverScanner::scan(g_products);
        groups = result.size();
        items = 0;
        for (const auto& g : result) items += g.items.size();
        benchmark::DoNotOptimize(result);
    }
    g_scanSeconds = secondsSince(start) / double(state.iterations());
    state.counters["groups"] = double(groups);
    state.counters["items"] = double(items);
    state.counters["workers"] = double(sorvana::platform::workerCount());
}

}  // namespace

BENCHMARK(BM_ToolCallsOneAfterAnother)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LeftoverScan)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    buildTree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_toolSeconds > 0 && g_scanSeconds > 0)
        std::printf("leftover scan / tool calls one after another: %.2f\n", g_scanSeconds / g_toolSeconds);
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    return 0;
}
