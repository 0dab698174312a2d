#include "inventory/MachO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/Bytes.h"
#include "platform/FileSystem.h"

namespace sorvana::MachO {

namespace {

constexpr std::size_t kHeaderBlock = 4096;
constexpr std::uint32_t kMaxFatEntriesNamed = 16;
// A universal file holds a handful of slices; more is a damaged or foreign file (Java class files
// share the 0xCAFEBABE magic).
constexpr std::uint32_t kMaxFatSlices = 64;
constexpr std::uint64_t kMaxLoadCommands = 1u << 20;
constexpr std::uint64_t kMaxSuperBlob = 16u << 20;
// Everything one search may read: the commands of one slice and one signature, with room for the
// headers of every other slice. The signature itself is only read once its magic is seen.
constexpr std::uint64_t kReadBudget = kMaxLoadCommands + kMaxSuperBlob + (64u << 10);

constexpr std::uint32_t kFat32 = 0xCAFEBABE;
constexpr std::uint32_t kFat64 = 0xCAFEBABF;
constexpr std::uint32_t kThin32Bytes = 0xCEFAEDFE;  // FEEDFACE stored little-endian
constexpr std::uint32_t kThin64Bytes = 0xCFFAEDFE;  // FEEDFACF stored little-endian
constexpr std::uint32_t kLcCodeSignature = 0x1D;
constexpr std::uint32_t kCpuTypeArm64 = 0x0100000C;  // arm64 and arm64e alike; the subtype tells them apart
constexpr std::uint32_t kEmbeddedSignature = 0xFADE0CC0;
// What the first slice's signature read asks for before its magic is seen: most plug-ins'
// signatures, certificates and hashes included, fit. Other slices ask for the magic alone, so that
// a file of many slices that claim large signatures still costs little.
constexpr std::uint64_t kSignatureFirstRead = 32u << 10;

using Bytes = std::span<const std::uint8_t>;

using platform::bytes::be32;
using platform::bytes::be64;
using platform::bytes::le32;

bool isFat(std::uint32_t magic) {
    return magic == kFat32 || magic == kFat64;
}

using Block = std::shared_ptr<const std::vector<std::uint8_t>>;

// Random access to the bytes of a file or of an image in memory, bounds-checked against its size
// and limited in total: a file of a few kilobytes on disk (sparse, or with slices whose headers
// claim large parts) never costs more than the budget.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`; null when they are not all there, or when they
    // would overrun the budget. Blocks of a usual size are kept, as one slice's commands are asked
    // for twice, for its signature and for its architecture.
    Block read(std::uint64_t offset, std::uint64_t length) {
        const auto key = std::pair(offset, length);
        if (auto known = kept_.find(key); known != kept_.end()) return known->second;
        auto bytes = take(offset, length);
        if (!bytes) return nullptr;
        Block block = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        if (length <= kKeptRead) kept_.emplace(key, block);
        return block;
    }
    // The same, for bytes read once, which the caller may change.
    std::optional<std::vector<std::uint8_t>> take(std::uint64_t offset, std::uint64_t length) {
        if (offset > size() || length > size() - offset) return std::nullopt;
        if (length > budget_) return std::nullopt;
        budget_ -= length;
        return readAt(offset, length);
    }

protected:
    virtual std::optional<std::vector<std::uint8_t>> readAt(std::uint64_t offset,
                                                            std::uint64_t length) const = 0;

private:
    static constexpr std::uint64_t kKeptRead = 64u << 10;
    std::uint64_t budget_ = kReadBudget;
    std::map<std::pair<std::uint64_t, std::uint64_t>, Block> kept_;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::optional<std::vector<std::uint8_t>> readAt(std::uint64_t offset,
                                                    std::uint64_t length) const override {
        auto first = bytes_.begin() + std::ptrdiff_t(offset);
        return std::vector<std::uint8_t>(first, first + std::ptrdiff_t(length));
    }

