/*
 * Builds small Mach-O bundles in memory, filled with no-operation code, and signs them with
 * certificates generated on the spot. makeExecutable makes one slice per requested architecture
 * and wraps two or more in a universal file. For each slice the layout is computed first, then the
 * header, load commands and code are written from it, and a signature over those finished bytes is
 * appended last. DemoSigner creates its keys and certificates once, in its constructor, and later
 * signatures share them under a mutex. Mach-O headers and commands are little-endian, while
 * signature blobs and the universal header are big-endian, so the Buffer method chosen for a field
 * matters.
 */
#include "demo/MachOWriter.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace sorvana::demo {

namespace {

// --- byte buffers -----------------------------------------------------------------------------

class Buffer {
public:
    void le32(std::uint32_t v) { put(v, 4, false); }
    void le64(std::uint64_t v) { put(v, 8, false); }
    void be32(std::uint32_t v) { put(v, 4, true); }
    void be64(std::uint64_t v) { put(v, 8, true); }
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    void cString(std::string_view s) { text(s), u8(0); }
    // A fixed 16-byte name field (segment and section names), zero-filled.
    void name16(std::string_view s) {
        // Names longer than 16 bytes are cut, and one of exactly 16 bytes fills the field with no
        // terminating zero.
        std::array<std::uint8_t, 16> field{};
        std::copy_n(s.begin(), std::min<std::size_t>(s.size(), 16), field.begin());
        raw(field);
    }
    // Takes the total size to reach, not a number of zeros to add, and leaves a buffer that is
    // already that long unchanged.
    void zerosTo(std::size_t size) {
        if (bytes_.size() < size) bytes_.resize(size, 0);
    }
    std::size_t size() const { return bytes_.size(); }
    // The reference is mutable so that the building functions can move the finished vector out
    // instead of copying it.
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    void put(std::uint64_t v, int width, bool bigEndian) {
        for (int i = 0; i < width; ++i) {
            // Big-endian order starts with the highest byte: for a width of 4 the shifts are 24,
            // 16, 8, 0, and in little-endian order 0, 8, 16, 24.
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes_.push_back(std::uint8_t(v >> shift));
        }
    }
    std::vector<std::uint8_t> bytes_;
};

// Rounds up to a multiple of a, which must not be zero. A value that is already a multiple stays
// put: alignUp(4096, 4096) is 4096 and alignUp(4097, 4096) is 8192.
constexpr std::size_t alignUp(std::size_t v, std::size_t a) {
    return (v + a - 1) / a * a;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr);
    return out;
}

// --- code signature -----------------------------------------------------------------------------

constexpr std::uint32_t kCodeDirectoryMagic = 0xFADE0C02;
constexpr std::uint32_t kRequirementsMagic = 0xFADE0C01;
constexpr std::uint32_t kEmbeddedSignatureMagic = 0xFADE0CC0;
constexpr std::uint32_t kBlobWrapperMagic = 0xFADE0B01;
constexpr std::uint32_t kCodeDirectoryVersion = 0x20400;  // with the executable-segment fields
// The number of fixed bytes codeDirectory writes before the identifier. Adding or removing a field
// there must change this value too, as the string and hash offsets are counted from it.
constexpr std::uint32_t kCodeDirectoryHeader = 88;
constexpr std::uint32_t kFlagAdhoc = 0x2;
constexpr std::uint8_t kHashSha256 = 2;
constexpr std::size_t kCodePage = 4096;
// Base-2 logarithm of kCodePage, since the directory stores the page size as a power of two; the
// two constants must change together.
constexpr std::uint8_t kCodePageShift = 12;
constexpr std::uint32_t kSpecialSlots = 2;  // -1 Info.plist (not bound: zeros), -2 requirements

// The code is a borrowed view, so the bytes must outlive the call that builds the signature.
struct SignatureInput {
    std::string identifier;
    std::string team;                    // empty for ad-hoc signatures
    std::span<const std::uint8_t> code;  // the bytes before the signature
    std::uint64_t execSegLimit = 0;
};

