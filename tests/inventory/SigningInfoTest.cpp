/*
 * Checks how an organisation name is drawn from a code signature, in three stages: tidying a
 * certificate name, reading the signer out of a super-blob, and answering for a whole bundle on
 * disk. The first tests feed plain strings to clean(). The fixture then builds executables with
 * shared demo signers, takes the super-blob out of the image and hands it to
 * summaryFromSuperBlob(). The later tests write bundles below a temporary root and ask
 * organization(), which answers with a cleaned summary, or with nothing when no signer can be
 * read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "demo/MachOWriter.h"
#include "inventory/MachO.h"
#include "inventory/SigningInfo.h"
#include "platform/Cms.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using demo::Arch;
using Bytes = std::vector<std::uint8_t>;

// --- clean ---------------------------------------------------------------------------------------

TEST(SigningInfoClean, StripsIdentityTeamAndCompanyForm) {
    // Each pair is an input and the exact bytes expected back. The first row needs three cuts: the
    // identity prefix, the " (AB12CD34EF)" at the end and then " GmbH", which only becomes a
    // suffix once the parentheses are gone.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Developer ID Application: Acme Audio GmbH (AB12CD34EF)", "Acme Audio"},
        {"Acme Pty Ltd", "Acme"},
        {"Acme Co., Ltd.", "Acme"},
        {"Acme GmbH & Co. KG", "Acme"},
        {"Acme, Inc.", "Acme"},
        {"Acme Inc", "Acme"},
        {"Acme Sp. z o.o.", "Acme"},
        {"Acme A/S", "Acme"},
        {"Foo OÜ", "Foo"},
        {"Foo oü", "Foo"},         // lower-casing reaches beyond ASCII
        {"OÜ", "OÜ"},              // the suffix is not shorter than the text
        {"Acme \u212AG", "Acme"},  // Kelvin sign lower-cases to k: three characters, five bytes
        {" \u212AG", "\u212AG"},   // as long as the suffix in characters, though longer in bytes
        {" GmbH", "GmbH"},         // same length: kept, then trimmed
        {"ACME AUDIO GMBH", "ACME AUDIO"},
        {"Apple Development: Jane Doe (XYZ)", "Jane Doe"},
        {"3rd Party Mac Developer Application: Sound Works Ltd (K9)", "Sound Works"},
        {"Mac Developer: Apple Distribution: Foo Inc.",
         "Apple Distribution: Foo"},  // each prefix once, in order
        {"Apple Distribution: Developer ID Application: Foo", "Developer ID Application: Foo"},
        {"developer id application: Foo", "developer id application: Foo"},  // prefixes are case-sensitive
        {"Acme (Audio) Tools", "Acme (Audio) Tools"},  // parentheses only cut at the end
        {"Acme(AB12)", "Acme(AB12)"},                  // needs " (" before the team code
        {"Acme Audio (Europe) (AB12)", "Acme Audio (Europe)"},
        {"  Acme Audio ,\n", "Acme Audio"},
        {"Acme\u00a0Audio\u00a0", "Acme\u00a0Audio"},  // no-break space is white space
        {"Crème Brûlée SAS", "Crème Brûlée"},
        {"Sonic AB AG", "Sonic"},  // " AG" then " AB" in the next pass
        {"Bassline AS", "Bassline"},
        {"Glass", "Glass"},  // "ass" is not " AS"
        {"", ""},
        {",,,", ""},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(SigningInfo::clean(input), expected) << input;
}

// Stray lead and continuation bytes must not be swapped for something longer: U+FFFD, the usual
// replacement character, takes three bytes in UTF-8 where the broken input had one.
TEST(SigningInfoClean, BrokenUtf8NeverGrows) {
    for (std::string input : {"Foo \xC3", "\xFF GmbH", "\x80\x80 AG", "Foo O\xC3\x9C\xC3", "\xC3\x9C"}) {
        EXPECT_LE(SigningInfo::clean(input).size(), input.size()) << input;
    }
    // The size check alone would accept lost bytes, so this one also pins the content: the suffix
    // goes and the two invalid bytes stay as they were.
    EXPECT_EQ(SigningInfo::clean("\xFF\xFE GmbH"), "\xFF\xFE");
}

// --- signatures and organisations ------------------------------------------------------------------

class SigningInfoSignatures : public ::testing::Test {
protected:
    // The signers are made once for the whole suite and only read by the tests, so no test may
    // change or delete them. The two with an empty first argument leave the summary to be taken
    // from another part of the subject.
    static void SetUpTestSuite() {
        acme =
            new demo::DemoSigner("Developer ID Application: Acme Audio GmbH (AB12CD34EF)", "Acme Audio GmbH");
        orgOnly = new demo::DemoSigner("", "Wave Labs Ltd");
        unitOnly = new demo::DemoSigner("", "");
    }
    static void TearDownTestSuite() {
        // Going through the addresses of the static pointers lets the loop reset the pointers
        // themselves, not copies of them.
        for (demo::DemoSigner** s : {&acme, &orgOnly, &unitOnly}) {
            delete *s;
            *s = nullptr;
        }
    }

    // A null signer gives an unsigned executable. More than one entry in archs gives a universal
    // file, with arm64 alone as the default.
    static Bytes signedExecutable(const demo::DemoSigner* signer, std::vector<Arch> archs = {Arch::arm64}) {
        demo::ExecutableRecipe recipe;
        recipe.archs = std::move(archs);
        recipe.signer = signer;
        return demo::makeExecutable(recipe);
    }
    static Bytes superBlobOf(const Bytes& executable) {
        auto blob = MachO::codeSignatureFromImage(executable);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // Bytes. A missing signature is therefore recorded here, and the caller goes on with an
        // empty blob.
        EXPECT_TRUE(blob);
        return blob.value_or(Bytes());
    }

    // A bundle with Info.plist naming `executableName` (none when empty) and the given files.
    std::string bundle(const std::string& name, const std::string& executableName,
                       const std::vector<std::pair<std::string, Bytes>>& files) {
        const std::string path = root.sys("/Library/Audio/Plug-Ins/Components/" + name + ".component");
        std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            "<key>CFBundleIdentifier</key><string>com.acme." +
            name + "</string>\n";
        // Leaving the key out, rather than writing an empty string, produces a bundle that names
        // no executable at all. The name goes in unescaped, so it must hold no XML markup
        // characters.
        if (!executableName.empty())
            plist += "<key>CFBundleExecutable</key><string>" + executableName + "</string>\n";
        plist += "</dict>\n</plist>\n";
        root.write(path + "/Contents/Info.plist", plist);
        // Paths count from Contents, so "MacOS/Acme" is the usual place of an executable and a
        // leading "../" reaches the bundle's top folder.
        for (const auto& [relative, bytes] : files)
            root.write(path + "/Contents/" + relative, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Unlike the signers, the root belongs to one test, as googletest builds a new fixture object
    // for each.
    test::TempRoot root;
    static demo::DemoSigner* acme;
    static demo::DemoSigner* orgOnly;
    static demo::DemoSigner* unitOnly;
};
demo::DemoSigner* SigningInfoSignatures::acme = nullptr;
demo::DemoSigner* SigningInfoSignatures::orgOnly = nullptr;
demo::DemoSigner* SigningInfoSignatures::unitOnly = nullptr;

TEST_F(SigningInfoSignatures, SummaryIsTheSignerNotTheAuthority) {
    // The certificate set is sorted when encoded, so the authority may come first.
    EXPECT_EQ(SigningInfo::summaryFromSuperBlob(superBlobOf(signedExecutable(acme))),
              "Developer ID Application: Acme Audio GmbH (AB12CD34EF)");
}

TEST_F(SigningInfoSignatures, SummaryFallsBackToOrganisationThenUnit) {
    // This signer has no common name, so the organisation is the next choice. With that empty too,
    // the expected text is the signer's own team identifier.
    EXPECT_EQ(SigningInfo::summaryFromSuperBlob(superBlobOf(signedExecutable(orgOnly))), "Wave Labs Ltd");
    EXPECT_EQ(SigningInfo::summaryFromSuperBlob(superBlobOf(signedExecutable(unitOnly))),
              unitOnly->teamIdentifier());
}

TEST_F(SigningInfoSignatures, NoSummaryWithoutASigner) {
    // An ad-hoc signature has a super-blob, which superBlobOf() insists on, but it names no
    // signer.
    demo::ExecutableRecipe adhoc;
    adhoc.archs = {Arch::x86_64};
    adhoc.adhoc = true;
    const Bytes adhocBlob = superBlobOf(demo::makeExecutable(adhoc));
    EXPECT_FALSE(SigningInfo::summaryFromSuperBlob(adhocBlob));

    // Super-blob with the code directory slot only: no wrapper at all.
    Bytes codeDirectoryOnly = {0xFA, 0xDE, 0x0C, 0xC0, 0, 0,  0,    28,   0,    0,    0, 1, 0, 0,
                               0,    0,    0,    0,    0, 20, 0xFA, 0xDE, 0x0C, 0x02, 0, 0, 0, 8};
    // The 28 bytes are consistent in themselves: a 12-byte header, one 8-byte index entry for slot
    // 0 pointing at offset 20, and the 8-byte blob found there. Only the signature is absent, so a
    // parse error cannot be what the test needs.
    EXPECT_FALSE(SigningInfo::summaryFromSuperBlob(codeDirectoryOnly));
}

TEST_F(SigningInfoSignatures, DamagedSuperBlobsGiveNothing) {
    const Bytes good = superBlobOf(signedExecutable(acme));
    // Without this check every row below could pass merely because the undamaged blob gave nothing
    // either.
    ASSERT_TRUE(SigningInfo::summaryFromSuperBlob(good));
    // Index entry 2 is the wrapper slot (code directory, requirements, signature).
    const std::size_t wrapperIndex = 12 + 2 * 8;
    // An index entry is a four-byte slot type followed by a four-byte offset, both big-endian. The
    // header takes 12 bytes, so entry 2 starts at byte 28 and its offset sits in bytes 32 to 35.
    const std::size_t wrapperOffset = std::size_t(good[wrapperIndex + 4]) << 24 |
                                      std::size_t(good[wrapperIndex + 5]) << 16 |
                                      std::size_t(good[wrapperIndex + 6]) << 8 | good[wrapperIndex + 7];
    struct Row {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The header rows hit the magic at byte 0, the length at byte 4 and the count at byte 8.
    // Writing 0x7F into a top byte makes the number at least 0x7F000000, far beyond the blob. In
    // the wrapper, offset 8 is the first byte after its own magic and length.
    const std::vector<Row> rows = {
        {"wrong magic", [](Bytes& b) { b[3] = 0xC1; }},
        {"length beyond the bytes", [](Bytes& b) { b[4] = 0x7F; }},
        {"count beyond the length", [](Bytes& b) { b[8] = 0x10; }},
        {"wrapper offset beyond the blob", [&](Bytes& b) { b[wrapperIndex + 4] = 0x7F; }},
        {"wrapper with another magic", [&](Bytes& b) { b[wrapperOffset + 3] = 0x02; }},
        {"wrapper length beyond the blob", [&](Bytes& b) { b[wrapperOffset + 4] = 0x7F; }},
        {"signature bytes scrambled", [&](Bytes& b) { b[wrapperOffset + 8] ^= 0xFF; }},
        {"cut in the middle", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"too short", [](Bytes& b) { b.resize(11); }},
    };
    for (const auto& row : rows) {
        // Damage is done to a fresh copy, so each row tests one defect and the wrapper offset
        // worked out above stays valid.
        Bytes damaged = good;
        row.damage(damaged);
        EXPECT_FALSE(SigningInfo::summaryFromSuperBlob(damaged)) << row.name;
    }
}

TEST_F(SigningInfoSignatures, CmsReaderRejectsNonSignatures) {
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes noise(2048);
    for (auto& byte : noise) byte = std::uint8_t(random());
    EXPECT_FALSE(platform::cms::signerSubjectSummary(noise));
    EXPECT_FALSE(platform::cms::signerSubjectSummary({}));
    // A DER SEQUENCE that claims more than it holds.
    EXPECT_FALSE(platform::cms::signerSubjectSummary(Bytes{0x30, 0x82, 0x10, 0x00, 0x06, 0x09}));
}

TEST_F(SigningInfoSignatures, OrganisationOfBundles) {
    // The cut takes the last 300 bytes of a file that was signed in full, and the table expects no
    // name from what is left.
    Bytes truncated = signedExecutable(acme);
    truncated.resize(truncated.size() - 300);
    std::mt19937 random(11);
    Bytes noise(9000);
    for (auto& byte : noise) byte = std::uint8_t(random());
    demo::ExecutableRecipe adhocRecipe;
    adhocRecipe.archs = {Arch::arm64};
    adhocRecipe.adhoc = true;
    const Bytes unsignedExe = signedExecutable(nullptr);
    Bytes mixed;
    {  // universal file whose first slice is unsigned and second signed, assembled by hand
        const Bytes first = signedExecutable(nullptr, {Arch::x86_64});
        const Bytes second = signedExecutable(acme, {Arch::arm64});
        mixed = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 2};
        // Numbers in the universal header are big-endian: the shifts 24, 16, 8 and 0 append the
        // highest byte first.
        auto be = [&](std::uint32_t v) {
            for (int s : {24, 16, 8, 0}) mixed.push_back(std::uint8_t(v >> s));
        };
        // Rounds the end of the first slice up to the next multiple of 0x4000. A slice of 0x5000
        // bytes ends at 0x9000, so the second one starts at 0xC000.
        const std::uint32_t secondOffset = std::uint32_t((0x4000 + first.size() + 0x3FFF) / 0x4000 * 0x4000);
        // Each entry gives CPU type, subtype, offset, size and alignment as a power of two: 14
        // stands for 0x4000, which both offsets must be multiples of.
        be(0x01000007), be(3), be(0x4000), be(std::uint32_t(first.size())), be(14);
        be(0x0100000C), be(0), be(secondOffset), be(std::uint32_t(second.size())), be(14);
        // The resize pads the 48 header bytes with zeros up to the offset announced for the first
        // slice. Header, padding and slices have to be appended in this order for the offsets to
        // be true.
        mixed.resize(0x4000, 0), mixed.insert(mixed.end(), first.begin(), first.end());
        mixed.resize(secondOffset, 0), mixed.insert(mixed.end(), second.begin(), second.end());
    }
    const Bytes detached = demo::makeDetachedSignature(*acme, "com.acme.presets");
    const std::optional<std::string> acmeAudio = "Acme Audio";

    struct Row {
        const char* name;
        std::string executableName;
        std::vector<std::pair<std::string, Bytes>> files;
        std::optional<std::string> expected;
    };
    // The row with "../../Elsewhere" puts a properly signed file exactly where that name leads
    // from Contents/MacOS. Following the name would answer "Acme Audio", so the empty result shows
    // that it was refused.
    const std::vector<Row> rows = {
        {"signed executable", "Acme", {{"MacOS/Acme", signedExecutable(acme)}}, acmeAudio},
        {"signed universal executable",
         "Acme",
         {{"MacOS/Acme", signedExecutable(acme, {Arch::x86_64, Arch::arm64})}},
         acmeAudio},
        {"first slice unsigned, second signed", "Acme", {{"MacOS/Acme", mixed}}, acmeAudio},
        {"organisation-only certificate", "Wave", {{"MacOS/Wave", signedExecutable(orgOnly)}}, "Wave Labs"},
        {"unsigned executable", "Acme", {{"MacOS/Acme", unsignedExe}}, std::nullopt},
        {"ad-hoc signed executable", "Acme", {{"MacOS/Acme", demo::makeExecutable(adhocRecipe)}}, std::nullopt},
        {"truncated signed executable", "Acme", {{"MacOS/Acme", truncated}}, std::nullopt},
        {"random bytes", "Acme", {{"MacOS/Acme", noise}}, std::nullopt},
        {"no executable, detached signature", "", {{"_CodeSignature/CodeSignature", detached}}, acmeAudio},
        {"named executable missing, detached signature",
         "Gone",
         {{"_CodeSignature/CodeSignature", detached}},
         acmeAudio},
        {"unsigned executable, detached signature",
         "Acme",
         {{"MacOS/Acme", unsignedExe}, {"_CodeSignature/CodeSignature", detached}},
         acmeAudio},
        {"executable name leaving the bundle",
         "../../Elsewhere",
         {{"../Elsewhere", signedExecutable(acme)}},
         std::nullopt},
        {"nothing signed", "", {}, std::nullopt},
    };
    int n = 0;
    for (const auto& row : rows) {
        // The running number gives each row a bundle of its own, so files from an earlier row
        // cannot answer for a later one.
        const std::string path = bundle("Plugin" + std::to_string(n++), row.executableName, row.files);
        EXPECT_EQ(SigningInfo::organization(path), row.expected) << row.name;
    }
}

TEST_F(SigningInfoSignatures, SummaryThatCleansToNothingIsNoOrganisation) {
    // Cleaning leaves an empty string here, and organization() must turn that into no value
    // instead of an empty name.
    demo::DemoSigner commas(", ,", "");
    const std::string path = bundle("Commas", "Commas", {{"MacOS/Commas", signedExecutable(&commas)}});
    EXPECT_FALSE(SigningInfo::organization(path));
}

TEST_F(SigningInfoSignatures, BundleWithoutInfoPlistUsesTheDetachedSignature) {
    const std::string path = root.sys("/Library/Audio/Plug-Ins/VST3/Bare.vst3");
    const Bytes detached = demo::makeDetachedSignature(*acme, "com.acme.bare");
    root.write(path + "/Contents/_CodeSignature/CodeSignature",
               std::string(detached.begin(), detached.end()));
    EXPECT_EQ(SigningInfo::organization(path), "Acme Audio");
    // Nothing was ever written at this path, so a bundle that does not exist gives no value too.
    EXPECT_FALSE(SigningInfo::organization(root.sys("/Library/Audio/Plug-Ins/VST3/Missing.vst3")));
}

}  // namespace
}  // namespace sorvana
