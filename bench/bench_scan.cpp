// Scan speed against `du -sk` over the same plug-in folders, on a generated tree of thousands of
// bundles. The ratios scan/du (warm cache) are printed at the end: wall time, and CPU time (user +
// system: the scan's threads against the du child's), which a shared machine disturbs far less,
// for a first scan as the application runs it, on one thread, and for a rescan of an unchanged
// tree with what the scan before it remembered (as the window rescans after an action or a change
// in the folders). Each run also shows its system time (sys_ms): what the kernel's part costs,
// against what the reading itself does.
#include <benchmark/benchmark.h>
#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "demo/TreeBuilder.h"
#include "inventory/Model.h"
#include "inventory/Scanner.h"
#include "platform/Parallel.h"
#include "platform/SystemRoot.h"

namespace {

std::string g_root;
std::vector<std::string> g_folders;

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double systemSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_stime);
}

// CPU seconds per iteration of each benchmark, filled as they run.
std::map<std::string, double> g_cpu;

std::size_t envSize(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

void buildTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvana-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    sorvana::demo::TreeBuilder builder(g_root, "bench");
    std::size_t bundles = envSize("SORVANA_BENCH_BUNDLES", 3000);
    sorvana::demo::buildBenchInventory(builder, bundles, envSize("SORVANA_BENCH_FILES", 30));
    sorvana::platform::configureRoot(g_root, builder.home());
    for (const auto& r : sorvana::PluginRoots::all())
        for (const auto& f : {r.active, r.disabled})
            if (std::filesystem::exists(f)) g_folders.push_back(f);
}