// A requirements set with no entries: magic, total length 12 and a count of zero.
std::vector<std::uint8_t> emptyRequirements() {
    Buffer b;
    b.be32(kRequirementsMagic), b.be32(12), b.be32(0);
    return std::move(b.bytes());
}

std::vector<std::uint8_t> codeDirectory(const SignatureInput& in,
                                        std::span<const std::uint8_t> requirements) {
    // One hash for each started page, so 4096 bytes need one slot and 4097 need two. This must
    // equal the number of passes of the page loop below.
    const std::uint32_t slots = std::uint32_t((in.code.size() + kCodePage - 1) / kCodePage);
    // Offsets count from the start of the directory, and zero means there is no team. With
    // identifier "abc" and a ten-character team, the team starts at 88 + 3 + 1 = 92, the strings
    // end at 103, and the hash offset is 103 + 64 = 167.
    const std::uint32_t teamOffset =
        in.team.empty() ? 0 : std::uint32_t(kCodeDirectoryHeader + in.identifier.size() + 1);
    const std::uint32_t stringsEnd = std::uint32_t(kCodeDirectoryHeader + in.identifier.size() + 1 +
                                                   (in.team.empty() ? 0 : in.team.size() + 1));
    // Points at the hash of page 0. The special slots lie in front of it and are found by counting
    // backwards, hence slot -2 is written before slot -1.
    const std::uint32_t hashOffset = stringsEnd + kSpecialSlots * 32;
    Buffer b;
    b.be32(kCodeDirectoryMagic), b.be32(hashOffset + slots * 32), b.be32(kCodeDirectoryVersion);
    // A missing team is what marks the directory as ad-hoc here; the signer itself is not known to
    // this function.
    b.be32(in.team.empty() ? kFlagAdhoc : 0), b.be32(hashOffset), b.be32(kCodeDirectoryHeader);
    b.be32(kSpecialSlots), b.be32(slots), b.be32(std::uint32_t(in.code.size()));
    b.u8(32), b.u8(kHashSha256), b.u8(0), b.u8(kCodePageShift), b.be32(0);
    b.be32(0), b.be32(teamOffset), b.be32(0), b.be64(0);  // scatter, team, spare, 64-bit limit
    b.be64(0), b.be64(in.execSegLimit), b.be64(0);        // executable segment base, limit, flags
    b.cString(in.identifier);
    if (!in.team.empty()) b.cString(in.team);
    b.raw(sha256(requirements));  // slot -2
    b.zerosTo(b.size() + 32);     // slot -1
    // The last page is hashed at its real length, without padding. Empty code gives no page hashes
    // at all.
    for (std::size_t at = 0; at < in.code.size(); at += kCodePage) {
        b.raw(sha256(in.code.subspan(at, std::min(kCodePage, in.code.size() - at))));
    }
    return std::move(b.bytes());
}

std::vector<std::uint8_t> blobWrapper(std::span<const std::uint8_t> cms) {
    Buffer b;
    // The stored length includes the 8 bytes of magic and length, so an empty wrapper is 8 bytes
    // long.
    b.be32(kBlobWrapperMagic), b.be32(std::uint32_t(8 + cms.size())), b.raw(cms);
    return std::move(b.bytes());
}

// CSSLOT_CODEDIRECTORY, CSSLOT_REQUIREMENTS, CSSLOT_SIGNATURESLOT, as codesign lays them out.
std::vector<std::uint8_t> superBlob(const std::vector<std::vector<std::uint8_t>>& blobs) {
    // Paired with the blobs by position, so callers pass at most three, in the order directory,
    // requirements, signature.
    static constexpr std::array<std::uint32_t, 3> slotTypes = {0, 2, 0x10000};
    const std::uint32_t count = std::uint32_t(blobs.size());
    // Serves first as the offset of the next blob and, after the loop, as the total length. Three
    // blobs of 300, 12 and 8 bytes start at 36, 336 and 348, and the total is 356.
    std::uint32_t length = 12 + 8 * count;
    Buffer b;
    b.be32(kEmbeddedSignatureMagic), b.be32(0), b.be32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.be32(slotTypes[i]), b.be32(length);
        length += std::uint32_t(blobs[i].size());
    }
    for (const auto& blob : blobs) b.raw(blob);
    auto& out = b.bytes();
    // Writes the total, big-endian, over the zero placeholder in bytes 4 to 7, as it is known only
    // once all blobs have been counted.
    for (int i = 0; i < 4; ++i) out[4 + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    return std::move(out);
}

