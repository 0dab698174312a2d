// The table's rows and the sidebar's counts over a large inventory: the window computes them again
// on every keystroke of the search, so they must stay well under a frame.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "l10n/L10n.h"
#include "state/Sidebar.h"

namespace {

using namespace sorvana;

// Ten thousand products of a few hundred makers, with one to three bundles of mixed formats,
// versions, sizes and architectures. `accented` is the share of names with a word outside ASCII,
// which the collator has to order.
std::vector<PluginProduct> inventory(std::size_t count, double accented) {
    std::mt19937 random(42);
    const char* words[] = {"Synth", "Verb", "Delay",   "Comp",    "EQ",     "Pad",
                           "Bass",  "Drum", "Tape",    "Chorus",  "Filter", "Limiter",
                           "Gate",  "Keys", "Strings", "Flanger", "Phaser", "Mono"};
    const char* accents[] = {"Über", "Échelle", "Señal", "Øst"};
    const PluginFormat formats[] = {PluginFormat::vst3, PluginFormat::au, PluginFormat::clap,
                                    PluginFormat::vst2, PluginFormat::aax};
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::vector<PluginProduct> products;
    products.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        PluginProduct p;
        const char* first = share(random) < accented ? accents[random() % std::size(accents)]
                                                     : words[random() % std::size(words)];
        p.name = std::string(first) + " " + words[random() % std::size(words)] + " " +
                 std::to_string(random() % 200);
        p.id = p.name + "#" + std::to_string(i);
        p.vendor = "Maker " + std::to_string(random() % 300);
        const std::size_t bundles = 1 + random() % 3;
        for (std::size_t b = 0; b < bundles; ++b) {
            PluginBundle bundle;
            bundle.format = formats[random() % std::size(formats)];
            bundle.kind = static_cast<PluginKind>(random() % 4);
            bundle.isDisabled = random() % 10 == 0;
            bundle.isDamaged = random() % 50 == 0;
            bundle.archs = random() % 8 == 0 ? std::vector<std::string>{"x86_64"}
                                             : std::vector<std::string>{"arm64", "x86_64"};
            if (random() % 5)
                bundle.version = std::to_string(random() % 5) + "." + std::to_string(random() % 20);
            bundle.size = std::int64_t(random() % 400000000);
            bundle.url = "/Library/Audio/Plug-Ins/" + PluginFormats::rawValue(bundle.format) + "/" + p.name;
            p.bundles.push_back(std::move(bundle));
        }
        products.push_back(std::move(p));
    }
    return products;
}

// range(0): percent of names with a word outside ASCII.
const std::vector<PluginProduct>& products(std::int64_t accentedPercent) {
    static std::map<std::int64_t, std::vector<PluginProduct>> made;
    auto& list = made[accentedPercent];
    if (list.empty()) {
        L10n::useLanguage("en");
        list = inventory(10000, double(accentedPercent) / 100.0);
    }
    return list;
}

const SortOrder kTwoColumns = {{SortField::vendor, true}, {SortField::name, false}};

// A keystroke: an entry, a search and two comparators, with the inventory's ranks made once
// after the scan, as the window has them.
void BM_Rows(benchmark::State& state) {
    const auto& list = products(state.range(0));
    const SortRanks ranks(list, "en");
    std::size_t shown = 0;
    for (auto _ : state) {
        auto rows =
            Sidebar::rowIndices(list, SidebarItem::format(PluginFormat::vst3), "  er ", kTwoColumns, &ranks);
        shown = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(shown);
}

// The same without ranks: the kept rows are ranked on the spot (the command line, the export).
void BM_RowsWithoutRanks(benchmark::State& state) {
    const auto& list = products(state.range(0));
    for (auto _ : state) {
        auto rows = Sidebar::rowIndices(list, SidebarItem::format(PluginFormat::vst3), "  er ", kTwoColumns);
        benchmark::DoNotOptimize(rows);
    }
}

// Every product by name, with and without ranks: the most sorting a keystroke can ask for.
void BM_RowsAllByName(benchmark::State& state) {
    const auto& list = products(state.range(0));
    const SortRanks ranks(list, "en");
    for (auto _ : state) {
        auto rows = Sidebar::rowIndices(list, std::nullopt, "", defaultSortOrder(), &ranks);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_RowsAllByNameWithoutRanks(benchmark::State& state) {
    const auto& list = products(state.range(0));
    for (auto _ : state) {
        auto rows = Sidebar::rowIndices(list, std::nullopt, "", defaultSortOrder());
        benchmark::DoNotOptimize(rows);
    }
}

// Making the ranks of every column, once per scan.
void BM_MakeRanks(benchmark::State& state) {
    const auto& list = products(state.range(0));
    for (auto _ : state) {
        SortRanks ranks(list, "en");
        benchmark::DoNotOptimize(ranks);
    }
}

// Every sidebar entry with its count, the makers list included.
void BM_CountEveryEntry(benchmark::State& state) {
    const auto& list = products(state.range(0));
    std::size_t entries = 0;
    for (auto _ : state) {
        auto sections = Sidebar::sections(list);
        entries = 0;
        for (const auto& s : sections) entries += s.rows.size();
        benchmark::DoNotOptimize(sections);
    }
    state.counters["entries"] = double(entries);
}

}  // namespace

// 2 % of names outside ASCII, as a real inventory has at most; 25 % to show the collator's share.
BENCHMARK(BM_Rows)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsWithoutRanks)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsAllByName)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsAllByNameWithoutRanks)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeRanks)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountEveryEntry)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
