// Every row of the entry table through every reader of it: the sidebar, the product and bundle
// filters, the scope notes, the entry texts and their help. A row one of them misses fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "l10n/L10n.h"
#include "state/BrowseSupport.h"
#include "state/EntryText.h"
#include "state/Sidebar.h"
#include "state/SidebarEntries.h"

namespace sorvana {
namespace {

using test::B;
using test::namesOf;
using test::product;

// Every entry without a payload shows some of these products and hides others.
std::vector<PluginProduct> inventory() {
    return {
        product("Plain", "Acme", {B(PluginFormat::vst3, PluginKind::instrument)}),
        product("Off", "Acme", {B(PluginFormat::vst3, PluginKind::effect).disabled()}),
        product("Twin", "Bolt", {B(PluginFormat::vst3), B(PluginFormat::vst2)}),
        product("Old", "Bolt", {B(PluginFormat::vst2).archs({"x86_64"})}),
        product("Broken", "Bolt", {B(PluginFormat::au).damaged()}),
        product("Fresh", "Crane", {B(PluginFormat::clap).quarantined()}),
        product("Bare", "Crane", {B(PluginFormat::au).armUnsigned()}),
        product("Split", "Crane", {B(PluginFormat::vst3).version("2.0"), B(PluginFormat::au).version("1.0")}),
    };
}

// The same, read against projects: two products no project uses.
constexpr int kMissingPlugins = 3;
std::vector<PluginProduct> inventoryWithProjects() {
    std::vector<PluginProduct> products = inventory();
    for (std::size_t i = 0; i < products.size(); ++i) products[i].projectCount = i % 4 == 1 ? 0 : int(i + 1);
    return products;
}

// The entries a row stands for: itself, or one per payload.
std::vector<SidebarItem> itemsOf(const SidebarEntryRow& row) {
    switch (row.which) {
        case SidebarItem::Case::kind: {
            std::vector<SidebarItem> items;
            for (PluginKind k : PluginKinds::allCases) items.push_back(SidebarItem::kind(k));
            return items;
        }
        case SidebarItem::Case::format: {
            std::vector<SidebarItem> items;
            for (PluginFormat f : PluginFormats::allCases) items.push_back(SidebarItem::format(f));
            return items;
        }
        case SidebarItem::Case::vendor:
            return {SidebarItem::vendor("Acme"), SidebarItem::vendor("Bolt"), SidebarItem::vendor("Crane")};
        default:
            return {SidebarItem::withoutPayload(row.which)};
    }
}

class SidebarEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
};

TEST_F(SidebarEntriesTest, EveryRowReachesEveryConsumer) {
    const std::vector<PluginProduct> products = inventoryWithProjects();
    const std::vector<SidebarSection> sections = Sidebar::sections(products, kMissingPlugins);
    const std::string everyFormat = SidebarItem::all().scopeNote();
    std::string help;
    EntryText::parse("nonsense", help);

    std::set<SidebarItem::Case> seen;
    std::set<std::string_view> symbols;
    std::size_t sidebarRows = 0;
    for (const SidebarEntryRow& row : SidebarEntries::rows()) {
        SCOPED_TRACE(std::string(row.spelling));
        EXPECT_TRUE(seen.insert(row.which).second) << "one row per case";
        if (!row.symbol.empty()) {
            EXPECT_TRUE(symbols.insert(row.symbol).second) << "a symbol of its own";
        }
        const std::string form = row.argument.empty()
                                     ? std::string(row.spelling)
                                     : std::string(row.spelling) + ":" + std::string(row.argument);
        EXPECT_NE(help.find(form), std::string::npos) << help;

        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const SidebarSection& s) { return s.id == row.section; });
        ASSERT_NE(section, sections.end());
        for (const SidebarItem& item : itemsOf(row)) {
            const std::string title = SidebarEntries::title(item);
            SCOPED_TRACE(title);
            EXPECT_FALSE(title.empty());
            EXPECT_FALSE(SidebarEntries::symbol(item).empty());

            // The sidebar lists it once, with its title and the count of what it shows.
            std::vector<std::string> shown;
            for (const PluginProduct& p : products)
                if (row.shows && row.shows(p, item)) shown.push_back(p.name);
            const auto listed = std::count_if(section->rows.begin(), section->rows.end(),
                                              [&](const SidebarRow& r) { return r.item == item; });
            ASSERT_EQ(listed, 1);
            const SidebarRow& sidebarRow = *std::find_if(section->rows.begin(), section->rows.end(),
                                                         [&](const SidebarRow& r) { return r.item == item; });
            ++sidebarRows;
            EXPECT_EQ(sidebarRow.title, title);
            // The missing plug-ins are no products: their count is the number handed in.
            const std::optional<int> count = row.which == SidebarItem::Case::missingPlugins
                                                 ? std::optional<int>(kMissingPlugins)
                                             : row.shows ? std::optional<int>(int(shown.size()))
                                                         : std::nullopt;
            EXPECT_EQ(sidebarRow.count, count);

            // The table and the count show the same products.
            EXPECT_EQ(namesOf(Sidebar::rows(products, item, "", {})), shown);
            EXPECT_EQ(Sidebar::count(products, item), int(shown.size()));
            if (row.argument.empty() && row.shows && item != SidebarItem::all()) {
                EXPECT_FALSE(shown.empty()) << "the inventory shows the rule at work";
                EXPECT_LT(shown.size(), products.size());
            }
            // An action here touches something of every product shown, and a note says what.
            for (const PluginProduct& p : products) {
                if (row.shows && row.shows(p, item)) {
                    EXPECT_FALSE(item.bundlesActedOn(p).empty()) << p.name;
                }
            }
            EXPECT_EQ(item.scopeNote() == everyFormat, !row.actsOn) << item.scopeNote();

            // Its text reads back as the same entry, in any case for a keyword.
            std::string error;
            EXPECT_EQ(EntryText::parse(EntryText::of(item), error), item) << EntryText::of(item) << error;
            if (row.argument.empty()) {
                EXPECT_EQ(EntryText::of(item), row.spelling);
                std::string upper(row.spelling);
                std::transform(upper.begin(), upper.end(), upper.begin(), [](char ch) {
                    return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                });
                EXPECT_EQ(EntryText::parse(upper, error), item) << error;
            } else {
                EXPECT_EQ(EntryText::of(item).rfind(std::string(row.spelling) + ":", 0), 0u);
            }
        }
    }
    // Nothing in the sidebar that the table does not have.
    std::size_t total = 0;
    for (const SidebarSection& s : sections) total += s.rows.size();
    EXPECT_EQ(total, sidebarRows);
}

