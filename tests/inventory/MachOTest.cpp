/*
 * Feeds Mach-O images to the readers of architectures and code signatures, and checks that reading
 * from memory and reading from disk agree. Well-formed images come from the demo writer; broken or
 * misleading ones are written byte by byte, or made by damaging a good image at offsets found in
 * its own load commands. Universal tables are big-endian while the thin images here are
 * little-endian, hence the two families of helpers. The signature tests share one signer that
 * lives as long as their suite.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "demo/MachOWriter.h"
#include "inventory/MachO.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using demo::Arch;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

void putBe32(Bytes& b, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) b.push_back(std::uint8_t(v >> shift));
}
void putLe32(Bytes& b, std::uint32_t v) {
    for (int shift : {0, 8, 16, 24}) b.push_back(std::uint8_t(v >> shift));
}
// Each byte is widened before the shift, since a plain byte would become a signed int and shifting
// it by 24 could overflow. There is no bounds check: at + 4 must not exceed the size.
std::uint32_t le32At(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint32_t be32At(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           std::uint32_t(b[at + 3]);
}
// Overwrites four existing bytes and never grows the image, so every other offset stays valid.
void setLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A fat table as written by hand: magic, the claimed count, then one entry per CPU type (20 bytes,
// or 32 for the 64-bit table).
Bytes fatTable(std::uint32_t magic, std::uint32_t claimed, const std::vector<std::uint32_t>& cpuTypes) {
    // The claimed count is written as given and is independent of the entries that follow, so a
    // table can promise more or fewer than it holds.
    Bytes b;
    putBe32(b, magic), putBe32(b, claimed);
    for (std::uint32_t cpu : cpuTypes) {
        putBe32(b, cpu), putBe32(b, 0);
        // In the 64-bit table offset and size are two words each, high word first, and a reserved
        // word ends the entry: 8 words, 32 bytes.
        if (magic == 0xCAFEBABF)
            putBe32(b, 0), putBe32(b, 0x4000), putBe32(b, 0), putBe32(b, 0x100), putBe32(b, 14),
                putBe32(b, 0);
        else
            putBe32(b, 0x4000), putBe32(b, 0x100), putBe32(b, 14);
    }
    return b;
}

// The magic is given in the order its bytes appear in the file: 0xCFFAEDFE marks a little-endian
// 64-bit file, 0xFEEDFACF a big-endian one. The fields after it are little-endian in both cases.
Bytes thinHeader(std::uint32_t magicAsRead, std::uint32_t cpuType) {
    Bytes b;
    putBe32(b, magicAsRead), putLe32(b, cpuType), putLe32(b, 0), putLe32(b, 8);
    return b;
}

// Joins thin slices into a universal file, each slice at a 2^14 boundary.
Bytes universalOf(const std::vector<Bytes>& slices) {
    Bytes b;
    putBe32(b, 0xCAFEBABE), putBe32(b, std::uint32_t(slices.size()));
    std::size_t offset = 0x4000;
    for (const Bytes& s : slices) {
        // CPU type and subtype are copied from the slice's own header, where they sit at offsets 4
        // and 8, so the table cannot contradict the slice.
        putBe32(b, le32At(s, 4)), putBe32(b, le32At(s, 8)), putBe32(b, std::uint32_t(offset));
        putBe32(b, std::uint32_t(s.size())), putBe32(b, 14);
        // Rounds the end of this slice up to the next boundary. A slice of 0x5000 bytes at 0x4000
        // ends at 0x9000; adding 0x3FFF and dividing gives 3, so the next one starts at 0xC000.
        offset = (offset + s.size() + 0x3FFF) / 0x4000 * 0x4000;
    }
    for (const Bytes& s : slices) {
        // Pads with the same rounding as the table loop above; the two must stay in step, or the
        // table would point beside the slices.
        b.resize((b.size() + 0x3FFF) / 0x4000 * 0x4000, 0);
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// Without a signer the image is left unsigned.
Bytes executable(std::vector<Arch> archs, const demo::DemoSigner* signer = nullptr, bool fat64 = false) {
    demo::ExecutableRecipe recipe;
    recipe.archs = std::move(archs);
    recipe.signer = signer;
    recipe.fat64 = fat64;
    return demo::makeExecutable(recipe);
}

Bytes withTail(Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string writeFile(const test::TempRoot& root, const std::string& name, const Bytes& bytes) {
    const std::string path = root.root() + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Offset of the LC_CODE_SIGNATURE command in a thin 64-bit image.
std::size_t codeSignatureCommand(const Bytes& image) {
    // Walks the load commands as the format lays them out: they start after the 32-byte header,
    // their count is at offset 16, and each command states its own size 4 bytes in. Use it on
    // intact 64-bit images only, as nothing here checks the sizes.
    std::size_t pos = 32;
    for (std::uint32_t i = 0; i < le32At(image, 16); ++i) {
        if (le32At(image, pos) == 0x1D) return pos;
        pos += le32At(image, pos + 4);
    }
    ADD_FAILURE() << "no LC_CODE_SIGNATURE";
    return 0;
}

// --- architectures ---------------------------------------------------------------------------------

struct ArchRow {
    const char* name;
    Bytes bytes;
    Names expected;
};

// Types from 100 upwards have no known name and differ from one another, so none of them can be
// merged as a duplicate and the result shows exactly how many entries were read.
std::vector<std::uint32_t> distinctCpuTypes(std::uint32_t n) {
    std::vector<std::uint32_t> types;
    for (std::uint32_t i = 0; i < n; ++i) types.push_back(100 + i);
    return types;
}

Names cpuNames(std::uint32_t first, std::uint32_t n) {
    Names names;
    for (std::uint32_t i = 0; i < n; ++i) names.push_back("cpu" + std::to_string(first + i));
    return names;
}

TEST(MachOArchitectures, ReadsThinAndUniversalHeaders) {
    // At most 16 table entries are read, so a claim of 40 gives cpu100 to cpu115. Entries past the
    // end of the bytes read as type 0, and repeated names are listed once: a table claiming 3 with
    // one real entry gives arm64 and a single cpu0. A type cut after two of its four bytes also
    // reads as 0, not as a partial number.
    const std::vector<ArchRow> rows = {
        {"universal x86_64 + arm64 in table order",
         executable({Arch::x86_64, Arch::arm64}),
         {"x86_64", "arm64"}},
        {"universal arm64 + x86_64 in table order",
         executable({Arch::arm64, Arch::x86_64}),
         {"arm64", "x86_64"}},
        {"arm64 and arm64e are one name", executable({Arch::arm64, Arch::arm64e}), {"arm64"}},
        {"64-bit fat table",
         executable({Arch::x86_64, Arch::arm64_32}, nullptr, true),
         {"x86_64", "arm64_32"}},
        {"table claiming 40 entries", fatTable(0xCAFEBABE, 40, distinctCpuTypes(40)), cpuNames(100, 16)},
        {"64-bit table claiming 40 entries", fatTable(0xCAFEBABF, 40, distinctCpuTypes(40)),
         cpuNames(100, 16)},
        {"entries beyond the bytes count as cpu 0", fatTable(0xCAFEBABE, 3, {0x0100000C}), {"arm64", "cpu0"}},
        {"cpu type cut in half counts as cpu 0",
         withTail(fatTable(0xCAFEBABE, 2, {0x0100000C}), {0x01, 0x00}),
         {"arm64", "cpu0"}},
        {"table claiming 0 entries", fatTable(0xCAFEBABE, 0, {0x01000007}), {}},
        {"fewer than 8 bytes", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 1}, {}},
        {"empty file", {}, {}},
        {"shell script", bytesOf("#!/bin/sh\necho hello\n"), {}},
        {"big-endian thin file", thinHeader(0xFEEDFACF, 0x01000007), {}},
        {"thin x86_64", executable({Arch::x86_64}), {"x86_64"}},
        {"thin arm64e", executable({Arch::arm64e}), {"arm64"}},
        {"thin 32-bit i386", executable({Arch::i386}), {"i386"}},
        {"thin cpu type 18", executable({Arch::unknown18}), {"cpu18"}},
        {"thin header of exactly 8 bytes", thinHeader(0xCFFAEDFE, 0x0100000C), {"arm64"}},
    };
    test::TempRoot root;
    int n = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(MachO::architecturesFromHeader(row.bytes), row.expected) << row.name;
        const std::string path = writeFile(root, "exe" + std::to_string(n++), row.bytes);
        EXPECT_EQ(MachO::architectures(path), row.expected) << row.name << " (from disk)";
    }
}

TEST(MachOArchitectures, MissingFileOrFolderGivesNothing) {
    test::TempRoot root;
    EXPECT_TRUE(MachO::architectures(root.root() + "/missing").empty());
    EXPECT_TRUE(MachO::architectures(root.root()).empty());
}

TEST(MachOCpuName, KnownTypesAndDecimalFallback) {
    // The high byte tells relatives apart: 7 is i386, and the same 7 with 0x01000000 added is
    // x86_64. Unknown types are printed as unsigned decimals, so the largest is not shown as -1.
    EXPECT_EQ(MachO::cpuName(7), "i386");
    EXPECT_EQ(MachO::cpuName(0x01000007), "x86_64");
    EXPECT_EQ(MachO::cpuName(0x0100000C), "arm64");
    EXPECT_EQ(MachO::cpuName(0x0200000C), "arm64_32");
    EXPECT_EQ(MachO::cpuName(18), "cpu18");
    EXPECT_EQ(MachO::cpuName(0x0000000C), "cpu12");  // 32-bit ARM without the 64-bit flag
    EXPECT_EQ(MachO::cpuName(0xFFFFFFFF), "cpu4294967295");
}

// --- code signature ------------------------------------------------------------------------------

class MachOCodeSignature : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signer = new demo::DemoSigner("Developer ID Application: Acme (AB12CD34EF)");
    }
    static void TearDownTestSuite() {
        delete signer;
        signer = nullptr;
    }
    // Twelve bytes hold the magic, length and count that open a super-blob, and the magic is
    // stored big-endian. The size is tested first, so a short result is never indexed.
    static bool isSuperBlob(const std::optional<Bytes>& blob) {
        return blob && blob->size() >= 12 && (*blob)[0] == 0xFA && (*blob)[1] == 0xDE && (*blob)[2] == 0x0C &&
               (*blob)[3] == 0xC0;
    }
    static demo::DemoSigner* signer;
};
demo::DemoSigner* MachOCodeSignature::signer = nullptr;

TEST_F(MachOCodeSignature, FoundInSignedThinAndUniversalFiles) {
    // Covers a 64-bit thin image, a 32-bit one, whose header is shorter, and a universal file,
    // each with the fat64 option off and on.
    for (auto archs : {std::vector<Arch>{Arch::arm64}, {Arch::i386}, {Arch::x86_64, Arch::arm64}}) {
        for (bool fat64 : {false, true}) {
            const Bytes image = executable(archs, signer, fat64);
            EXPECT_TRUE(isSuperBlob(MachO::codeSignatureFromImage(image))) << archs.size() << " " << fat64;
        }
    }
}

TEST_F(MachOCodeSignature, ReadFromDiskEqualsReadFromMemory) {
    test::TempRoot root;
    const Bytes image = executable({Arch::x86_64, Arch::arm64}, signer);
    const auto fromDisk = MachO::codeSignature(writeFile(root, "exe", image));
    ASSERT_TRUE(isSuperBlob(fromDisk));
    EXPECT_EQ(fromDisk, MachO::codeSignatureFromImage(image));
    EXPECT_FALSE(MachO::codeSignature(root.root() + "/missing"));
    EXPECT_FALSE(MachO::codeSignature(root.root()));
}

TEST_F(MachOCodeSignature, TakesTheFirstSignedSlice) {
    const Bytes unsignedSlice = executable({Arch::x86_64});
    const Bytes signedSlice = executable({Arch::arm64}, signer);
    const auto blob = MachO::codeSignatureFromImage(universalOf({unsignedSlice, signedSlice}));
    ASSERT_TRUE(isSuperBlob(blob));
    // The same signature comes back as from the thin file alone, although the slice now lies
    // deeper in the file. The offset in the load command must therefore be counted from the start
    // of the slice.
    EXPECT_EQ(blob, MachO::codeSignatureFromImage(signedSlice));
}

TEST_F(MachOCodeSignature, NoneForUnsignedOrForeignFiles) {
    // Java class files begin with the same 0xCAFEBABE as a universal file, so the magic alone
    // proves nothing. The huge claimed count checks that the reader is not led by a number the
    // bytes cannot back.
    const std::vector<std::pair<const char*, Bytes>> rows = {
        {"unsigned thin", executable({Arch::arm64})},
        {"unsigned universal", executable({Arch::x86_64, Arch::arm64})},
        {"shell script", bytesOf("#!/bin/sh\nexit 0\n")},
        {"java class file", fatTable(0xCAFEBABE, 0x34, {})},
        {"fat table claiming 2^32-1 slices", fatTable(0xCAFEBABE, 0xFFFFFFFF, {0x0100000C})},
        {"big-endian thin header", thinHeader(0xFEEDFACF, 0x01000007)},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : rows) EXPECT_FALSE(MachO::codeSignatureFromImage(bytes)) << name;
}

TEST_F(MachOCodeSignature, MalformedSignedImagesGiveNothing) {
    const Bytes good = executable({Arch::arm64}, signer);
    // The offsets are taken from the intact image before any damage is done. The command holds the
    // signature's offset at byte 8 and its size at byte 12.
    const std::size_t lc = codeSignatureCommand(good);
    const std::uint32_t dataoff = le32At(good, lc + 8);
    const std::uint32_t datasize = le32At(good, lc + 12);
    struct Row {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // Each row breaks one thing. With size 0xFFFFFFF0, offset plus size would wrap in 32 bits to
    // 16 below the offset and seem to fit. 154 leaves a remainder of 2 when divided by 4. Moving
    // the signature to b.size() puts its start right at the end of the file. A count of 2 ends the
    // walk before the signature command is reached.
    const std::vector<Row> rows = {
        {"cut in the middle of the super-blob", [&](Bytes& b) { b.resize(dataoff + datasize / 2); }},
        {"cut inside the load commands", [&](Bytes& b) { b.resize(lc + 6); }},
        {"signature beyond the end", [&](Bytes& b) { setLe32(b, lc + 8, std::uint32_t(b.size())); }},
        {"signature size overflowing", [&](Bytes& b) { setLe32(b, lc + 12, 0xFFFFFFF0); }},
        {"signature of 4 bytes", [&](Bytes& b) { setLe32(b, lc + 12, 4); }},
        {"load command of size 0", [](Bytes& b) { setLe32(b, 32 + 4, 0); }},
        {"load command size not a multiple of 4", [](Bytes& b) { setLe32(b, 32 + 4, 154); }},
        {"load commands larger than the file", [](Bytes& b) { setLe32(b, 20, 0x00080000); }},
        {"code signature command too short", [&](Bytes& b) { setLe32(b, lc + 4, 8); }},
        {"blob that is not a super-blob", [&](Bytes& b) { b[dataoff] = 0; }},
        {"super-blob longer than the command says",
         [&](Bytes& b) { setLe32(b, lc + 12, be32At(b, dataoff + 4) - 4); }},
        {"fewer commands than the signature's index", [](Bytes& b) { setLe32(b, 16, 2); }},
    };
    for (const auto& row : rows) {
        // A fresh copy for each row, so that one row's damage cannot hide another's.
        Bytes damaged = good;
        row.damage(damaged);
        EXPECT_FALSE(MachO::codeSignatureFromImage(damaged)) << row.name;
    }
}

// The command's size may include padding after the super-blob; what comes back is the super-blob.
TEST_F(MachOCodeSignature, SuperBlobIsAsLongAsItsHeaderSays) {
    const Bytes exact = executable({Arch::arm64}, signer);
    Bytes padded = exact;
    const std::size_t lc = codeSignatureCommand(padded);
    // The stated size and the file grow by the same 64 bytes. Were only the size raised, the
    // signature could run past the end and be refused for that reason instead.
    setLe32(padded, lc + 12, le32At(padded, lc + 12) + 64);
    padded.resize(padded.size() + 64, 0);
    const auto blob = MachO::codeSignatureFromImage(padded);
    ASSERT_TRUE(isSuperBlob(blob));
    EXPECT_EQ(blob, MachO::codeSignatureFromImage(exact));
}

TEST_F(MachOCodeSignature, UniversalSliceOutsideTheFileIsSkipped) {
    // The table starts after 8 bytes, its entries take 20 each, and the offset is 8 bytes into an
    // entry. Index 16 is thus the high byte of the first offset and index 36 that of the second;
    // setting it to 0x7F moves the slice to about 2 GB, far past the end.
    Bytes image = executable({Arch::x86_64, Arch::arm64}, signer);
    // Entry 0's offset points past the end; entry 1 still leads to a signature.
    image[8 + 8] = 0x7F;
    EXPECT_TRUE(isSuperBlob(MachO::codeSignatureFromImage(image)));
    image[8 + 20 + 8] = 0x7F;
    // With both slices out of reach nothing is left to search, and the answer is none rather than
    // a read outside the image.
    EXPECT_FALSE(MachO::codeSignatureFromImage(image));
}

}  // namespace
}  // namespace sorvana