std::vector<std::uint8_t> signatureBlob(const SignatureInput& in, const DemoSigner* signer) {
    const auto requirements = emptyRequirements();
    // The directory holds the hash of these same requirements bytes, and the signer signs the
    // finished directory. Any later change to either one would break the chain from signature to
    // code.
    auto directory = codeDirectory(in, requirements);
    // An ad-hoc signature keeps the wrapper slot but leaves it empty, as codesign does.
    auto cms = signer != nullptr ? signer->sign(directory) : std::vector<std::uint8_t>();
    return superBlob({std::move(directory), requirements, blobWrapper(cms)});
}

// --- Mach-O slices ------------------------------------------------------------------------------

constexpr std::uint32_t kMagic32 = 0xFEEDFACE;
constexpr std::uint32_t kMagic64 = 0xFEEDFACF;
constexpr std::uint32_t kFileTypeBundle = 8;
constexpr std::uint32_t kHeaderFlags = 0x1 | 0x4 | 0x80;  // no undefined symbols, dyld-linked, two-level
constexpr std::uint32_t kLcSegment = 0x1;
constexpr std::uint32_t kLcSegment64 = 0x19;
constexpr std::uint32_t kLcCodeSignature = 0x1D;
constexpr std::uint32_t kSectionFlagsCode = 0x80000400;  // pure instructions, some instructions
constexpr std::uint32_t kProtReadExecute = 5;
constexpr std::uint32_t kProtRead = 1;
constexpr std::size_t kSegmentAlign = 4096;
constexpr std::size_t kMinimumCode = 16;

struct CpuInfo {
    std::uint32_t type;
    std::uint32_t subtype;
    bool is64;
    std::array<std::uint8_t, 4> nop;  // filler that disassembles as no-operations
};

// The type and subtype values go unchanged into both the slice header and the universal table,
// which keeps the two in agreement. arm64_32 uses the 32-bit header and command forms despite its
// 64-bit instruction encoding.
CpuInfo cpuInfo(Arch arch) {
    constexpr std::array<std::uint8_t, 4> x86Nop = {0x90, 0x90, 0x90, 0x90};
    constexpr std::array<std::uint8_t, 4> armNop = {0x1F, 0x20, 0x03, 0xD5};
    switch (arch) {
        case Arch::x86_64:
            return {0x01000007, 3, true, x86Nop};
        case Arch::arm64:
            return {0x0100000C, 0, true, armNop};
        case Arch::arm64e:
            return {0x0100000C, 2, true, armNop};
        case Arch::i386:
            return {0x00000007, 3, false, x86Nop};
        case Arch::arm64_32:
            return {0x0200000C, 1, false, armNop};
        case Arch::unknown18:
            return {18, 0, false, {0x60, 0x00, 0x00, 0x00}};
    }
    // Reached for a value outside the listed enumerators; the filler is then zeros.
    return {18, 0, false, {0, 0, 0, 0}};
}

struct SliceLayout {
    CpuInfo cpu;
    std::size_t headerSize;
    std::size_t segmentSize;  // a segment command without sections
    std::size_t sectionSize;
    std::size_t commandsSize;
    std::size_t codeOffset;
    std::size_t codeSize;
    std::size_t textSize;       // file size of __TEXT; the signature starts here
    std::size_t signatureSize;  // reserved space for the super-blob, 0 when unsigned
};

