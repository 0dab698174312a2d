// A forgotten receipt has no way back: each of the three confirmations that can forget one (a
// product's trash, the bulk trash sheet, the leftovers clean-up) says so exactly when at least one
// receipt will be forgotten, and never when none will.
#include <QThreadPool>
#include <functional>
#include <memory>

#include "UiSupport.h"
#include "ui/bulk/BulkTrashSheet.h"
#include "ui/detail/ProductDetailModel.h"
#include "ui/leftovers/LeftoversModel.h"

namespace sorvana {
namespace {

using test::Bundle;

// Feeds canned answers to the models behind the confirmations, in place of the linker, the
// leftover scanner and the size measurement, and reads the text they produce; no window is opened.
// The helpers detail(), bulk() and leftover() each build a fresh model or sheet on the fixture's
// store, set its ticks and return its words. The first test looks for this sentence in a table of
// cases, the second for its counterpart in each language.
constexpr const char* kWarning = "Forgotten receipts are kept so that undo can bring them back.";

class ForgottenReceiptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        store = std::make_unique<Store>(recorder.services(tmp));
    }
    void TearDown() override {
        // The models were built on a reference to the store, so they go before it, and the pool is
        // drained in between so that no background task outlives the store.
        details.clear();
        leftovers.clear();
        QThreadPool::globalInstance()->waitForDone();
        store.reset();
    }

    // A VST3 and an AU by Acme.
    static PluginProduct product(const std::string& id) {
        PluginProduct p;
        p.id = id;
        p.name = id;
        p.vendor = "Acme";
        // Two formats, so that a product can also be trashed in part: one case unticks the AU,
        // another lists the AU alone.
        p.bundles = {Bundle(id, "Acme", PluginFormat::vst3), Bundle(id, "Acme", PluginFormat::au)};
        return p;
    }
    // The related item is the same in every case, which leaves the receipts as the only difference
    // between one answer and the next.
    LinkResult found(std::vector<std::string> receipts) const {
        LinkResult r;
        r.items = {LinkedItem{tmp.user("Library/Application Support/Acme/Sky"),
                              LinkMatch::product,
                              {},
                              10,
                              true,
                              LinkCategory::support}};
        r.receipts = std::move(receipts);
        return r;
    }

    // The product detail's confirmation, once the linker answered `result`.
    std::string detail(LinkResult result, const std::function<void(ui::ProductDetailModel&)>& change) {
        details.push_back(std::make_unique<ui::ProductDetailModel>(
            *store, product("sky"), ui::ProductDetailModel::BundleFilter{},
            [result](const PluginProduct&) { return result; }, [](const std::string&) { return 10; }));
        // Refers to the model itself, held by a unique_ptr, so it stays valid when `details`
        // grows.
        ui::ProductDetailModel& m = *details.back();
        m.load();
        // EXPECT, because ASSERT_* does not compile in a function that returns a string. `change`
        // has to wait for the end of loading, as it alters a selection made from what was found.
        EXPECT_TRUE(test::spinUntil([&] { return !m.loading(); }));
        change(m);
        return m.trashSummary();
    }
    // The bulk sheet's words about receipts, once its search answered `result` for every product.
    std::string bulk(const SidebarItem& entry, LinkResult result, bool forget) {
        ui::BulkTrashSheet sheet(*store, {product("sky"), product("moon")}, entry);
        ui::BulkTrashSheet::Links links;
        // Receipts are handed over only for products that go whole. With the AU entry the VST3 of
        // both products stays, so this loop adds nothing and there is no warning even with
        // `forget` on.
        for (const PluginProduct& p : sheet.wholeProducts()) links.emplace(p.id, result);
        sheet.setLinks(std::move(links));
        sheet.setForgetReceipts(forget);
        return sheet.receiptsWarning();
    }
    // The leftovers clean-up's message with these receipts and items ticked (no scan needed).
    std::string leftover(const std::vector<std::string>& receipts, const std::vector<std::string>& items) {
        leftovers.push_back(std::make_unique<ui::LeftoversModel>(
            *store,
            [](const std::vector<PluginProduct>&, platform::StopToken) {
                return std::vector<LeftoverGroup>{};
            },
            [](const std::string&) { return 0; }));
        ui::LeftoversModel& m = *leftovers.back();
        // These ids belong to no scanned group, as the scan function passed above returns none;
        // the message is built from the ticks alone.
        for (const std::string& r : receipts) m.setForget(r, true);
        for (const std::string& i : items) m.setChecked(i, true);
        return m.confirmation().message;
    }

