/*
 * Builds Mach-O executables and detached code signatures in memory and checks them by reading the
 * bytes back. The data passes through a chain of small readers: the slice reader finds the
 * signature's range, the super-blob reader splits that range into blobs, and the code directory
 * and the CMS signature are then taken from their slots. Hashes are recomputed and signatures
 * verified with OpenSSL, so the checks do not rest on the writer's own results. The readers index
 * without range checks and expect complete input. The fixture's tests share one signer, created
 * before the first of them and deleted after the last.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <map>
#include <span>
#include <thread>

#include "demo/MachOWriter.h"

namespace sorvana::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

// Mach-O headers and load commands of these slices are little-endian. Assembling the value byte by
// byte works at any alignment and on any host: CF FA ED FE reads as 0xFEEDFACF. The caller must
// make sure that at + 3 is inside the view.
std::uint32_t le32(View b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint64_t le64(View b, std::size_t at) {
    return le32(b, at) | std::uint64_t(le32(b, at + 4)) << 32;
}
// Signature blobs and the universal header are big-endian, so the bytes FA DE 0C C0 read as
// 0xFADE0CC0. Mixing up the two families of readers gives a reversed number, not an error.
std::uint32_t be32(View b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           std::uint32_t(b[at + 3]);
}
std::uint64_t be64(View b, std::size_t at) {
    return std::uint64_t(be32(b, at)) << 32 | be32(b, at + 4);
}

Bytes sha256(View data) {
    // EVP_Digest writes its result straight into the buffer, so the vector must already have the
    // 32 bytes of a SHA-256.
    Bytes out(32);
    EVP_Digest(data.data(), data.size(), out.data(), nullptr, EVP_sha256(), nullptr);
    return out;
}

// What a Mach-O reader finds in one thin slice.
struct Slice {
    std::uint32_t magic = 0, cpuType = 0, cpuSubtype = 0, fileType = 0;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> segments;  // name -> file offset, size
    // Stays empty when the slice has no code signature command, which is how the tests recognise
    // an unsigned slice.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> signature;         // dataoff, datasize
};

// Walks the load commands from the end of the header, moving on by each command's own size. It
// keeps the file ranges of the segments and the signature and skips other commands. Offsets count
// from the start of the slice, so a slice of a universal file must be passed as a view of its own.
Slice readSlice(View b) {
    Slice s;
    s.magic = le32(b, 0), s.cpuType = le32(b, 4), s.cpuSubtype = le32(b, 8), s.fileType = le32(b, 12);
    const bool is64 = s.magic == 0xFEEDFACF;
    // The 64-bit header has one more reserved word, hence 32 bytes against 28. The number of
    // commands at 16 and their total size at 20 are in the same place in both.
    std::size_t pos = is64 ? 32 : 28;
    const std::size_t end = pos + le32(b, 20);
    for (std::uint32_t i = 0; i < le32(b, 16); ++i) {
        const std::uint32_t cmd = le32(b, pos), size = le32(b, pos + 4);
        EXPECT_EQ(size % 4, 0u);
        // The name field has 16 bytes, padded with zeros. It is read before the command's type is
        // known and used only for segments, where c_str() cuts it at the first zero so that the
        // key is plain "__TEXT".
        const std::string name(reinterpret_cast<const char*>(&b[pos + 8]), 16);
        // File offset and size stand at 40 and 48 in a 64-bit segment command. In the 32-bit one
        // below, the address fields before them are half as wide, which moves the pair to 32 and
        // 36.
        if (cmd == 0x19) s.segments[name.c_str()] = {le64(b, pos + 40), le64(b, pos + 48)};
        if (cmd == 0x1) s.segments[name.c_str()] = {le32(b, pos + 32), le32(b, pos + 36)};
        if (cmd == 0x1D) s.signature = {{le32(b, pos + 8), le32(b, pos + 12)}};
        pos += size;
    }
    EXPECT_EQ(pos, end) << "load commands must fill sizeofcmds exactly";
    return s;
}

// Blobs of a super-blob by slot type.
std::map<std::uint32_t, View> superBlobSlots(View blob) {
    EXPECT_EQ(be32(blob, 0), 0xFADE0CC0u);
    std::map<std::uint32_t, View> slots;
    for (std::uint32_t i = 0; i < be32(blob, 8); ++i) {
        // The index starts after three header words, with eight bytes per entry: type, then offset
        // from the start of the super-blob. For entry 1 the type is at 20 and the offset at 24.
        // The second word of a blob is its length including its own header. The returned views
        // point into the caller's bytes and must not outlive them.
        const std::uint32_t offset = be32(blob, 16 + i * 8);
        slots[be32(blob, 12 + i * 8)] = blob.subspan(offset, be32(blob, offset + 4));
    }
    return slots;
}

// Verifies the detached CMS over `content`, trusting the self-signed certificate it carries, and
// gives the signer's common name.
std::string verifiedSigner(View der, View content) {
    // d2i_CMS_ContentInfo advances the pointer it is given, so it gets a copy. Input that does not
    // parse returns early, before there is anything to release.
    const unsigned char* p = der.data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, long(der.size()));
    if (cms == nullptr) return "<not CMS>";
    STACK_OF(X509)* certs = CMS_get1_certs(cms);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_set_purpose(store, X509_PURPOSE_ANY);  // the leaf is for code signing, not mail
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        X509* c = sk_X509_value(certs, i);
        // A certificate whose subject equals its issuer is taken as its own root. Without it in
        // the store the chain could not be completed and the verification would fail.
        if (X509_NAME_cmp(X509_get_subject_name(c), X509_get_issuer_name(c)) == 0)
            X509_STORE_add_cert(store, c);
    }
    BIO* data = BIO_new_mem_buf(content.data(), int(content.size()));
    std::string result = "<not verified>";
    // The signature does not contain the signed bytes, so they are supplied through the memory
    // BIO. CMS_BINARY keeps OpenSSL from converting line endings, which would alter binary content
    // and break the digest.
    if (CMS_verify(cms, nullptr, store, data, nullptr, CMS_BINARY | CMS_DETACHED) == 1) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms);
        char name[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(sk_X509_value(signers, 0)), NID_commonName, name,
                                  sizeof name);
        result = name;
        // The signer list borrows its certificates, so only the list is freed. The certificates
        // fetched above are owned and are released together with their stack.
        sk_X509_free(signers);
    }
    BIO_free(data);
    X509_STORE_free(store);
    sk_X509_pop_free(certs, X509_free);
    CMS_ContentInfo_free(cms);
    return result;
}

struct CodeDirectory {
    std::uint32_t version, flags, nCodeSlots, codeLimit;
    std::uint8_t hashSize, hashType, pageShift;
    std::string identifier, team;
    std::vector<Bytes> codeHashes;
    Bytes requirementsHash;
};

// Reads the fixed fields at their big-endian positions and then follows the offsets, which count
// from the start of the directory, to the strings and hashes.
CodeDirectory readCodeDirectory(View cd) {
    EXPECT_EQ(be32(cd, 0), 0xFADE0C02u);
    CodeDirectory d{};
    d.version = be32(cd, 8), d.flags = be32(cd, 12);
    const std::uint32_t hashOffset = be32(cd, 16), identOffset = be32(cd, 20), teamOffset = be32(cd, 48);
    d.nCodeSlots = be32(cd, 28), d.codeLimit = be32(cd, 32);
    d.hashSize = cd[36], d.hashType = cd[37], d.pageShift = cd[39];
    d.identifier = reinterpret_cast<const char*>(&cd[identOffset]);
    // An offset of zero means that there is no team, and the string stays empty. Following it
    // would read the directory's own magic as text.
    if (teamOffset != 0) d.team = reinterpret_cast<const char*>(&cd[teamOffset]);
    for (std::uint32_t i = 0; i < d.nCodeSlots; ++i) {
        // The hash offset points at the hash of page 0, and the other pages follow upwards in
        // steps of the hash size.
        auto at = cd.begin() + hashOffset + i * d.hashSize;
        d.codeHashes.emplace_back(at, at + d.hashSize);
    }
    // Special slots lie below the hash offset and are counted backwards. The requirements are slot
    // 2, so with 32-byte hashes theirs begins 64 bytes before page 0. The directory must have at
    // least two special slots for this to be valid.
    auto req = cd.begin() + hashOffset - 2 * d.hashSize;
    d.requirementsHash.assign(req, req + d.hashSize);
    return d;
}

class MachOWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signer = new DemoSigner("Developer ID Application: Acme Audio GmbH (AB12CD34EF)", "Acme Audio GmbH");
    }
    static void TearDownTestSuite() {
        delete signer;
        signer = nullptr;
    }
    // Owned by the suite through a raw pointer: set up before the first test of the fixture and
    // deleted after the last. Tests only borrow it and must not replace it.
    static DemoSigner* signer;
};
DemoSigner* MachOWriter::signer = nullptr;

TEST_F(MachOWriter, SignedSliceIsAValidMachOWithMatchingHashes) {
    // One 64-bit and one 32-bit architecture take the reader through both header sizes and both
    // kinds of segment command.
    for (Arch arch : {Arch::arm64, Arch::i386}) {
        ExecutableRecipe recipe;
        recipe.archs = {arch};
        recipe.signer = signer;
        recipe.identifier = "com.acme.reverb";
        // With 4096-byte pages, 10000 bytes already need three, so the loop over the hashes covers
        // full pages as well as the end of the code.
        recipe.padding = 10000;  // several code pages
        const Bytes exe = makeExecutable(recipe);
        const Slice s = readSlice(exe);
        const bool is64 = arch == Arch::arm64;
        EXPECT_EQ(s.magic, is64 ? 0xFEEDFACFu : 0xFEEDFACEu);
        EXPECT_EQ(s.cpuType, is64 ? 0x0100000Cu : 7u);
        EXPECT_EQ(s.fileType, 8u);
        ASSERT_TRUE(s.signature);
        const auto [dataoff, datasize] = *s.signature;
        EXPECT_EQ(dataoff % 16, 0u);
        EXPECT_EQ(std::uint64_t(dataoff) + datasize, exe.size()) << "signature ends the file";
        // The two segments divide the file without a gap: __TEXT runs from byte 0 up to the
        // signature, and __LINKEDIT covers exactly the signature.
        EXPECT_EQ(s.segments.at("__LINKEDIT"),
                  std::make_pair(std::uint64_t(dataoff), std::uint64_t(datasize)));
        EXPECT_EQ(s.segments.at("__TEXT"), std::make_pair(std::uint64_t(0), std::uint64_t(dataoff)));

        const auto slots = superBlobSlots(View(exe).subspan(dataoff, datasize));
        ASSERT_EQ(slots.size(), 3u);
        const CodeDirectory cd = readCodeDirectory(slots.at(0));
        EXPECT_EQ(cd.version, 0x20400u);
        EXPECT_EQ(cd.hashType, 2);
        EXPECT_EQ(cd.flags, 0u);
        EXPECT_EQ(cd.identifier, "com.acme.reverb");
        EXPECT_EQ(cd.team, "AB12CD34EF");
        // Hashing stops where the signature begins, since the signature holds the hashes and
        // cannot cover itself.
        EXPECT_EQ(cd.codeLimit, dataoff);
        // The number of pages is rounded up. If the signature began at 12304, that would be three
        // full pages and 16 bytes, so four slots.
        ASSERT_EQ(cd.nCodeSlots, (dataoff + 4095) / 4096);
        EXPECT_GE(cd.nCodeSlots, 3u);
        for (std::uint32_t i = 0; i < cd.nCodeSlots; ++i) {
            // The last page is hashed at its real length without padding; in the same example that
            // is 12304 - 3 * 4096 = 16 bytes.
            const std::size_t page = std::min<std::size_t>(4096, dataoff - i * 4096);
            EXPECT_EQ(cd.codeHashes[i], sha256(View(exe).subspan(i * 4096, page))) << "page " << i;
        }
        EXPECT_EQ(be32(slots.at(2), 0), 0xFADE0C01u);
        EXPECT_EQ(cd.requirementsHash, sha256(slots.at(2)));
        // The first eight bytes of the blob are its magic and length, and the DER data follows.
        // What was signed is the whole code directory, which in turn vouches for the pages through
        // their hashes.
        EXPECT_EQ(verifiedSigner(slots.at(0x10000).subspan(8), slots.at(0)),
                  "Developer ID Application: Acme Audio GmbH (AB12CD34EF)");
    }
}

TEST_F(MachOWriter, AdhocSignatureHasAnEmptyWrapper) {
    ExecutableRecipe recipe;
    recipe.archs = {Arch::x86_64};
    recipe.adhoc = true;
    recipe.signer = signer;  // ad-hoc wins
    const Bytes exe = makeExecutable(recipe);
    const Slice s = readSlice(exe);
    ASSERT_TRUE(s.signature);
    const auto slots = superBlobSlots(View(exe).subspan(s.signature->first, s.signature->second));
    // Eight bytes are just the wrapper's magic and length, so there is no CMS data inside. The
    // slot itself is still present.
    EXPECT_EQ(slots.at(0x10000).size(), 8u);
    const CodeDirectory cd = readCodeDirectory(slots.at(0));
    EXPECT_EQ(cd.flags, 2u);
    EXPECT_EQ(cd.team, "");
}

TEST_F(MachOWriter, UnsignedSliceHasNoSignatureCommand) {
    ExecutableRecipe recipe;
    recipe.archs = {Arch::arm64e};
    const Bytes exe = makeExecutable(recipe);
    const Slice s = readSlice(exe);
    EXPECT_FALSE(s.signature);
    EXPECT_EQ(s.cpuSubtype, 2u);
    EXPECT_FALSE(s.segments.count("__LINKEDIT"));
    // With neither a signer nor ad-hoc signing requested, nothing follows the code, so __TEXT
    // reaches to the end of the file.
    EXPECT_EQ(s.segments.at("__TEXT").second, exe.size());
}

TEST_F(MachOWriter, UniversalTablesAlignAndDescribeTheirSlices) {
    const std::vector<Arch> archs = {Arch::x86_64, Arch::arm64, Arch::i386};
    const std::vector<std::uint32_t> cpuTypes = {0x01000007, 0x0100000C, 7};
    for (bool fat64 : {false, true}) {
        ExecutableRecipe recipe;
        recipe.archs = archs;
        recipe.fat64 = fat64;
        recipe.signer = signer;
        recipe.padding = 5000;
        const Bytes exe = makeExecutable(recipe);
        ASSERT_EQ(be32(exe, 0), fat64 ? 0xCAFEBABFu : 0xCAFEBABEu);
        ASSERT_EQ(be32(exe, 4), 3u);
        // Starts just past the eight-byte universal header and moves to the end of each slice in
        // turn, which shows that slices come in table order and do not overlap.
        std::uint64_t previousEnd = 8;
        for (std::size_t i = 0; i < archs.size(); ++i) {
            // Entries take 20 bytes, or 32 in the 64-bit table, where offset and size are twice as
            // wide and push the alignment from 16 to 24. The third entry therefore starts at 48 or
            // at 72.
            const std::size_t entry = 8 + i * (fat64 ? 32 : 20);
            const std::uint64_t offset = fat64 ? be64(exe, entry + 8) : be32(exe, entry + 8);
            const std::uint64_t size = fat64 ? be64(exe, entry + 16) : be32(exe, entry + 12);
            const std::uint32_t align = be32(exe, entry + (fat64 ? 24 : 16));
            EXPECT_EQ(be32(exe, entry), cpuTypes[i]);
            // The alignment is stored as a power of two: 2 to the 14th is 16384, the 0x4000 tested
            // on the next line.
            EXPECT_EQ(align, 14u);
            EXPECT_EQ(offset % 0x4000, 0u);
            EXPECT_GE(offset, previousEnd);
            ASSERT_LE(offset + size, exe.size());
            const View slice = View(exe).subspan(offset, size);
            const Slice s = readSlice(slice);
            EXPECT_EQ(s.cpuType, cpuTypes[i]);
            ASSERT_TRUE(s.signature);
            // The signature's offset counts from the start of the slice, not of the file, so its
            // end is compared with the size of the slice.
            EXPECT_EQ(s.signature->first + std::uint64_t(s.signature->second), size);
            previousEnd = offset + size;
        }
        EXPECT_EQ(previousEnd, exe.size());
    }
}

TEST_F(MachOWriter, DetachedSignatureSignsItsCodeDirectory) {
    const Bytes blob = makeDetachedSignature(*signer, "com.acme.presets");
    const auto slots = superBlobSlots(blob);
    const CodeDirectory cd = readCodeDirectory(slots.at(0));
    EXPECT_EQ(cd.identifier, "com.acme.presets");
    // There is no executable behind a detached signature, so the directory has no page hashes. The
    // identifier and the CMS signature over the directory are still there.
    EXPECT_EQ(cd.nCodeSlots, 0u);
    EXPECT_EQ(verifiedSigner(slots.at(0x10000).subspan(8), slots.at(0)),
              "Developer ID Application: Acme Audio GmbH (AB12CD34EF)");
}

TEST_F(MachOWriter, SignerServesSeveralThreads) {
    std::vector<std::thread> threads;
    // The vector has its final size before the threads start, and each thread writes only the
    // element of its own index. That needs no lock, and the signer is the one object they all use
    // at once.
    std::vector<std::string> signers(4);
    const Bytes content = {1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < signers.size(); ++i) {
        // The index is captured by value because the loop changes it while earlier threads may
        // still be running.
        threads.emplace_back([&, i] {
            for (int k = 0; k < 5; ++k) signers[i] = verifiedSigner(signer->sign(content), content);
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& name : signers) EXPECT_EQ(name, signer->commonName());
}

TEST(DemoSignerTeam, TakenFromTheCommonNameOrDerived) {
    // The team is taken from the parentheses as it stands, here with six characters. Only a
    // derived one is checked for ten, and a second signer with the same name must derive the same
    // team.
    EXPECT_EQ(DemoSigner("Developer ID Application: Foo (Z9Y8X7)").teamIdentifier(), "Z9Y8X7");
    const std::string derived = DemoSigner("Foo Audio").teamIdentifier();
    EXPECT_EQ(derived.size(), 10u);
    EXPECT_EQ(derived, DemoSigner("Foo Audio").teamIdentifier());
}

}  // namespace
}  // namespace sorvana::demo
