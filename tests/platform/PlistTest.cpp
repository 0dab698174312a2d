/*
 * Checks reading and writing of XML and binary property lists, from fixture files, from text
 * written inline and from binary bytes assembled by small builders. The builders come first:
 * arrayObject makes one object, binaryPlist lays objects out with offset table and trailer, and
 * further helpers stack arrays to a chosen depth. Tests feed the bytes to parsePlist or to the
 * file readers and compare whole PlistValue trees, so a wrong type fails as a wrong value does.
 * Inputs that nest deeply are parsed through test::onWorkerSizedStack, because running out of
 * stack would end the process instead of failing a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Plist.h"
#include "support/TempRoot.h"
#include "support/Threads.h"

namespace sorvana::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// SORVANA_TEST_DATA has to be a string constant supplied by the build, naming the folder that
// holds plist/.
std::string dataPath(const std::string& name) {
    return std::string(SORVANA_TEST_DATA) + "/plist/" + name;
}

std::string readData(const std::string& name) {
    // Binary mode keeps the bytes as stored. An empty file or one that cannot be opened both give
    // an empty string, because the insertion below then only sets failbit on `out`.
    std::ifstream in(dataPath(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Takes whole seconds, which is as fine as the date text of an XML property list gets, so an
// expected date never differs by a fraction.
PlistDate dateOf(std::chrono::sys_seconds t) {
    return {std::chrono::system_clock::time_point(t)};
}

// --- Binary property lists written by hand: 4-byte offsets and object references. ---

std::string bigEndian(std::uint64_t v, int size) {
    // Walks from the highest byte down: bigEndian(1000, 4) gives 00 00 03 E8. `size` may be at
    // most 8, since a shift by 64 bits or more is undefined for a 64-bit value.
    std::string out;
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// `refs` are positions in the list later given to binaryPlist, not byte offsets. Two references
// give A2 followed by eight bytes.
std::string arrayObject(const std::vector<std::uint32_t>& refs) {
    std::string o;
    if (refs.size() < 15) {
        // The low half of the marker byte holds the count, and 15 there means that the count
        // follows, so only 0 to 14 fit directly.
        o += static_cast<char>(0xA0 | refs.size());
    } else {
        // 0x12 marks a four-byte integer, which here is the count: 1000 references start with AF
        // 12 00 00 03 E8.
        o += "\xAF\x12" + bigEndian(refs.size(), 4);
    }
    for (std::uint32_t r : refs) o += bigEndian(r, 4);
    return o;
}

// Object 0 is the top-level value. With the single object arrayObject({0}), the object takes bytes
// 8 to 12, the table starts at 13 and the trailer at 17, 49 bytes in all.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& o : objects) {
        // Offsets count from the start of the file, header included, so this has to be taken
        // before the object is appended.
        offsets.push_back(out.size());
        out += o;
    }
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) out += bigEndian(offset, 4);
    // The trailer is always the last 32 bytes. The two fours are the widths of a table offset and
    // of an object reference; they must agree with the 4 passed to bigEndian above and in
    // arrayObject, or the file is misread.
    out += std::string(6, '\0') + "\x04\x04";
    // Three eight-byte fields end the trailer: the number of objects, the index of the top object
    // and the position of the offset table.
    out += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return out;
}

// Arrays nested `depth` deep, each holding the next; the innermost is empty.
std::string deepBinaryArrays(std::uint32_t depth) {
    std::vector<std::string> objects;
    // Object i refers to object i + 1, so depth 3 gives the references {1}, {2} and then the empty
    // array. Writing the condition as i + 1 < depth keeps a depth of 0 from wrapping around.
    for (std::uint32_t i = 0; i + 1 < depth; ++i) objects.push_back(arrayObject({i + 1}));
    objects.push_back(arrayObject({}));
    return binaryPlist(objects);
}

// Each array refers twice to the next one: a few hundred bytes that stand for 2^64 nodes.
std::string sharedBinaryArrays() {
    std::vector<std::string> objects;
    // Object 63 refers to object 64, the string added after the loop. Each level doubles the
    // count, so the string is reached by 2^64 paths, though the file takes only 878 bytes.
    for (std::uint32_t i = 0; i < 64; ++i) objects.push_back(arrayObject({i + 1, i + 1}));
    // 0x51 marks an ASCII string of one character. The escape ends before the letter x, which is
    // no hexadecimal digit.
    objects.push_back("\x51x");  // the string "x"
    return binaryPlist(objects);
}

std::string deepXmlArrays(int depth) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>\n";
}

// A valid property list padded with trailing white space to just over 64 MiB.
std::string oversizedPlist() {
    const std::string_view plist = "<plist version=\"1.0\"><string>x</string></plist>";
    // The padding itself is acceptable, as the four-mebibyte test below shows, so the size is the
    // only reason to refuse this input.
    std::string bytes(64 * 1024 * 1024 + 1, ' ');
    bytes.replace(0, plist.size(), plist);
    return bytes;
}

// Works from the innermost array outwards, without recursion. Depth 1 is the empty array alone,
// and every pass wraps it once more; moving avoids copying the whole tree at each level.
PlistValue nestedArrays(int depth) {
    PlistValue v = PlistArray{};
    for (int i = 1; i < depth; ++i) {
        PlistArray outer;
        outer.push_back(std::move(v));
        v = std::move(outer);
    }
    return v;
}

TEST(PlistTest, ReadsXmlInfoPlistWithAudioComponents) {
    auto info = readPlistDictionary(dataPath("info-xml.plist"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("CFBundleIdentifier"), PlistValue("com.novalure.audio.tapeecho.au"));
    // The ampersand and angle brackets are written as entities in XML, so this also checks that
    // they come back decoded.
    EXPECT_EQ(info->at("NSHumanReadableCopyright"), PlistValue("© 2023 Novalure Audio & Friends <info>"));

    const PlistArray* components = info->at("AudioComponents").array();
    ASSERT_TRUE(components);
    // front() and back() below need a list that is not empty.
    ASSERT_EQ(components->size(), 2u);
    const PlistValue& first = components->front();
    EXPECT_EQ(*first.find("name"), PlistValue("Novalure Audio: Tape Echo"));
    EXPECT_EQ(*first.find("type"), PlistValue("aufx"));
    EXPECT_EQ(*first.find("subtype"), PlistValue("TpEc"));
    EXPECT_EQ(*first.find("manufacturer"), PlistValue("Nvlr"));
    EXPECT_EQ(*first.find("version"), PlistValue(66048));
    EXPECT_EQ(*first.find("sandboxSafe"), PlistValue(true));
    EXPECT_EQ(*first.find("tags"), PlistValue(PlistArray{"Effects", "Delay"}));
    const PlistValue& second = components->back();
    // The second component holds integers where the first holds strings. The reader leaves them as
    // integers, and making sense of either form is up to its callers.
    EXPECT_EQ(*second.find("manufacturer"), PlistValue(1316383858));
    EXPECT_EQ(*second.find("subtype"), PlistValue(1416647011));
}

// Code that uses a dictionary need not know which format it came from.
TEST(PlistTest, BinaryAndXmlFormsReadTheSame) {
    auto xml = readPlistDictionary(dataPath("info-xml.plist"));
    auto binary = readPlistDictionary(dataPath("info-binary.plist"));
    ASSERT_TRUE(xml);
    ASSERT_TRUE(binary);
    EXPECT_EQ(*xml, *binary);
}

TEST(PlistTest, ReadsEveryValueTypeOfABinaryPlist) {
    auto value = readPlistFile(dataPath("types-binary.plist"));
    ASSERT_TRUE(value && value->dict());
    const PlistDict& d = *value->dict();
    EXPECT_EQ(d.at("string"), PlistValue("Ünïcødé ✓ <&>"));
    EXPECT_EQ(d.at("negative"), PlistValue(-42));
    EXPECT_EQ(d.at("zero"), PlistValue(0));
    // Needs more than 32 bits, so a narrower integer on the way would change it.
    EXPECT_EQ(d.at("large"), PlistValue(std::int64_t{1099511627783}));
    // A number too large for int64 is clamped to the maximum and does not wrap to a negative one.
    EXPECT_EQ(d.at("beyondInt64"), PlistValue(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(d.at("real"), PlistValue(2.5));
    EXPECT_EQ(d.at("date"), PlistValue(dateOf(std::chrono::sys_days{std::chrono::year{2020} / 5 / 17} + 10h +
                                              20min + 30s)));
    EXPECT_EQ(d.at("data"), PlistValue(PlistData{{0x00, 0x01, 0xFE, 0xFF}}));
    EXPECT_EQ(d.at("yes"), PlistValue(true));
    EXPECT_EQ(d.at("no"), PlistValue(false));
    EXPECT_EQ(d.at("array"), PlistValue(PlistArray{1, "two", PlistArray{3.0}}));
    EXPECT_EQ(d.at("dict"), PlistValue(PlistDict{{"inner", PlistDict{{"deeper", "value"}}}}));
    EXPECT_EQ(d.at("emptyArray"), PlistValue(PlistArray{}));
    EXPECT_EQ(d.at("emptyDict"), PlistValue(PlistDict{}));
}

// The last two rows are 2^63 and 2^64 - 1. Read as unsigned and merely cast, the latter would
// become -1; both have to end at the int64 maximum, while the true minimum in the third row stays
// exact.
TEST(PlistTest, IntegersKeepTheirSignAndClampPastInt64) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const std::pair<const char*, std::int64_t> rows[] = {
        {"-5", -5},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", kMax},
        {"18446744073709551615", kMax},
    };
    for (const auto& [text, expected] : rows) {
        auto value =
            parsePlist(std::string("<plist version=\"1.0\"><integer>") + text + "</integer></plist>");
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(*value, PlistValue(expected)) << text;
    }
}

TEST(PlistTest, KeyedArchiverUidBecomesInteger) {
    // 0x80 marks a UID with one byte of content, here 7. The array in front of it refers to it as
    // object 1.
    auto value = parsePlist(binaryPlist({arrayObject({1}), std::string("\x80\x07", 2)}));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, PlistValue(PlistArray{7}));
}

// A member of an unexpected type does not make the reading fail, so callers must check the type of
// each member they use.
TEST(PlistTest, ReportsValuesWithTheTypesTheFileHas) {
    auto info = readPlistDictionary(dataPath("wrong-types.plist"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("AudioComponents"), PlistValue("aufx TpEc Nvlr"));
    EXPECT_EQ(info->at("CFBundleIdentifier"), PlistValue(42));
    EXPECT_EQ(info->at("CFBundleName"), PlistValue(PlistArray{"Tape Echo"}));
    EXPECT_EQ(info->at("CFBundleVersion"), PlistValue(1.5));
}

TEST(PlistTest, TopLevelNeedNotBeADictionaryExceptForDictionaryReads) {
    auto value = readPlistFile(dataPath("top-level-array.plist"));
    ASSERT_TRUE(value && value->array());
    EXPECT_EQ(value->array()->size(), 2u);
    // The same file that readPlistFile accepts is refused here, since there is no dictionary to
    // return.
    EXPECT_FALSE(readPlistDictionary(dataPath("top-level-array.plist")));
}

TEST(PlistTest, RefusesMalformedInput) {
    // Strings with embedded NULs carry the `s` suffix or an explicit length; a plain literal would
    // end at the first NUL. In the trailer row the last 32 bytes are six zeros, two widths of 1
    // and three fields full of FF, so count, top object and table all lie outside the file. In the
    // row with a number as key, D1 is a dictionary of one pair whose key is object 1, the integer
    // 5.
    const std::pair<const char*, std::string> rows[] = {
        {"empty file", readData("empty.plist")},
        {"random bytes", readData("random.bin")},
        {"truncated binary", readData("truncated-binary.plist")},
        {"binary header only", "bplist00"},
        {"binary trailer pointing outside",
         "bplist00" + std::string(26, '\0') + "\x01\x01" + std::string(24, '\xFF')},
        {"HTML page", readData("not-a-plist.html")},
        {"XML cut inside a dictionary", readData("unclosed-dict.plist")},
        {"white space only", " \n\t "},
        {"plain text", "CFBundleIdentifier = com.novalure.audio;"},
        {"binary array containing itself", binaryPlist({arrayObject({0})})},
        // libplist 2.2 aborts the process on this one (an assertion in its key accessor).
        {"binary key holding a NUL (found by fuzzing)", readData("nul-in-key-binary.plist")},
        {"binary key that is a number",
         binaryPlist({"\xD1\x00\x00\x00\x01\x00\x00\x00\x02"s, "\x10\x05", "\x51x"})},
        {"XML holding a NUL character", "<plist><dict><key>a\0b</key><string>x</string></dict></plist>"s},
        {"binary reference past the last object", binaryPlist({arrayObject({5})})},
        {"binary shared containers standing for 2^64 nodes", sharedBinaryArrays()},
        {"XML arrays 10000 deep", deepXmlArrays(10000)},
        {"binary arrays 10000 deep", deepBinaryArrays(10000)},
        {"oversized (over 64 MiB)", oversizedPlist()},
    };
    test::onWorkerSizedStack([&] {
        // EXPECT and not ASSERT, so that one accepted row does not hide the others.
        for (const auto& [name, bytes] : rows) EXPECT_FALSE(parsePlist(bytes)) << name;
    });
    // The same kinds of bad content must also come back as an empty result through the file
    // reader.
    for (const char* file : {"empty.plist", "random.bin", "truncated-binary.plist", "not-a-plist.html"})
        EXPECT_FALSE(readPlistDictionary(dataPath(file))) << file;
}

// A reader asking for a few members gets those members as the whole reading has them, and is
// refused exactly where the whole reading is.
TEST(PlistTest, SelectedMembersReadAsTheWholeDictionaryHasThem) {
    test::TempRoot tmp;
    // The unasked members include nested and binary content, which a selective reading has to pass
    // over and still count.
    const PlistDict whole = {{"CFBundleIdentifier", "com.novalure.fader"},
                             {"AudioComponents", PlistArray{PlistDict{{"name", "Novalure: Fader"}}}},
                             {"Unasked", PlistDict{{"deeper", PlistArray{1, 2.5, true}}}},
                             {"AlsoUnasked", PlistData{{0, 1, 2}}}};
    // Readable dictionaries stand beside a top-level array, damaged files and files that nest or
    // expand too far, so both readers meet every kind of outcome.
    const std::pair<const char*, std::string> files[] = {
        {"xml.plist", serializePlist(whole, PlistFormat::xml)},
        {"binary.plist", serializePlist(whole, PlistFormat::binary)},
        {"empty-dict.plist", serializePlist(PlistDict{}, PlistFormat::xml)},
        {"top-level-array.plist", readData("top-level-array.plist")},
        {"truncated-binary.plist", readData("truncated-binary.plist")},
        {"unclosed-dict.plist", readData("unclosed-dict.plist")},
        {"nul-in-key-binary.plist", readData("nul-in-key-binary.plist")},
        {"deep.plist", deepXmlArrays(10000)},
        {"shared.plist", sharedBinaryArrays()},
    };
    for (const auto& [name, bytes] : files) tmp.write(tmp.root() + "/" + name, bytes);
    const auto folder = fs::OpenFolder::open(tmp.root());
    ASSERT_TRUE(folder);
    // NotThere is in none of the dictionaries written here: a missing key is simply left out and
    // is no failure.
    const std::string_view keys[] = {"CFBundleIdentifier", "AudioComponents", "NotThere"};
    test::onWorkerSizedStack([&] {
        for (const auto& [name, bytes] : files) {
            const auto dictionary = readPlistDictionary(*folder, name);
            const auto selection = readPlistMembers(*folder, name, keys);
            // An ASSERT inside the lambda leaves only the lambda; the checks after
            // onWorkerSizedStack still run.
            ASSERT_EQ(selection.has_value(), dictionary.has_value()) << name;
            if (!dictionary) continue;
            // Counts all members of the dictionary, asked for or not: 4 for `whole`, although only
            // two are returned.
            EXPECT_EQ(selection->memberCount, dictionary->size()) << name;
            PlistDict expected;
            for (std::string_view key : keys)
                if (auto it = dictionary->find(std::string(key)); it != dictionary->end()) expected.insert(*it);
            EXPECT_EQ(selection->members, expected) << name;
        }
    });
    // The loop above would also pass if both readers refused everything, so one file is checked
    // for a real selection: two of the three keys exist.
    const auto xml = readPlistMembers(*folder, "xml.plist", keys);
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->members.size(), 2u);
}

TEST(PlistTest, NestingLimitIs256InBothFormats) {
    for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        const char* name = format == PlistFormat::xml ? "xml" : "binary";
        // The limit counts the outermost array too, so 256 arrays pass and one more is refused.
        const std::string atLimit = serializePlist(nestedArrays(256), format);
        const std::string pastLimit = serializePlist(nestedArrays(257), format);
        test::onWorkerSizedStack([&] {
            auto parsed = parsePlist(atLimit);
            ASSERT_TRUE(parsed) << name;
            EXPECT_EQ(*parsed, nestedArrays(256)) << name;
            EXPECT_FALSE(parsePlist(pastLimit)) << name;
        });
    }
}

// A scalar counts 0, an empty container 1 and an array within an array 2. It recurses once per
// level, so call it only on trees whose depth is already limited.
int nestingOf(const PlistValue& value) {
    int deepest = 0;
    if (const PlistArray* items = value.array())
        for (const PlistValue& item : *items) deepest = std::max(deepest, nestingOf(item));
    if (const PlistDict* members = value.dict())
        for (const auto& [key, item] : *members) deepest = std::max(deepest, nestingOf(item));
    return value.array() || value.dict() ? deepest + 1 : 0;
}

// Levels opened by `open` and closed by `close`, after `prolog`.
std::string xmlLevels(const std::string& prolog, const std::string& open, const std::string& close,
                      int depth) {
    std::string s = prolog + "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s + "</plist>\n";
}

// libplist frees its trees recursively, after a parse error too, so every level it builds must be
// seen by the depth check. Each row hides its levels from a reader that does not take quoted
// attributes, processing instructions, declarations, comments and CDATA the way libplist does.
TEST(PlistTest, NestingCountsHoweverTheMarkupHidesIt) {
    // One level of nesting is one `open` with its `close`; `prolog` comes once, before the plist
    // element.
    struct Row {
        const char* name;
        std::string prolog;
        std::string open;
        std::string close;
    };
    // Some rows tempt a simple scanner to miss levels, others to count too many. If the array
    // named in the comment row counted, 256 levels would look like 512 and be refused. `<true/>`
    // and `<string />` open no level, while `</array/>` closes one despite its last slash.
    const Row rows[] = {
        {"'<' in a quoted attribute", "", "<array a=\"<\">", "</array>"},
        {"'>' in a quoted attribute", "", "<array a=\">\">", "</array>"},
        {"quoted '<' in a closing tag", "", "<array>", "</array a=\"<\">"},
        {"quoted '[' in the DOCTYPE", "<!DOCTYPE plist \"[\">", "<array>", "</array>"},
        {"quoted ']>' in the DOCTYPE subset", "<!DOCTYPE plist [ <!ENTITY x \"]>\"> ]>", "<array>",
         "</array>"},
        {"processing instruction \"<?>\"", "<?>", "<array>", "</array>"},
        {"quoted '?>' in a processing instruction", "<?xml version=\"?>\"?>", "<array>", "</array>"},
        {"tag inside a comment", "", "<array><!-- <array> -->", "</array>"},
        {"tags inside CDATA", "", "<array><string><![CDATA[</string><array>]]></string>", "</array>"},
        {"empty elements and a closing tag ending in '/'", "", "<array><true/><string />", "</array/>"},
    };
    test::onWorkerSizedStack([&] {
        for (const Row& r : rows) {
            auto atLimit = parsePlist(xmlLevels(r.prolog, r.open, r.close, 256));
            ASSERT_TRUE(atLimit) << r.name;
            // Measures the tree that was really built, which proves that the markup yields 256
            // levels and that the check counted the same ones.
            EXPECT_EQ(nestingOf(*atLimit), 256) << r.name;
            EXPECT_FALSE(parsePlist(xmlLevels(r.prolog, r.open, r.close, 257))) << r.name;
            // Far past the limit, a level count that goes astray would show as exhausted stack.
            EXPECT_FALSE(parsePlist(xmlLevels(r.prolog, r.open, r.close, 50'000))) << r.name;
        }
    });
}

// Shared references make a few kilobytes stand for a million nodes, each a copy in libplist.
TEST(PlistTest, SharedReferencesCannotExpandAFewKilobytes) {
    // Object 0 refers 1000 times to object 1, which refers 1000 times to the string: a million
    // strings from 8066 bytes.
    const std::string expanding = binaryPlist({arrayObject(std::vector<std::uint32_t>(1000, 1)),
                                               arrayObject(std::vector<std::uint32_t>(1000, 2)), "\x51x"});
    ASSERT_LT(expanding.size(), 10'000u);
    EXPECT_FALSE(parsePlist(expanding));

    // Shared scalars are what real writers produce: a long list of them is read whole.
    const std::string flat = binaryPlist({arrayObject(std::vector<std::uint32_t>(20'000, 1)), "\x51x"});
    // Here every node has its own four-byte reference in the file, so the tree grows no faster
    // than the input and must not be refused.
    const auto value = parsePlist(flat);
    ASSERT_TRUE(value && value->array());
    EXPECT_EQ(value->array()->size(), 20'000u);
    EXPECT_EQ(value->array()->back(), PlistValue("x"));
}

TEST(PlistTest, FilesOverFourMebibytesAreNotRead) {
    test::TempRoot root;
    const std::string_view plist = "<plist version=\"1.0\"><string>x</string></plist>";
    // `size` must be at least the length of `plist`; replacing equal lengths then leaves the total
    // exactly `size`.
    auto padded = [&](std::size_t size) {
        std::string bytes(size, ' ');
        bytes.replace(0, plist.size(), plist);
        return bytes;
    };
    // The limit is inclusive: 4194304 bytes are read, one more is not. It belongs to reading files
    // and is much tighter than the 64 MiB at issue in the parsePlist row above.
    root.write(root.root() + "/fits.plist", padded(4u << 20));
    root.write(root.root() + "/over.plist", padded((4u << 20) + 1));
    EXPECT_EQ(readPlistFile(root.root() + "/fits.plist"), PlistValue("x"));
    EXPECT_EQ(readPlistFile(root.root() + "/over.plist"), std::nullopt);
}

TEST(PlistTest, MissingOrUnreadableFiles) {
    EXPECT_FALSE(readPlistFile(dataPath("does-not-exist.plist")));
    // This path is the folder itself, which exists but has no content to read as a file.
    EXPECT_FALSE(readPlistFile(std::string(SORVANA_TEST_DATA) + "/plist"));
    EXPECT_FALSE(readPlistDictionary(dataPath("does-not-exist.plist")));
}

TEST(PlistTest, AcceptsUtf8ByteOrderMark) {
    // The three bytes of the mark come before the XML declaration, which would otherwise have to
    // be the very first thing in the text.
    auto value =
        parsePlist("\xEF\xBB\xBF<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, PlistValue("x"));
}

// Found by fuzzing: a binary plist whose ASCII key holds bytes past 0x7F. libplist passes such
// bytes on, and its binary writer then produced a file nobody could read.
TEST(PlistTest, TextThatIsNotUtf8BecomesReplacementCharacters) {
    auto info = readPlistFile(dataPath("invalid-utf8-key-binary.plist"));
    ASSERT_TRUE(info && info->find("AudioComponents"));
    const PlistDict& component = *info->find("AudioComponents")->array()->front().dict();
    EXPECT_TRUE(component.contains("\uFFFD\uFFFD\uFFFD\uFFFDboxSafe"));
    for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        // Once replaced, the text is valid UTF-8, so writing and reading it again changes nothing
        // more.
        auto back = parsePlist(serializePlist(*info, format));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *info);
    }

    // 0xE9 opens a three-byte sequence in UTF-8, but no continuation byte follows, so that single
    // byte becomes one replacement character and the text before it stays.
    auto latin1 = parsePlist("<plist version=\"1.0\"><string>Caf\xe9</string></plist>");
    ASSERT_TRUE(latin1);
    EXPECT_EQ(*latin1, PlistValue("Caf\uFFFD"));

    // This value was built in memory and never went through the parser, so the serializer gets the
    // invalid bytes directly, in a key as well as in a value.
    const PlistValue written = PlistDict{{"key \xff", "value \xc3"}};
    auto back = parsePlist(serializePlist(written, PlistFormat::binary));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PlistValue(PlistDict{{"key \uFFFD", "value \uFFFD"}}));
}

// Each value is one that both formats can hold exactly: the reals are sums of powers of two and
// the dates have no fractions of a second. Binary dates count from the start of 2001, so the 1990
// date is stored as a negative number. Markup characters appear in a key as well as in a value,
// since XML has to escape both.
PlistValue everyType() {
    using std::chrono::sys_days;
    using std::chrono::year;
    return PlistDict{
        {"string", "Ünïcødé ✓ <&> \"quoted\" 'single'"},
        {"empty string", ""},
        {"negative", -42},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"real", 2.5},
        {"negative real", -0.125},
        {"true", true},
        {"false", false},
        {"date", dateOf(sys_days{year{2020} / 5 / 17} + 10h + 20min + 30s)},
        {"date before 2001", dateOf(sys_days{year{1990} / 1 / 1})},
        {"data", PlistData{{0x00, 0x01, 0xFE, 0xFF}}},
        {"empty data", PlistData{}},
        {"array", PlistArray{1, "two", PlistArray{3.5}}},
        {"empty array", PlistArray{}},
        {"empty dict", PlistDict{}},
        {"nested", PlistDict{{"key <&>", PlistDict{{"deeper", "value"}}}}},
    };
}

TEST(PlistTest, RoundTripsInBothFormats) {
    // Top-level values other than dictionaries must survive too, since parsePlist does not insist
    // on a dictionary.
    const std::pair<const char*, PlistValue> rows[] = {
        {"every type", everyType()},
        {"top-level array", PlistArray{"a", 1, true}},
        {"top-level string", "only a string"},
        {"top-level integer", -7},
    };
    for (const auto& [name, value] : rows) {
        for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
            const std::string bytes = serializePlist(value, format);
            auto back = parsePlist(bytes);
            ASSERT_TRUE(back) << name << (format == PlistFormat::xml ? " (xml)" : " (binary)");
            EXPECT_EQ(*back, value) << name << (format == PlistFormat::xml ? " (xml)" : " (binary)");
        }
    }
}

TEST(PlistTest, WritesStandardAppleFormats) {
    const PlistValue info = PlistDict{
        {"CFBundleIdentifier", "com.novalure.audio.tapeecho.au"},
        {"Built", dateOf(std::chrono::sys_days{std::chrono::year{2021} / 3 / 4} + 5h + 6min + 7s)},
    };
    const std::string xml = serializePlist(info, PlistFormat::xml);
    // Searching backwards from position 0 can match only there, so a result of 0 means that the
    // text starts with this header.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n<dict>",
                        0),
              0u)
        << xml;
    EXPECT_NE(xml.find("<key>CFBundleIdentifier</key>"), std::string::npos) << xml;
    // Single-digit fields are padded with zeros, and the time is written as UTC, marked by the Z.
    EXPECT_NE(xml.find("<date>2021-03-04T05:06:07Z</date>"), std::string::npos) << xml;
    EXPECT_TRUE(xml.ends_with("</dict>\n</plist>\n")) << xml;
    EXPECT_TRUE(serializePlist(info, PlistFormat::binary).starts_with("bplist00"));
}

}  // namespace
}  // namespace sorvana::platform
