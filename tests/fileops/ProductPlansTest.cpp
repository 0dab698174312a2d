/*
 * Checks the planners that turn plugin products into lists of file operations, with no disk
 * involved. productTrashOps takes the bundles that a filter lets through and, for products that go
 * whole, asks a links function for related items and receipts. The fixture supplies that function
 * and notes each product id it is asked about, so a test sees the plan and also which lookups were
 * made. takenBundles, goesWhole and goesWithProduct are checked on their own too, and
 * resetAUCacheOps gets its existence test passed in the same way.
 */
#include <gtest/gtest.h>

#include <set>

#include "fileops/ProductPlans.h"

namespace sorvana {
namespace {

// Sets only what these plans look at; the other fields keep their defaults.
PluginBundle bundle(std::string url, PluginFormat format) {
    PluginBundle b;
    b.url = std::move(url);
    b.format = format;
    return b;
}

LinkedItem item(std::string path, LinkMatch match, std::vector<std::string> receipts = {}) {
    LinkedItem i;
    i.path = std::move(path);
    i.match = match;
    i.receipts = std::move(receipts);
    return i;
}

class ProductPlans : public ::testing::Test {
protected:
    // Two products of one maker sharing a receipt; `asked` records whose links were wanted.
    std::vector<PluginProduct> products = {
        {"synth",
         "Synth",
         "Acme",
         {bundle("/L/VST3/Synth.vst3", PluginFormat::vst3),
          bundle("/L/Components/Synth.component", PluginFormat::au)},
         std::nullopt},
        {"echo", "Echo", "Acme", {bundle("/L/CLAP/Echo.clap", PluginFormat::clap)}, std::nullopt},
    };
    std::set<std::string> asked;
    // Captures this, so each call writes to the asked set of the same fixture object.
    std::function<LinkResult(const PluginProduct&)> links = [this](const PluginProduct& p) {
        asked.insert(p.id);
        LinkResult r;
        // The list holds what a plan must leave out as well as what it must take: a folder inside
        // another listed folder, the maker's shared folder, and an item known only through a
        // receipt.
        r.items = {
            item("/U/Prefs/com.acme." + p.id + ".plist", LinkMatch::product),
            item("/U/Support/Acme/" + p.name, LinkMatch::product),
            item("/U/Support/Acme/" + p.name + "/Presets", LinkMatch::product),  // inside the one above
            item("/U/Support/Acme", LinkMatch::vendor), item("/L/Support/Acme", LinkMatch::receipt)};
        // The shared receipt is returned for both products, so a plan that takes both has to
        // remove the duplicate.
        r.receipts = {"com.acme.pkg." + p.id, "com.acme.pkg.shared"};
        return r;
    };
};

TEST_F(ProductPlans, RelatedItemsAndReceiptsGoOnlyWithWholeProducts) {
    auto onlyAU = [](const PluginProduct&, const PluginBundle& b) { return b.format == PluginFormat::au; };
    struct Row {
        const char* name;
        FileActions::ProductBundleFilter filter;
        bool related, receipts;
        std::vector<FileOp> ops;
        std::set<std::string> asked;
    };
    // Synth comes first in products, yet the expected operations are in path order, with bundles
    // first, then related items, then receipts. In the "everything" row, Presets goes with its
    // parent folder and the shared receipt is forgotten once. In the last row neither product goes
    // whole, so links must not be called at all.
    const Row rows[] = {
        {"bundles only",
         nullptr,
         false,
         false,
         {FileOp::trash("/L/CLAP/Echo.clap"), FileOp::trash("/L/Components/Synth.component"),
          FileOp::trash("/L/VST3/Synth.vst3")},
         {}},
        {"everything",
         nullptr,
         true,
         true,
         {FileOp::trash("/L/CLAP/Echo.clap"), FileOp::trash("/L/Components/Synth.component"),
          FileOp::trash("/L/VST3/Synth.vst3"), FileOp::trash("/U/Prefs/com.acme.echo.plist"),
          FileOp::trash("/U/Prefs/com.acme.synth.plist"), FileOp::trash("/U/Support/Acme/Echo"),
          FileOp::trash("/U/Support/Acme/Synth"), FileOp::forgetReceipt("com.acme.pkg.echo"),
          FileOp::forgetReceipt("com.acme.pkg.shared"), FileOp::forgetReceipt("com.acme.pkg.synth")},
         {"synth", "echo"}},
        {"one format: a product keeps a bundle, the other has none taken",
         onlyAU,
         true,
         true,
         {FileOp::trash("/L/Components/Synth.component")},
         {}},
    };
    for (const Row& row : rows) {
        // One fixture serves all rows, so lookups from the row before must be cleared.
        asked.clear();
        EXPECT_EQ(FileActions::productTrashOps(products, row.filter, row.related, row.receipts, links),
                  row.ops)
            << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
    }
}

// Documents, content libraries and applications hold the user's work: named after the product or
// not, a trash of whole products leaves them where they are.
TEST_F(ProductPlans, TrashingWholeProductsNeverTakesTheUsersWork) {
    const PluginProduct echo = products[1];
    auto categorised = [](std::string path, LinkCategory category) {
        LinkedItem i = item(std::move(path), LinkMatch::product);
        i.category = category;
        return i;
    };
    LinkResult found;
    // Makes one item per category, each with a path of its own, so the surviving paths show
    // exactly which categories travel with the product.
    for (LinkCategory c : LinkCategories::allCases)
        found.items.push_back(categorised("/U/" + LinkCategories::caseName(c) + "/Echo", c));
    // Receipts are off and the filter is null, so Echo goes whole and the result is its one bundle
    // plus the related items allowed.
    std::vector<FileOp> ops = FileActions::productTrashOps({echo}, nullptr, true, false,
                                                           [&](const PluginProduct&) { return found; });
    std::set<std::string> trashed;
    for (const FileOp& op : ops) trashed.insert(op.path);
    EXPECT_EQ(trashed, (std::set<std::string>{"/L/CLAP/Echo.clap", "/U/cache/Echo", "/U/other/Echo",
                                              "/U/preferences/Echo", "/U/presets/Echo", "/U/service/Echo",
                                              "/U/support/Echo"}));
    for (const LinkedItem& i : found.items) {
        const bool work = i.category == LinkCategory::documents || i.category == LinkCategory::content ||
                          i.category == LinkCategory::application;
        // Ties the rule to the plan: goesWithProduct must refuse exactly the three categories of
        // the user's work.
        EXPECT_EQ(FileActions::goesWithProduct(i), !work) << i.path;
    }
}

// The filter sees the product, so a rule about the product's other bundles decides what is whole.
TEST_F(ProductPlans, AProductAwareFilterDecidesWhichProductsGoWhole) {
    // Takes Synth's AU only while Synth has a VST3; Echo has no AU at all.
    auto auBesideVST3 = [](const PluginProduct& p, const PluginBundle& b) {
        bool vst3 = false;
        for (const PluginBundle& o : p.bundles) vst3 |= o.format == PluginFormat::vst3;
        return vst3 && b.format == PluginFormat::au;
    };
    // Synth has a VST3, so its AU is taken, but that is one bundle of two and the product is not
    // whole.
    EXPECT_EQ(FileActions::takenBundles(products[0], auBesideVST3).size(), 1u);
    EXPECT_FALSE(FileActions::goesWhole(products[0], auBesideVST3));
    EXPECT_FALSE(FileActions::goesWhole(products[1], auBesideVST3));  // nothing taken is not whole
    EXPECT_TRUE(FileActions::goesWhole(products[1], nullptr));
    EXPECT_EQ(FileActions::productTrashOps(products, auBesideVST3, true, true, links),
              std::vector<FileOp>{FileOp::trash("/L/Components/Synth.component")});
    // Related items were requested, yet no product went whole, so no lookup was made.
    EXPECT_TRUE(asked.empty());
}

TEST_F(ProductPlans, AudioUnitCacheResetTrashesWhatExistsThenRestarts) {
    const std::string cache = "/home/ann/Library/Caches/AudioUnitCache";
    const std::string helper = "/home/ann/Library/Preferences/com.apple.audio.InfoHelper.plist";
    // Covers neither file, only the second, and both. The plans then have one, two and three
    // operations, because the registrar restart comes last whether or not anything was trashed.
    for (const std::set<std::string>& present : {std::set<std::string>{}, {helper}, {cache, helper}}) {
        std::vector<FileOp> expected;
        // The order is fixed here as cache before helper, not taken from the set.
        for (const std::string& p : {cache, helper})
            if (present.count(p)) expected.push_back(FileOp::trash(p));
        expected.push_back(FileOp::restartAURegistrar());
        EXPECT_EQ(FileActions::resetAUCacheOps("/home/ann",
                                               [&](const std::string& p) { return present.count(p) > 0; }),
                  expected)
            << present.size();
    }
}

}  // namespace
}  // namespace sorvana