    Bytes bytes_;
};

// `prefix`: the first bytes of the file, already read; what lies within them is not read again.
class FileSource final : public Source {
public:
    FileSource(int fd, std::uint64_t size, std::vector<std::uint8_t> prefix = {})
        : fd_(fd), size_(size), prefix_(std::move(prefix)) {}
    std::uint64_t size() const override { return size_; }

private:
    std::optional<std::vector<std::uint8_t>> readAt(std::uint64_t offset,
                                                    std::uint64_t length) const override {
        if (offset + length <= prefix_.size()) {
            auto first = prefix_.begin() + std::ptrdiff_t(offset);
            return std::vector<std::uint8_t>(first, first + std::ptrdiff_t(length));
        }
        std::vector<std::uint8_t> out(length);
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;  // the file shrank or cannot be read
            done += std::size_t(n);
        }
        return out;
    }

    int fd_;
    std::uint64_t size_;
    std::vector<std::uint8_t> prefix_;
};

// Closes with its owner, whatever happens; errors on closing are of no interest to a reader.
// Non-blocking so that a named pipe posing as an executable cannot stall a scan.
platform::fs::Descriptor openForReading(const std::string& path, int flags = 0, int folder = AT_FDCWD) {
    return platform::fs::Descriptor(
        ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags));
}

// The first bytes of a file of `size` bytes, up to `limit`, in one call: a regular file answers
// short only at its end.
std::optional<std::vector<std::uint8_t>> readPrefix(int fd, std::uint64_t size, std::size_t limit) {
    std::vector<std::uint8_t> out(std::size_t(std::min<std::uint64_t>(size, limit)));
    if (out.empty()) return out;
    ssize_t n;
    do n = ::pread(fd, out.data(), out.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    out.resize(std::size_t(n));
    return out;
}

// The size of what `fd` opened, when it is a regular file.
std::optional<std::uint64_t> regularSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return std::uint64_t(st.st_size);
}

struct Slice {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t cpuType = 0;  // as the universal file's table names it; 0 for a thin file
    std::uint32_t index = 0;    // in the universal file's table
};

// A real universal file has two or three slices, each with its header and commands in its first
// block: those of the first few are read in one block each, those of any further slice (a damaged
// or hostile file) exactly as large as they say, so that such a file still costs little.
constexpr std::uint32_t kSlicesReadByBlock = 4;

struct Commands {
    std::uint32_t count = 0;
    Block block;  // holds the bytes
    Bytes bytes;
};

// The load commands of a thin little-endian slice; no value when it is none or they overrun it.
std::optional<Commands> loadCommands(Source& src, Slice slice) {
    // The larger header at least, in one read: the magic tells which one it is.
    const std::uint64_t block = slice.index < kSlicesReadByBlock ? kHeaderBlock : 32;
    Block header = src.read(slice.offset, std::min<std::uint64_t>(slice.size, block));
    if (!header || header->size() < 28) return std::nullopt;
    const std::uint32_t magic = be32(*header, 0);
    if (magic != kThin32Bytes && magic != kThin64Bytes) return std::nullopt;
    const std::uint64_t headerSize = magic == kThin64Bytes ? 32 : 28;
    if (header->size() < headerSize) return std::nullopt;
    const std::uint32_t ncmds = le32(*header, 16);
    const std::uint32_t sizeofcmds = le32(*header, 20);
    if (sizeofcmds > kMaxLoadCommands || sizeofcmds > slice.size - headerSize) return std::nullopt;
    if (headerSize + sizeofcmds <= header->size()) {
        const Bytes bytes = Bytes(*header).subspan(std::size_t(headerSize), sizeofcmds);
        return Commands{ncmds, std::move(header), bytes};
    }
    Block cmds = src.read(slice.offset + headerSize, sizeofcmds);
    if (!cmds) return std::nullopt;
    const Bytes bytes(*cmds);
    return Commands{ncmds, std::move(cmds), bytes};
}

// Where LC_CODE_SIGNATURE starts among the commands: npos when there is none, no value when a
// command before it is malformed.
std::optional<std::size_t> signatureCommand(const Commands& cmds) {
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < cmds.count && cmds.bytes.size() - pos >= 8; ++i) {
        const std::uint32_t cmd = le32(cmds.bytes, pos);
        const std::uint32_t cmdsize = le32(cmds.bytes, pos + 4);
        if (cmdsize < 8 || cmdsize % 4 != 0 || cmdsize > cmds.bytes.size() - pos) return std::nullopt;
        if (cmd == kLcCodeSignature) return pos;
        pos += cmdsize;
    }
    return std::string::npos;
}