// Any non-zero signature size adds the __LINKEDIT segment and the 16-byte signature command, and
// its exact value does not move the code. A signed 64-bit slice has 72 + 80 + 72 + 16 = 240 bytes
// of commands, so with the 32-byte header its code starts at 272. Unsigned, 32 + 152 = 184 is
// rounded up to 192.
SliceLayout layoutFor(Arch arch, std::size_t padding, std::size_t signatureSize) {
    SliceLayout l{};
    l.cpu = cpuInfo(arch);
    l.headerSize = l.cpu.is64 ? 32 : 28;
    l.segmentSize = l.cpu.is64 ? 72 : 56;
    l.sectionSize = l.cpu.is64 ? 80 : 68;
    l.commandsSize = l.segmentSize + l.sectionSize + (signatureSize > 0 ? l.segmentSize + 16 : 0);
    l.codeOffset = alignUp(l.headerSize + l.commandsSize, 16);
    // A multiple of 4, so the four-byte filler is not cut off in the middle of an instruction.
    l.codeSize = alignUp(kMinimumCode + padding, 4);
    l.textSize = alignUp(l.codeOffset + l.codeSize, kSegmentAlign);
    l.signatureSize = signatureSize;
    return l;
}

// Fields of segment and section commands that differ between the 32- and 64-bit forms.
void address(Buffer& b, bool is64, std::uint64_t v) {
    is64 ? b.le64(v) : b.le32(std::uint32_t(v));
}

// Segments are mapped at the address equal to their file offset. The command size covers the
// section records as well, so the caller must write exactly that many right after this call.
void segmentCommand(Buffer& b, const SliceLayout& l, std::string_view name, std::uint64_t offset,
                    std::uint64_t fileSize, std::uint32_t prot, std::uint32_t sections) {
    const bool is64 = l.cpu.is64;
    b.le32(is64 ? kLcSegment64 : kLcSegment);
    b.le32(std::uint32_t(l.segmentSize + sections * l.sectionSize));
    b.name16(name);
    // Memory is mapped in whole pages, so the memory size is rounded up while the file size stays
    // exact.
    address(b, is64, offset), address(b, is64, alignUp(fileSize, kSegmentAlign));  // vmaddr, vmsize
    address(b, is64, offset), address(b, is64, fileSize);                          // fileoff, filesize
    b.le32(prot), b.le32(prot), b.le32(sections), b.le32(0);
}

void textSection(Buffer& b, const SliceLayout& l) {
    b.name16("__text"), b.name16("__TEXT");
    // The address equals the code's offset in the slice because __TEXT is mapped from offset 0 to
    // address 0.
    address(b, l.cpu.is64, l.codeOffset), address(b, l.cpu.is64, l.codeSize);
    b.le32(std::uint32_t(l.codeOffset)), b.le32(2), b.le32(0), b.le32(0);  // offset, align 2^2, relocs
    b.le32(kSectionFlagsCode), b.le32(0), b.le32(0);
    if (l.cpu.is64) b.le32(0);  // reserved3
}

// Header, load commands and code: everything the code directory hashes.
std::vector<std::uint8_t> sliceText(const SliceLayout& l) {
    const bool isSigned = l.signatureSize > 0;
    Buffer b;
    b.le32(l.cpu.is64 ? kMagic64 : kMagic32), b.le32(l.cpu.type), b.le32(l.cpu.subtype);
    // The command count must match what is written below and what layoutFor counted: __TEXT alone,
    // or __TEXT, __LINKEDIT and the code signature command.
    b.le32(kFileTypeBundle), b.le32(isSigned ? 3 : 1), b.le32(std::uint32_t(l.commandsSize));
    b.le32(kHeaderFlags);
    if (l.cpu.is64) b.le32(0);
    segmentCommand(b, l, "__TEXT", 0, l.textSize, kProtReadExecute, 1);
    textSection(b, l);
    if (isSigned) {
        segmentCommand(b, l, "__LINKEDIT", l.textSize, l.signatureSize, kProtRead, 0);
        // Command number, command size, then the offset and size of the signature data, which are
        // the same range that __LINKEDIT covers.
        b.le32(kLcCodeSignature), b.le32(16), b.le32(std::uint32_t(l.textSize));
        b.le32(std::uint32_t(l.signatureSize));
    }
    b.zerosTo(l.codeOffset);
    for (std::size_t i = 0; i < l.codeSize; ++i) b.u8(l.cpu.nop[i % 4]);
    // Fills up to the page boundary, so the result is exactly textSize bytes and the signature can
    // be appended at the offset the load commands name.
    b.zerosTo(l.textSize);
    return std::move(b.bytes());
}

