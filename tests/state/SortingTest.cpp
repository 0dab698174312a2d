// Every sort field through the table's order, the prepared ranks and its spelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "l10n/L10n.h"
#include "state/BrowseSupport.h"
#include "state/Sidebar.h"
#include "state/Sorting.h"

namespace sorvana {
namespace {

using test::B;
using test::namesOf;
using test::product;

class SortingTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
};

// Three products that every field puts in a different order: a field that sorted by another
// field's value, or by none, gives the wrong one.
TEST_F(SortingTest, EveryFieldSortsByItsOwnValue) {
    std::vector<PluginProduct> products = {
        product("Gamma", "Xeno", {B(PluginFormat::au).version("9.0").size(200)}),
        // Versions compare as numbers: "10.0" after "9.0".
        product("Alpha", "Zed", {B(PluginFormat::clap).version("10.0").size(100).archs({"x86_64"})}),
        product("Beta", "Yak", {B(PluginFormat::vst3).version("2.0").size(300).archs({"arm64"})}),
    };
    products[1].projectCount = 3;
    products[2].projectCount = 0;
    const struct {
        SortField field;
        std::vector<std::string> ascending;
    } cases[] = {
        {SortField::name, {"Alpha", "Beta", "Gamma"}},     {SortField::vendor, {"Gamma", "Beta", "Alpha"}},
        {SortField::formats, {"Gamma", "Alpha", "Beta"}},  {SortField::version, {"Beta", "Gamma", "Alpha"}},
        {SortField::size, {"Alpha", "Gamma", "Beta"}},     {SortField::arch, {"Beta", "Alpha", "Gamma"}},
        {SortField::projects, {"Beta", "Alpha", "Gamma"}},
    };
    const SortRanks ranks(products, "en");
    for (const SortFieldRow& row : kSortFields) {
        SCOPED_TRACE(std::string(row.spelling));
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& k) { return k.field == row.field; });
        ASSERT_NE(c, std::end(cases)) << "a new field needs its case here";
        EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "", {{row.field, true}})), c->ascending);
        std::vector<std::string> descending(c->ascending.rbegin(), c->ascending.rend());
        EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "", {{row.field, false}})), descending);
        // The prepared ranks give the same order as ranking on the spot.
        std::vector<std::string> byRanks;
        for (std::size_t i : Sidebar::rowIndices(products, std::nullopt, "", {{row.field, true}}, &ranks))
            byRanks.push_back(products[i].name);
        EXPECT_EQ(byRanks, c->ascending);
        EXPECT_EQ(SortFields::fromSpelling(row.spelling), row.field);
        EXPECT_EQ(SortFields::spelling(row.field), row.spelling);
    }
    EXPECT_EQ(std::size(kSortFields), SortFields::kCount);
    EXPECT_EQ(SortFields::fromSpelling("Name"), std::nullopt);
    EXPECT_EQ(SortFields::fromSpelling(""), std::nullopt);
}

// Counts by value ("10" after "9"), none after every count; equal counts keep the order given.
TEST_F(SortingTest, ProjectCountsSortByValueWithNoneLast) {
    const struct {
        const char* name;
        std::optional<int> count;
    } rows[] = {{"Unread", std::nullopt},
                {"Ten", 10},
                {"Zero", 0},
                {"Nine", 9},
                {"Also nine", 9},
                {"Max", std::numeric_limits<int>::max()}};
    std::vector<PluginProduct> products;
    for (const auto& r : rows) {
        products.push_back(product(r.name, "Acme", {B(PluginFormat::vst3)}));
        products.back().projectCount = r.count;
    }
    const SortRanks ranks(products, "en");
    const std::vector<std::string> ascending = {"Zero", "Nine", "Also nine", "Ten", "Max", "Unread"};
    EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "", {{SortField::projects, true}})), ascending);
    std::vector<std::string> byRanks;
    for (std::size_t i :
         Sidebar::rowIndices(products, std::nullopt, "", {{SortField::projects, true}}, &ranks))
        byRanks.push_back(products[i].name);
    EXPECT_EQ(byRanks, ascending);
    // Descending, the ties still in the order given, then by name where asked.
    EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "", {{SortField::projects, false}})),
              (std::vector<std::string>{"Unread", "Max", "Ten", "Nine", "Also nine", "Zero"}));
    EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "",
                                    {{SortField::projects, true}, {SortField::name, true}})),
              (std::vector<std::string>{"Zero", "Also nine", "Nine", "Ten", "Max", "Unread"}));
}

}  // namespace
}  // namespace sorvana