    test::TempRoot tmp;
    test::Recorder recorder;
    std::unique_ptr<Store> store;
    std::vector<std::unique_ptr<ui::ProductDetailModel>> details;
    std::vector<std::unique_ptr<ui::LeftoversModel>> leftovers;
};

TEST_F(ForgottenReceiptsTest, EveryConfirmationWarnsExactlyWhenAReceiptIsForgotten) {
    const auto none = [](ui::ProductDetailModel&) {};
    // Each case is a function, so its model is built when the loop reaches the row and not while
    // the table is being filled.
    const struct {
        const char* name;
        std::function<std::string()> confirmation;
        bool warns;
    } rows[] = {
        {"detail: a whole product, forgetting by default",
         [&] { return detail(found({"com.acme.sky"}), none); }, true},
        {"detail: the user keeps the receipts",
         [&] { return detail(found({"com.acme.sky"}), [](auto& m) { m.setForgetReceipts(false); }); }, false},
        {"detail: a format stays, so the receipts stay",
         [&] {
             // bundles[1] is the AU. With it unticked only the VST3 goes, and the receipt must
             // outlive a product that is still partly installed.
             return detail(found({"com.acme.sky"}),
                           [](auto& m) { m.setBundleChecked(m.product().bundles[1].id(), false); });
         },
         false},
        {"detail: no receipt found", [&] { return detail(found({}), none); }, false},
        {"bulk: receipts found, option on",
         [&] { return bulk(SidebarItem::all(), found({"com.acme.a"}), true); }, true},
        {"bulk: receipts found, option off",
         [&] { return bulk(SidebarItem::all(), found({"com.acme.a"}), false); }, false},
        {"bulk: no receipt found", [&] { return bulk(SidebarItem::all(), found({}), true); }, false},
        {"bulk: no product goes whole",
         [&] { return bulk(SidebarItem::format(PluginFormat::au), found({"com.acme.a"}), true); }, false},
        {"leftovers: a ticked receipt", [&] { return leftover({"com.gone"}, {}); }, true},
        {"leftovers: a receipt and an item", [&] { return leftover({"com.gone"}, {"/x/a"}); }, true},
        {"leftovers: only items", [&] { return leftover({}, {"/x/a"}); }, false},
    };
    for (const auto& row : rows) {
        const std::string text = row.confirmation();
        // Comparing the two booleans checks both directions: a warning that is missing fails, and
        // so does one that is not called for.
        EXPECT_EQ(text.find(kWarning) != std::string::npos, row.warns) << row.name << ": " << text;
        // Said once, whatever else the confirmation says about receipts.
        if (row.warns) {
            // The first and the last position coincide only for a single occurrence. They would
            // also be equal with none, which the check above has already caught.
            EXPECT_EQ(text.find(kWarning), text.rfind(kWarning)) << row.name;
        }
    }
}

TEST_F(ForgottenReceiptsTest, TheWarningSpeaksEachLanguage) {
    const struct {
        const char* lang;
        const char* warning;
    } languages[] = {
        {"it", "Le ricevute dimenticate vengono conservate, così Annulla può ripristinarle."},
        {"en", "Forgotten receipts are kept so that undo can bring them back."},
        {"de", "Vergessene Belege werden aufbewahrt, damit Widerrufen sie zurückbringen kann."},
    };
    for (const auto& l : languages) {
        // Switched before the helpers run, because each call builds its model and its text anew in
        // the language then in use.
        L10n::useLanguage(l.lang);
        EXPECT_NE(detail(found({"com.acme.sky"}), [](auto&) {}).find(l.warning), std::string::npos) << l.lang;
        // Compared for equality, since bulk() returns the warning by itself; the other two return
        // a longer message that has to be searched.
        EXPECT_EQ(bulk(SidebarItem::all(), found({"com.acme.a"}), true), l.warning) << l.lang;
        EXPECT_NE(leftover({"com.gone"}, {}).find(l.warning), std::string::npos) << l.lang;
    }
    // The setting is global and outlasts this test, so English is put back for whatever runs next.
    L10n::useLanguage("en");
}

}  // namespace
}  // namespace sorvana
