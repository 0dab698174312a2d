/*
 * Runs the leftovers command on temporary file trees and compares its exit status, text and JSON
 * with the groups those trees should yield. The planted receipts name files, some of which are
 * then written to disk and some left out; that difference is what turns a package into a leftover.
 * The helper leftovers() takes no root, so the tree and the English language must be in place
 * before it is called. Text output is then searched as a string or cut into cells by rowOf, while
 * JSON goes through strictArray into Qt values.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "cli/LeftoversCommand.h"
#include "demo/Receipts.h"
#include "demo/TreeBuilder.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

struct Output {
    int status;
    std::string out;
    std::string err;
};

// Calls the command function directly with string streams, so output and errors are captured apart
// and no process is started.
Output leftovers(bool json, bool sizes) {
    cli::Invocation inv;
    inv.json = json;
    inv.sizes = sizes;
    inv.positional = {"leftovers"};
    std::ostringstream out, err;
    const int status = cli::leftoversCommand(inv, out, err);
    return {status, out.str(), err.str()};
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a parse error
// the returned array is empty, so callers check its size before they index into it.
QJsonArray strictArray(const std::string& text) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isArray());
    return doc.array();
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Installed: Sky Verb of Nordwave. Gone: Frost, which left its support folder; Moa Pitch, which left
// only its receipt; and a preset folder of a maker with nothing installed.
class LeftoversCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare whole English phrases, so the language is fixed before any output is
        // made.
        L10n::useLanguage("en");
        ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
        demo::BundleRecipe s;
        s.format = demo::Format::au;
        s.name = "Sky Verb";
        s.bundleID = "com.nordwave.skyverb.component";
        s.auComponentName = "Nordwave: Sky Verb";
        s.auType = "aufx";
        builder.addBundle(s);
        // The receipt lists a VST3 bundle and a support file, but only the support file is written
        // below. The absent bundle makes Frost count as no longer installed, and the support
        // folder is what remains to be listed.
        ASSERT_TRUE(
            demo::writeReceipt(tmp.root(), {"com.nordwave.pkg.frost",
                                            "1",
                                            "",
                                            {"Library/Audio/Plug-Ins/VST3/Frost.vst3/Contents/Info.plist",
                                             "Library/Application Support/Nordwave/Frost/Data/a.bin"},
                                            1}));
        tmp.write(frost + "/Data/a.bin", std::string(20000, 'f'));
        // Nothing from this receipt is put on disk, which gives a group that has a package but no
        // items.
        ASSERT_TRUE(demo::writeReceipt(tmp.root(), {"com.kiwi.pkg.moapitch",
                                                    "1",
                                                    "",
                                                    {"Library/Audio/Plug-Ins/Components/Moa Pitch.component"},
                                                    1}));
        // No receipt covers this folder. The tests expect the row to name the maker's folder,
        // Retro Vendor, and not Tape Ghost inside it.
        tmp.mkdirs(tmp.user("Library/Audio/Presets/Retro Vendor/Tape Ghost"));
    }

    // Must stay the first member: the three below are initialised from it, and C++ initialises
    // members in the order of their declaration.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    const std::string frost = tmp.sys("/Library/Application Support/Nordwave/Frost");
    const std::string retro = tmp.user("Library/Audio/Presets/Retro Vendor");
};

// The table line that starts with `path`, cut into its cells (two blanks or more apart).
std::vector<std::string> rowOf(const std::string& out, const std::string& path) {
    // The leading line break ties the match to the start of a line, and the two trailing blanks
    // keep a longer path with the same beginning from matching.
    const std::size_t at = out.find("\n" + path + "  ");
    if (at == std::string::npos) return {};
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    std::vector<std::string> cells;
    for (std::size_t start = 0; start < line.size();) {
        // A single blank stays inside its cell, so "/a b  Installer  Support" becomes "/a b",
        // "Installer" and "Support". This is what lets a path through "Application Support"
        // survive as one cell.
        std::size_t end = line.find("  ", start);
        if (end == std::string::npos) end = line.size();
        cells.push_back(line.substr(start, end - start));
        // Skips padding of any length. After the last cell this gives npos, which is not below the
        // line's size, so the loop ends.
        start = line.find_first_not_of(' ', end);
    }
    return cells;
}

TEST_F(LeftoversCommandTest, TextListsTheGroupsInOrder) {
    const Output r = leftovers(false, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string expected[] = {
        "Frost\nVST3 · plugin no longer installed · com.nordwave.pkg.frost\nReceipt: "
        "com.nordwave.pkg.frost\n\nPath",
        "\n" + frost + "  ",
        "\n\nMoa Pitch\nAU · only the receipt is left · com.kiwi.pkg.moapitch\nReceipt: "
        "com.kiwi.pkg.moapitch\n"
        "No files left.\n",
        "\nPresets of plugins not installed\nFolders in Audio/Presets without a matching plugin\n\nPath",
        "\n" + retro + "  ",
        "\n\n3 groups\n",
    };
    // Each search starts where the previous match ended, so a part that is present but too early
    // counts as missing. Because matches can't overlap, a line break used by one part is not
    // available to the next: "No files left.\n" followed by "\nPresets" demands a blank line
    // between them.
    std::size_t at = 0;
    for (const std::string& part : expected) {
        const std::size_t found = r.out.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << part << "\nin:\n" << r.out;
        at = found + part.size();
    }
    EXPECT_EQ(rowOf(r.out, frost), (std::vector<std::string>{frost, "Installer", "Support"}));
    EXPECT_EQ(rowOf(r.out, retro), (std::vector<std::string>{retro, "Maker", "Presets"}));
    // The loop above has already proved that the presets heading exists. Otherwise a heading that
    // was not found would make this search start at npos and pass without checking anything.
    EXPECT_EQ(r.out.find("Receipt: ", r.out.find("Presets of plugins")), std::string::npos)
        << "the presets group has no receipt";

    // With sizes on, a fourth cell follows the same three. The expected value is measured from the
    // same folder, since allocated space depends on the file system and can't be written here as a
    // fixed number.
    const Output sized = leftovers(false, true);
    EXPECT_EQ(rowOf(sized.out, frost),
              (std::vector<std::string>{frost, "Installer", "Support", formatBytes(allocatedSize(frost))}));
    EXPECT_EQ(rowOf(sized.out, retro),
              (std::vector<std::string>{retro, "Maker", "Presets", formatBytes(allocatedSize(retro))}));
}

TEST_F(LeftoversCommandTest, JsonKeepsEveryField) {
    // Both passes expect the same fields; only the presence of "size" in an item may differ.
    for (const bool sizes : {false, true}) {
        const QJsonArray groups = strictArray(leftovers(true, sizes).out);
        ASSERT_EQ(groups.size(), 3);
        const QJsonObject first = groups[0].toObject();
        // QJsonObject returns its keys sorted, so this pins the exact set of keys, not the order
        // in which they are written.
        EXPECT_EQ(first.keys(), (QStringList{"id", "items", "pkgID", "subtitle", "title"}));
        EXPECT_EQ(first["id"].toString(), "com.nordwave.pkg.frost");
        EXPECT_EQ(first["title"].toString(), "Frost");
        EXPECT_EQ(first["subtitle"].toString(),
                  QString::fromUtf8("VST3 · plugin no longer installed · com.nordwave.pkg.frost"));
        EXPECT_EQ(first["pkgID"].toString(), "com.nordwave.pkg.frost");
        const QJsonObject item = first["items"].toArray()[0].toObject();
        EXPECT_EQ(item["path"].toString(), q(frost));
        // JSON carries fixed identifiers where the table shows words: "receipt" and "support" here
        // are "Installer" and "Support" in the text output.
        EXPECT_EQ(item["match"].toString(), "receipt");
        EXPECT_EQ(item["category"].toString(), "support");
        EXPECT_EQ(item["receipts"].toArray(), QJsonArray{"com.nordwave.pkg.frost"});
        EXPECT_TRUE(item["isDirectory"].toBool());
        EXPECT_TRUE(item["requiresAdmin"].toBool());
        EXPECT_EQ(item.contains("size"), sizes);
        if (sizes) {
            EXPECT_EQ(item["size"].toInteger(), allocatedSize(frost));
        }

        EXPECT_TRUE(groups[1].toObject()["items"].toArray().isEmpty());
        const QJsonObject presets = groups[2].toObject();
        EXPECT_EQ(presets["id"].toString(), "presets");
        // The key has to be present with a null value. Reading a missing key from a const
        // QJsonObject gives Undefined, for which isNull() is false.
        EXPECT_TRUE(presets["pkgID"].isNull());
        const QJsonObject maker = presets["items"].toArray()[0].toObject();
        EXPECT_EQ(maker["path"].toString(), q(retro));
        EXPECT_EQ(maker["match"].toString(), "vendor");
        // The maker's folder lies in the user's Library, unlike Frost's folder in the system one,
        // which does need admin rights.
        EXPECT_FALSE(maker["requiresAdmin"].toBool());
    }
}

// Built without the fixture, whose SetUp would plant three groups. With nothing found, text mode
// prints a sentence but JSON mode still prints an array, so a reader can parse the result either
// way.
TEST(LeftoversCommandEmpty, SaysSoWhenNothingIsLeft) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
    EXPECT_EQ(leftovers(false, false).out, "No leftovers from uninstalled plugins found.\n");
    EXPECT_EQ(leftovers(true, false).out, "[]\n");
}

// A package whose application stays offers nothing and has no receipt to forget; the listing says
// what stays instead of claiming its files are gone.
TEST(LeftoversCommandInUse, AnApplicationThatStaysIsNamedNotOffered) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
    ASSERT_TRUE(demo::writeReceipt(tmp.root(), {"com.rsn.pkg.studio",
                                                "1",
                                                "",
                                                {"Library/Audio/Plug-Ins/VST3/Pulse.vst3/Contents/Info.plist",
                                                 "Applications/Resonance Studio.app/Contents/Info.plist"},
                                                1}));
    // Only the application is written; Pulse.vst3 stays absent. The package is therefore listed
    // under the plugin's name, while its application is still in place.
    tmp.write(tmp.sys("/Applications/Resonance Studio.app/Contents/Info.plist"), "x");

    // Compares the entire output, so a stray "Receipt:" line, a "No files left." or a path table
    // would fail. It also pins the singular "1 group".
    EXPECT_EQ(
        leftovers(false, false).out,
        "Pulse\nVST3 · still installed from the same package: Resonance Studio.app (nothing to clean up) · "
        "com.rsn.pkg.studio\n\n1 group\n");
    const QJsonArray groups = strictArray(leftovers(true, false).out);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].toObject()["pkgID"].isNull());
    EXPECT_TRUE(groups[0].toObject()["items"].toArray().isEmpty());
}

// Names come from the disk and from receipts: they reach the terminal harmless and the JSON intact.
TEST(LeftoversCommandNames, OddNamesReachTheTerminalHarmless) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    ASSERT_TRUE(demo::installPkgutilStandIn(tmp.root()));
    // Holds an escape sequence and a bell. The same name goes into the receipt and onto the disk,
    // so it reaches the output both as a title and within a path.
    const std::string odd = "Odd\x1b[31m Verb\x07";
    ASSERT_TRUE(demo::writeReceipt(
        tmp.root(),
        {"com.odd.pkg",
         "1",
         "",
         {"Library/Audio/Plug-Ins/VST3/" + odd + ".vst3/Contents/Info.plist", "Users/Shared/" + odd + "/a"},
         1}));
    tmp.write(tmp.sys("/Users/Shared/" + odd + "/a"), "x");

    const std::string text = leftovers(false, false).out;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    // Just the control bytes are replaced, one U+FFFD for each; the printable rest of the
    // sequence, "[31m", stays visible.
    EXPECT_NE(text.find("Odd\uFFFD[31m Verb\uFFFD"), std::string::npos) << text;

    // JSON keeps the original characters, so the path read back still names the real folder on
    // disk.
    const QJsonArray groups = strictArray(leftovers(true, false).out);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject()["title"].toString(), q(odd));
    EXPECT_EQ(groups[0].toObject()["items"].toArray()[0].toObject()["path"].toString(),
              q(tmp.sys("/Users/Shared/" + odd)));
}

}  // namespace
}  // namespace sorvana
