// The Store's linker as views use it: the injected service, run on a worker thread against the
// inventory of the moment it was asked for, whatever scans come later.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

PluginBundle bundleNamed(const std::string& name) {
    PluginBundle b;
    b.name = name;
    b.vendorAU = "Acme";
    b.url = "/Library/Audio/Plug-Ins/VST3/" + name + ".vst3";
    return b;
}

TEST(StoreLinkerTest, AnswersFromTheInventoryOfItsTimeOnAnyThread) {
    test::startInEnglish();
    test::TempRoot tmp;
    std::mutex mutex;
    std::vector<PluginBundle> disk = {bundleNamed("Alpha")};
    StoreServices s;
    s.scan = [&](platform::StopToken) {
        std::lock_guard lock(mutex);
        return disk;
    };
    s.isUnlocked = [] { return true; };
    // Writes one receipt per product in the inventory it is handed, so the receipts show exactly
    // which snapshot was used.
    s.links = [](const PluginProduct& p, const std::vector<PluginProduct>& inventory, platform::StopToken) {
        LinkResult r;
        for (const PluginProduct& other : inventory) r.receipts.push_back(p.name + " sees " + other.name);
        return r;
    };
    Store store(s);
    const auto scan = [&](std::vector<PluginBundle> bundles) {
        {
            std::lock_guard lock(mutex);
            disk = std::move(bundles);
        }
        store.rescan();
        ASSERT_TRUE(test::spinUntil([&] { return !store.isScanning(); }));
    };
    scan({bundleNamed("Alpha")});
    ASSERT_EQ(store.products().size(), 1u);
    // A copy, because the second scan replaces the Store's products and alpha is still needed
    // after it.
    const PluginProduct alpha = store.products().front();
    // Taken after the first scan but not called until the second has finished: this shows that the
    // inventory is fixed when the finder is asked for, not when it runs.
    const auto before = store.linkFinder();

    scan({bundleNamed("Alpha"), bundleNamed("Beta")});
    ASSERT_EQ(store.products().size(), 2u);
    const auto after = store.linkFinder();

    // launch::async forces another thread, and get() blocks this one without running its event
    // loop, so the finder has to answer without help from the main thread. Blocking also keeps the
    // captured references alive.
    const auto onWorker = [&](const std::function<LinkResult(const PluginProduct&)>& links) {
        return std::async(std::launch::async, [&] { return links(alpha); }).get().receipts;
    };
    EXPECT_EQ(onWorker(before), std::vector<std::string>{"Alpha sees Alpha"});
    EXPECT_EQ(onWorker(after), (std::vector<std::string>{"Alpha sees Alpha", "Alpha sees Beta"}));
}

}  // namespace
}  // namespace sorvana
