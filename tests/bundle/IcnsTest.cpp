/*
 * Checks the icon writer and reader, and the command-line tool, against the drawing at
 * SORVANA_ICON_SOURCE. What makeIcns writes is first taken apart by a small parser of the test's
 * own, and only then given to readIcns. Pictures are compared with the drawing by mean colour, not
 * pixel by pixel. Unfit sources, damaged files and bad arguments come as tables of rows, each with
 * words its error must contain. The tool runs as a separate process on a temporary folder, judged
 * by exit status, error output and what it leaves behind.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bundle/Icns.h"
#include "platform/Process.h"
#include "support/TempRoot.h"

namespace sorvana::bundle {
namespace {

namespace stdfs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The highest byte comes first and each cast keeps the low eight bits: 20 becomes the bytes 00 00
// 00 14 in hexadecimal.
std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Read here byte by byte, not through readIcns, so that a fault shared by the writer and the reader
// cannot hide.
std::uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
    // Going through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise be extended with ones and spoil the higher bytes. There is no bounds check, so the
    // caller must make sure that four bytes follow `at`.
    return std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24 |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

// Bytes that cannot be decoded give a null image, not an error, so a test has to look at isNull or
// at the size.
QImage decodePng(const std::string& bytes) {
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
}

// The result is a valid PNG with an alpha channel, so only its dimensions can be the cause of a
// refusal.
std::string pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The mean of each premultiplied channel: what a downscale keeps and a crop or a lost alpha does not.
std::array<double, 4> meanColour(const QImage& image) {
    // Premultiplying makes a pixel weigh by its opacity, so colour hidden in transparent pixels
    // does not count. One opaque red pixel beside a transparent one gives 127.5 for both red and
    // alpha.
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::array<double, 4> sum{};
    for (int y = 0; y < premultiplied.height(); ++y)
        for (int x = 0; x < premultiplied.width(); ++x) {
            const QRgb p = premultiplied.pixel(x, y);
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
        }
    // The area is the divisor, so the image must not be null.
    for (double& channel : sum) channel /= double(premultiplied.width()) * premultiplied.height();
    return sum;
}

const std::string& sourceIcon() {
    static const std::string bytes = readFile(SORVANA_ICON_SOURCE);
    return bytes;
}

// The tests below lean on these properties of the drawing: the clear corner and opaque middle are
// looked for again in every scaled picture.
TEST(IcnsTest, TheDrawingIsASquareSourceWithATransparentMargin) {
    const QImage source = decodePng(sourceIcon());
    ASSERT_FALSE(source.isNull()) << SORVANA_ICON_SOURCE;
    EXPECT_EQ(source.width(), kSourcePixels);
    EXPECT_EQ(source.height(), kSourcePixels);
    EXPECT_TRUE(source.hasAlphaChannel());
    // The Mac draws the rounded square itself no bigger than the grid's 824-point body.
    EXPECT_EQ(qAlpha(source.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(source.pixel(kSourcePixels / 2, kSourcePixels / 2)), 255);
}

TEST(IcnsTest, EveryRepresentationIsTheSourceScaledToItsSlot) {
    Outcome<std::string> made = makeIcns(sourceIcon());
    ASSERT_TRUE(made) << made.error();
    const std::string& file = *made;
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), "icns");
    EXPECT_EQ(bigEndianAt(file, 4), file.size()) << "the header's length is the file's";

    std::map<std::string, std::string> elements;
    // Elements start after the file's 8-byte header. Each length counts the element's own 8-byte
    // header too, so the data is length - 8 bytes long and the next element begins at at + length.
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::uint32_t length = bigEndianAt(file, at + 4);
        // These must stop the test, not just report: a length of 0 would keep the loop on the same
        // byte, and one below 8 would wrap around in length - 8.
        ASSERT_GE(length, 8u) << "at byte " << at;
        ASSERT_LE(at + length, file.size()) << "at byte " << at;
        // emplace refuses a key it already holds, which is how a repeated type is noticed.
        EXPECT_TRUE(elements.emplace(file.substr(at, 4), file.substr(at + 8, length - 8)).second)
            << file.substr(at, 4) << " twice";
        at += length;
    }
    // One to seven stray bytes at the end would leave the loop quietly and are caught here.
    EXPECT_EQ(at, file.size()) << "the elements fill the file exactly";

    const std::array<double, 4> sourceMean = meanColour(decodePng(sourceIcon()));
    // Equal counts, with every slot found below, also rule out an element of a type that no slot
    // names.
    ASSERT_EQ(elements.size(), iconSlots().size());
    for (const IconSlot& slot : iconSlots()) {
        SCOPED_TRACE(slot.type);
        auto found = elements.find(slot.type);
        ASSERT_NE(found, elements.end());
        // The eight bytes every PNG begins with: the data must be a PNG, not merely something
        // QImage can read.
        EXPECT_EQ(found->second.substr(0, 8), "\x89PNG\r\n\x1a\n");
        const QImage image = decodePng(found->second);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), slot.pixels);
        EXPECT_EQ(image.height(), slot.pixels);
        ASSERT_TRUE(image.hasAlphaChannel()) << "the Dock would show black corners";
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // Slightly looser than the 255 asked of the drawing, to allow for rounding when it is
        // scaled.
        EXPECT_GE(qAlpha(image.pixel(slot.pixels / 2, slot.pixels / 2)), 250);
        const std::array<double, 4> mean = meanColour(image);
        // The tolerance is 6 on a scale of 0 to 255, for red, green, blue and alpha alike.
        for (std::size_t c = 0; c < mean.size(); ++c)
            EXPECT_NEAR(mean[c], sourceMean[c], 6.0) << "channel " << c;
    }

    // The reader is now held against what the walk above found, and must also return the elements
    // in the order of iconSlots.
    Outcome<std::vector<IcnsElement>> read = readIcns(file);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), iconSlots().size());
    for (std::size_t i = 0; i < read->size(); ++i) {
        EXPECT_EQ((*read)[i].type, iconSlots()[i].type);
        EXPECT_EQ((*read)[i].data, elements[iconSlots()[i].type]);
    }
}

TEST(IcnsTest, TheSlotsAreApplesTable) {
    // The types a Mac looks up, each with the pixels it expects: a wrong size is shown blurred or not
    // at all.
    const std::map<std::string, int> expected = {{"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},
                                                 {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512},
                                                 {"ic09", 512}, {"ic10", 1024}};
    // Comparing whole maps catches a missing type, an extra one and a wrong size together. Sizes
    // may repeat, as with "icp5" and "ic11" at 32, so the type is the key.
    std::map<std::string, int> made;
    for (const IconSlot& slot : iconSlots()) made[slot.type] = slot.pixels;
    EXPECT_EQ(made, expected);
}

TEST(IcnsTest, RefusesSourcesItCannotScaleDown) {
    struct Row {
        const char* name;
        std::string source;
        const char* reason;
    };
    // The PNG cut at 200 bytes still has its signature, so it can be refused only by decoding it.
    // The 1024x768 picture is wide enough, which leaves its shape as the reason.
    const Row rows[] = {
        {"empty", "", "not a PNG"},
        {"another format", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", "not a PNG"},
        {"a PNG cut short", sourceIcon().substr(0, 200), "not a PNG"},
        {"too small", pngOfSize(512, 512), "512 pixels a side, fewer than 1024"},
        {"not square", pngOfSize(1024, 768), "not square (1024x768)"},
    };
    for (const Row& row : rows) {
        Outcome<std::string> made = makeIcns(row.source);
        ASSERT_FALSE(made) << row.name;
        EXPECT_NE(made.error().find(row.reason), std::string::npos) << row.name << ": " << made.error();
        // The size of 64 is itself valid, so the refusal must come from the source, and in the
        // same words as from makeIcns.
        Outcome<std::string> png = scaledPng(row.source, 64);
        ASSERT_FALSE(png) << row.name;
        EXPECT_EQ(png.error(), made.error()) << row.name;
    }
}

TEST(IcnsTest, ScaledPngKeepsTheSizeAskedAndRefusesOthers) {
    for (int pixels : {16, 256, 1024}) {
        Outcome<std::string> png = scaledPng(sourceIcon(), pixels);
        ASSERT_TRUE(png) << pixels << ": " << png.error();
        const QImage image = decodePng(*png);
        EXPECT_EQ(image.size(), QSize(pixels, pixels));
        EXPECT_TRUE(image.hasAlphaChannel()) << pixels;
    }
    // The values lie just outside both ends of the range: 1024, the drawing's own size, is
    // accepted above, while 1025 would mean enlarging it.
    for (int pixels : {0, -3, 1025}) {
        Outcome<std::string> png = scaledPng(sourceIcon(), pixels);
        ASSERT_FALSE(png) << pixels;
        EXPECT_NE(png.error().find("not between 1 and 1024"), std::string::npos) << png.error();
    }
}

TEST(IcnsTest, ReadingRefusesADamagedFile) {
    // The length is 8 for the file's header, 11 for "ic07" with its header and three bytes of
    // data, and 8 for "ic08" with none: 27 in all. An element without data is valid.
    const std::string twoElements =
        "icns" + bigEndian(8 + 11 + 8) + "ic07" + bigEndian(11) + "abc" + "ic08" + bigEndian(8);
    Outcome<std::vector<IcnsElement>> good = readIcns(twoElements);
    ASSERT_TRUE(good) << good.error();
    ASSERT_EQ(good->size(), 2u);
    EXPECT_EQ((*good)[0].type, "ic07");
    EXPECT_EQ((*good)[0].data, "abc");
    EXPECT_EQ((*good)[1].type, "ic08");
    EXPECT_EQ((*good)[1].data, "");

    struct Row {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each row breaks one rule and keeps the earlier ones, so that the intended check is the one
    // that answers. In "an element past the end" the file truthfully says 19 bytes, but the
    // element at byte 8 claims 12 and would end at 20. In "an element header cut" only 4 of the 8
    // header bytes are there.
    const Row rows[] = {
        {"empty", "", "not an icns file"},
        {"shorter than the header", "icns" + bigEndian(8).substr(0, 3), "not an icns file"},
        {"another magic", "icnz" + bigEndian(8), "not an icns file"},
        {"says more than it has", "icns" + bigEndian(20) + "ic07" + bigEndian(8), "says 20 bytes and has 16"},
        {"says less than it has", "icns" + bigEndian(8) + "ic07" + bigEndian(8), "says 8 bytes and has 16"},
        {"an element shorter than its header", "icns" + bigEndian(16) + "ic07" + bigEndian(7),
         "the element at byte 8 says 7 bytes"},
        {"an element past the end", "icns" + bigEndian(19) + "ic07" + bigEndian(12) + "abc",
         "the element at byte 8 says 12 bytes"},
        {"an element header cut", "icns" + bigEndian(12) + "ic07", "an element header is cut at byte 8"},
    };
    for (const Row& row : rows) {
        Outcome<std::vector<IcnsElement>> read = readIcns(row.bytes);
        ASSERT_FALSE(read) << row.name;
        EXPECT_NE(read.error().find(row.reason), std::string::npos) << row.name << ": " << read.error();
    }
}

// The tool as the build runs it.
class IcnsToolTest : public ::testing::Test {
protected:
    // Google Test makes a new fixture object for each test, so each one has a TempRoot of its own.
    test::TempRoot tmp;

    ProcessResult run(const std::vector<std::string>& arguments) {
        return runProcess(SORVANA_ICNS_TOOL, arguments);
    }

    // Nothing but what a run was asked to write is left in the folder, not even a part-written file.
    std::set<std::string> folderContents(const std::string& folder) {
        // A directory is listed in no fixed order; a set lets the tests compare the names without
        // caring about it.
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(IcnsToolTest, WritesTheIconFileAndAScaledPng) {
    const std::string out = tmp.root() + "/out";
    tmp.mkdirs(out);
    ProcessResult icns = run({SORVANA_ICON_SOURCE, out + "/Sorvana.icns"});
    ASSERT_EQ(icns.status, 0) << icns.err;
    EXPECT_EQ(icns.err, "");
    // The tool's file must equal, byte for byte, what makeIcns returns in this process, so the
    // writer has to give the same bytes on every run.
    EXPECT_EQ(readFile(out + "/Sorvana.icns"), makeIcns(sourceIcon()).value());

    ProcessResult png = run({"--png", "64", SORVANA_ICON_SOURCE, out + "/icon.png"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(decodePng(readFile(out + "/icon.png")).size(), QSize(64, 64));

    // A second build writes over what the first one left.
    tmp.write(out + "/icon.png", "stale");
    // The size differs from the first run's 64, so a picture left over from that run could not
    // pass.
    ASSERT_EQ(run({"--png", "32", SORVANA_ICON_SOURCE, out + "/icon.png"}).status, 0);
    EXPECT_EQ(decodePng(readFile(out + "/icon.png")).size(), QSize(32, 32));
    EXPECT_EQ(folderContents(out), (std::set<std::string>{"Sorvana.icns", "icon.png"}));
}

TEST_F(IcnsToolTest, FailsWithoutWritingAnything) {
    const std::string out = tmp.root() + "/out";
    tmp.mkdirs(out);
    // The bad input lies beside the output folder, not in it, so that folder starts empty and has
    // to stay so.
    tmp.write(tmp.root() + "/not-an-image.png", "plain text");
    const std::string source = SORVANA_ICON_SOURCE;
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    // Status 2 is for arguments the tool cannot make sense of, 1 for work that was understood and
    // failed. "64px" is no number and gives 2; "0" is one, and fails only against the allowed
    // range, with 1.
    const Row rows[] = {
        {"no arguments", {}, 2, "usage: sorvana-icns"},
        {"one argument", {source}, 2, "usage: sorvana-icns"},
        {"an unknown option", {"--ico", source, out + "/x"}, 2, "usage: sorvana-icns"},
        {"a size that is not a number",
         {"--png", "64px", source, out + "/x.png"},
         2,
         "not a number of pixels: 64px"},
        {"a size out of range", {"--png", "0", source, out + "/x.png"}, 1, "not between 1 and 1024"},
        {"a missing source", {tmp.root() + "/missing.png", out + "/x.icns"}, 1, "cannot read"},
        {"a source that is no image", {tmp.root() + "/not-an-image.png", out + "/x.icns"}, 1, "not a PNG"},
        {"a folder that does not exist", {source, out + "/missing/x.icns"}, 1, "cannot write"},
    };
    for (const Row& row : rows) {
        ProcessResult r = run(row.arguments);
        EXPECT_EQ(r.status, row.status) << row.name << ": " << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << row.name << ": " << r.err;
        // Looked at after every row, since all rows share the folder. For the last row it also
        // shows that the tool does not create the folder that is missing.
        EXPECT_EQ(folderContents(out), std::set<std::string>{}) << row.name;
    }
}

}  // namespace
}  // namespace sorvana::bundle