// The whole-product rule: from the redundant-VST2 entry an action never takes a product's only
// working copy, while the entries without the rule judge the bundle alone.
TEST_F(SidebarEntriesTest, OnlyTheRowsWithTheWholeProductRuleLookAtTheProduct) {
    const PluginProduct lone = product("Lone", "Acme", {B(PluginFormat::vst2).archs({"x86_64"}).damaged()});
    for (const SidebarEntryRow& row : SidebarEntries::rows()) {
        SCOPED_TRACE(std::string(row.spelling));
        for (const SidebarItem& item : itemsOf(row)) {
            const bool byBundle = item.actsOn(lone.bundles[0]);
            const bool shown = Sidebar::matches(lone, item);
            EXPECT_EQ(item.actsOn(lone, lone.bundles[0]), byBundle && (shown || !row.onlyInShownProducts));
        }
    }
    EXPECT_TRUE(SidebarItem::vst2Redundant().actsOn(lone.bundles[0]));
    EXPECT_TRUE(SidebarItem::vst2Redundant().bundlesActedOn(lone).empty());
}

// The first-person words of each language: the application speaks of itself by name.
bool speaksInFirstPerson(const std::string& text, const std::string& language) {
    static const std::map<std::string, std::vector<std::string>> words = {
        {"en", {"I", "I'm", "I'll", "I've", "me", "my", "mine"}},
        {"it",
         {"io", "ho", "sto", "cerco", "controllo", "confronto", "leggo", "tolgo", "chiedo", "aggiungo",
          "sposto", "mio", "mia"}},
        {"de", {"ich", "mich", "mir", "mein", "meine"}},
    };
    std::string word;
    auto isFirst = [&](const std::string& w) {
        for (const std::string& candidate : words.at(language)) {
            const bool caseMatters = language == "en" && candidate.rfind('I', 0) == 0;
            std::string a = w, b = candidate;
            if (!caseMatters) {
                std::transform(a.begin(), a.end(), a.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                std::transform(b.begin(), b.end(), b.begin(),
                               [](unsigned char c) { return std::tolower(c); });
            }
            if (a == b) return true;
        }
        return false;
    };
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += c;
        } else {
            if (!word.empty() && isFirst(word)) return true;
            word.clear();
        }
    }
    return false;
}

