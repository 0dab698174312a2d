#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "related/LeftoverScanner.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

// The number of worker threads for the life of the object.
class Workers {
public:
    explicit Workers(const char* count) {
        if (const char* old = std::getenv("SORVANA_WORKERS")) old_ = old;
        setenv("SORVANA_WORKERS", count, 1);
    }
    ~Workers() {
        if (old_)
            setenv("SORVANA_WORKERS", old_->c_str(), 1);
        else
            unsetenv("SORVANA_WORKERS");
    }

private:
    std::optional<std::string> old_;
};

TEST(LeftoverThreads, ManyWorkersFindWhatOneFinds) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildLeftoverInventory(builder, 60);
    const std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());

    std::vector<LeftoverGroup> many;
    {
        Workers workers("6");
        many = LeftoverScanner::scan(products);
    }
    Workers one("1");
    EXPECT_EQ(many, LeftoverScanner::scan(products));
    EXPECT_GT(many.size(), 10u);
}

// Several searches at once on a tree none of them has looked at yet: the rules' constants are made
// on first use, the package tool runs for each of them.
TEST(LeftoverThreads, OrphanGroupsOnSeveralThreadsAtOnce) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildLeftoverInventory(builder, 24);
    const InstalledIndex index(Scanner::group(Scanner::scanAll()));
    const std::vector<std::string> packages = Receipts::allPackages();

    using Found = std::vector<std::optional<LeftoverGroup>>;
    std::vector<Found> found(4);
    std::vector<std::thread> threads;
    for (Found& mine : found)
        threads.emplace_back([&] {
            for (const std::string& pkg : packages) mine.push_back(LeftoverScanner::orphanGroup(pkg, index));
        });
    for (std::thread& t : threads) t.join();

    Found alone;
    for (const std::string& pkg : packages) alone.push_back(LeftoverScanner::orphanGroup(pkg, index));
    EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](const auto& g) { return g && !g->items.empty(); }),
              3);
    for (const Found& f : found) EXPECT_EQ(f, alone);
}

}  // namespace
}  // namespace sorvana
