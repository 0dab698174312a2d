// The flags downloads bring: the download mark read from real extended attributes, Arm slices
// without a signature read from real Mach-O files, and products whose formats differ in version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo/MachOWriter.h"
#include "demo/TreeBuilder.h"
#include "inventory/MachO.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using demo::Arch;
using Bytes = std::vector<std::uint8_t>;
namespace xattr = platform::xattr;

// The two signed states differ in who vouches for the code, yet the rows below expect the same
// answer for both: an ad-hoc signature is enough for an Arm slice not to be flagged.
enum class Signing { none, adhoc, certificate };

// Builds executables in memory from a recipe and can put them on disk, so that one image is
// checked through both kinds of reader. The signer is shared by the whole suite: it is made before
// the first test and deleted after the last, and the tests only read it.
class ArmSignature : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signer = new demo::DemoSigner("Developer ID Application: Acme (AB12CD34EF)");
    }
    static void TearDownTestSuite() {
        delete signer;
        signer = nullptr;
    }
    // Only Signing::certificate uses the suite's signer, so this must run after SetUpTestSuite.
    // Called earlier, for instance from a static table, it would pass a null signer and the recipe
    // would look just like Signing::none.
    static Bytes executable(std::vector<Arch> archs, Signing signing, std::vector<Arch> leftUnsigned = {},
                            bool fat64 = false) {
        demo::ExecutableRecipe recipe;
        recipe.archs = std::move(archs);
        recipe.signer = signing == Signing::certificate ? signer : nullptr;
        recipe.adhoc = signing == Signing::adhoc;
        // Slices named here stay bare while the others are signed as asked. That is how one file
        // comes to hold a signed Intel slice and an unsigned Arm one.
        recipe.unsignedArchs = std::move(leftUnsigned);
        recipe.fat64 = fat64;
        return demo::makeExecutable(recipe);
    }
    static std::string write(const test::TempRoot& root, const std::string& name, const Bytes& bytes) {
        const std::string path = root.root() + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // bytes are therefore on disk before the caller gets the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    static demo::DemoSigner* signer;
};
demo::DemoSigner* ArmSignature::signer = nullptr;

TEST_F(ArmSignature, OnlyAnArmSliceWithoutAnySignatureIsFlagged) {
    struct Row {
        const char* name;
        Bytes image;
        bool flagged;
    };
    // The table is built inside the test because its certificate rows need the signer. Taken
    // together the rows set the rule: one bare arm64 or arm64e slice is enough to flag the file,
    // whatever its other slices carry, while bare x86_64, i386 and arm64_32 slices do not count.
    // Bytes that are no executable are not flagged either.
    const std::vector<Row> rows = {
        {"thin arm64 unsigned", executable({Arch::arm64}, Signing::none), true},
        {"thin arm64 ad-hoc", executable({Arch::arm64}, Signing::adhoc), false},
        {"thin arm64 signed", executable({Arch::arm64}, Signing::certificate), false},
        {"thin arm64e unsigned", executable({Arch::arm64e}, Signing::none), true},
        {"thin arm64e ad-hoc", executable({Arch::arm64e}, Signing::adhoc), false},
        {"thin x86_64 unsigned", executable({Arch::x86_64}, Signing::none), false},
        {"thin arm64_32 unsigned", executable({Arch::arm64_32}, Signing::none), false},
        {"fat unsigned", executable({Arch::x86_64, Arch::arm64}, Signing::none), true},
        {"fat signed", executable({Arch::x86_64, Arch::arm64}, Signing::certificate), false},
        {"fat ad-hoc", executable({Arch::x86_64, Arch::arm64}, Signing::adhoc), false},
        {"fat, Intel signed, Arm not",
         executable({Arch::x86_64, Arch::arm64}, Signing::certificate, {Arch::arm64}), true},
        {"fat, Arm signed, Intel not",
         executable({Arch::x86_64, Arch::arm64}, Signing::certificate, {Arch::x86_64}), false},
        {"fat, arm64 signed, arm64e not",
         executable({Arch::arm64, Arch::arm64e}, Signing::adhoc, {Arch::arm64e}), true},
        {"fat64, arm64e unsigned", executable({Arch::x86_64, Arch::arm64e}, Signing::none, {}, true), true},
        {"fat64 signed", executable({Arch::x86_64, Arch::arm64e}, Signing::certificate, {}, true), false},
        {"fat Intel only, unsigned", executable({Arch::i386, Arch::x86_64}, Signing::none), false},
        {"not an executable", Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, false},
        {"empty", {}, false},
    };
    test::TempRoot root;
    // Numbers the files exe0, exe1 and so on, so that each row is read from a file of its own.
    int n = 0;
    for (const Row& row : rows) {
        const MachO::Summary fromMemory = MachO::inspectImage(row.image);
        EXPECT_EQ(fromMemory.armUnsigned, row.flagged) << row.name;
        const std::string path = write(root, "exe" + std::to_string(n++), row.image);
        const MachO::Summary fromDisk = MachO::inspect(path);
        // Compares whole summaries, so a difference between the disk and memory readers in any
        // compared field fails here, not just one in the Arm flag.
        EXPECT_EQ(fromDisk, fromMemory) << row.name;
        EXPECT_EQ(fromDisk.archs, MachO::architectures(path)) << row.name;
        // One opening gives what the two readers give on their own.
        const MachO::Summary whole = MachO::inspect(path, true);
        EXPECT_EQ(whole.signature, MachO::codeSignature(path)) << row.name;
        EXPECT_EQ(whole.armUnsigned, row.flagged) << row.name;
        // The memory reader must agree in this mode too, with the signature's bytes as part of the
        // comparison.
        EXPECT_EQ(MachO::inspectImage(row.image, true), whole) << row.name;
    }
    // A missing path and a folder both give the default summary: no error is raised and nothing is
    // flagged.
    EXPECT_EQ(MachO::inspect(root.root() + "/missing"), MachO::Summary{});
    EXPECT_EQ(MachO::inspect(root.root()), MachO::Summary{});
}