// Every entry that flags a problem explains, in every language, why and what to do; the entries
// that flag nothing have no help, so a tooltip never repeats a plain title.
TEST_F(SidebarEntriesTest, EveryFlagExplainsItselfInEveryLanguage) {
    using Case = SidebarItem::Case;
    const std::set<Case> flags = {Case::damaged,         Case::armUnsigned,   Case::intelOnly,
                                  Case::vst2Redundant,   Case::mixedVersions, Case::quarantined,
                                  Case::unusedByProjects};
    for (const SidebarEntryRow& row : SidebarEntries::rows()) {
        SCOPED_TRACE(std::string(row.spelling));
        EXPECT_EQ(row.help != nullptr, flags.count(row.which) == 1);
        if (!row.help) continue;
        std::set<std::string> texts;
        for (const char* language : {"it", "en", "de"}) {
            L10n::useLanguage(language);
            const std::string help = SidebarEntries::help(row.which);
            SCOPED_TRACE(language + (": " + help));
            texts.insert(help);
            // Why, then what to do: two sentences at least, each ended.
            EXPECT_GE(std::count(help.begin(), help.end(), '.'), 2);
            EXPECT_EQ(help.back(), '.');
            EXPECT_FALSE(speaksInFirstPerson(help, language));
        }
        EXPECT_EQ(texts.size(), 3u) << "one text per language";
    }
    L10n::useLanguage("en");
    EXPECT_EQ(
        SidebarEntries::help(Case::armUnsigned),
        "The Apple Silicon part of this plugin is not signed, so macOS refuses to load it. Ask the maker "
        "for an update.");
    // The redundant entry says what redundant means.
    EXPECT_EQ(SidebarEntries::help(Case::vst2Redundant).rfind("A VST2 is redundant when", 0), 0u);
}

// The reader of first person is itself checked, or the test above proves nothing.
TEST_F(SidebarEntriesTest, FirstPersonIsRecognisedInEachLanguage) {
    const struct {
        const char* language;
        const char* text;
        bool first;
    } rows[] = {
        {"en", "I compare the receipts with the plugins.", true},
        {"en", "I'll ask for your password.", true},
        {"en", "Sorvana compares the receipts. It is in the Trash.", false},
        {"it", "Non ho trovato resti.", true},
        {"it", "Cerco preset e cache…", true},
        {"it", "Sorvana confronta le ricevute.", false},
        {"de", "Ich vergleiche die Belege.", true},
        {"de", "Wenn nötig, frage ich einmal.", true},
        {"de", "Sorvana vergleicht die Belege.", false},
    };
    for (const auto& r : rows) EXPECT_EQ(speaksInFirstPerson(r.text, r.language), r.first) << r.text;
}

}  // namespace
}  // namespace sorvana
