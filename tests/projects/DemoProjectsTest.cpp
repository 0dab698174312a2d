// The demo's projects, read and matched against the demo's own plug-ins: what the window and the
// command line show in the demo.
#include <gtest/gtest.h>

#include <set>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "platform/PathText.h"
#include "projects/ProjectIndex.h"
#include "support/TempRoot.h"

namespace sorvana::projects {
namespace {

TEST(DemoProjects, EachDawUsesDemoProductsAndOnePluginIsMissing) {
    test::TempRoot root;
    demo::TreeBuilder builder(root.root(), "tester");
    demo::buildDemoInventory(builder);
    const auto products = Scanner::group(Scanner::scan(PluginRoots::make(root.root(), root.home())));
    IndexOptions options;
    options.folders = {root.user("Music"), root.user("Documents")};
    const IndexResult index = scanProjects(options);
    const auto matched = matchProjects(index.projects, Matcher(products));

    std::set<Daw> daws;
    std::vector<std::string> unreadable;
    for (const auto& p : matched) {
        if (p.file.unreadable)
            unreadable.emplace_back(platform::path::lastComponent(p.file.path));
        else
            daws.insert(p.file.daw);
    }
    EXPECT_EQ(daws.size(), 4u);
    // The Live backup is not a project of its own; the copy cut short is listed as unreadable.
    EXPECT_EQ(matched.size(), 5u);
    EXPECT_EQ(unreadable, (std::vector<std::string>{"Unfinished Copy.als"}));

    const auto missing = missingPlugins(matched);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].reference.name, "Vapor Tape");
    EXPECT_EQ(missing[0].projects.size(), 2u);

    // Every other reference is a demo product or the DAW's own, and most are found by identity.
    std::size_t byIdentity = 0, builtIn = 0;
    for (const auto& p : matched)
        for (const auto& m : p.matches) {
            byIdentity += m.how == MatchHow::identity;
            builtIn += m.how == MatchHow::builtIn;
        }
    EXPECT_GE(byIdentity, 5u);
    EXPECT_EQ(builtIn, 2u);
    // And many demo products are used by no project at all.
    EXPECT_LT(projectsByProduct(matched).size(), products.size());
}

}  // namespace
}  // namespace sorvana::projects
