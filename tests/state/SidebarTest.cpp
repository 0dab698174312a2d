/*
 * Checks the sidebar logic: which products an entry shows and counts, which bundles its actions
 * touch, and how the rows are searched and sorted. Small hand-built inventories go through Sidebar
 * and SidebarItem calls and come back as names, ids or formats to compare. Randomised tests
 * instead hold the quick routes (plain ASCII search, text keys, prepared ranks) against the slower
 * platform answer or the same call without ranks. The interface language is shared state, so a
 * test that changes it must do so before asking for titles, notes or sorted rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>

#include "l10n/L10n.h"
#include "platform/Text.h"
#include "state/BrowseSupport.h"
#include "state/Sidebar.h"

namespace sorvana {
namespace {

using test::B;
using test::idsOf;
using test::namesOf;
using test::product;

// Decimal units, so 1200 * KB is 1.2 MB and must sort above 900 * KB.
constexpr std::int64_t KB = 1000, MB = 1000 * 1000;

// The fixture keeps the language at English around each test and builds the common inventory
// afresh on each call, so a test can change its copy without affecting another.
class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    // Several tests end in German or Italian, and a failed ASSERT leaves a test early. TearDown
    // still runs then, so the language does not leak into whatever runs next in the same process.
    void TearDown() override { L10n::useLanguage("en"); }

    // One product per rule, and one product that falls under several.
    std::vector<PluginProduct> inventory() const {
        // The expected tables rely on these numbers: five products and 2 + 1 + 1 + 3 + 2 = 9
        // bundles. Adding a product or a bundle here shifts the counts in the tests of entries,
        // actions and sections, and the order matters too, because unsorted rows are expected in
        // it.
        return {
            // An instrument through its VST3 although the AU says nothing: counted once per format.
            product("Big Synth", "Acme",
                    {B(PluginFormat::au), B(PluginFormat::vst3, PluginKind::instrument)}),
            product("Echo", "acme", {B(PluginFormat::vst3, PluginKind::effect).disabled()}),
            product("Old Comp", "Bolt", {B(PluginFormat::vst2, PluginKind::effect).archs({"x86_64"})}),
            product("Twin", "Bolt",
                    {B(PluginFormat::vst3, PluginKind::effect), B(PluginFormat::vst2, PluginKind::effect),
                     B(PluginFormat::au, PluginKind::effect).damaged()}),
            // A VST2 next to a disabled VST3 is not redundant.
            product("Half", "Crane",
                    {B(PluginFormat::vst3, PluginKind::midi).disabled(),
                     B(PluginFormat::vst2, PluginKind::midi)}),
        };
    }
};

// Asks the same question by three routes, matches product by product, count, and rows, so that the
// number beside an entry cannot drift from what the table shows when it is selected.
TEST_F(SidebarTest, EachEntryShowsAndCountsItsProducts) {
    const auto products = inventory();
    struct Case {
        SidebarItem item;
        std::vector<std::string> shown;  // in inventory order
    };
    // One bundle is enough for a product to fall under an entry: Half is shown as disabled because
    // of its VST3 although its VST2 is enabled, and Twin is shown as damaged for its AU alone. Big
    // Synth is an instrument through one bundle and does not also turn up under unknown for the
    // other.
    const Case cases[] = {
        {SidebarItem::all(), {"Big Synth", "Echo", "Old Comp", "Twin", "Half"}},
        {SidebarItem::kind(PluginKind::instrument), {"Big Synth"}},
        {SidebarItem::kind(PluginKind::effect), {"Echo", "Old Comp", "Twin"}},
        {SidebarItem::kind(PluginKind::midi), {"Half"}},
        {SidebarItem::kind(PluginKind::unknown), {}},
        {SidebarItem::format(PluginFormat::au), {"Big Synth", "Twin"}},
        {SidebarItem::format(PluginFormat::vst3), {"Big Synth", "Echo", "Twin", "Half"}},
        {SidebarItem::format(PluginFormat::clap), {}},
        {SidebarItem::vendor("Acme"), {"Big Synth"}},  // exact: "acme" is another maker
        {SidebarItem::vendor("acme"), {"Echo"}},
        {SidebarItem::vendor("Nobody"), {}},
        {SidebarItem::disabled(), {"Echo", "Half"}},
        {SidebarItem::intelOnly(), {"Old Comp"}},
        {SidebarItem::vst2Redundant(), {"Twin"}},
        {SidebarItem::damaged(), {"Twin"}},
        {SidebarItem::leftovers(), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        for (const auto& p : products)
            if (Sidebar::matches(p, c.item)) shown.push_back(p.name);
        EXPECT_EQ(shown, c.shown) << Sidebar::count(products, c.item);
        EXPECT_EQ(Sidebar::count(products, c.item), int(c.shown.size()));
        // The table shows the same products (a search of nothing, no sort).
        EXPECT_EQ(namesOf(Sidebar::rows(products, c.item, "", {})), c.shown);
    }
    // No entry selected behaves as all.
    EXPECT_EQ(namesOf(Sidebar::rows(products, std::nullopt, "", {})),
              namesOf(Sidebar::rows(products, SidebarItem::all(), "", {})));
}

// Entries serve as keys of a hash set, so equality and hash have to agree on both the case and the
// value it carries.
TEST_F(SidebarTest, EntriesAreEqualByCaseAndPayload) {
    std::unordered_set<SidebarItem> set = {
        SidebarItem::all(),
        SidebarItem::disabled(),
        SidebarItem::vendor("Acme"),
        SidebarItem::vendor("acme"),
        SidebarItem::kind(PluginKind::instrument),
        SidebarItem::kind(PluginKind::effect),
        SidebarItem::format(PluginFormat::au),
        SidebarItem::format(PluginFormat::vst3),
    };
    // Eight go in, and a smaller set would mean that two entries compare equal, for example two
    // vendors that differ only in case or two kinds whose value was ignored.
    EXPECT_EQ(set.size(), 8u);
    EXPECT_EQ(set.count(SidebarItem::vendor("Acme")), 1u);
    EXPECT_EQ(set.count(SidebarItem::vendor("ACME")), 0u);
    EXPECT_EQ(SidebarItem(), SidebarItem::all());
    // The unknown kind is an entry of its own and must not collapse into the default entry, which
    // is all.
    EXPECT_NE(SidebarItem::kind(PluginKind::unknown), SidebarItem::all());
    EXPECT_NE(SidebarItem::vendor(""), SidebarItem::all());
}

// This filter sees one bundle and nothing of its product. The VST3 of this Twin is disabled, so
// its VST2 is not redundant by the inventory's rule, yet the redundant-VST2 entry still picks it
// by format. The test for many products covers the stricter filter that also takes the product.
TEST_F(SidebarTest, BundleFilterFollowsTheEntry) {
    const PluginProduct twin = product("Twin", "Bolt",
                                       {B(PluginFormat::vst3, PluginKind::effect).disabled(),
                                        B(PluginFormat::vst2, PluginKind::effect).archs({"x86_64"}),
                                        B(PluginFormat::au, PluginKind::effect).damaged()});
    struct Case {
        SidebarItem item;
        std::vector<PluginFormat> acted;
    };
    // Listed in the order of Twin's bundles, since the loop below collects the formats in that
    // order and the comparison is sensitive to it.
    const std::vector<PluginFormat> every = {PluginFormat::vst3, PluginFormat::vst2, PluginFormat::au};
    const Case cases[] = {
        {SidebarItem::vst2Redundant(), {PluginFormat::vst2}},
        {SidebarItem::format(PluginFormat::au), {PluginFormat::au}},
        {SidebarItem::intelOnly(), {PluginFormat::vst2}},
        {SidebarItem::damaged(), {PluginFormat::au}},
        {SidebarItem::disabled(), every},  // the enabled ones too
        {SidebarItem::all(), every},
        {SidebarItem::kind(PluginKind::effect), every},
        {SidebarItem::vendor("Bolt"), every},
        {SidebarItem::leftovers(), every},
    };
    // An entry that describes a bundle narrows the action to such bundles, while one that
    // describes the product leaves every format in. Disabled belongs to the second group, so
    // acting from it reaches the enabled VST2 and AU as well.
    for (const Case& c : cases) {
        const auto filter = c.item.bundleFilter();
        std::vector<PluginFormat> acted;
        for (const auto& b : twin.bundles)
            if (filter(b)) acted.push_back(b.format);
        EXPECT_EQ(acted, c.acted) << c.item.scopeNote();
    }
}

// A ticked product can be acted on from an entry that does not show it: the redundant-VST2 entry
// must not take a VST2 that is the product's only working copy.
TEST_F(SidebarTest, ActionsOnManyProductsTakeAVST2OnlyWhereItIsRedundant) {
    const auto products = inventory();  // Twin has a redundant VST2; Old Comp and Half do not
    struct Case {
        SidebarItem item;
        std::vector<std::string> products;  // whose bundles are acted on
        std::size_t bundles;
    };
    // The VST2 format entry takes the three VST2 bundles of Old Comp, Twin and Half, because there
    // the user chose the format itself. The redundant entry takes one, and all takes the nine
    // bundles of the inventory.
    const Case cases[] = {
        {SidebarItem::vst2Redundant(), {"Twin"}, 1},
        {SidebarItem::format(PluginFormat::vst2), {"Old Comp", "Twin", "Half"}, 3},
        {SidebarItem::all(), {"Big Synth", "Echo", "Old Comp", "Twin", "Half"}, 9},
    };
    for (const Case& c : cases) {
        const auto filter = c.item.productBundleFilter();
        std::vector<std::string> acted;
        std::size_t bundles = 0;
        for (const PluginProduct& p : products) {
            // There are two ways to ask, the list of bundles for a product and a predicate over
            // product and bundle. Their sizes are compared for each product, so a rule changed in
            // one and not in the other shows up with the product's name.
            const std::vector<PluginBundle> taken = c.item.bundlesActedOn(p);
            std::size_t filtered = 0;
            for (const PluginBundle& b : p.bundles) filtered += filter(p, b) ? 1 : 0;
            EXPECT_EQ(filtered, taken.size()) << p.name;
            // A product with nothing taken must not be listed: from the redundant entry Old Comp
            // and Half contribute no bundles at all, even when they are ticked.
            if (!taken.empty()) acted.push_back(p.name);
            bundles += taken.size();
        }
        EXPECT_EQ(acted, c.products) << c.item.scopeNote();
        EXPECT_EQ(bundles, c.bundles) << c.item.scopeNote();
    }
    // The product detail still preselects by the bundle alone.
    EXPECT_TRUE(SidebarItem::vst2Redundant().actsOn(products[2].bundles[0]));
}

TEST_F(SidebarTest, ScopeNoteNamesWhatActionsTouchInEachLanguage) {
    struct Case {
        const char* lang;
        SidebarItem item;
        const char* note;
    };
    // The entries are made here, before the loop switches language, so a note has to be worded
    // when it is asked for and not when the entry is created.
    const Case cases[] = {
        {"en", SidebarItem::format(PluginFormat::vst3),
         "Actions apply only to the VST3 files of these plugins."},
        {"it", SidebarItem::format(PluginFormat::au),
         "Le azioni riguardano solo i file AU di questi plugin."},
        {"de", SidebarItem::format(PluginFormat::vst3),
         "Die Aktionen betreffen nur die VST3-Dateien dieser Plug-ins."},
        {"en", SidebarItem::vst2Redundant(),
         "Actions apply only to the VST2: the VST3/CLAP versions stay where they are."},
        {"de", SidebarItem::intelOnly(),
         "Die Aktionen betreffen nur die Dateien, die nur für Intel kompiliert sind."},
        {"it", SidebarItem::damaged(), "Le azioni riguardano solo i file danneggiati."},
        {"en", SidebarItem::disabled(), "Actions apply to every format of these plugins."},
        {"de", SidebarItem::vendor("Acme"), "Die Aktionen betreffen alle Formate dieser Plug-ins."},
    };
    for (const Case& c : cases) {
        L10n::useLanguage(c.lang);
        EXPECT_EQ(c.item.scopeNote(), c.note) << c.lang;
    }
}

TEST_F(SidebarTest, MakersAreCountedExactlyAndSortedWithoutRegardToCase) {
    const std::vector<PluginProduct> products = {
        product("A", "beta", {B()}),   product("B", "Acme", {B()}),          product("C", "ACME", {B()}),
        product("D", "Acme", {B()}),   product("E", "Zeta 10", {B()}),       product("F", "zeta 9", {B()}),
        product("G", "Ökoton", {B()}), product("H", "Unknown maker", {B()}),
    };
    // Eight products give seven makers, because only the exact spelling "Acme" occurs twice, in B
    // and D. "ACME" stays apart with a count of one.
    const auto entries = Sidebar::vendors(products);
    ASSERT_EQ(entries.size(), 7u);
    // The two spellings of Acme are two makers, next to each other.
    std::vector<std::string> firstTwo = {entries[0].name, entries[1].name};
    // Either spelling may come first, as they are equal when case is ignored. Sorting by bytes
    // puts "ACME" before "Acme" and makes the check independent of that order.
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"ACME", "Acme"}));
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(entries[i].count, entries[i].name == "Acme" ? 2 : 1);
    // Skips the two Acme spellings already checked. Ö sorts with O, which places "Ökoton" between
    // "beta" and "Unknown maker" and not after Z, where its bytes would put it.
    std::vector<std::string> rest;
    for (std::size_t i = 2; i < entries.size(); ++i) rest.push_back(entries[i].name);
    // Not numeric: "zeta 9" after "Zeta 10" as in the Finder's plain comparison.
    EXPECT_EQ(rest, (std::vector<std::string>{"beta", "Ökoton", "Unknown maker", "Zeta 10", "zeta 9"}));
    EXPECT_TRUE(Sidebar::vendors({}).empty());
}

// The three products carry the word "delay" in different places, a name, a maker and a file name,
// so one search tells which of these texts are looked at.
TEST_F(SidebarTest, SearchTrimsWhiteSpaceAndLooksOnlyAtNameAndMaker) {
    const std::vector<PluginProduct> products = {
        product("Über Delay", "Acme",
                {B(PluginFormat::vst3, PluginKind::effect).archs({"arm64"}).version("2.5")}),
        product("Reverb", "Delay Works", {B(PluginFormat::au)}),
        product("Chorus", "Bolt", {B(PluginFormat::clap).file("DelayChorus.clap")}),
    };
    struct Case {
        const char* search;
        std::vector<std::string> found;
    };
    // Found names are listed in the default name order and not in inventory order. In the row with
    // byte escapes the "r" of "reverb" ends the last escape before it; a word starting with a
    // digit or a letter from a to f would be read as part of that escape.
    const Case cases[] = {
        {"", {"Chorus", "Reverb", "Über Delay"}},
        {"  \t ", {"Chorus", "Reverb", "Über Delay"}},
        {"delay", {"Reverb", "Über Delay"}},                     // name or maker, any case
        {"  Über Delay\t", {"Über Delay"}},                      // spaces around a whole name
        {"\xC2\xA0\xE3\x80\x80reverb\xE2\x80\x82", {"Reverb"}},  // no-break, ideographic, en spaces
        {"ÜBER", {"Über Delay"}},                                // case folded beyond ASCII
        {"uber", {}},                                            // but accents are not ignored
        {"\nReverb", {}},                                        // line breaks are not trimmed
        {"DelayChorus", {}},                                     // the bundle's file name is not searched
        {"2.5", {}},                                             // nor the version
        {"CLAP", {}},                                            // nor the format
        {"Delay Works Reverb", {}},                              // maker and name are separate texts
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesOf(Sidebar::rows(products, SidebarItem::all(), c.search, defaultSortOrder())), c.found)
            << c.search;
    // The counts never look at the search.
    EXPECT_EQ(Sidebar::count(products, SidebarItem::all()), 3);
}

// Plain ASCII is searched without Unicode tables; it must find exactly what the platform finds.
TEST_F(SidebarTest, SearchAgreesWithThePlatformContainment) {
    // A fixed seed repeats the same generator sequence on each run, so a failure can be
    // reproduced.
    std::mt19937 random(3);
    // A small alphabet makes hits frequent. The k and s are there on purpose: the Kelvin sign
    // folds to "k" and the long s to "s", so a plain ASCII search can have a match in text that is
    // not ASCII, which a comparison of bytes would miss.
    const std::string letters = "aAbBkK sS1-";
    const std::vector<std::string> odd = {"\u212A", "\u017F", "\u00DF", "\u0130",
                                          "\u00E5"};  // Kelvin, long s, ...
    // Yields 0 to most - 1 characters, about one in eight of them from the odd list. With 8 a name
    // has at most seven characters, and with 3 a needle has at most two, short enough to be found
    // often.
    auto text = [&](int most) {
        std::string s;
        for (int n = int(random() % most); n > 0; --n)
            s += random() % 8 ? std::string(1, letters[random() % letters.size()])
                              : odd[random() % odd.size()];
        return s;
    };
    std::vector<PluginProduct> products;
    for (int i = 0; i < 200; ++i) products.push_back(product(text(8), text(6), {B()}, std::to_string(i)));
    for (const char* lang : {"en", "de", "it"}) {
        L10n::useLanguage(lang);
        for (int k = 0; k < 100; ++k) {
            const std::string needle = text(3);
            // rows trims its search text by itself, whereas the platform call takes it as given,
            // so the reference needs the trimmed form. A needle of spaces alone trims to nothing
            // and then keeps all products.
            const std::string trimmed = Sidebar::trimmedSearch(needle);
            std::vector<std::string> expected;
            for (const auto& p : products)
                if (trimmed.empty() ||
                    platform::text::localizedCaseInsensitiveContains(p.name, trimmed, lang) ||
                    platform::text::localizedCaseInsensitiveContains(p.vendor, trimmed, lang))
                    expected.push_back(p.id);
            // The raw needle goes in here, so trimming is tested along with the search. The empty
            // sort order leaves the rows in inventory order, the order in which expected was
            // filled.
            EXPECT_EQ(idsOf(Sidebar::rows(products, std::nullopt, needle, {})), expected)
                << lang << " " << needle;
        }
    }
}

// Each product has an id because "Pad" and "pad" tie by name, and only ids show which of the two
// came first.
TEST_F(SidebarTest, RowsSortByComparatorsInTurnAndKeepTheInventoryOrderOfTies) {
    const std::vector<PluginProduct> products = {
        product("Synth 10", "Bolt", {B().version("1.10").size(1200 * KB)}, "s10"),
        product("synth 2", "acme", {B().version("1.9").size(900 * KB)}, "s2"),
        product("Synth 9", "Acme", {B().version("1.9").size(5 * MB)}, "s9"),
        product("Pad", "Bolt", {B(PluginFormat::au).archs({"x86_64"}).size(900 * KB)}, "pad"),
        product("pad", "Crane", {B(PluginFormat::clap).archs({"arm64"})}, "pad2"),
    };
    // The flag beside a field is true for ascending order; later fields are consulted only when
    // the earlier ones tie.
    struct Case {
        SortOrder order;
        std::vector<std::string> ids;
    };
    using F = SortField;
    // By size descending and then name, s9 (5 MB) and s10 (1.2 MB) lead, pad and s2 tie at 900 KB
    // and are settled by name, and pad2, given no size, comes last. By version, 1.9 precedes 1.10
    // as numbers do; s9 and s2 share 1.9, so the descending name puts "Synth 9" first.
    const Case cases[] = {
        {defaultSortOrder(), {"pad", "pad2", "s2", "s9", "s10"}},  // numbers by value, ties keep their order
        {{{F::name, false}}, {"s10", "s9", "s2", "pad", "pad2"}},  // reversed, ties still in inventory order
        {{{F::size, true}}, {"pad2", "s2", "pad", "s10", "s9"}},   // bytes, not text: 900 KB before 1.2 MB
        {{{F::size, false}, {F::name, true}}, {"s9", "s10", "pad", "s2", "pad2"}},
        {{{F::vendor, true}, {F::size, false}}, {"s9", "s2", "s10", "pad", "pad2"}},
        {{{F::version, true}, {F::name, false}}, {"pad", "pad2", "s9", "s2", "s10"}},  // "—" is punctuation
        {{{F::formats, true}}, {"pad", "pad2", "s10", "s2", "s9"}},                    // AU, CLAP, VST3
        {{{F::arch, true}, {F::name, true}},
         {"pad2", "pad", "s2", "s9", "s10"}},  // Apple Silicon, Intel only, Universal
        {{}, {"s10", "s2", "s9", "pad", "pad2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(Sidebar::rows(products, std::nullopt, "", c.order)), c.ids) << c.ids.front();
}

// The byte keys stand in for the collator: on any printable ASCII they must answer exactly as it
// does, in every language the window speaks, for both orders.
TEST_F(SidebarTest, TextOrderKeysAgreeWithTheCollator) {
    std::mt19937 random(20240517);
    std::string alphabet;  // every printable ASCII character
    for (char c = ' '; c <= '~'; ++c) alphabet += c;
    // Builds a word of up to seven pieces, about three in ten of them numbers with up to two extra
    // zeros in front, such as "007" or "0042". Adjacent pieces can join into longer runs of
    // digits.
    auto word = [&] {
        std::string s;
        const int n = int(random() % 8);
        for (int i = 0; i < n; ++i) {
            const unsigned pick = random() % 10;
            // Runs of digits and zeros are where numeric order is subtle.
            if (pick < 3)
                s += std::string(random() % 3, '0') + std::to_string(random() % 1000);
            else
                s += alphabet[random() % alphabet.size()];
        }
        return s;
    };
    for (const char* lang : {"en", "it", "de"}) {
        for (bool numeric : {true, false}) {
            const TextOrder order(lang, numeric);
            // Stops the test if the language has no keys, since the loop below dereferences them
            // without looking. A run there has at most 7 * 5 = 35 digits, or 70 when b extends a,
            // well below the 300 that are refused a key further down.
            ASSERT_TRUE(order.key("Synth 10").has_value()) << lang;
            for (int i = 0; i < 4000; ++i) {
                // Every fourth b begins with the whole of a, so the decision falls in the tail or
                // on length. If the added word is empty the two are identical and the answer has
                // to be 0.
                const std::string a = word(), b = i % 4 ? word() : a + word();
                const int expected = numeric ? platform::text::localizedStandardCompare(a, b, lang)
                                             : platform::text::localizedCaseInsensitiveCompare(a, b, lang);
                const int got = order.key(a)->compare(*order.key(b));
                // Only the sign of a key comparison has meaning. It is reduced to -1, 0 or 1, the
                // values the platform comparison is expected to return.
                ASSERT_EQ((got > 0) - (got < 0), expected)
                    << lang << numeric << " '" << a << "' '" << b << "'";
            }
        }
    }
    // Text outside printable ASCII, or with a number too long for one key, goes to the collator.
    const TextOrder order("en");
    for (std::string text : {std::string("Über"), std::string("a\tb"), std::string(300, '7')})
        EXPECT_FALSE(order.key(text)) << text;
    // One side has no key, so the pair cannot be settled by keys and both texts have to go through
    // the collator. The expected value also fixes that an order made without the second argument
    // is the numeric one.
    EXPECT_EQ(order.compare("Über 2", "uber 10"),
              platform::text::localizedStandardCompare("Über 2", "uber 10", "en"));
    EXPECT_FALSE(TextOrder("tr").key("i"));  // a language without the measured fast path
}

// A table that mixes keyed names with names only the collator can order sorts exactly as sorting
// every pair through the collator would.
TEST_F(SidebarTest, NameOrderMatchesTheCollatorOnMixedText) {
    std::mt19937 random(7);
    // The pieces are joined without separators, so "1" to "4" pieces give names such as "Synth10"
    // or "Über—02", and keyed and unkeyed names meet in one table. Few pieces also mean many ties.
    const std::vector<std::string> pieces = {"Synth", "synth", "Über", "uber", "Éclat", "Pad", "pad", "—",
                                             "2",     "10",    "02",   " ",    "-",     "ß",   "Ss",  "Ω"};
    for (const char* lang : {"en", "de", "it"}) {
        L10n::useLanguage(lang);
        // The generator runs on from one language to the next, so each language sorts a different
        // set of names.
        std::vector<PluginProduct> products;
        for (int i = 0; i < 300; ++i) {
            std::string name;
            for (int k = int(random() % 4) + 1; k > 0; --k) name += pieces[random() % pieces.size()];
            products.push_back(product(name, "", {B()}, std::to_string(i)));
        }
        std::vector<PluginProduct> expected = products;
        // The sort has to be stable because many names compare equal, and rows keeps the inventory
        // order of ties. A plain sort could order those differently and fail without a real
        // disagreement.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const PluginProduct& a, const PluginProduct& b) {
                             return platform::text::localizedStandardCompare(a.name, b.name, lang) < 0;
                         });
        EXPECT_EQ(idsOf(Sidebar::rows(products, std::nullopt, "", defaultSortOrder())), idsOf(expected))
            << lang;
    }
}

// Ranks made once for the inventory give the same rows as ranking the kept products on the spot,
// for every column and direction; ranks of another inventory or language are not used.
TEST_F(SidebarTest, PreparedRanksSortAsRankingOnTheSpot) {
    std::mt19937 random(11);
    const std::vector<std::string> words = {"Synth", "synth", "Über", "Pad", "2", "10", "—", "Échelle", "EQ"};
    const PluginFormat formats[] = {PluginFormat::vst3, PluginFormat::au, PluginFormat::clap,
                                    PluginFormat::vst2};
    // Values come from small pools, for instance five sizes from 0 to 4000 bytes, and about a
    // third of the bundles get no version. This produces many ties, which the second field or the
    // inventory order must then settle.
    std::vector<PluginProduct> products;
    for (int i = 0; i < 400; ++i) {
        std::vector<B> bundles;
        for (int k = int(random() % 3) + 1; k > 0; --k) {
            B b(formats[random() % 4]);
            b.size(std::int64_t(random() % 5) * 1000)
                .archs(random() % 3 ? std::vector<std::string>{"arm64"} : std::vector<std::string>{"x86_64"});
            if (random() % 3) b.version(words[random() % words.size()] + "." + std::to_string(random() % 12));
            bundles.push_back(b);
        }
        products.push_back(product(words[random() % words.size()] + " " + words[random() % words.size()],
                                   words[random() % words.size()], bundles, std::to_string(i)));
    }
    // Made once for all 400 products in English, which SetUp has made the current language, so the
    // ranks fit the calls in the loop.
    const SortRanks ranks(products, "en");
    const SortField fields[] = {SortField::name,    SortField::vendor, SortField::formats,
                                SortField::version, SortField::size,   SortField::arch};
    // Goes through the 36 pairs of fields, those with the same field twice included, where the
    // second can settle nothing. Directions are drawn at random for each pair.
    for (SortField first : fields)
        for (SortField second : fields) {
            const SortOrder order = {{first, random() % 2 == 0}, {second, random() % 2 == 0}};
            // The second search keeps only part of the products, while the ranks cover the whole
            // inventory. Ranks have gaps in the kept part, but their relative order must still be
            // right.
            for (const char* search : {"", "synth"}) {
                const auto expected = Sidebar::rowIndices(products, std::nullopt, search, order);
                EXPECT_EQ(Sidebar::rowIndices(products, std::nullopt, search, order, &ranks), expected);
            }
        }

    // Their folded names and makers find what the search finds text by text, letters of any case
    // and script included.
    std::vector<PluginProduct> accented;
    for (const char* name : {"Über Synth", "ÜBERDRIVE", "Straße", "STRASSE", "ΣΟΦΙΑ Pad", "İkinci", "ﬁlter"})
        accented.push_back(product(name, "Maker", {B()}, name));
    accented.push_back(product("Plain", "Ökonom Audio", {B()}, "plain"));
    const SortRanks accentedRanks(accented, "en");
    for (const char* search : {"ü", "Ü", "über", "ß", "ss", "σοφια", "ς", "i", "İ", "fi", "ök", " audio"})
        EXPECT_EQ(Sidebar::rowIndices(accented, std::nullopt, search, defaultSortOrder(), &accentedRanks),
                  Sidebar::rowIndices(accented, std::nullopt, search, defaultSortOrder()))
            << search;

    // Made for another inventory or language, they are left aside.
    const SortRanks other(std::vector<PluginProduct>(products.begin(), products.begin() + 10), "en");
    // These ranks cover ten of the 400 products, so using them would leave the other rows without
    // a rank. The ten were passed as a temporary that is gone by now, so ranks that merely
    // referred to it would dangle.
    EXPECT_EQ(Sidebar::rowIndices(products, std::nullopt, "", defaultSortOrder(), &other),
              Sidebar::rowIndices(products, std::nullopt, "", defaultSortOrder()));
    L10n::useLanguage("de");
    const std::vector<PluginProduct> pair = {product("b", "", {B()}), product("a", "", {B()})};
    // The function leaves English active after building the ranks. Both questions below are
    // therefore asked under the same current language, and the differing answers come from the
    // language passed to fits.
    const SortRanks reversed = [&] {
        L10n::useLanguage("en");
        return SortRanks(pair, "en");
    }();
    EXPECT_FALSE(reversed.fits(pair, "de"));
    EXPECT_TRUE(reversed.fits(pair, "en"));
}

TEST_F(SidebarTest, MarkedProductsIgnoreEntryAndSearch) {
    const auto products = inventory();
    // "gone" belongs to no product, as when a marked product has been removed since. It is dropped
    // silently and does not produce an empty row.
    const std::set<std::string> marked = {"Half", "Big Synth", "gone"};
    EXPECT_EQ(namesOf(Sidebar::markedProducts(products, marked)),
              (std::vector<std::string>{"Big Synth", "Half"}));
    EXPECT_TRUE(Sidebar::markedProducts(products, {}).empty());

    std::set<std::string> set = {"a"};
    set = Sidebar::toggled(set, "b", true);
    EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));
    set = Sidebar::toggled(set, "a", false);
    // Removing a mark that is already absent changes nothing, so a repeated untick is harmless.
    // The result has to be assigned back, since the updated set is the return value.
    set = Sidebar::toggled(set, "a", false);
    EXPECT_EQ(set, std::set<std::string>{"b"});
}

TEST_F(SidebarTest, SectionsListEveryEntryInOrderWithItsCount) {
    const auto products = inventory();
    // Has to come before the sections are built, because the titles are compared in German.
    L10n::useLanguage("de");
    const auto sections = Sidebar::sections(products);
    ASSERT_EQ(sections.size(), 4u);
    struct Expected {
        const char* id;
        const char* title;
        // The count is optional: leftovers have no number at all, which is different from the 0
        // shown for an entry with no products.
        std::vector<std::pair<std::string, std::optional<int>>> rows;
    };
    // The format counts add up to 4 + 2 + 0 + 3 + 0 = 9, the number of bundles, since no product
    // here has two bundles of one format. The types add up to five, one kind for each product.
    const Expected expected[] = {
        {"collection",
         "Sammlung",
         {{"Alle Plug-ins", 5},
          {"Deaktiviert", 2},
          {"Doppelte VST2", 1},
          {"Nur Intel", 1},
          {"Beschädigt", 1},
          {"In Quarantäne", 0},
          {"Auf Apple Silicon nicht ladbar", 0},
          {"Unterschiedliche Versionen", 0},
          {"Reste und Waisen", std::nullopt}}},
        {"type", "Typ", {{"Instrumente", 1}, {"Effekte", 3}, {"MIDI", 1}, {"Nicht eingeordnet", 0}}},
        // A product in three formats adds one to each of them and only one to all.
        {"format", "Format", {{"VST3", 4}, {"AU", 2}, {"CLAP", 0}, {"VST2", 3}, {"AAX", 0}}},
        {"makers", "Hersteller", {{"Acme", 1}, {"acme", 1}, {"Bolt", 2}, {"Crane", 1}}},
    };
    // The fixed bound relies on the ASSERT on the size above, without which a missing section
    // would be read out of range.
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(sections[s].id, expected[s].id);
        EXPECT_EQ(sections[s].title, expected[s].title);
        std::vector<std::pair<std::string, std::optional<int>>> rows;
        for (const auto& r : sections[s].rows) rows.emplace_back(r.title, r.count);
        if (s == 3) std::sort(rows.begin(), rows.begin() + 2);  // two spellings of one name: either order
        EXPECT_EQ(rows, expected[s].rows) << expected[s].id;
    }
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            EXPECT_EQ(row.count.value_or(0), Sidebar::count(products, row.item));
    EXPECT_EQ(sections[3].rows[2].item, SidebarItem::vendor("Bolt"));
    EXPECT_EQ(sections[0].rows[2].item, SidebarItem::vst2Redundant());

    // With nothing installed every row is there, the makers section is empty.
    const auto empty = Sidebar::sections({});
    EXPECT_EQ(empty[0].rows.size(), 9u);
    EXPECT_EQ(empty[1].rows.size(), 4u);
    EXPECT_EQ(empty[2].rows.size(), 5u);
    EXPECT_TRUE(empty[3].rows.empty());
    // An empty inventory still gives all a real 0 and not a missing count.
    EXPECT_EQ(empty[0].rows[0].count, 0);
}

// Three troubles that come with downloads: the download mark, an Arm slice without signature, and
// formats left at different versions.
TEST_F(SidebarTest, DownloadTroublesHaveTheirEntriesFiltersAndNotes) {
    // Fresh has a version on one bundle only and is not mixed, as there is nothing to differ from.
    // Bare has 2.0 twice, and Split has 3.1 against 3.0. Everything falls under all three entries,
    // and its CLAP is quarantined but has no version.
    const std::vector<PluginProduct> products = {
        product("Fresh", "Acme", {B(PluginFormat::vst3).quarantined().version("1.0"), B(PluginFormat::au)}),
        product("Bare", "Acme",
                {B(PluginFormat::vst3).version("2.0"), B(PluginFormat::au).armUnsigned().version("2.0")}),
        // The VST3 was updated, the AU was not; a bundle without a version takes no side.
        product("Split", "Bolt",
                {B(PluginFormat::vst3).version("3.1"), B(PluginFormat::au).version("3.0"),
                 B(PluginFormat::clap)}),
        product("Same", "Bolt",
                {B(PluginFormat::vst3).version("4.0"), B(PluginFormat::au).version("4.0"),
                 B(PluginFormat::clap).version("")}),
        product("Everything", "Crane",
                {B(PluginFormat::vst3).version("1").quarantined().armUnsigned(),
                 B(PluginFormat::au).version("2"), B(PluginFormat::clap).quarantined()}),
    };
    struct Case {
        SidebarItem item;
        const char* entryTitle;
        std::vector<std::string> shown;
        std::vector<PluginFormat> actedInEverything;
        const char* note;
    };
    const std::vector<PluginFormat> every = {PluginFormat::vst3, PluginFormat::au, PluginFormat::clap};
    // Mixed versions are a matter between bundles, so no single bundle can be picked out and the
    // entry acts on every format, while the other two narrow to the marked bundles.
    const Case cases[] = {
        {SidebarItem::quarantined(),
         "Quarantined",
         {"Fresh", "Everything"},
         {PluginFormat::vst3, PluginFormat::clap},
         "Actions apply only to the quarantined files."},
        {SidebarItem::armUnsigned(),
         "Won't load on Apple Silicon",
         {"Bare", "Everything"},
         {PluginFormat::vst3},
         "Actions apply only to the files that won't load on Apple Silicon."},
        {SidebarItem::mixedVersions(),
         "Mixed versions",
         {"Split", "Everything"},
         every,
         "Actions apply to every format of these plugins."},
    };
    const auto sections = Sidebar::sections(products);
    const auto& collection = sections[0].rows;
    // Gives the position of an entry in the collection section. An entry that is not there yields
    // the section's size, which the ASSERT_LT below catches before the position is used as an
    // index.
    auto at = [&](const SidebarItem& item) {
        return std::find_if(collection.begin(), collection.end(),
                            [&](const SidebarRow& r) { return r.item == item; }) -
               collection.begin();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(Sidebar::rows(products, c.item, "", {})), c.shown) << c.entryTitle;
        EXPECT_EQ(Sidebar::count(products, c.item), int(c.shown.size())) << c.entryTitle;
        const auto filter = c.item.bundleFilter();
        std::vector<PluginFormat> acted;
        // Index 4 is Everything, the one product that has bundles both inside and outside the
        // first two filters. Moving it in the list above would break the expected formats.
        for (const auto& b : products[4].bundles)
            if (filter(b)) acted.push_back(b.format);
        EXPECT_EQ(acted, c.actedInEverything) << c.entryTitle;
        EXPECT_EQ(c.item.scopeNote(), c.note);
        const auto row = at(c.item);
        ASSERT_LT(row, std::ptrdiff_t(collection.size())) << c.entryTitle;
        EXPECT_EQ(collection[std::size_t(row)].title, c.entryTitle);
        EXPECT_EQ(collection[std::size_t(row)].count, int(c.shown.size()));
    }
    // After the damaged and before the leftovers, in this order.
    EXPECT_EQ(at(SidebarItem::quarantined()), at(SidebarItem::damaged()) + 1);
    // Positions are checked relative to damaged, so an entry added above it does not disturb them,
    // while one put between damaged and leftovers does.
    EXPECT_EQ(at(SidebarItem::armUnsigned()), at(SidebarItem::damaged()) + 2);
    EXPECT_EQ(at(SidebarItem::mixedVersions()), at(SidebarItem::damaged()) + 3);
    EXPECT_EQ(at(SidebarItem::leftovers()), at(SidebarItem::damaged()) + 4);

    const struct {
        const char* lang;
        SidebarItem item;
        const char* title;
        const char* note;
    } translated[] = {
        {"it", SidebarItem::quarantined(), "In quarantena",
         "Le azioni riguardano solo i file in quarantena."},
        {"de", SidebarItem::quarantined(), "In Quarantäne",
         "Die Aktionen betreffen nur die Dateien in Quarantäne."},
        {"it", SidebarItem::armUnsigned(), "Non caricabili su Apple Silicon",
         "Le azioni riguardano solo i file che non si caricano su Apple Silicon."},
        {"de", SidebarItem::armUnsigned(), "Auf Apple Silicon nicht ladbar",
         "Die Aktionen betreffen nur die Dateien, die auf Apple Silicon nicht geladen werden."},
        {"it", SidebarItem::mixedVersions(), "Versioni diverse",
         "Le azioni riguardano tutti i formati di questi plugin."},
        {"de", SidebarItem::mixedVersions(), "Unterschiedliche Versionen",
         "Die Aktionen betreffen alle Formate dieser Plug-ins."},
    };
    for (const auto& t : translated) {
        L10n::useLanguage(t.lang);
        // The rows are copied on purpose: the sections are a temporary that ends with this
        // statement, and a reference into them would be left dangling. They are built again for
        // each line so that the titles follow the language just set.
        const auto rows = Sidebar::sections(products)[0].rows;
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const SidebarRow& r) { return r.item == t.item; });
        // Ends the test if the entry is missing, because the next line dereferences the iterator.
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->title, t.title);
        EXPECT_EQ(t.item.scopeNote(), t.note);
    }
}

}  // namespace
}  // namespace sorvana