// A thin header followed by `fillers` harmless load commands of 16 bytes, then a code signature
// command or not: commands that run past the first block of the file must still be read.
Bytes thinArm64WithCommands(std::size_t fillers, bool withSignature) {
    constexpr std::uint32_t fillerSize = 16;
    Bytes b;
    auto le32 = [&b](std::uint32_t v) {
        for (int shift : {0, 8, 16, 24}) b.push_back(std::uint8_t(v >> shift));
    };
    const std::uint32_t count = std::uint32_t(fillers + (withSignature ? 1 : 0));
    // The header must state the exact length of the command list. With 320 fillers that is 320 *
    // 16 = 5120 bytes, and 5136 with the signature command, which then starts at offset 32 + 5120
    // = 5152.
    const std::uint32_t size = std::uint32_t(fillers * fillerSize + (withSignature ? 16 : 0));
    // Eight words of four bytes make a 32-byte header, so the first load command starts at offset
    // 32. The test below counts on that when it damages a command.
    le32(0xFEEDFACF), le32(0x0100000C), le32(0), le32(8), le32(count), le32(size), le32(0), le32(0);
    for (std::size_t i = 0; i < fillers; ++i) {
        le32(0x26);  // LC_FUNCTION_STARTS, pointing nowhere that matters
        le32(fillerSize);
        // Fills the command up to its stated size: the type and the size take 8 bytes, so two zero
        // words follow.
        for (std::uint32_t w = 8; w < fillerSize; w += 4) le32(0);
    }
    // The command points at offset 0 with size 0, so no signature data stands behind it. The rows
    // still expect such an image not to be flagged: for the Arm flag the presence of the command
    // decides.
    if (withSignature) le32(0x1D), le32(16), le32(0), le32(0);
    b.resize(b.size() + 64, 0);
    return b;
}