std::vector<std::uint8_t> unsignedSlice(Arch arch, const ExecutableRecipe& recipe) {
    return sliceText(layoutFor(arch, recipe.padding, 0));
}

// The load commands name the signature's size, and the code directory hashes the load commands,
// so the space is reserved first (from a trial signature) and the super-blob padded into it.
std::vector<std::uint8_t> signedSlice(Arch arch, const ExecutableRecipe& recipe) {
    // The ad-hoc flag wins over a signer when both are set, and the team is then empty as well.
    const DemoSigner* signer = recipe.adhoc ? nullptr : recipe.signer;
    const std::string team = signer != nullptr ? signer->teamIdentifier() : std::string();
    std::size_t reserve = 0;
    // The DER encoding of an ECDSA signature can vary by a few bytes from one signing to the next,
    // so the real blob may be longer than the trial. Hence the slack and the repeated attempts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A size of 1 is enough to select the signed layout, whose text size is the same as in the
        // final one. The zero-filled placeholder therefore yields the same number of page hashes
        // as the real code.
        SliceLayout probe = layoutFor(arch, recipe.padding, 1);
        std::vector<std::uint8_t> placeholder(probe.textSize);
        const std::size_t trial =
            signatureBlob({recipe.identifier, team, placeholder, probe.textSize}, signer).size();
        // A trial of 1000 bytes reserves 1064 rounded up to 1072. Taking the maximum keeps a
        // larger reserve set by an earlier attempt.
        reserve = std::max(reserve, alignUp(trial + 64, 16));

        const SliceLayout layout = layoutFor(arch, recipe.padding, reserve);
        std::vector<std::uint8_t> slice = sliceText(layout);
        // The slice already contains the reserved size in its load commands, so these hashes hold
        // only as long as the reserve is not changed afterwards.
        auto blob = signatureBlob({recipe.identifier, team, slice, layout.textSize}, signer);
        if (blob.size() > reserve) {
            reserve = alignUp(blob.size() + 256, 16);
            continue;
        }
        slice.insert(slice.end(), blob.begin(), blob.end());
        // Zeros fill the rest of the reserve so that the file ends where the load commands say.
        // The super-blob's own length field still gives its true size.
        slice.resize(layout.textSize + reserve, 0);
        return slice;
    }
    // If no attempt fits its reserve, the slice comes back without a signature.
    return unsignedSlice(arch, recipe);
}

std::vector<std::uint8_t> makeSlice(Arch arch, const ExecutableRecipe& recipe) {
    // An architecture listed as unsigned stays so even when a signer or the ad-hoc flag is set,
    // which allows universal files that mix signed and unsigned slices.
    const bool leftOut = std::find(recipe.unsignedArchs.begin(), recipe.unsignedArchs.end(), arch) !=
                         recipe.unsignedArchs.end();
    const bool isSigned = (recipe.adhoc || recipe.signer != nullptr) && !leftOut;
    return isSigned ? signedSlice(arch, recipe) : unsignedSlice(arch, recipe);
}

// --- universal files ------------------------------------------------------------------------------

constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
constexpr std::uint32_t kFatMagic64 = 0xCAFEBABF;
constexpr std::uint32_t kFatAlignShift = 14;