void runDu() {
    std::vector<char*> argv;
    std::string du = "du", sk = "-sk";
    argv.push_back(du.data());
    argv.push_back(sk.data());
    for (auto& f : g_folders) argv.push_back(f.data());
    argv.push_back(nullptr);
    // What this process has not written yet would otherwise be written by the child too.
    std::cout.flush();
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        execvp("du", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_ScanAll(benchmark::State& state) {
    std::size_t n = 0;
    // The worker threads count too: RUSAGE_SELF covers every thread of the process.
    const double start = cpuSeconds(RUSAGE_SELF);
    const double systemStart = systemSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        auto bundles = sorvana::Scanner::scanAll();
        n = bundles.size();
        benchmark::DoNotOptimize(bundles);
    }
    const double perRun = (cpuSeconds(RUSAGE_SELF) - start) / double(state.iterations());
    g_cpu["BM_ScanAll"] = perRun;
    state.counters["bundles"] = double(n);
    state.counters["threads"] = sorvana::platform::threadsFor(sorvana::Scanner::kScanThreads);
    state.counters["cpu_ms"] = perRun * 1e3;
    state.counters["sys_ms"] = (systemSeconds(RUSAGE_SELF) - systemStart) * 1e3 / double(state.iterations());
    if (n) state.counters["cpu_us_per_bundle"] = perRun * 1e6 / double(n);
}

// The same scan on one thread: what reading a bundle costs against du, without what threads that
// share the kernel's file table add.
void BM_ScanOneThread(benchmark::State& state) {
    ::setenv("SORVANA_WORKERS", "1", 1);
    const double start = cpuSeconds(RUSAGE_SELF);
    const double systemStart = systemSeconds(RUSAGE_SELF);
    for (auto _ : state) benchmark::DoNotOptimize(sorvana::Scanner::scanAll());
    const double perRun = (cpuSeconds(RUSAGE_SELF) - start) / double(state.iterations());
    ::unsetenv("SORVANA_WORKERS");
    g_cpu["BM_ScanOneThread"] = perRun;
    state.counters["cpu_ms"] = perRun * 1e3;
    state.counters["sys_ms"] = (systemSeconds(RUSAGE_SELF) - systemStart) * 1e3 / double(state.iterations());
}

// Remembers files once they have settled: the tree is built just before.
sorvana::Scanner::ScanMemory& memory() {
    static sorvana::Scanner::ScanMemory m;
    return m;
}

// The window's first run: what the scan without a memory costs, filling an empty one and writing
// its file. Freeing the memory afterwards is not counted: the window keeps it.
void BM_FirstScanRemembering(benchmark::State& state) {
    double cpu = 0, system = 0;
    const std::string file = g_root + "/first-run.cache";
    for (auto _ : state) {
        std::filesystem::remove(file);
        sorvana::Scanner::ScanMemory empty(file);
        const double start = cpuSeconds(RUSAGE_SELF), systemStart = systemSeconds(RUSAGE_SELF);
        benchmark::DoNotOptimize(sorvana::Scanner::scanAll(&empty));
        cpu += cpuSeconds(RUSAGE_SELF) - start;
        system += systemSeconds(RUSAGE_SELF) - systemStart;
    }
    g_cpu["BM_FirstScanRemembering"] = cpu / double(state.iterations());
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["sys_ms"] = system * 1e3 / double(state.iterations());
}

// The window's scan at launch: the memory read from the file the run before wrote, then the scan.
std::string g_memoryFile;

void BM_LaunchScan(benchmark::State& state) {
    double cpu = 0, system = 0;
    std::size_t reused = 0;
    for (auto _ : state) {
        const double start = cpuSeconds(RUSAGE_SELF), systemStart = systemSeconds(RUSAGE_SELF);
        {
            sorvana::Scanner::ScanMemory fromFile(g_memoryFile);
            benchmark::DoNotOptimize(sorvana::Scanner::scanAll(&fromFile));
            reused = fromFile.reusedLastScan();
            cpu += cpuSeconds(RUSAGE_SELF) - start;
            system += systemSeconds(RUSAGE_SELF) - systemStart;
        }
    }
    g_cpu["BM_LaunchScan"] = cpu / double(state.iterations());
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["sys_ms"] = system * 1e3 / double(state.iterations());
    state.counters["reused"] = double(reused);
}

void BM_Rescan(benchmark::State& state) {
    const double start = cpuSeconds(RUSAGE_SELF);
    const double systemStart = systemSeconds(RUSAGE_SELF);
    for (auto _ : state) benchmark::DoNotOptimize(sorvana::Scanner::scanAll(&memory()));
    const double perRun = (cpuSeconds(RUSAGE_SELF) - start) / double(state.iterations());
    g_cpu["BM_Rescan"] = perRun;
    state.counters["cpu_ms"] = perRun * 1e3;
    state.counters["sys_ms"] = (systemSeconds(RUSAGE_SELF) - systemStart) * 1e3 / double(state.iterations());
    state.counters["remembered"] = double(memory().size());
}

void BM_DuSk(benchmark::State& state) {
    // Waited-for children only: each du has ended before the next reading.
    const double start = cpuSeconds(RUSAGE_CHILDREN);
    const double systemStart = systemSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) runDu();
    const double perRun = (cpuSeconds(RUSAGE_CHILDREN) - start) / double(state.iterations());
    g_cpu["BM_DuSk"] = perRun;
    state.counters["cpu_ms"] = perRun * 1e3;
    state.counters["sys_ms"] =
        (systemSeconds(RUSAGE_CHILDREN) - systemStart) * 1e3 / double(state.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// CPU ratios of paired runs, each scan right before a du of the same folders, so that a change in
// the machine's load while they run touches both alike; printed as median and range.
void pairedRatios(const char* what, const char* workers, std::size_t pairs, bool remembering = false) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pairs; ++i) {
        if (workers) ::setenv("SORVANA_WORKERS", workers, 1);
        const double scanStart = cpuSeconds(RUSAGE_SELF);
        benchmark::DoNotOptimize(sorvana::Scanner::scanAll(remembering ? &memory() : nullptr));
        const double scan = cpuSeconds(RUSAGE_SELF) - scanStart;
        ::unsetenv("SORVANA_WORKERS");
        const double duStart = cpuSeconds(RUSAGE_CHILDREN);
        runDu();
        const double du = cpuSeconds(RUSAGE_CHILDREN) - duStart;
        if (du > 0) ratios.push_back(scan / du);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    std::cout << what << ", " << ratios.size() << " paired runs: median " << ratios[ratios.size() / 2] << " ("
              << ratios.front() << " to " << ratios.back() << ")\n";
}

}  // namespace

