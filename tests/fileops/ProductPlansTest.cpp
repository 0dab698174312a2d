#include <gtest/gtest.h>

#include <set>

#include "fileops/ProductPlans.h"

namespace sorvana {
namespace {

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
          bundle("/L/Components/Synth.component", PluginFormat::au)}},
        {"echo", "Echo", "Acme", {bundle("/L/CLAP/Echo.clap", PluginFormat::clap)}},
    };
    std::set<std::string> asked;
    std::function<LinkResult(const PluginProduct&)> links = [this](const PluginProduct& p) {
        asked.insert(p.id);
        LinkResult r;
        r.items = {
            item("/U/Prefs/com.acme." + p.id + ".plist", LinkMatch::product),
            item("/U/Support/Acme/" + p.name, LinkMatch::product),
            item("/U/Support/Acme/" + p.name + "/Presets", LinkMatch::product),  // inside the one above
            item("/U/Support/Acme", LinkMatch::vendor), item("/L/Support/Acme", LinkMatch::receipt)};
        r.receipts = {"com.acme.pkg." + p.id, "com.acme.pkg.shared"};
        return r;
    };
};

TEST_F(ProductPlans, RelatedItemsAndReceiptsGoOnlyWithWholeProducts) {
    auto onlyAU = [](const PluginBundle& b) { return b.format == PluginFormat::au; };
    struct Row {
        const char* name;
        std::function<bool(const PluginBundle&)> filter;
        bool related, receipts;
        std::vector<FileOp> ops;
        std::set<std::string> asked;
    };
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
        asked.clear();
        EXPECT_EQ(FileActions::productTrashOps(products, row.filter, row.related, row.receipts, links),
                  row.ops)
            << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
    }
}

TEST_F(ProductPlans, AudioUnitCacheResetTrashesWhatExistsThenRestarts) {
    const std::string cache = "/home/ann/Library/Caches/AudioUnitCache";
    const std::string helper = "/home/ann/Library/Preferences/com.apple.audio.InfoHelper.plist";
    for (const std::set<std::string>& present : {std::set<std::string>{}, {helper}, {cache, helper}}) {
        std::vector<FileOp> expected;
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
