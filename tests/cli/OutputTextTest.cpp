/*
 * Checks how untrusted text is made fit for two outputs: terminalText and TextTable for the
 * terminal, jsonString for JSON. The terminal side loses information on purpose, replacing
 * controls and cutting long text, whereas the JSON side must give valid text back unchanged. Most
 * cases sit in tables of rows, whose name appears in the failure message.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <sstream>

#include "cli/Table.h"
#include "platform/JsonWriter.h"

namespace sorvana::cli {
namespace {

using platform::jsonString;

// Needed for multi-byte characters, as the std::string fill constructor repeats only a single
// char.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(TerminalText, ControlsBecomeReplacementsAndLongTextEndsInAnEllipsis) {
    struct Row {
        const char* name;
        std::string in;
        std::size_t width;
        std::string shown;
    };
    // Width counts characters, not bytes, and the ellipsis takes one of them: 80 x's pass
    // unchanged, 81 become 79 plus the ellipsis. One hundred two-byte characters are cut after 79
    // characters, or 158 bytes, never inside one. The C1 literal is split before "2J" because a
    // hex escape would otherwise take the 2 as another digit.
    const Row rows[] = {
        {"plain", "Big Synth", 80, "Big Synth"},
        {"escape sequence", "a\x1b[2Jb", 80, "a\uFFFD[2Jb"},
        {"bell, tab, line break, return", "\x07\t\n\r", 80, "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"delete", "a\x7f", 80, "a\uFFFD"},
        {"C1 control sequence introducer",
         "a\xc2\x9b"
         "2J",
         80, "a\uFFFD2J"},
        {"C1 next line and first C1", "\xc2\x85\xc2\x80", 80, "\uFFFD\uFFFD"},
        {"no-break space and accents stay", "\xc2\xa0\xc3\xa9\xe2\x82\xac", 80,
         "\xc2\xa0\xc3\xa9\xe2\x82\xac"},
        {"invalid byte", "a\xffz", 80, "a\uFFFDz"},
        {"exactly the width", std::string(80, 'x'), 80, std::string(80, 'x')},
        {"one over the width", std::string(81, 'x'), 80, std::string(79, 'x') + "\u2026"},
        {"two-byte characters", repeat("\xc3\xa9", 100), 80, repeat("\xc3\xa9", 79) + "\u2026"},
        {"four-byte characters", repeat("\xf0\x9f\x8e\xb9", 9), 5, repeat("\xf0\x9f\x8e\xb9", 4) + "\u2026"},
        {"controls count as one character", repeat("\x1b", 6), 5, repeat("\uFFFD", 4) + "\u2026"},
        {"huge value", std::string(2'000'000, '9'), 80, std::string(79, '9') + "\u2026"},
        {"huge multi-byte value", repeat("\xe2\x82\xac", 500'000), 3, "\xe2\x82\xac\xe2\x82\xac\u2026"},
        {"width one", "ab", 1, "\u2026"},
    };
    for (const Row& r : rows) EXPECT_EQ(terminalText(r.in, r.width), r.shown) << r.name;
}

TEST(TerminalText, TableCellsAreCleanedAndCappedPerColumn) {
    TextTable table({"Name", "Path"});
    // Raises the cap for the second column alone; the first keeps the default of 80, as the
    // expected rows show.
    table.setMaxWidth(1, 200);
    table.addRow({std::string(5000, 'n') + "\x1b", "/" + std::string(150, 'p')});
    table.addRow({"a\nb", "c"});
    std::istringstream lines(table.render());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // Heading, rule and two rows. A line break let through from "a\nb" would add a fifth line.
    ASSERT_EQ(all.size(), 4u);
    // The rule follows the widths after cutting: 80 for the first column, and 151 for the slash
    // plus 150 p's, which fits under 200.
    EXPECT_EQ(all[1], std::string(80, '-') + "  " + std::string(151, '-'));
    EXPECT_EQ(all[2], std::string(79, 'n') + "\u2026  /" + std::string(150, 'p'));
    // The cleaned cell is 3 characters but 5 bytes. Padding goes by characters: 77 blanks fill the
    // column to 80 and 2 more separate it from the next.
    EXPECT_EQ(all[3], "a\uFFFDb" + std::string(80 - 3 + 2, ' ') + "c");
}

// The strict reader takes the writer's output and gives back the text, with what did not decode
// as U+FFFD; no control character is left raw in the JSON itself.
TEST(JsonText, AlwaysValidUtf8WithEveryControlEscaped) {
    struct Row {
        const char* name;
        std::string in;
        QString read;  // empty: only the ends are checked, the decoder decides how many U+FFFD
    };
    // The last four inputs are malformed UTF-8: a sequence cut short, "/" in two bytes, U+D800 and
    // U+110000. Their final "z" shows that repair does not swallow the valid character after the
    // bad bytes.
    const Row rows[] = {
        {"plain", "Big Synth", "Big Synth"},
        {"quotes and backslash", "a\"b\\c", "a\"b\\c"},
        {"C0 controls", "\x1b[31m\x07\x01", "\x1b[31m\x07\x01"},
        {"delete and C1", "a\x7f\xc2\x9b\xc2\x85z", QString::fromUtf8("a\x7f\xc2\x9b\xc2\x85z")},
        {"multi-byte kept", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9",
         QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9")},
        {"invalid byte", "a\xffz", QString::fromUtf8("a\uFFFDz")},
        {"cut sequence", "a\xe2\x82z", {}},
        {"overlong slash", "a\xc0\xafz", {}},
        {"encoded surrogate", "a\xed\xa0\x80z", {}},
        {"beyond U+10FFFF", "a\xf4\x90\x80\x80z", {}},
    };
    for (const Row& r : rows) {
        // A QJsonDocument holds an array or an object, so the string is wrapped in brackets;
        // jsonString supplies the quotes itself.
        const std::string json = "[" + jsonString(r.in) + "]";
        // The loop variable is unsigned because bytes from 0x80 up would be negative in a signed
        // char and fail the comparison with 0x20.
        for (unsigned char c : json)
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << r.name << ": raw control in " << json;
        // The byte loop can't catch this one: U+009B is encoded as two bytes that are both above
        // 0x7F.
        EXPECT_EQ(json.find("\xc2\x9b"), std::string::npos) << r.name;
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size())), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError)
            << r.name << ": " << error.errorString().toStdString();
        const QString read = doc.array().at(0).toString();
        if (!r.read.isEmpty()) {
            EXPECT_EQ(read, r.read) << r.name;
        } else {
            EXPECT_TRUE(read.startsWith("a") && read.endsWith("z") && read.contains(QChar(0xFFFD)))
                << r.name << ": " << read.toStdString();
        }
    }
}

}  // namespace
}  // namespace sorvana::cli
