// The readers of a bundle's files read what they need, not what a file claims: a file of a few
// kilobytes on disk (sparse here) that claims megabytes or gigabytes costs a few kilobytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "inventory/MachO.h"
#include "inventory/Scanner.h"
#include "inventory/SigningInfo.h"
#include "platform/Plist.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes this process has read so far (the kernel's count, zeros of sparse files included).
std::optional<std::uint64_t> bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

void putBe32(Bytes& b, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) b.push_back(std::uint8_t(v >> shift));
}
void putLe32(Bytes& b, std::uint32_t v) {
    for (int shift : {0, 8, 16, 24}) b.push_back(std::uint8_t(v >> shift));
}

// A sparse file of `size` bytes holding `parts` (offset, bytes) and zeros elsewhere.
void writeSparse(const std::string& path, std::uint64_t size,
                 const std::vector<std::pair<std::uint64_t, Bytes>>& parts) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    for (const auto& [offset, bytes] : parts)
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    ::close(fd);
}

class BoundedReads : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bytesReadSoFar()) GTEST_SKIP() << "this system does not count the bytes a process reads";
    }

    // Runs `read` and answers how many bytes it read from files.
    static std::uint64_t bytesReadBy(const std::function<void()>& read) {
        const std::uint64_t before = *bytesReadSoFar();
        read();
        return *bytesReadSoFar() - before;
    }

    std::string bundle(const std::string& name) {
        const std::string path = root.sys("/Library/Audio/Plug-Ins/VST3/" + name + ".vst3");
        root.mkdirs(path + "/Contents/_CodeSignature");
        root.mkdirs(path + "/Contents/Resources");
        return path;
    }

    static constexpr std::uint64_t kFewKilobytes = 64u << 10;
    test::TempRoot root;
};

// Each of 64 slices names a 16 MB signature that is no signature: a gigabyte if each were read.
TEST_F(BoundedReads, SignaturesAreRecognisedBeforeTheyAreRead) {
    constexpr std::uint32_t kSlices = 64, kDataOffset = 0x1000, kDataSize = 16u << 20;
    constexpr std::uint32_t kSliceSize = kDataOffset + kDataSize, kStride = kSliceSize + 0x4000;
    Bytes fat;
    putBe32(fat, 0xCAFEBABE), putBe32(fat, kSlices);
    std::vector<std::pair<std::uint64_t, Bytes>> parts;
    for (std::uint32_t i = 0; i < kSlices; ++i) {
        const std::uint32_t offset = 0x4000 + i * kStride;
        putBe32(fat, 0x0100000C), putBe32(fat, 0), putBe32(fat, offset), putBe32(fat, kSliceSize),
            putBe32(fat, 14);
        Bytes slice;
        putBe32(slice, 0xCFFAEDFE);
        putLe32(slice, 0x0100000C), putLe32(slice, 0), putLe32(slice, 6), putLe32(slice, 1),
            putLe32(slice, 16);
        putLe32(slice, 0), putLe32(slice, 0);
        putLe32(slice, 0x1D), putLe32(slice, 16), putLe32(slice, kDataOffset), putLe32(slice, kDataSize);
        parts.emplace_back(offset, slice);
    }
    parts.emplace_back(0, fat);
    const std::string executable = root.root() + "/fat";
    writeSparse(executable, 0x4000 + std::uint64_t(kSlices) * kStride, parts);

    std::optional<Bytes> signature;
    EXPECT_LT(bytesReadBy([&] { signature = MachO::codeSignature(executable); }), kFewKilobytes);
    EXPECT_FALSE(signature);

    const std::string detached = bundle("Detached") + "/Contents/_CodeSignature/CodeSignature";
    writeSparse(detached, 16u << 20, {});
    std::optional<std::string> organisation = "not read";
    EXPECT_LT(bytesReadBy([&] {
                  organisation =
                      SigningInfo::organization(root.sys("/Library/Audio/Plug-Ins/VST3/Detached.vst3"));
              }),
              kFewKilobytes);
    EXPECT_EQ(organisation, std::nullopt);
}

// Descriptions too large to be real are refused by their size, before any of them is read.
TEST_F(BoundedReads, OversizedDescriptionsAreRefusedUnread) {
    const std::string path = bundle("Huge");
    writeSparse(path + "/Contents/Info.plist", 60u << 20, {{0, {'<', 'p', 'l', 'i', 's', 't', '>'}}});
    writeSparse(path + "/Contents/Resources/moduleinfo.json", 60u << 20, {{0, {'{'}}});

    std::optional<platform::PlistDict> info = platform::PlistDict{};
    EXPECT_LT(bytesReadBy([&] { info = platform::readPlistDictionary(path + "/Contents/Info.plist"); }),
              kFewKilobytes);
    EXPECT_EQ(info, std::nullopt);
    PluginKind kind = PluginKind::instrument;
    EXPECT_LT(bytesReadBy([&] { kind = Scanner::vst3Kind(path); }), kFewKilobytes);
    EXPECT_EQ(kind, PluginKind::unknown);
}

}  // namespace
}  // namespace sorvana