TEST_F(ArmSignature, LoadCommandsBeyondTheFirstBlockAreRead) {
    test::TempRoot root;
    Bytes malformed = thinArm64WithCommands(2, false);
    // Overwrites the low byte of the first command's size, which sits 4 bytes into the command.
    // The size is little-endian and was 16, so changing this byte alone makes it 10, and the next
    // command can no longer be found at a proper boundary.
    malformed[32 + 4] = 10;
    struct Row {
        const char* name;
        Bytes image;
        bool flagged;
    };
    // The first two rows differ only in the last command. A reader that stopped after an initial
    // block would give both the same answer, so one of them would fail.
    const std::vector<Row> rows = {
        {"signature command after 5000 bytes", thinArm64WithCommands(320, true), false},
        {"no signature command in 5000 bytes", thinArm64WithCommands(320, false), true},
        {"signature command in the first block", thinArm64WithCommands(4, true), false},
        // A command list that cannot be walked does not say "unsigned".
        {"command of size 10", malformed, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        EXPECT_EQ(MachO::inspectImage(row.image).armUnsigned, row.flagged) << row.name;
        EXPECT_EQ(MachO::inspect(write(root, "cmds" + std::to_string(n++), row.image)).armUnsigned,
                  row.flagged)
            << row.name;
    }
}

// --- the scan ------------------------------------------------------------------------------------

class DownloadFlagsScan : public ::testing::Test {
protected:
    // The language is shared by the whole process, so each test sets it instead of relying on what
    // ran before.
    void SetUp() override { L10n::useLanguage("en"); }

    demo::BundleRecipe recipe(const std::string& name, demo::Format format = demo::Format::vst3) {
        demo::BundleRecipe r;
        r.format = format;
        r.name = name;
        r.bundleID = "com.acme." + name;
        r.version = "1.0";
        r.extraFiles = 2;
        return r;
    }
    // Returns a reference into the caller's list, so the list must be a named variable that
    // outlives the result; passing Scanner::scanAll() directly would leave the reference dangling.
    // A missing bundle throws, which fails the test with the name instead of reading past the end.
    const PluginBundle& find(const std::vector<PluginBundle>& list, const std::string& name) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const PluginBundle& b) { return b.name == name; });
        if (it == list.end()) throw std::runtime_error("no bundle " + name);
        return *it;
    }

    // Declared before the builder because members are initialised in this order and the builder
    // takes its root from here.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(DownloadFlagsScan, QuarantineIsReadFromTheFolderAndTheExecutableOnly) {
    SKIP_WITHOUT_ATTRIBUTES(tmp.root());
    struct Row {
        const char* name;
        const char* marked;  // relative to the bundle; "." the bundle itself, "" nothing
        bool quarantined;
    };
    // The names double as bundle names and as keys for the look-up after the scan, so they must be
    // unique. "*" is handled by the recipe, while the other marks are set by hand on the finished
    // bundle.
    const Row rows[] = {
        {"Whole", "*", true},
        {"FolderOnly", ".", true},
        {"ExecutableOnly", "Contents/MacOS/ExecutableOnly", true},
        // Two look-ups per bundle, never a walk: a mark deeper inside is not seen.
        {"ResourceOnly", "Contents/Resources/resource-0.bin", false},
        {"InfoOnly", "Contents/Info.plist", false},
        {"Clean", "", false},
    };
    for (const Row& row : rows) {
        demo::BundleRecipe r = recipe(row.name);
        if (std::string(row.marked) == "*") r.quarantine = demo::quarantineValue("Safari", 1);
        const std::string bundle = builder.addBundle(r);
        const std::string marked = row.marked;
        if (marked == ".") {
            // Asserted rather than expected: if the mark could not be written, the later check
            // would judge a bundle that was never marked.
            ASSERT_TRUE(xattr::set(bundle, xattr::kQuarantine, "0083;1;Safari;"));
        } else if (!marked.empty() && marked != "*") {
            ASSERT_TRUE(xattr::set(bundle + "/" + marked, xattr::kQuarantine, "0083;1;Safari;"));
        }
    }
    // Another attribute is no download mark.
    const std::string other = builder.addBundle(recipe("OtherAttribute"));
    // This bundle does carry an extended attribute, so it shows that the scan looks for the
    // quarantine name and not for just any attribute.
    ASSERT_TRUE(xattr::set(other, "com.apple.FinderInfo", std::string(32, '\0')));

    const std::vector<PluginBundle> list = Scanner::scanAll();
    for (const Row& row : rows) EXPECT_EQ(find(list, row.name).isQuarantined, row.quarantined) << row.name;
    EXPECT_FALSE(find(list, "OtherAttribute").isQuarantined);
}

TEST_F(DownloadFlagsScan, AnExecutableLinkCountsItselfNotItsTarget) {
    SKIP_WITHOUT_ATTRIBUTES(tmp.root());
    demo::BundleRecipe r = recipe("Linked");
    const std::string bundle = builder.addBundle(r);
    const std::string exe = bundle + "/Contents/MacOS/Linked";
    const std::string outside = tmp.root() + "/Downloads/Linked";
    std::filesystem::create_directories(tmp.root() + "/Downloads");
    // The executable must be moved away before the link can take its name. Afterwards the mark is
    // set on the moved file, so neither the bundle folder nor the link itself carries it.
    std::filesystem::rename(exe, outside);
    std::filesystem::create_symlink(outside, exe);
    ASSERT_TRUE(xattr::set(outside, xattr::kQuarantine, "0083;1;Safari;"));

    const std::vector<PluginBundle> scanned = Scanner::scanAll();
    const PluginBundle& b = find(scanned, "Linked");
    EXPECT_FALSE(b.isQuarantined);
    // A link that leads out of the bundle to a working executable does not make the bundle count
    // as damaged.
    EXPECT_FALSE(b.isDamaged);
}

