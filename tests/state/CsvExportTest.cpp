/*
 * Checks the CSV export in three layers: the exact text for a list of products, the form of single
 * cells and sizes, and the export itself up to its report. An export is driven by two callbacks,
 * one that picks the path and one that writes, so a test can cancel, fail with a chosen error code
 * or use the real file writers. No report means cancelled or written; a report carries the
 * failure. The language is shared state that shapes header, cells and messages, so the fixture
 * sets it around each test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "state/BrowseSupport.h"
#include "state/CsvExport.h"
#include "state/CsvReader.h"
#include "support/CommaLocale.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using test::B;
using test::product;

class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    // Some tests end with German selected; a later test that sets no language of its own would
    // otherwise get German texts.
    void TearDown() override { L10n::useLanguage("en"); }
};

bool guarded(const std::string& value) {
    // front() on an empty string is undefined, so emptiness is tested first. The cell test expects
    // an apostrophe before these same characters.
    return !value.empty() && std::string("=+-@\t\r").find(value.front()) != std::string::npos;
}

TEST_F(CsvExportTest, FileIsWrittenByteForByte) {
    // Synth 10 is given first but expected last: digits in names compare as numbers, so 9 comes
    // before 10.
    const std::vector<PluginProduct> products = {
        product("Synth 10", "Acme",
                {B(PluginFormat::vst3, PluginKind::instrument).version("1.0").size(1048576).system()}),
        // The AU says nothing of its kind: the product's kind comes from its VST3.
        product("Synth 9", "Acme",
                {B(PluginFormat::au).disabled().archs({"x86_64"}),
                 B(PluginFormat::vst3, PluginKind::instrument).version("2.1").size(1572864)}),
    };
    // Line feeds stand between rows and none follows the last. Sizes are bytes divided by 1048576,
    // so 1572864 gives 1.5. The AU is given neither version nor size: an empty cell and 0.0.
    const std::string expected =
        "\xEF\xBB\xBF"
        "Name;Maker;Type;Format;Version;Architectures;Scope;State;Size (MB);Path\n"
        "Synth 9;Acme;Instrument;AU;;Intel only;User;Disabled;0.0;/Users/ann/Library/Audio/Plug-Ins/AU/Synth "
        "9.component\n"
        "Synth "
        "9;Acme;Instrument;VST3;2.1;Universal;User;Active;1.5;/Users/ann/Library/Audio/Plug-Ins/VST3/Synth "
        "9.vst3\n"
        "Synth 10;Acme;Instrument;VST3;1.0;Universal;System;Active;1.0;/Library/Audio/Plug-Ins/VST3/Synth "
        "10.vst3";
    EXPECT_EQ(CsvExport::text(products), expected);
    // Nothing installed: the mark and the header alone.
    EXPECT_EQ(CsvExport::text({}),
              "\xEF\xBB\xBFName;Maker;Type;Format;Version;Architectures;Scope;State;Size (MB);Path");
}

TEST_F(CsvExportTest, HeaderValuesAndDecimalSeparatorFollowTheLanguage) {
    const std::vector<PluginProduct> products = {
        product("Pad", "Acme", {B(PluginFormat::clap).disabled().size(1572864)})};
    struct Case {
        const char* lang;
        const char* header;
        const char* line;
    };
    const Case cases[] = {
        {"it", "Nome;Produttore;Tipo;Formato;Versione;Architetture;Ambito;Stato;Dimensione (MB);Percorso",
         "Pad;Acme;Tipo sconosciuto;CLAP;;Universale;Utente;Disattivato;1,5;"},
        {"en", "Name;Maker;Type;Format;Version;Architectures;Scope;State;Size (MB);Path",
         "Pad;Acme;Unknown type;CLAP;;Universal;User;Disabled;1.5;"},
        {"de", "Name;Hersteller;Typ;Format;Version;Architekturen;Bereich;Status;Größe (MB);Pfad",
         "Pad;Acme;Unbekannter Typ;CLAP;;Universal;Benutzer;Deaktiviert;1,5;"},
    };
    for (const Case& c : cases) {
        L10n::useLanguage(c.lang);
        const std::string text = CsvExport::text(products);
        EXPECT_EQ(text, std::string(CsvExport::kByteOrderMark) + c.header + "\n" + c.line +
                            products[0].bundles[0].url)
            << c.lang;
    }
}

TEST_F(CsvExportTest, SizesHaveOneDecimalWhateverTheProcessLocale) {
    test::CommaLocale locale;
    // Formatting that follows the process locale would write 1,5 in English here. Only a locale
    // with a decimal comma brings that out, so without one there is nothing to test.
    if (locale.name().empty()) GTEST_SKIP() << "no locale with a decimal comma";
    struct Case {
        std::int64_t bytes;
        const char* en;
        const char* de;
    };
    // Two values sit on either side of a rounding step. 1048576 / 20 is 52428 in integer division:
    // 52427 bytes are just under 0.05 MB and give 0.0, 52429 are just over and give 0.1. The last
    // is exactly 1048576 MB and gets no thousands separator.
    const Case cases[] = {
        {0, "0.0", "0,0"},
        {1572864, "1.5", "1,5"},
        {1048576 / 20 - 1, "0.0", "0,0"},
        {1048576 / 20 + 1, "0.1", "0,1"},
        {1099511627776, "1048576.0", "1048576,0"},
    };
    for (const Case& c : cases) {
        L10n::useLanguage("en");
        EXPECT_EQ(CsvExport::sizeText(c.bytes), c.en) << c.bytes;
        L10n::useLanguage("de");
        EXPECT_EQ(CsvExport::sizeText(c.bytes), c.de) << c.bytes;
    }
}

TEST_F(CsvExportTest, CellsAreQuotedOnlyWhereNeededAndFormulasDefused) {
    struct Case {
        const char* value;
        const char* cell;
    };
    // A value that starts like a formula gets an apostrophe and is also quoted, even with no
    // separator in it: -2 becomes '-2 within quotes. Quotes inside a quoted value are doubled. An
    // apostrophe already at the start changes nothing.
    const Case cases[] = {
        {"Plain Name", "Plain Name"},
        {"", ""},
        {"Synth; Pro", "\"Synth; Pro\""},
        {"/Plug-Ins/Say \"Hi\".vst3", "\"/Plug-Ins/Say \"\"Hi\"\".vst3\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},  // splits the row in spreadsheets otherwise
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1+cmd|' /C calc'!A0", "\"'+1+cmd|' /C calc'!A0\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTab", "\"'\tTab\""},
        {"\rReturn", "\"'\rReturn\""},
        {"a=b-c+d@e", "a=b-c+d@e"},  // only the first character makes a formula
        {"'quoted'", "'quoted'"},
        {"Ünïcödé ✓", "Ünïcödé ✓"},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvExport::cell(c.value), c.cell) << c.value;
}

TEST_F(CsvExportTest, ValuesComeBackThroughAStandardReader) {
    const std::vector<std::string> values = {
        "plain",       "Synth; Pro", "say \"hi\"", "two\nlines", "carriage\rreturn",
        "crlf\r\nend", "=1+2",       "+1",         "-",          "@x",
        "\t",          "\r",         "",           ";",          "\"",
        "\"\"",        "'x",         "a;\"\n\r;b"};
    std::vector<PluginProduct> products;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        // Each value passes through the name, maker and version columns, shifted with wrap-around:
        // for i = 17, the last of 18, the maker is values[0] and the version values[1].
        auto p = product(v, values[(i + 1) % values.size()], {B().version(values[(i + 2) % values.size()])},
                         std::to_string(i));
        // With this prefix no path starts with a formula character, so paths are compared below
        // without an apostrophe.
        p.bundles[0].url = "/x/" + v;
        products.push_back(std::move(p));
    }
    const std::string text = CsvExport::text(products);
    // Searching back from position 0 tests the start alone. The mark is cut off next, or it would
    // become part of the first header cell.
    ASSERT_EQ(text.rfind(CsvExport::kByteOrderMark, 0), 0u);
    const auto rows = test::readCsv(text.substr(CsvExport::kByteOrderMark.size()));
    ASSERT_EQ(rows.size(), values.size() + 1);
    // The added apostrophe is part of the cell's content, so the reader returns it: =1+2 comes
    // back as '=1+2.
    auto back = [](const std::string& original) { return guarded(original) ? "'" + original : original; };
    // The export sorts by name, so rows do not return in the order of values. A multiset ignores
    // the order and still counts repeats.
    std::multiset<std::vector<std::string>> read, written;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 10u) << r;
        read.insert({rows[r][0], rows[r][1], rows[r][4], rows[r][9]});
    }
    for (const auto& p : products)
        written.insert({back(p.name), back(p.vendor), back(*p.bundles[0].version), p.bundles[0].url});
    EXPECT_EQ(read, written);
}

TEST_F(CsvExportTest, ProductsAreInNameOrderWithTheirBundlesInTheirOwnOrder) {
    // b and B differ only in case and come out in the order given here, which is also that of b1
    // and b2. B's AU stays ahead of its CLAP.
    const std::vector<PluginProduct> products = {
        product("b", "", {B(PluginFormat::vst3)}, "b1"),
        product("Synth 10", "", {B(PluginFormat::vst3)}),
        product("B", "", {B(PluginFormat::au), B(PluginFormat::clap)}, "b2"),
        product("Synth 9", "", {B(PluginFormat::vst2)}),
    };
    const auto rows = test::readCsv(CsvExport::text(products).substr(3));
    std::vector<std::string> order;
    for (std::size_t r = 1; r < rows.size(); ++r) order.push_back(rows[r][0] + "/" + rows[r][3]);
    EXPECT_EQ(order, (std::vector<std::string>{"b/VST3", "B/AU", "B/CLAP", "Synth 9/VST2", "Synth 10/VST3"}));
}

TEST_F(CsvExportTest, ProposedNameCarriesTheDate) {
    // Noon UTC is the same day in every time zone but the farthest islands.
    const auto noon = std::chrono::sys_days{std::chrono::year{2024} / 5 / 17} + std::chrono::hours{12};
    EXPECT_EQ(CsvExport::proposedFileName(noon), "Plugin 2024-05-17.csv");
}

class CsvExportWriteTest : public CsvExportTest {
protected:
    std::vector<PluginProduct> products = {product("Pad", "Acme", {B().size(1572864)})};
    test::TempRoot tmp;
};

TEST_F(CsvExportWriteTest, CancellingWritesAndReportsNothing) {
    std::string proposed;
    int writes = 0;
    // The first callback receives the proposed name and answers with a path, or with nothing to
    // cancel. After a cancel the writing callback must not run at all.
    auto report = CsvExport::exportTo(
        products,
        [&](const std::string& name) {
            proposed = name;
            return std::optional<std::string>();
        },
        [&](const std::string&, const std::string&) -> Outcome<void> {
            ++writes;
            return {};
        });
    EXPECT_FALSE(report);
    EXPECT_EQ(writes, 0);
    // The name carries the current date, so only its prefix and length are known: 7 characters, 10
    // for the date and 4 for .csv.
    EXPECT_EQ(proposed.rfind("Plugin ", 0), 0u);
    EXPECT_EQ(proposed.size(), std::string("Plugin 2024-05-17.csv").size());
}

TEST_F(CsvExportWriteTest, FailedWriteIsOneReportedFailure) {
    const std::string path = tmp.user("Desktop/plugins.csv");
    auto report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(path); },
        [](const std::string& p, const std::string&) -> Outcome<void> {
            // The reported reason is worded from the error code and not from this message: ENOSPC
            // becomes "the disk is full".
            return Failure{ENOSPC, "Cannot write " + p + ": No space left on device"};
        });
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->succeeded.empty());
    EXPECT_TRUE(report->notes.empty());
    ASSERT_EQ(report->failed.size(), 1u);
    EXPECT_EQ(report->failed[0].label, "CSV export");
    EXPECT_EQ(report->failed[0].reason, "Cannot write \u201C" + path + "\u201D: the disk is full.");

    // Set before the second export, so that its report is worded in German. That failure's message
    // holds no path, yet the reason names the one that was chosen.
    L10n::useLanguage("de");
    report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(path); },
        [](const std::string&, const std::string&) -> Outcome<void> {
            return Failure{EACCES, "denied"};
        });
    ASSERT_TRUE(report);
    EXPECT_EQ(report->failed[0].label, "CSV-Export");
    EXPECT_EQ(report->failed[0].reason,
              "\u201E" + path + "\u201C konnte nicht geschrieben werden: Zugriff verweigert.");
}

// With the real atomic write: a destination that cannot be replaced stays as it was, a file
// that can is replaced whole.
TEST_F(CsvExportWriteTest, RealWriteReplacesWholeOrLeavesInPlace) {
    // Named like a file, but the next line turns it into a folder by writing inside it. A folder
    // with content cannot be replaced by a file.
    const std::string folder = tmp.user("Exports/plugins.csv");
    tmp.write(folder + "/inside.txt", "keep me");
    auto report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(folder); },
        &platform::fs::writeFileAtomically);
    ASSERT_TRUE(report);
    EXPECT_NE(report->failed.at(0).reason.find("the item is a folder"), std::string::npos)
        << report->failed[0].reason;
    EXPECT_EQ(platform::fs::readFile(folder + "/inside.txt"), "keep me");
    // The iterator does not descend, so the one entry is the plugins.csv folder; inside.txt is not
    // counted.
    const auto left = std::distance(std::filesystem::directory_iterator(tmp.user("Exports")),
                                    std::filesystem::directory_iterator());
    EXPECT_EQ(left, 1);  // no temporary file left behind

    // A name at the length limit leaves no room for the temporary file beside it: the write fails
    // before anything touched the file already there.
    const std::string longest = tmp.user("Exports/" + std::string(251, 'p') + ".csv");
    tmp.write(longest, "earlier export");
    report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(longest); },
        &platform::fs::writeFileAtomically);
    ASSERT_TRUE(report);
    EXPECT_NE(report->failed.at(0).reason.find("the name is too long"), std::string::npos);
    EXPECT_EQ(platform::fs::readFile(longest), "earlier export");

    const std::string missing = tmp.user("No Such Folder/plugins.csv");
    report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(missing); },
        &platform::fs::writeFileAtomically);
    ASSERT_TRUE(report);
    EXPECT_NE(report->failed.at(0).reason.find("no such file or folder"), std::string::npos);

    const std::string file = tmp.user("Exports/old.csv");
    // Far longer than the new export, so an overwrite that did not shorten the file would leave a
    // tail of x.
    tmp.write(file, std::string(100000, 'x'));
    report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(file); },
        &platform::fs::writeFileAtomically);
    EXPECT_FALSE(report);
    EXPECT_EQ(platform::fs::readFile(file), CsvExport::text(products));
}

// The name was free when it was chosen; a file another program puts there before the write is kept
// byte for byte, and the export says the name is taken.
TEST_F(CsvExportWriteTest, FileThatAppearsBeforeTheWriteIsKept) {
    const std::string folder = tmp.user("Desktop");
    const std::string path = folder + "/plugins.csv";
    // The explicit length keeps the zero byte in the middle, where a C string would end. It counts
    // 14 written characters and the literal's closing zero.
    const std::string theirs("their\0export\r\n", 15);
    tmp.mkdirs(folder);
    auto report = CsvExport::exportTo(
        products,
        [&](const std::string&) {
            // Creating the file inside the path callback puts it exactly between the choice and
            // the write, with no threads or timing. The path must be free until then, or the file
            // would not be a late arrival.
            EXPECT_FALSE(platform::fs::exists(path));
            tmp.write(path, theirs);
            return std::optional<std::string>(path);
        },
        &platform::fs::writeFileExclusively);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->failed.size(), 1u);
    EXPECT_EQ(report->failed[0].reason, "\u201C" + path + "\u201D already exists.");
    EXPECT_EQ(platform::fs::readFile(path), theirs);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file left behind";

    const std::string fresh = folder + "/fresh.csv";
    report = CsvExport::exportTo(
        products, [&](const std::string&) { return std::optional<std::string>(fresh); },
        &platform::fs::writeFileExclusively);
    EXPECT_FALSE(report);
    EXPECT_EQ(platform::fs::readFile(fresh), CsvExport::text(products));
}

// The streamed file is the same bytes as the whole text, line by line; a write that fails stops
// the source at once, and its failure is reported as for the whole-text write.
TEST_F(CsvExportWriteTest, StreamedExportWritesTheSameFileAndStopsAtAFailedWrite) {
    std::vector<PluginProduct> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(
            product("Synth " + std::to_string(i), "Acme", {B().size(i * 4096), B(PluginFormat::au)}));

    std::size_t pieces = 0;
    std::string joined;
    // Returning true asks for the next piece. The pieces are joined with nothing between them, so
    // the line breaks have to be in the pieces themselves.
    CsvExport::writeText(many, [&](std::string_view piece) {
        ++pieces;
        joined += piece;
        return true;
    });
    EXPECT_EQ(joined, CsvExport::text(many));
    EXPECT_EQ(pieces, 1 + 600u) << "the header, then one piece per bundle";

    std::size_t offered = 0;
    // Pieces one and two are accepted and the third is refused; a count of 3 out of 601 shows that
    // nothing was offered afterwards.
    CsvExport::writeText(many, [&](std::string_view) { return ++offered < 3; });
    EXPECT_EQ(offered, 3u);

    const std::string folder = tmp.user("Desktop");
    tmp.mkdirs(folder);
    const std::string path = folder + "/streamed.csv";
    auto report = CsvExport::exportStreaming(
        many, [&](const std::string&) { return std::optional<std::string>(path); },
        &platform::fs::writeFileExclusivelyFrom);
    EXPECT_FALSE(report);
    EXPECT_EQ(platform::fs::readFile(path), CsvExport::text(many));

    // The file written above is still at this path, but this writer only runs the source and never
    // touches the disk.
    report = CsvExport::exportStreaming(
        many, [&](const std::string&) { return std::optional<std::string>(path); },
        [&](const std::string& p, const platform::fs::ContentSource& source) -> Outcome<void> {
            std::size_t calls = 0;
            // The second piece is refused, like a disk that fills up midway, and the source must
            // then return with calls at 2.
            source([&](std::string_view) { return ++calls < 2; });
            EXPECT_EQ(calls, 2u);
            return Failure{ENOSPC, "No space left on device", FailureKind::other, p};
        });
    ASSERT_TRUE(report);
    ASSERT_EQ(report->failed.size(), 1u);
    EXPECT_NE(report->failed[0].reason.find(path), std::string::npos) << report->failed[0].reason;
}

}  // namespace
}  // namespace sorvana
