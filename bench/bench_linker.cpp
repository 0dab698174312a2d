// Related-file search for one product on a demo tree whose search spots hold a few thousand
// children (other makers' folders, preference files, caches).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "platform/SystemRoot.h"
#include "related/Linker.h"

namespace {

// Set once by buildTree() before any benchmark runs; main() removes this folder at the end.
std::string g_root;
std::vector<sorvana::PluginProduct> g_products;

// Makes `count` numbered entries, creating missing parents first. With stem "com.vendor" and count
// 900 the files run from com.vendor0.plist to com.vendor899.plist, one byte each; in folder mode
// each entry holds an empty Data folder.
void fill(const std::string& folder, const std::string& stem, int count, bool folders) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::string path = folder + "/" + stem + std::to_string(i);
        if (folders)
            std::filesystem::create_directories(path + "/Data");
        else
            std::ofstream(path + ".plist") << "x";
    }
}

void buildTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvana-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is usable only after this call.
    if (!mkdtemp(pattern.data())) std::abort();
    g_root = pattern;
    sorvana::demo::TreeBuilder builder(g_root, "bench");
    sorvana::demo::buildDemoInventory(builder);
    const std::string home = builder.home();
    // The six calls add 600 + 400 + 900 + 500 + 300 + 300 = 3000 entries around the demo products.
    fill(home + "/Library/Application Support", "Vendor Folder ", 600, true);
    fill(g_root + "/Library/Application Support", "System Vendor ", 400, true);
    fill(home + "/Library/Preferences", "com.vendor", 900, false);
    fill(home + "/Library/Caches", "com.cache.vendor", 500, true);
    fill(home + "/Library/Audio/Presets", "Preset Maker ", 300, true);
    fill(g_root + "/Applications", "Some App ", 300, true);
    // Must precede the scan, which would otherwise not look in the temporary tree.
    sorvana::platform::configureRoot(g_root, home);
    g_products = sorvana::Scanner::group(sorvana::Scanner::scanAll());
}

void BM_LinksForOneProduct(benchmark::State& state) {
    // The remainder keeps the index in range: with 20 products, 21 picks index 1. The list must
    // not be empty.
    const auto& product = g_products[std::size_t(state.range(0)) % g_products.size()];
    std::size_t items = 0;
    for (auto _ : state) {
        auto result = sorvana::Linker::links(product, g_products);
        items = result.items.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["items"] = double(items);
    state.counters["bundles"] = double(product.bundles.size());
}

}  // namespace

BENCHMARK(BM_LinksForOneProduct)->Arg(0)->Arg(7)->Arg(21)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Built once here, so its cost stays out of the timings.
    buildTree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    return 0;
}
