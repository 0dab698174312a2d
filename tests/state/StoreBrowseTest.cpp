/*
 * Runs a Store on an inventory held in memory and checks what a browsing view takes from it:
 * marks, sorted and searched rows, and the CSV export. Each test hands a list to the fixture's
 * scan(), which stores it under the mutex, starts a rescan and spins the event loop until the
 * Store is idle, so products can be read right after. The injected writeFile records its calls and
 * fails while writeError is set, so an export never reaches the disk.
 */
#include <gtest/gtest.h>

#include <QThreadPool>
#include <cerrno>
#include <mutex>

#include "platform/Preferences.h"
#include "state/Store.h"
#include "support/EventLoop.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

PluginBundle bundle(const std::string& name, PluginFormat format = PluginFormat::vst3) {
    PluginBundle b;
    b.name = name;
    b.format = format;
    b.scope = PluginScope::user;
    b.url = "/x/" + name + "." + PluginFormats::fileExtension(format);
    // One maker for every bundle, so two products fold into a single vendor entry with the count
    // 2.
    b.vendorAU = "Maker";
    b.size = 1572864;
    return b;
}

// The Store on an inventory the test sets, and a write the test watches or makes fail.
class StoreBrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The failure text checked in the export test is English, so the language is fixed before
        // the Store exists.
        test::startInEnglish();
        StoreServices services;
        services.scan = [this](platform::StopToken) {
            std::lock_guard lock(mutex);
            return bundles;
        };
        services.isUnlocked = [] { return true; };
        services.writeFile = [this](const std::string& path, const std::string& content) -> Outcome<void> {
            // Recorded before the error check, so a write that fails is listed too.
            writes.emplace_back(path, content);
            if (writeError) return Failure{writeError, "Cannot write " + path};
            return {};
        };
        store = std::make_unique<Store>(services);
    }
    void TearDown() override {
        store.reset();
        // The history is read on a worker thread; it must be done before the temporary home goes.
        QThreadPool::globalInstance()->waitForDone();
    }

    void scan(std::vector<PluginBundle> list) {
        {
            // The lock ends with this block: the injected scan takes the same mutex, and holding
            // it through the wait below would block that scan for good.
            std::lock_guard lock(mutex);
            bundles = std::move(list);
        }
        store->rescan();
        ASSERT_TRUE(test::spinUntil([&] { return !store->isScanning(); }));
    }

    test::TempRoot tmp;  // the home whose history the Store reads, never the real one
    std::mutex mutex;
    std::vector<PluginBundle> bundles;
    std::vector<std::pair<std::string, std::string>> writes;
    int writeError = 0;
    std::unique_ptr<Store> store;
};

TEST_F(StoreBrowseTest, MarksStayAcrossEntriesAndGoWithTheirProduct) {
    scan({bundle("Alpha"), bundle("Beta", PluginFormat::au), bundle("Gamma")});
    int changes = 0;
    QObject::connect(store.get(), &Store::markedChanged, [&] { ++changes; });
    // Marks go by product id, here the name in lower case: "Gamma" is "gamma".
    store->setMarked("gamma", true);
    store->setMarked("beta", true);
    store->setMarked("beta", true);  // already marked: no change to publish
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(store->isMarked("beta"));
    EXPECT_FALSE(store->isMarked("alpha"));
    // Beta is not in the AU-less VST3 entry, and still counts as marked, in inventory order.
    EXPECT_EQ(Sidebar::count(store->products(), SidebarItem::format(PluginFormat::vst3)), 2);
    std::vector<std::string> ids;
    for (const auto& p : store->markedProducts()) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"beta", "gamma"}));

    // With gamma unmarked here, beta is the one mark left, so the empty list after the next scan
    // is due to its product going.
    store->setMarked("gamma", false);
    EXPECT_EQ(changes, 3);
    scan({bundle("Alpha"), bundle("Gamma")});
    EXPECT_TRUE(store->markedProducts().empty());
    EXPECT_EQ(store->count(SidebarItem::all()), 2);
    EXPECT_EQ(store->vendors(), (std::vector<VendorEntry>{{"Maker", 2}}));
}

// The ranks kept between keystrokes follow every new inventory, even one of the same size.
TEST_F(StoreBrowseTest, RowsFollowEachScan) {
    // rowIndices gives positions in products(), not products, so they hold only until the next
    // scan replaces the inventory.
    auto names = [&](const SortOrder& order, std::string_view search = "") {
        std::vector<std::string> out;
        for (std::size_t i : store->rowIndices(std::nullopt, search, order))
            out.push_back(store->products()[i].name);
        return out;
    };
    scan({bundle("Synth 10"), bundle("Synth 9"), bundle("Pad")});
    // Numbers in names compare by value: 9 comes before 10, where comparing characters would put
    // "Synth 10" first.
    EXPECT_EQ(names(defaultSortOrder()), (std::vector<std::string>{"Pad", "Synth 9", "Synth 10"}));
    // The false asks for descending order. The search ignores case and outer spaces, so " synth "
    // finds both synths and drops "Pad".
    EXPECT_EQ(names({{SortField::name, false}}, " synth "),
              (std::vector<std::string>{"Synth 10", "Synth 9"}));
    scan({bundle("Alpha"), bundle("Zulu"), bundle("Mike")});
    EXPECT_EQ(names(defaultSortOrder()), (std::vector<std::string>{"Alpha", "Mike", "Zulu"}));
    EXPECT_EQ(names({{SortField::name, false}}), (std::vector<std::string>{"Zulu", "Mike", "Alpha"}));
    EXPECT_EQ(store->rowIndices(SidebarItem::leftovers(), "", defaultSortOrder()),
              std::vector<std::size_t>{});
}

TEST_F(StoreBrowseTest, ExportWritesTheInventoryOrReportsWhyNot) {
    scan({bundle("Synth 10"), bundle("Synth 9")});
    // A report is set first so that "left alone" can be told from "cleared".
    OpReport earlier({"Disabled: X.vst3"}, {}, {});
    store->setReport(earlier);

    // Cancelled: nothing written, the report that was there stays.
    std::string proposed;
    store->exportCSV([&](const std::string& name) {
        proposed = name;
        return std::optional<std::string>();
    });
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(store->report(), earlier);
    EXPECT_EQ(proposed.substr(proposed.size() - 4), ".csv");

    store->exportCSV([](const std::string&) { return std::optional<std::string>("/out/plugins.csv"); });
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, "/out/plugins.csv");
    EXPECT_EQ(writes[0].second, CsvExport::text(store->products()));
    // The line above compares the export with its own formatter; this one pins the literal form,
    // name and vendor joined by a semicolon.
    EXPECT_NE(writes[0].second.find("Synth 9;Maker"), std::string::npos);
    EXPECT_EQ(store->report(), earlier);  // a successful export reports nothing

    writeError = EROFS;
    int reports = 0;
    QObject::connect(store.get(), &Store::reportChanged, [&] { ++reports; });
    store->exportCSV([](const std::string&) { return std::optional<std::string>("/out/plugins.csv"); });
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(store->report());
    ASSERT_EQ(store->report()->failed.size(), 1u);
    EXPECT_EQ(store->report()->failed[0].label, "CSV export");
    // The wording differs from the message in the Failure, so it is made from the error code, not
    // passed through.
    EXPECT_EQ(store->report()->failed[0].reason,
              "Cannot write \u201C/out/plugins.csv\u201D: the disk is read-only.");
}

}  // namespace
}  // namespace sorvana
