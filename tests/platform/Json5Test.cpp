/*
 * Feeds JSON5 text to parseJson5 and checks either the value that comes back or that nothing does.
 * Small builders make the expected trees and the deeply nested inputs, while larger samples are
 * read from the test data folder. Accepted and refused texts sit in tables, so a new case is one
 * more row whose name is printed when it fails. The remaining tests cover what a table cannot
 * hold: NaN, the depth limit, stack use, a whole module description and the process locale.
 */
#include "platform/Json5.h"

#include "support/Threads.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace sorvana::platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The braces at the call site turn each number, string, bool or nullptr into a JsonValue, so a
// mixed list such as arr({1.0, "x", nullptr}) needs no casts.
JsonValue arr(std::initializer_list<JsonValue> items) {
    return JsonValue(JsonArray(items));
}
JsonValue obj(std::initializer_list<std::pair<const std::string, JsonValue>> members) {
    return JsonValue(JsonObject(members));
}

// Binary mode hands line endings and broken UTF-8 to the parser byte for byte. A file that cannot
// be opened gives an empty string, not an error, so a caller that expects a refusal has to rule
// out empty text first.
std::string readData(const std::string& name) {
    std::ifstream in(std::string(SORVANA_TEST_DATA) + "/json5/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Repeats open and close depth times around inner: nested(2, "{a:[", "1", "]}") gives
// {a:[{a:[1]}]}. With that pair each repetition adds two levels of nesting, not one.
std::string nested(std::size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += open;
    s += inner;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
}


struct ValidRow {
    const char* name;
    std::string input;
    JsonValue expected;
};

TEST(Json5Test, ReadsValidDocuments) {
    const ValidRow rows[] = {
        {"plain JSON", R"({"a": [1, 2.5, "x", true, false, null]})",
         obj({{"a", arr({1.0, 2.5, "x", true, false, nullptr})}})},
        {"empty containers", "{\"o\": {}, \"a\": []}", obj({{"o", obj({})}, {"a", arr({})}})},
        {"top-level scalars: number", "42", 42.0},
        {"top-level scalars: string", "'x'", "x"},
        {"top-level scalars: null", " null ", nullptr},
        {"comments everywhere", "/* a */ [ // b\n 1 /* c */, // d\n 2 ] // e", arr({1.0, 2.0})},
        {"line comment at end of input", "[1] // no newline after this", arr({1.0})},
        {"trailing commas", "{a: [1, 2,], b: {c: 3,},}",
         obj({{"a", arr({1.0, 2.0})}, {"b", obj({{"c", 3.0}})}})},
        {"single quotes hold double quotes", R"('say "hi"')", "say \"hi\""},
        {"double quotes hold single quotes", R"("it's")", "it's"},
        {"single-character escapes", R"("\b\f\n\r\t\v\/\\\'\"")", "\b\f\n\r\t\v/\\'\""},
        {"escaped NUL", R"("a\0b")", std::string("a\0b", 3)},
        {"hex escape", R"("\x41\xe9")", "A\u00e9"},
        {"unicode escape", R"("\u00e9\u266B")", "\u00e9\u266b"},
        {"surrogate pair", R"("\ud83c\udfb9")", "\U0001F3B9"},
        {"other characters stand for themselves", R"("\q\A\é")", "qA\u00e9"},
        {"line continuation LF", "'a\\\nb'", "ab"},
        {"line continuation CRLF", "'a\\\r\nb'", "ab"},
        {"line continuation CR", "'a\\\rb'", "ab"},
        {"line continuation U+2028", "'a\\\u2028b'", "ab"},
        {"line continuation U+2029", "'a\\\u2029b'", "ab"},
        {"raw U+2028 inside a string", "'a\u2028b'", "a\u2028b"},
        {"raw tab inside a string", "'a\tb'", "a\tb"},
        {"identifier keys", "{$a_1: 1, _b: 2, caf\u00e9: 3, \u65e5\u672c: 4}",
         obj({{"$a_1", 1.0}, {"_b", 2.0}, {"caf\u00e9", 3.0}, {"\u65e5\u672c", 4.0}})},
        {"escaped identifier key", "{\\u0061b: 1}", obj({{"ab", 1.0}})},
        {"reserved words as keys", "{null: 1, true: 2, Infinity: 3}",
         obj({{"null", 1.0}, {"true", 2.0}, {"Infinity", 3.0}})},
        {"later duplicate key wins", "{a: 1, 'a': 2, \"a\": 3}", obj({{"a", 3.0}})},
        {"hexadecimal", "[0x1F, 0XfF, -0x10, +0x0]", arr({31.0, 255.0, -16.0, 0.0})},
        {"signs", "[+5, -5, +.5, -5.]", arr({5.0, -5.0, 0.5, -5.0})},
        {"leading and trailing decimal point", "[.5, 5., 0.5]", arr({0.5, 5.0, 0.5})},
        {"exponents", "[1e3, 1E-2, 2.5e+1, .5e1]", arr({1000.0, 0.01, 25.0, 5.0})},
        {"infinities", "[Infinity, -Infinity, +Infinity]", arr({kInf, -kInf, kInf})},
        {"beyond double range", "[1e400, -1e400, 1e-400, 0.001e311]", arr({kInf, -kInf, 0.0, 1e308})},
        {"large hexadecimal", "0x10000000000000000", 18446744073709551616.0},
        {"Unicode white space and BOM", "\uFEFF\u00a0[\u20281,\u2029\u3000 2\v\f]\u00a0", arr({1.0, 2.0})},
    };
    for (const ValidRow& row : rows) {
        auto parsed = parseJson5(row.input);
        // A failed parse ends the test here, since the next line dereferences the result. A wrong
        // value only reports its row and lets the later ones run.
        ASSERT_TRUE(parsed) << row.name;
        EXPECT_EQ(*parsed, row.expected) << row.name;
    }
}

// NaN is unequal even to itself, so these inputs cannot be rows compared with ==. Infinity can.
TEST(Json5Test, NotANumber) {
    for (const char* text : {"NaN", "-NaN", "+NaN"}) {
        auto parsed = parseJson5(text);
        ASSERT_TRUE(parsed && parsed->number()) << text;
        EXPECT_TRUE(std::isnan(*parsed->number())) << text;
    }
}

TEST(Json5Test, RefusesMalformedDocuments) {
    // Raw literals pass the backslash on, so the parser meets the escape itself; in ordinary
    // literals \xc3 is already one byte of input. Each broken UTF-8 row fails for its own reason:
    // c0 af spells the slash in two bytes, ed a0 80 encodes U+D800 and f4 90 80 80 encodes
    // U+110000. The bad byte in a comment is followed by a valid 1, so only that byte can cause
    // the refusal.
    const std::pair<const char*, std::string> rows[] = {
        {"empty", ""},
        {"only white space", "  \n\t"},
        {"only a comment", "// nothing"},
        {"lone comma in array", "[,]"},
        {"lone comma in object", "{,}"},
        {"double comma", "[1,,2]"},
        {"missing comma", "[1 2]"},
        {"member without value", "{a:}"},
        {"member without colon", "{a 1}"},
        {"member without key", "{:1}"},
        {"numeric key", "{1: 2}"},
        {"key starting with a digit", "{1a: 2}"},
        {"unclosed array", "[1, 2"},
        {"unclosed object", "{a: 1"},
        {"extra closing bracket", "[1]]"},
        {"trailing content", "[1] 2"},
        {"two documents", "{} {}"},
        {"leading zero", "01"},
        {"leading zeros", "00.5"},
        {"negative leading zero", "-01"},
        {"exponent without digits", "1e"},
        {"exponent sign without digits", "1e+"},
        {"lone decimal point", "."},
        {"lone sign", "+"},
        {"space after sign", "- 1"},
        {"two signs", "--1"},
        {"hex without digits", "0x"},
        {"bad hex digit", "0xG"},
        {"hex fraction", "0x1.8"},
        {"partial literal", "tru"},
        {"literal with suffix", "nullx"},
        {"capitalised literal", "True"},
        {"partial Infinity", "Infinit"},
        {"undefined", "undefined"},
        {"unterminated string", "\"abc"},
        {"mismatched quotes", "'abc\""},
        {"raw line feed in string", "'a\nb'"},
        {"raw carriage return in string", "'a\rb'"},
        {"backslash at end", "'abc\\"},
        {"digit escape", R"("\1")"},
        {"NUL escape followed by digit", R"("\01")"},
        {"short hex escape", R"("\x4")"},
        {"bad hex escape", R"("\xZZ")"},
        {"short unicode escape", R"("\u12")"},
        {"bad unicode escape", R"("\u12G4")"},
        {"lone high surrogate", R"("\ud800")"},
        {"lone low surrogate", R"("\udc00")"},
        {"high surrogate then non-surrogate", R"("\ud800\u0041")"},
        {"escaped identifier start that is not a letter", "{\\u0031: 1}"},
        {"unterminated block comment", "[1] /* never closed"},
        {"unterminated block comment inside", "[1, /* 2 ]"},
        {"truncated UTF-8", "\"caf\xc3\""},
        {"truncated UTF-8 at end", "\"caf\xc3"},
        {"invalid UTF-8 byte in comment", "// \xff\n1"},
        {"overlong UTF-8", "\"\xc0\xaf\""},
        {"UTF-8 encoded surrogate", "\"\xed\xa0\x80\""},
        {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\""},
    };
    for (const auto& [name, input] : rows) EXPECT_FALSE(parseJson5(input)) << name;
}

TEST(Json5Test, RefusesMalformedCorpusFiles) {
    for (const char* file :
         {"truncated.json", "unterminated-comment.json", "truncated-utf8.json", "double-comma.json"}) {
        const std::string text = readData(file);
        // Empty text is refused too, so without this check a missing data file would pass as a
        // malformed one.
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_FALSE(parseJson5(text)) << file;
    }
}

TEST(Json5Test, NestingLimit) {
    // The limit is inclusive: exactly kJsonMaxDepth levels are read and one more is refused, for
    // arrays and objects alike.
    EXPECT_TRUE(parseJson5(nested(kJsonMaxDepth, "[", "1", "]")));
    EXPECT_FALSE(parseJson5(nested(kJsonMaxDepth + 1, "[", "1", "]")));
    EXPECT_TRUE(parseJson5(nested(kJsonMaxDepth, "{a:", "1", "}")));
    EXPECT_FALSE(parseJson5(nested(kJsonMaxDepth + 1, "{a:", "1", "}")));

    // The second argument replaces the default limit. Arrays and objects share one count, so [{a:
    // 1}] is two levels deep and fails at 1. A scalar uses no level, which is why 1 passes at
    // limit 0 and even an empty array does not.
    EXPECT_TRUE(parseJson5("[[1]]", 2));
    EXPECT_FALSE(parseJson5("[[[1]]]", 2));
    EXPECT_FALSE(parseJson5("[{a: 1}]", 1));
    EXPECT_TRUE(parseJson5("1", 0));
    EXPECT_FALSE(parseJson5("[]", 0));
}

TEST(Json5Test, DeepestDefaultDocumentFitsAWorkerThreadStack) {
    // Half the repetitions, because each opens an object and an array; together they reach the
    // default limit, or one below it if that is odd.
    const std::string deepest = nested(kJsonMaxDepth / 2, "{a:[", "1", "]}");
    // The parsed value is a temporary of the lambda, so taking the deep tree apart has to fit the
    // same stack as building it.
    test::onWorkerSizedStack([&] { EXPECT_TRUE(parseJson5(deepest)); });
}

TEST(Json5Test, DepthBombsAreRefusedWithoutCrashing) {
    EXPECT_FALSE(parseJson5(std::string(100000, '[')));
    // Unlike the unclosed brackets above, this text is well formed, so only its depth can be the
    // reason for refusal.
    EXPECT_FALSE(parseJson5(nested(100000, "[", "", "]")));
    // A caller asking for an absurd limit still gets an answer instead of a stack overflow.
    EXPECT_FALSE(parseJson5(nested(100000, "{a:[", "", "]}"), 1'000'000));
}

TEST(Json5Test, ReadsVst3ModuleInfo) {
    auto parsed = parseJson5(readData("moduleinfo.json"));
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->find("Name"));
    EXPECT_EQ(*parsed->find("Name"), JsonValue("Tape Echo"));
    const JsonValue* factory = parsed->find("Factory Info");
    ASSERT_TRUE(factory && factory->find("Flags"));
    EXPECT_EQ(*factory->find("Flags")->find("Unicode"), JsonValue(true));

    const JsonValue* classes = parsed->find("Classes");
    ASSERT_TRUE(classes && classes->array());
    // With exactly two classes, front() and back() below are different entries.
    ASSERT_EQ(classes->array()->size(), 2u);
    const JsonValue& effect = classes->array()->front();
    EXPECT_EQ(*effect.find("Category"), JsonValue("Audio Module Class"));
    EXPECT_EQ(*effect.find("Sub Categories"), arr({"Fx", "Delay"}));
    EXPECT_EQ(*effect.find("Cardinality"), JsonValue(2147483647.0));
    EXPECT_EQ(*effect.find("Class Flags"), JsonValue(0.0));
    EXPECT_EQ(effect.find("Snapshots")->array()->size(), 2u);
    // A member that is absent gives a null pointer, which differs from a member whose value is
    // null.
    EXPECT_EQ(classes->array()->back().find("Sub Categories"), nullptr);

    const JsonValue* compatibility = parsed->find("Compatibility");
    ASSERT_TRUE(compatibility && compatibility->find("Classes"));
    EXPECT_EQ(*compatibility->find("Classes")->array()->front().find("Old"),
              arr({"0A1B2C3D4E5F60718293A4B5C6D7E8F9"}));
}

// Numbers must not follow the process locale (a comma decimal separator would break "1.5").
TEST(Json5Test, NumbersIgnoreTheProcessLocale) {
    // A null argument only asks for the current locale. The answer is copied because later
    // setlocale calls may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* commaLocale = nullptr;
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
        // A locale that is not installed returns null and changes nothing, so the first one that
        // succeeds stays in force for the parse. If none does, the skip below has nothing to
        // restore.
        if (std::setlocale(LC_ALL, candidate)) {
            commaLocale = candidate;
            break;
        }
    }
    if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is installed";
    auto parsed = parseJson5("[1.5, 2e-1]");
    // Restored before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // the comma locale set for later tests in this process.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, arr({1.5, 0.2}));
}

}  // namespace
}  // namespace sorvana::platform
