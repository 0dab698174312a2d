// The browsing commands reach the command table with their options.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/Cli.h"
#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "support/TempRoot.h"

namespace sorvana::cli {
namespace {

// One run through the real entry point for each command, enough to show that options and arguments
// arrive; the details are tested on the commands themselves.
TEST(BrowseWiringTest, ProductsSidebarLeftoversAndCsvFromTheCommandTable) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildDemoInventory(builder);
    // Puts the temporary root and home before the arguments, so that no call reads the real
    // machine. Both outputs are replaced on every call, so a check sees only the latest one.
    auto call = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        std::vector<std::string> full = {"--root", tmp.root(), "--home", tmp.home()};
        full.insert(full.end(), args.begin(), args.end());
        std::ostringstream o, e;
        const int status = run(full, o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    ASSERT_EQ(call({"products", "--entry", "vendor:\"Kiwi DSP\"", "--sort", "size-desc", "--json"}, out, err),
              0)
        << err;
    EXPECT_NE(out.find("\"Kea Phaser\""), std::string::npos);
    // A product of another maker must be missing, or the entry option was read and then not used.
    EXPECT_EQ(out.find("\"Big Synth\""), std::string::npos);
    // Status 2 marks wrong usage, here a bad value and then an option the command doesn't take.
    EXPECT_EQ(call({"products", "--entry", "nonsense"}, out, err), 2);
    EXPECT_EQ(call({"bundles", "--search", "x"}, out, err), 2);
    ASSERT_EQ(call({"sidebar"}, out, err), 0) << err;
    EXPECT_NE(out.find("vst2-redundant"), std::string::npos);
    ASSERT_EQ(call({"leftovers", "--json", "--sizes"}, out, err), 0) << err;
    EXPECT_NE(out.find("glacierreverb"), std::string::npos);
    const std::string file = tmp.user("inventory.csv");
    ASSERT_EQ(call({"csv", file}, out, err), 0) << err;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(call({"csv", file}, out, err), 0);  // never replaces
}

}  // namespace
}  // namespace sorvana::cli