// The two vectors are parallel: entry i of archs describes slice i.
std::vector<std::uint8_t> universal(const std::vector<Arch>& archs,
                                    const std::vector<std::vector<std::uint8_t>>& slices, bool fat64) {
    const std::size_t align = std::size_t(1) << kFatAlignShift;
    Buffer b;
    b.be32(fat64 ? kFatMagic64 : kFatMagic), b.be32(std::uint32_t(slices.size()));
    // The table follows an 8-byte header with entries of 32 or 20 bytes. Two slices of 4096 and
    // 5000 bytes get the offsets 16384 and 32768.
    std::size_t offset = alignUp(8 + slices.size() * (fat64 ? 32 : 20), align);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const CpuInfo cpu = cpuInfo(archs[i]);
        b.be32(cpu.type), b.be32(cpu.subtype);
        if (fat64) {
            b.be64(offset), b.be64(slices[i].size()), b.be32(kFatAlignShift), b.be32(0);
        } else {
            b.be32(std::uint32_t(offset)), b.be32(std::uint32_t(slices[i].size())), b.be32(kFatAlignShift);
        }
        offset = alignUp(offset + slices[i].size(), align);
    }
    for (const auto& slice : slices) {
        // Repeats the rounding used for the table, so each slice lands on its recorded offset.
        // Nothing is padded after the last one.
        b.zerosTo(alignUp(b.size(), align));
        b.raw(slice);
    }
    return std::move(b.bytes());
}

// --- certificates -----------------------------------------------------------------------------------

template <class T, void (*Free)(T*)>
struct Deleter {
    // The free function is a template argument, so the deleter holds no state. It must return
    // void, which is why the BIO pointer uses BIO_free_all rather than BIO_free.
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
// The stack only borrows its certificates.
struct CertStackFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};

// In seconds and without leap days: 315360000, which also fits a 32-bit long.
constexpr long kTenYears = 10L * 365 * 24 * 60 * 60;

KeyPtr newKey() {
    return KeyPtr(EVP_EC_gen("P-256"));
}

void addName(X509_NAME* name, const char* field, const std::string& value) {
    // An empty value leaves the field out of the name instead of adding a blank entry.
    if (value.empty()) return;
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), int(value.size()), -1,
                               0);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // A value that cannot be turned into an extension is skipped without an error. X509_add_ext
    // stores a copy, so the local object is freed here.
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

struct CertRequest {
    std::string commonName;
    std::string organization;
    std::string unit;
    bool authority = false;
};