BENCHMARK(BM_ScanAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ScanOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstScanRemembering)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LaunchScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Rescan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DuSk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Bytes the heap hands out now, for what one structure costs.
static std::size_t heapInUse() {
#if defined(__APPLE__)
    malloc_statistics_t stats{};
    malloc_zone_statistics(nullptr, &stats);
    return stats.size_in_use;
#else
    return mallinfo2().uordblks;
#endif
}

int main(int argc, char** argv) {
    buildTree();
    const auto built = std::chrono::steady_clock::now();
    runDu();  // warm the cache before either is timed
    const std::vector<sorvana::PluginBundle> first = sorvana::Scanner::scanAll();
    // Until the tree has settled a rescan reads it all again; then one scan fills the memory and
    // the next must find what a scan without it finds.
    std::this_thread::sleep_until(built + sorvana::Scanner::ScanMemory::kSettle +
                                  std::chrono::milliseconds(500));
    const std::size_t heapBefore = heapInUse();
    sorvana::Scanner::scanAll(&memory());
    const std::size_t heapAfter = heapInUse();
    std::cout << "scan memory: " << memory().size() << " files in "
              << (heapAfter > heapBefore ? (heapAfter - heapBefore) / 1024 : 0) << " KiB\n";
    if (sorvana::Scanner::scanAll(&memory()) != first) {
        std::cerr << "a rescan differs from a first scan\n";
        return 1;
    }
    g_memoryFile = g_root + "/bundles.cache";
    {
        sorvana::Scanner::ScanMemory writer(g_memoryFile);
        sorvana::Scanner::scanAll(&writer);
        sorvana::Scanner::ScanMemory reader(g_memoryFile);
        if (sorvana::Scanner::scanAll(&reader) != first) {
            std::cerr << "a scan with the memory's file differs from a first scan\n";
            return 1;
        }
        std::cout << "scan memory's file: " << std::filesystem::file_size(g_memoryFile) / 1024 << " KiB\n";
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("BM_ScanAll") && reporter.times.count("BM_DuSk"))
        std::cout << "scan/du ratio (warm cache): "
                  << reporter.times["BM_ScanAll"] / reporter.times["BM_DuSk"] << "\n";
    for (const auto& [name, what] :
         {std::pair{"BM_ScanAll", "scan/du CPU ratio (warm cache)"},
          std::pair{"BM_ScanOneThread", "scan/du CPU ratio on one thread"},
          std::pair{"BM_FirstScanRemembering", "first scan filling a memory/du CPU ratio"},
          std::pair{"BM_LaunchScan", "scan at launch with the memory's file/du CPU ratio"},
          std::pair{"BM_Rescan", "rescan/du CPU ratio"}})
        if (g_cpu.count(name) && g_cpu.count("BM_DuSk") && g_cpu["BM_DuSk"] > 0)
            std::cout << what << ": " << g_cpu[name] / g_cpu["BM_DuSk"] << " (" << g_cpu[name] * 1e3
                      << " ms against " << g_cpu["BM_DuSk"] * 1e3 << " ms)\n";
    const std::size_t pairs = envSize("SORVANA_BENCH_PAIRS", 15);
    pairedRatios("scan/du CPU ratio", nullptr, pairs);
    pairedRatios("scan/du CPU ratio on one thread", "1", pairs);
    pairedRatios("rescan/du CPU ratio", nullptr, pairs, true);
    pairedRatios("rescan/du CPU ratio on one thread", "1", pairs, true);
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    benchmark::Shutdown();
    return 0;
}
