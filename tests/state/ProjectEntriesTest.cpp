// The sidebar entries that come from the user's projects: when they are listed, what they count,
// and how they are spelled.
#include <gtest/gtest.h>

#include <algorithm>

#include "l10n/L10n.h"
#include "state/BrowseSupport.h"
#include "state/EntryText.h"
#include "state/Sidebar.h"

namespace sorvana {
namespace {

using test::B;
using test::namesOf;
using test::product;

std::vector<PluginProduct> inventory(std::vector<std::optional<int>> counts) {
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    std::vector<PluginProduct> products;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        products.push_back(product(names[i], "Acme", {B(PluginFormat::vst3)}));
        products.back().projectCount = counts[i];
    }
    return products;
}

// The projects section's rows as title and count; none when the section is not there.
std::optional<std::vector<std::pair<std::string, std::optional<int>>>> projectRows(
    const std::vector<SidebarSection>& sections) {
    auto it = std::find_if(sections.begin(), sections.end(),
                           [](const SidebarSection& s) { return s.id == "projects"; });
    if (it == sections.end()) return std::nullopt;
    std::vector<std::pair<std::string, std::optional<int>>> rows;
    for (const SidebarRow& r : it->rows) rows.emplace_back(r.title, r.count);
    return rows;
}

TEST(ProjectEntries, ListedOnlyWhenProjectsAreReadAndUnusedOnlyOnceOneWas) {
    L10n::useLanguage("en");
    using Rows = std::vector<std::pair<std::string, std::optional<int>>>;
    const struct {
        const char* name;
        std::vector<std::optional<int>> counts;
        std::optional<int> missing;  // none: projects are never read
        std::optional<Rows> rows;
    } cases[] = {
        {"projects never read", {std::nullopt, std::nullopt}, std::nullopt, std::nullopt},
        {"never read, counts left from elsewhere", {0, 2}, std::nullopt, std::nullopt},
        {"read, none could be", {std::nullopt, std::nullopt}, 0, Rows{{"Missing plugins", 0}}},
        {"read", {0, 3, 0}, 2, Rows{{"Unused by projects", 2}, {"Missing plugins", 2}}},
        {"every product used", {1, 3}, 0, Rows{{"Unused by projects", 0}, {"Missing plugins", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto products = inventory(c.counts);
        const auto sections = Sidebar::sections(products, c.missing);
        EXPECT_EQ(projectRows(sections), c.rows);
        // Right after the collection, so that it is seen without scrolling past the makers.
        if (c.rows) {
            ASSERT_EQ(sections.size(), 5u);
            EXPECT_EQ(sections[1].id, "projects");
        } else {
            EXPECT_EQ(sections.size(), 4u);
        }
    }

    // The entry shows the products no project uses, and never those not counted.
    const auto products = inventory({0, 3, std::nullopt});
    EXPECT_EQ(namesOf(Sidebar::rows(products, SidebarItem::unusedByProjects(), "", {})),
              std::vector<std::string>{"Alpha"});
    // The missing plug-ins are a view of their own: no product is in it.
    EXPECT_TRUE(Sidebar::rows(products, SidebarItem::missingPlugins(), "", {}).empty());
    EXPECT_EQ(Sidebar::count(products, SidebarItem::missingPlugins()), 0);
}

TEST(ProjectEntries, TitlesAndSpellingsInEveryLanguage) {
    const struct {
        const char* language;
        const char* section;
        const char* unused;
        const char* missing;
    } rows[] = {
        {"en", "Projects", "Unused by projects", "Missing plugins"},
        {"it", "Progetti", "Non usati nei progetti", "Plugin mancanti"},
        {"de", "Projekte", "Von keinem Projekt verwendet", "Fehlende Plug-ins"},
    };
    const auto products = inventory({0, 1});
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        const auto sections = Sidebar::sections(products, 1);
        ASSERT_EQ(sections.size(), 5u);
        EXPECT_EQ(sections[1].title, r.section);
        ASSERT_EQ(sections[1].rows.size(), 2u);
        EXPECT_EQ(sections[1].rows[0].title, r.unused);
        EXPECT_EQ(sections[1].rows[1].title, r.missing);
    }
    L10n::useLanguage("en");
    std::string error;
    EXPECT_EQ(EntryText::parse("unused", error), SidebarItem::unusedByProjects());
    EXPECT_EQ(EntryText::parse("Missing", error), SidebarItem::missingPlugins());
    EXPECT_EQ(EntryText::of(SidebarItem::unusedByProjects()), "unused");
    EXPECT_EQ(EntryText::of(SidebarItem::missingPlugins()), "missing");
}

}  // namespace
}  // namespace sorvana
