// Every leftover rule, checked over the whole demo tree as a new user first sees it: what is offered
// was put there by the gone packages alone, and nothing an installed product, application or another
// maker still uses is among it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "related/LeftoverScanner.h"
#include "related/Paths.h"
#include "related/Receipts.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

std::string lowered(std::string_view s) {
    return platform::text::toLower(s);
}

bool sameOrInside(const std::string& path, const std::string& folder) {
    return platform::path::isSameOrInside(lowered(path), lowered(folder));
}

// Everything inside a folder, the folder included, as the user would find it in the Finder.
std::vector<std::string> everythingIn(const std::string& path) {
    std::vector<std::string> all = {path};
    if (platform::fs::isDirectory(path) != true || platform::fs::isSymbolicLink(path) == true) return all;
    platform::fs::enumerate(path, {}, [&](const platform::fs::EnumEntry& entry) {
        if (entry.name != ".DS_Store") all.push_back(entry.path);
        return platform::fs::Visit::proceed;
    });
    return all;
}

struct Package {
    std::string id;
    std::vector<std::string> files;
    bool inUse = false;  // a plug-in, an application, a driver or a library of it is there
};

TEST(LeftoversOnTheDemoTree, EveryOfferWasTheGonePackagesAlone) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildDemoInventory(builder);
    const std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());
    const std::vector<LeftoverGroup> groups = LeftoverScanner::scan(products);

    std::vector<Package> packages;
    for (const std::string& id : Receipts::allPackages()) {
        Package p{id, Receipts::files(id)};
        p.inUse = LeftoverScanner::pluginStillInstalled(p.files) || Receipts::anchorPresent(p.files);
        packages.push_back(std::move(p));
    }
    const std::vector<std::string> apps = LeftoverScanner::installedApplications();

    std::vector<std::pair<std::string, std::string>> offered;  // path, group
    std::size_t receiptItems = 0;
    for (const LeftoverGroup& group : groups) {
        for (const LinkedItem& item : group.items) {
            SCOPED_TRACE(group.id + ": " + item.path);
            EXPECT_FALSE(Paths::isForbidden(item.path));
            EXPECT_FALSE(Paths::isSystemSoftware(item.path)) << "an application, driver or library";
            for (const std::string& app : apps) EXPECT_FALSE(sameOrInside(item.path, app));
            for (const auto& [path, other] : offered)
                EXPECT_FALSE(sameOrInside(item.path, path) || sameOrInside(path, item.path))
                    << "also offered by " << other;
            offered.emplace_back(item.path, group.id);
            if (group.id == LeftoverScanner::presetsGroupID) {
                EXPECT_NE(item.path.find("/Audio/Presets/"), std::string::npos);
                continue;
            }
            ++receiptItems;
            ASSERT_TRUE(group.pkgID);
            EXPECT_NE(std::find(item.receipts.begin(), item.receipts.end(), *group.pkgID),
                      item.receipts.end());
            // Only what the item's receipts list, down to the last file.
            std::set<std::string> listed;
            for (const std::string& pkg : item.receipts)
                for (const std::string& file : Receipts::files(pkg)) listed.insert(lowered(file));
            for (const std::string& inside : everythingIn(item.path))
                EXPECT_TRUE(listed.count(lowered(inside)))
                    << inside << " is listed by no receipt of the item";
            // Nothing that a package still in use or another maker's package lists.
            const std::string maker = Receipts::makerOf(*group.pkgID);
            for (const Package& p : packages) {
                const bool guarded = p.inUse || Receipts::makerOf(p.id) != maker;
                if (!guarded) continue;
                for (const std::string& file : p.files)
                    EXPECT_FALSE(sameOrInside(file, item.path)) << p.id << " lists " << file;
            }
        }
    }
    EXPECT_GE(receiptItems, 5u) << "the demo's gone packages leave files to offer";

    const std::string licenceSystem = platform::systemPath("/Library/Application Support/Tessera Licensing");
    ASSERT_TRUE(platform::fs::exists(licenceSystem));
    for (const auto& [path, group] : offered) EXPECT_FALSE(sameOrInside(path, licenceSystem)) << group;
}

}  // namespace
}  // namespace sorvana