// The super-blob named by LC_CODE_SIGNATURE in a thin little-endian slice, as long as its own header
// says (the command's size may include padding). Its size is trusted only after its magic is seen.
std::optional<std::vector<std::uint8_t>> sliceSignature(Source& src, Slice slice) {
    const std::optional<Commands> cmds = loadCommands(src, slice);
    if (!cmds) return std::nullopt;
    const std::optional<std::size_t> at = signatureCommand(*cmds);
    if (!at || *at == std::string::npos) return std::nullopt;
    const std::size_t pos = *at;
    const std::uint32_t cmdsize = le32(cmds->bytes, pos + 4);
    if (cmdsize < 16) return std::nullopt;
    const std::uint64_t dataoff = le32(cmds->bytes, pos + 8);
    const std::uint64_t datasize = le32(cmds->bytes, pos + 12);
    if (datasize < 12 || datasize > kMaxSuperBlob) return std::nullopt;
    if (dataoff > slice.size || datasize > slice.size - dataoff) return std::nullopt;
    // A signature of usual size comes in the one read that shows its magic; only a larger one
    // costs a second read, once its magic is seen.
    const std::uint64_t first = slice.index == 0 ? kSignatureFirstRead : 8;
    auto blob = src.take(slice.offset + dataoff, std::min<std::uint64_t>(datasize, first));
    if (!blob || blob->size() < 8 || be32(*blob, 0) != kEmbeddedSignature) return std::nullopt;
    const std::uint32_t length = be32(*blob, 4);
    if (length < 12 || length > datasize) return std::nullopt;
    if (length <= blob->size()) {
        blob->resize(length);
        return blob;
    }
    auto rest = src.take(slice.offset + dataoff + blob->size(), length - blob->size());
    if (!rest) return std::nullopt;
    blob->insert(blob->end(), rest->begin(), rest->end());
    return blob;
}

// Whether the slice names no signature at all; no value when its commands cannot be read.
std::optional<bool> sliceUnsigned(Source& src, Slice slice) {
    const std::optional<Commands> cmds = loadCommands(src, slice);
    if (!cmds) return std::nullopt;
    const std::optional<std::size_t> at = signatureCommand(*cmds);
    if (!at) return std::nullopt;
    return *at == std::string::npos;
}

std::vector<Slice> fatSlices(Source& src, std::uint32_t magic) {
    auto header = src.read(0, 8);
    if (!header) return {};
    const std::uint32_t count = std::min(be32(*header, 4), kMaxFatSlices);
    const std::uint64_t entrySize = magic == kFat64 ? 32 : 20;
    auto table = src.read(8, count * entrySize);
    if (!table) return {};
    std::vector<Slice> slices;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t(i * entrySize);
        Slice s = magic == kFat64 ? Slice{be64(*table, at + 8), be64(*table, at + 16), be32(*table, at), i}
                                  : Slice{be32(*table, at + 8), be32(*table, at + 12), be32(*table, at), i};
        if (s.offset <= src.size() && s.size <= src.size() - s.offset) slices.push_back(s);
    }
    return slices;
}

std::optional<std::vector<std::uint8_t>> findSignature(Source& src) {
    auto magicBytes = src.read(0, 4);
    if (!magicBytes) return std::nullopt;
    const std::uint32_t magic = be32(*magicBytes, 0);
    if (!isFat(magic)) return sliceSignature(src, Slice{0, src.size()});
    for (const Slice& slice : fatSlices(src, magic)) {
        if (auto blob = sliceSignature(src, slice)) return blob;
    }
    return std::nullopt;
}

