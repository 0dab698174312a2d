/*
 * Checks the browsing half of the command line at two levels. The first tests call the parsers for
 * entries and sort orders and the row filter directly, on products made in memory. The
 * BrowseTreeTest cases run the sidebar and CSV commands on a temporary tree and compare their
 * output with what the scanner and the exporter give for the same tree. The last test walks the
 * tables of entries and sort fields, so that a row added there without its spelling, message or
 * usage text fails. Messages are compared in English, which the shared fixture sets.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/BrowseCommands.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Json5.h"
#include "state/CsvExport.h"
#include "state/SidebarEntries.h"
#include "support/CliRun.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using cli::entryText;
using cli::parseEntry;
using cli::parseSortOrder;

// A product with a single bundle, its name serving as id too. The bundle's path is made up, so
// these products suit only code that doesn't touch the disk.
PluginProduct product(const std::string& name, const std::string& vendor, PluginFormat format,
                      std::int64_t size, bool disabled = false) {
    PluginProduct p;
    p.id = name;
    p.name = name;
    p.vendor = vendor;
    PluginBundle b;
    b.format = format;
    b.isDisabled = disabled;
    b.size = size;
    b.url = "/p/" + name;
    p.bundles.push_back(b);
    return p;
}

std::vector<std::string> names(const std::vector<PluginProduct>& products) {
    std::vector<std::string> out;
    for (const auto& p : products) out.push_back(p.name);
    return out;
}

// The language is shared by the whole process, so it is set to English before each test and again
// after it, whatever the test did in between.
class BrowseCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
};

TEST_F(BrowseCommandsTest, EntryTextsNameEveryEntry) {
    struct Case {
        const char* text;
        SidebarItem item;
    };
    // An empty text means everything. Keywords and their fixed values are read in any case, but a
    // maker's name is exact. Within quotes a doubled quote stands for one, so \"Say \"\"Hi\"\";
    // ok\" is the maker Say \"Hi\"; ok. Only the first colon separates, so a:b is a whole name.
    const Case cases[] = {
        {"", SidebarItem::all()},
        {"all", SidebarItem::all()},
        {"Disabled", SidebarItem::disabled()},
        {"vst2-redundant", SidebarItem::vst2Redundant()},
        {"intel-only", SidebarItem::intelOnly()},
        {"damaged", SidebarItem::damaged()},
        {"quarantined", SidebarItem::quarantined()},
        {"arm-unsigned", SidebarItem::armUnsigned()},
        {"Mixed-Versions", SidebarItem::mixedVersions()},
        {"leftovers", SidebarItem::leftovers()},
        {"kind:instrument", SidebarItem::kind(PluginKind::instrument)},
        {"KIND:Midi", SidebarItem::kind(PluginKind::midi)},
        {"format:VST3", SidebarItem::format(PluginFormat::vst3)},
        {"format:aax", SidebarItem::format(PluginFormat::aax)},
        {"vendor:\"Acme Audio\"", SidebarItem::vendor("Acme Audio")},
        {"vendor:Acme Audio", SidebarItem::vendor("Acme Audio")},  // the shell took the quotes
        {"vendor:acme audio", SidebarItem::vendor("acme audio")},  // names are exact
        {"vendor:\"Say \"\"Hi\"\"; ok\"", SidebarItem::vendor("Say \"Hi\"; ok")},
        {"vendor:\"\"", SidebarItem::vendor("")},
        {"vendor:a:b", SidebarItem::vendor("a:b")},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(parseEntry(c.text, error), c.item) << c.text << ": " << error;
        // What entryText writes reads back as the same entry.
        EXPECT_EQ(parseEntry(entryText(c.item), error), c.item) << entryText(c.item);
    }

    // A bare vendor: is refused although vendor:\"\" is accepted: an empty maker has to be written
    // out with its quotes. A quote left open, or text after the closing one, is refused too.
    const char* wrong[] = {"kind:synth", "format:VST4", "vendor:", "vendor:\"open", "vendor:\"a\"b",
                           "everything", "intel_only",  "kind",    "format:",       ":all"};
    for (const char* text : wrong) {
        std::string error;
        EXPECT_FALSE(parseEntry(text, error)) << text;
        // The message is the caller's only explanation, so a refusal without one counts as a
        // failure.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(BrowseCommandsTest, SortTextsListComparators) {
    using F = SortField;
    struct Case {
        const char* text;
        SortOrder order;
    };
    // In each pair true means ascending, which is the default; the -desc suffix turns it to false.
    // An empty text sorts by name, and blanks around a comma are dropped.
    const Case cases[] = {
        {"", {{F::name, true}}},
        {"size-desc,name", {{F::size, false}, {F::name, true}}},
        {" vendor , version-asc ,arch-desc", {{F::vendor, true}, {F::version, true}, {F::arch, false}}},
        {"formats", {{F::formats, true}}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(parseSortOrder(c.text, error), c.order) << c.text << ": " << error;
    }
    // Unlike entries, field names must be in lower case. An empty item before or after a comma is
    // refused, and so is a field given twice, even in opposite directions.
    for (const char* text : {"colour", "name,", ",name", "name,name-desc", "size-up", "-desc", "Name"}) {
        std::string error;
        EXPECT_FALSE(parseSortOrder(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// The four products are chosen so that letter case, digits, equal sizes and a name that is also a
// maker each affect some row.
TEST_F(BrowseCommandsTest, ProductRowsFollowTheTableRule) {
    const std::vector<PluginProduct> products = {
        product("Comp 10", "Bolt", PluginFormat::vst3, 500),
        product("comp 9", "Bolt", PluginFormat::vst2, 700, true),
        product("Bolt Verb", "Acme", PluginFormat::au, 700),
        product("Pad", "Crane", PluginFormat::vst3, 100),
    };
    struct Case {
        const char* entry;
        const char* search;
        const char* sort;
        std::vector<std::string> rows;
    };
    // Names sort without regard to case and with digits as numbers, so comp 9 comes before Comp
    // 10. The search for bolt finds Bolt Verb by its name and the two others by their maker. With
    // size-desc,name-desc the two products of size 700 tie, and the descending name puts comp 9
    // ahead of Bolt Verb. An entry that matches nothing gives no rows and is no error.
    const Case cases[] = {
        {"", "", "", {"Bolt Verb", "comp 9", "Comp 10", "Pad"}},
        {"all", "  bolt\t", "", {"Bolt Verb", "comp 9", "Comp 10"}},  // maker or name
        {"vendor:\"Bolt\"", "", "size-desc", {"comp 9", "Comp 10"}},
        {"format:vst3", "", "name-desc", {"Pad", "Comp 10"}},
        {"disabled", "", "", {"comp 9"}},
        {"", "", "size-desc,name-desc", {"comp 9", "Bolt Verb", "Comp 10", "Pad"}},
        {"", "", "vendor,size", {"Bolt Verb", "Comp 10", "comp 9", "Pad"}},
        {"leftovers", "", "", {}},
        {"kind:effect", "", "", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(names(cli::productRows(products, c.entry, c.search, c.sort, error)), c.rows)
            << c.entry << " / " << c.search << " / " << c.sort;
        EXPECT_EQ(error, "");
    }
    std::string error;
    // Empty rows alone can't tell a bad entry from one without products; the message does, and it
    // must quote the word that was wrong.
    EXPECT_TRUE(cli::productRows(products, "kind:synth", "", "", error).empty());
    EXPECT_NE(error.find("synth"), std::string::npos) << error;
    // Emptied so that the next check reads only the message of its own call.
    error.clear();
    EXPECT_TRUE(cli::productRows(products, "", "", "colour", error).empty());
    EXPECT_NE(error.find("colour"), std::string::npos) << error;
}

// The commands on a small Mac-shaped tree.
class BrowseTreeTest : public BrowseCommandsTest {
protected:
    // Each odd name serves a test: the quotes in the maker must be doubled in an entry, and the
    // leading equals sign and the semicolon must be made harmless in the CSV.
    void SetUp() override {
        BrowseCommandsTest::SetUp();
        demo::BundleRecipe synth;
        synth.format = demo::Format::au;
        synth.name = "Big Synth";
        synth.auComponentName = "Acme \"Audio\": Big Synth";
        synth.auType = "aumu";
        synth.archs = {demo::Arch::x86_64};
        builder.addBundle(synth);
        demo::BundleRecipe fx;
        fx.format = demo::Format::vst3;
        fx.scope = demo::Scope::user;
        fx.disabled = true;
        fx.name = "=Echo; Pro";
        builder.addBundle(fx);
    }

    cli::Invocation invocation(bool json) const {
        cli::Invocation inv;
        inv.json = json;
        return inv;
    }

    // The tree must be declared before the builder, which takes its root as it is constructed.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(BrowseTreeTest, SidebarListsEverySectionWithCounts) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::sidebarCommand(invocation(true), out, err), 0) << err.str();
    auto json = platform::parseJson5(out.str());
    ASSERT_TRUE(json && json->array()) << out.str();
    const auto& sections = *json->array();
    ASSERT_EQ(sections.size(), 4u);
    // The expected sections come from scanning the same tree directly, so the test compares the
    // command's output with the model and not with a copied list.
    const std::vector<SidebarSection> expected = Sidebar::sections(Scanner::group(Scanner::scanAll()));
    std::size_t rows = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(*sections[s].find("section")->string(), expected[s].id);
        EXPECT_EQ(*sections[s].find("title")->string(), expected[s].title);
        const auto& entries = *sections[s].find("entries")->array();
        ASSERT_EQ(entries.size(), expected[s].rows.size()) << expected[s].id;
        for (std::size_t r = 0; r < entries.size(); ++r, ++rows) {
            std::string error;
            EXPECT_EQ(parseEntry(*entries[r].find("entry")->string(), error), expected[s].rows[r].item);
            EXPECT_EQ(*entries[r].find("title")->string(), expected[s].rows[r].title);
            // An entry without a count still has the key, with null as its value.
            if (expected[s].rows[r].count)
                EXPECT_EQ(*entries[r].find("count")->number(), *expected[s].rows[r].count);
            else
                EXPECT_TRUE(entries[r].find("count")->isNull());
        }
    }
    // The rows of the four sections in order: collection, type, format and makers. Only the last
    // number depends on the tree, which has two makers.
    EXPECT_EQ(rows, 9u + 4u + 5u + 2u);
    // The first entry is the one for everything, so it counts both products, the disabled one
    // included.
    EXPECT_EQ(*sections[0].find("entries")->array()->at(0).find("count")->number(), 2);
    // The maker's name holds two quotes of its own; each is doubled and the whole is quoted, so
    // the text can be given back as an entry.
    EXPECT_EQ(*sections[3].find("entries")->array()->at(0).find("entry")->string(),
              "vendor:\"Acme \"\"Audio\"\"\"");

    std::ostringstream text;
    ASSERT_EQ(cli::sidebarCommand(invocation(false), text, err), 0);
    const std::string table = text.str();
    // The titles are compared by position, which checks the order of the sections as well as their
    // presence.
    const std::size_t collection = table.find("Collection"), type = table.find("Type"),
                      format = table.find("Format"), makers = table.find("Makers");
    EXPECT_LT(collection, type);
    EXPECT_LT(type, format);
    EXPECT_LT(format, makers);
    EXPECT_NE(table.find("vendor:\"Acme \"\"Audio\"\"\""), std::string::npos) << table;
    EXPECT_NE(table.find("kind:instrument"), std::string::npos);
}

TEST_F(BrowseTreeTest, CsvGoesToANewFileOnly) {
    const std::string file = tmp.user("plugins.csv");
    std::ostringstream out, err;
    ASSERT_EQ(cli::csvCommand(invocation(false), file, out, err), 0) << err.str();
    const auto written = platform::fs::readFile(file);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, CsvExport::text(Scanner::group(Scanner::scanAll())));
    // The name starts its row. The apostrophe keeps a spreadsheet from reading the equals sign as
    // a formula, and the quotes keep the semicolon inside from ending the field.
    EXPECT_NE(written->find("\n\"'=Echo; Pro\";"), std::string::npos) << *written;

    // An existing file is never replaced.
    tmp.write(file, "mine");
    std::ostringstream err2;
    EXPECT_EQ(cli::csvCommand(invocation(false), file, out, err2), 1);
    EXPECT_NE(err2.str().find("already exists"), std::string::npos);
    EXPECT_EQ(platform::fs::readFile(file), "mine");

    std::ostringstream err3;
    // A folder that isn't there is a failure of the write, status 1; an empty file name below is
    // wrong usage, status 2.
    EXPECT_EQ(cli::csvCommand(invocation(false), tmp.user("Missing/plugins.csv"), out, err3), 1);
    EXPECT_NE(err3.str().find("CSV export: Cannot write"), std::string::npos) << err3.str();
    std::ostringstream err4;
    EXPECT_EQ(cli::csvCommand(invocation(false), "", out, err4), 2);
    // The same stream went through all four calls, so neither the success nor the failures wrote
    // to standard output.
    EXPECT_TRUE(out.str().empty());
}

// The command line reads and writes every entry and every sort field of the tables, and its
// messages and usage name them all.
TEST_F(BrowseCommandsTest, EveryTableRowIsSpelledReadAndNamed) {
    const std::string usage = test::runCli({"--help"}).out;
    std::string entryHelp, sortHelp;
    // Called only for the messages, which are expected to list what would have been accepted.
    parseEntry("nonsense", entryHelp);
    parseSortOrder("nonsense", sortHelp);
    for (const SidebarEntryRow& row : SidebarEntries::rows()) {
        const std::string spelling(row.spelling);
        SCOPED_TRACE(spelling);
        const SidebarItem item = SidebarItem::withoutPayload(row.which);
        std::string error;
        EXPECT_EQ(parseEntry(entryText(item), error), item) << entryText(item) << error;
        // An entry that takes an argument is looked for with its colon, as in kind:, so that the
        // bare word elsewhere in the help doesn't count.
        const std::string word = row.argument.empty() ? spelling : spelling + ":";
        EXPECT_NE(entryHelp.find(word), std::string::npos) << entryHelp;
        EXPECT_NE(usage.find(word), std::string::npos);
        // Only entries without an argument can be read from the spelling alone; kind by itself is
        // an error.
        if (row.argument.empty()) {
            EXPECT_EQ(parseEntry(spelling, error), item) << error;
        }
    }
    for (const SortFieldRow& row : kSortFields) {
        const std::string spelling(row.spelling);
        SCOPED_TRACE(spelling);
        std::string error;
        EXPECT_EQ(parseSortOrder(spelling + "-desc", error), (SortOrder{{row.field, false}})) << error;
        EXPECT_NE(sortHelp.find(spelling), std::string::npos) << sortHelp;
        EXPECT_NE(usage.find(spelling), std::string::npos);
    }
    EXPECT_NE(sortHelp.find("name, vendor, formats, version, size, arch or projects"), std::string::npos)
        << sortHelp;
}

}  // namespace
}  // namespace sorvana