TEST_F(DownloadFlagsScan, ArmSignatureOfTheBundleExecutable) {
    demo::BundleRecipe bare = recipe("Bare", demo::Format::au);
    bare.archs = {Arch::arm64};
    builder.addBundle(bare);
    demo::BundleRecipe adhoc = recipe("Adhoc", demo::Format::au);
    adhoc.archs = {Arch::arm64};
    adhoc.adhocSigned = true;
    builder.addBundle(adhoc);
    // Both facts come from one file: the signed Intel slice supplies the maker's name, while the
    // bare Arm slice raises the flag.
    demo::BundleRecipe lipo = recipe("Lipo");
    lipo.archs = {Arch::x86_64, Arch::arm64};
    lipo.signerName = "Developer ID Application: Acme (AB12CD34EF)";
    lipo.unsignedArchs = {Arch::arm64};
    builder.addBundle(lipo);
    demo::BundleRecipe intel = recipe("Intel", demo::Format::clap);
    intel.archs = {Arch::x86_64};
    builder.addBundle(intel);

    const std::vector<PluginBundle> list = Scanner::scanAll();
    EXPECT_TRUE(find(list, "Bare").isArmUnsigned);
    EXPECT_FALSE(find(list, "Adhoc").isArmUnsigned);
    EXPECT_TRUE(find(list, "Lipo").isArmUnsigned);
    // The Intel slice's signature still names the maker.
    EXPECT_EQ(find(list, "Lipo").vendorSigner, "Acme");
    // This executable has no signature either, but it has no Arm slice that would need one.
    EXPECT_FALSE(find(list, "Intel").isArmUnsigned);
}

// --- products ------------------------------------------------------------------------------------

PluginBundle bundle(std::optional<std::string> version, bool quarantined = false, bool armUnsigned = false) {
    PluginBundle b;
    b.version = std::move(version);
    b.isQuarantined = quarantined;
    b.isArmUnsigned = armUnsigned;
    return b;
}

TEST(DownloadFlagsProduct, MixedVersionsCountOnlyDistinctNonEmptyOnes) {
    struct Row {
        std::vector<std::optional<std::string>> versions;
        bool mixed;
    };
    // Missing and empty versions are dropped before comparing. {"", none, "2"} leaves just "2" and
    // is not mixed, while {none, "1.0", "1.0", "2.0"} leaves two different versions and is.
    const Row rows[] = {
        {{}, false},
        {{"1.0"}, false},
        {{"1.0", "1.0"}, false},
        {{"1.0", std::nullopt}, false},
        {{"1.0", ""}, false},
        {{"", std::nullopt, "2"}, false},
        {{"1.0", "1.1"}, true},
        {{std::nullopt, "1.0", "1.0", "2.0"}, true},
        {{"1.0", "1.0 "}, true},  // written differently is a different version
    };
    for (const Row& row : rows) {
        PluginProduct p;
        std::string shown;
        for (const auto& v : row.versions) {
            p.bundles.push_back(bundle(v));
            // Quotes keep an empty version apart from a missing one in the failure message.
            shown += (v ? "'" + *v + "' " : "none ");
        }
        EXPECT_EQ(p.hasMixedVersions(), row.mixed) << shown;
    }
}

TEST(DownloadFlagsProduct, QuarantineAndArmFlagsHoldWhenAnyBundleHasThem) {
    PluginProduct p;
    p.bundles = {bundle("1"), bundle("1")};
    EXPECT_FALSE(p.isQuarantined());
    EXPECT_FALSE(p.isArmUnsigned());
    // The two flags are raised by different bundles, the third and then the first, so neither can
    // pass by following the other or by looking at one position only.
    p.bundles.push_back(bundle("1", true, false));
    EXPECT_TRUE(p.isQuarantined());
    EXPECT_FALSE(p.isArmUnsigned());
    p.bundles.front().isArmUnsigned = true;
    EXPECT_TRUE(p.isArmUnsigned());
    // A product without bundles has nothing that could raise a flag.
    EXPECT_FALSE(PluginProduct{}.isQuarantined());
    // The flags take part in the records' identity.
    PluginBundle a = bundle("1"), b = bundle("1", true);
    EXPECT_NE(a, b);
    // Equal hashes for unequal records would be legal in general; this check makes sure the flag
    // goes into the hash.
    EXPECT_NE(hashValue(a), hashValue(b));
}

}  // namespace
}  // namespace sorvana