// Issued by `issuer` with `issuerKey`; self-signed when issuer is null.
CertPtr makeCertificate(const CertRequest& req, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    CertPtr cert(X509_new());
    if (!cert || key == nullptr) return nullptr;
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> serial(BN_new());
    // At most 63 random bits keep the serial positive within eight bytes.
    if (serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1) {
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    }
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kTenYears);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    addName(subject, "CN", req.commonName);
    addName(subject, "OU", req.unit);
    addName(subject, "O", req.organization);
    addName(subject, "C", "US");
    // A self-signed certificate is its own issuer, so its subject must be filled in before the
    // name is copied to the issuer field below.
    X509* signerCert = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signerCert));
    // Must come before the extensions, because the subject key identifier "hash" is computed from
    // this key.
    X509_set_pubkey(cert.get(), key);
    addExtension(cert.get(), signerCert, NID_basic_constraints,
                 req.authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(cert.get(), signerCert, NID_key_usage,
                 req.authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    addExtension(cert.get(), signerCert, NID_subject_key_identifier, "hash");
    if (!req.authority) addExtension(cert.get(), signerCert, NID_ext_key_usage, "critical,codeSigning");
    // Signing comes last because the signature covers all the fields set above. When an issuer is
    // given, its key must be passed too; otherwise the certificate's own key signs.
    if (X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

std::string teamFor(const std::string& commonName, const std::string& organization) {
    if (commonName.ends_with(')')) {
        const std::size_t open = commonName.rfind(" (");
        // Takes the text between the last " (" and the closing bracket: "Demo Co (AB12)" has open
        // at 7 and size 14, so 4 characters from index 9 give "AB12". The length is not checked.
        if (open != std::string::npos) return commonName.substr(open + 2, commonName.size() - open - 3);
    }
    // Without a bracketed team, one is derived from a hash, so the same names give the same team
    // each time. The line break keeps the two parts apart: "ab" with "c" differs from "a" with
    // "bc".
    const std::string seed = commonName + "\n" + organization;
    const auto digest = sha256(std::span(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()));
    static constexpr std::string_view alphabet = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string team;
    for (std::size_t i = 0; i < 10; ++i) team += alphabet[digest[i] % alphabet.size()];
    return team;
}

}  // namespace

// --- DemoSigner --------------------------------------------------------------------------------------

struct DemoSigner::Impl {
    std::string team;
    KeyPtr authorityKey;
    CertPtr authority;
    KeyPtr leafKey;
    CertPtr leaf;
    // OpenSSL caches derived data inside keys and certificates; one signature at a time.
    std::mutex signing;
};

DemoSigner::DemoSigner(const std::string& commonName, const std::string& organization)
    : impl_(std::make_unique<Impl>()), commonName_(commonName) {
    // Set first because the leaf certificate carries the team as its unit, the same value that
    // goes into the code directory.
    impl_->team = teamFor(commonName, organization);
    impl_->authorityKey = newKey();
    impl_->authority =
        makeCertificate({"Sorvana Demo Developer ID Authority", "Sorvana Demo CA", "Demo", true},
                        impl_->authorityKey.get(), nullptr, nullptr);
    impl_->leafKey = newKey();
    // The leaf needs the authority as its issuer. If creating either one fails, the leaf stays
    // null and sign returns an empty result instead of throwing.
    if (impl_->authority) {
        impl_->leaf = makeCertificate({commonName, organization, impl_->team, false}, impl_->leafKey.get(),
                                      impl_->authority.get(), impl_->authorityKey.get());
    }
    // OpenSSL keeps errors in a per-thread queue; clearing it stops failures here from surfacing
    // in later, unrelated calls.
    ERR_clear_error();
}

DemoSigner::~DemoSigner() = default;

const std::string& DemoSigner::teamIdentifier() const {
    return impl_->team;
}

std::vector<std::uint8_t> DemoSigner::sign(const std::vector<std::uint8_t>& content) const {
    std::lock_guard lock(impl_->signing);
    if (!impl_->leaf) return {};
    static const unsigned char empty = 0;
    // An empty vector may have a null data pointer, which BIO_new_mem_buf rejects, so a dummy byte
    // with length 0 stands in for it.
    BioPtr in(BIO_new_mem_buf(content.empty() ? &empty : content.data(), int(content.size())));
    std::unique_ptr<STACK_OF(X509), CertStackFree> chain(sk_X509_new_null());
    if (!in || !chain) return {};
    // Adds the authority to the signature's certificates, so that a reader can link the leaf to
    // its issuer. The signer keeps ownership.
    sk_X509_push(chain.get(), impl_->authority.get());
    // Detached means the content is hashed but not stored in the result. Binary mode stops OpenSSL
    // from converting line endings, which would change the bytes being signed.
    CmsPtr cms(CMS_sign(impl_->leaf.get(), impl_->leafKey.get(), chain.get(), in.get(),
                        CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP));
    std::vector<std::uint8_t> out;
    // The first call only measures the encoding and the second writes it. The second advances the
    // pointer it is given, hence the separate cursor.
    const int length = cms ? i2d_CMS_ContentInfo(cms.get(), nullptr) : -1;
    if (length > 0) {
        out.resize(std::size_t(length));
        unsigned char* cursor = out.data();
        i2d_CMS_ContentInfo(cms.get(), &cursor);
    }
    ERR_clear_error();
    return out;
}

// --- public writers ----------------------------------------------------------------------------------

std::vector<std::uint8_t> makeExecutable(const ExecutableRecipe& recipe) {
    std::vector<std::vector<std::uint8_t>> slices;
    for (Arch arch : recipe.archs) slices.push_back(makeSlice(arch, recipe));
    if (slices.empty()) return {};
    // A single slice is returned as a plain Mach-O file with no universal header, so fat64 has no
    // effect on it.
    if (slices.size() == 1) return std::move(slices.front());
    return universal(recipe.archs, slices, recipe.fat64);
}

std::vector<std::uint8_t> makeDetachedSignature(const DemoSigner& signer, const std::string& identifier) {
    // With no code the directory has a code size of 0 and no page hashes, so the signature covers
    // the identifier, the team and the empty requirements.
    return signatureBlob({identifier, signer.teamIdentifier(), {}, 0}, &signer);
}

}  // namespace sorvana::demo