bool armUnsigned(Source& src) {
    auto magicBytes = src.read(0, 4);
    if (!magicBytes) return false;
    const std::uint32_t magic = be32(*magicBytes, 0);
    if (!isFat(magic)) {
        auto cpu = src.read(4, 4);
        return cpu && le32(*cpu, 0) == kCpuTypeArm64 &&
               sliceUnsigned(src, Slice{0, src.size()}).value_or(false);
    }
    for (const Slice& slice : fatSlices(src, magic))
        if (slice.cpuType == kCpuTypeArm64 && sliceUnsigned(src, slice).value_or(false)) return true;
    return false;
}

bool namesArm(const std::vector<std::string>& archs) {
    return std::find(archs.begin(), archs.end(), "arm64") != archs.end();
}

}  // namespace

std::string cpuName(std::uint32_t cpuType) {
    switch (cpuType) {
        case 0x00000007:
            return "i386";
        case 0x01000007:
            return "x86_64";
        case 0x0100000C:
            return "arm64";
        case 0x0200000C:
            return "arm64_32";
        default:
            return "cpu" + std::to_string(cpuType);
    }
}

std::vector<std::string> architecturesFromHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return {};
    const std::uint32_t magic = be32(bytes, 0);
    if (isFat(magic)) {
        const std::uint32_t count = std::min(be32(bytes, 4), kMaxFatEntriesNamed);
        const std::size_t entrySize = magic == kFat64 ? 32 : 20;
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = cpuName(be32(bytes, 8 + i * entrySize));
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
        return names;
    }
    if (magic == kThin32Bytes || magic == kThin64Bytes) return {cpuName(le32(bytes, 4))};
    return {};
}

std::vector<std::string> architectures(const std::string& path) {
    const platform::fs::Descriptor fd = openForReading(path);
    if (!fd.ok()) return {};
    const std::optional<std::uint64_t> size = regularSize(fd.get());
    if (!size) return {};
    auto head = readPrefix(fd.get(), *size, kHeaderBlock);
    if (!head) return {};
    return architecturesFromHeader(*head);
}

Summary inspect(const std::string& path, bool withSignature) {
    return inspectIn(AT_FDCWD, path, withSignature, std::nullopt);
}

Summary inspectIn(int folder, const std::string& path, bool withSignature,
                  std::optional<std::uint64_t> knownSize) {
    // A file the caller's walk saw as a regular file is not asked again; were it swapped for a
    // link since, it is not followed.
    const platform::fs::Descriptor fd = openForReading(path, knownSize ? O_NOFOLLOW : 0, folder);
    if (!fd.ok()) return {};
    return inspectOpen(fd.get(), withSignature, knownSize);
}

Summary inspectOpen(int fd, bool withSignature, std::optional<std::uint64_t> knownSize) {
    const std::optional<std::uint64_t> size = knownSize ? knownSize : regularSize(fd);
    if (!size) return {};
    auto head = readPrefix(fd, *size, kHeaderBlock);
    if (!head) return {};
    Summary summary;
    summary.archs = architecturesFromHeader(*head);
    FileSource src(fd, *size, std::move(*head));
    if (namesArm(summary.archs)) summary.armUnsigned = armUnsigned(src);
    if (withSignature) summary.signature = findSignature(src);
    return summary;
}

Summary inspectImage(std::span<const std::uint8_t> image, bool withSignature) {
    Summary summary;
    summary.archs = architecturesFromHeader(image.first(std::min(image.size(), kHeaderBlock)));
    MemorySource src(image);
    if (namesArm(summary.archs)) summary.armUnsigned = armUnsigned(src);
    if (withSignature) summary.signature = findSignature(src);
    return summary;
}

std::optional<std::vector<std::uint8_t>> codeSignatureFromImage(std::span<const std::uint8_t> image) {
    MemorySource src(image);
    return findSignature(src);
}

std::optional<std::vector<std::uint8_t>> codeSignature(const std::string& path) {
    const platform::fs::Descriptor fd = openForReading(path);
    if (!fd.ok()) return std::nullopt;
    const std::optional<std::uint64_t> size = regularSize(fd.get());
    if (!size) return std::nullopt;
    FileSource src(fd.get(), *size);
    return findSignature(src);
}

}  // namespace sorvana::MachO
