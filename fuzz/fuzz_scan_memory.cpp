// libFuzzer target for the lines of the scan memory's file: every line gets an answer, never a
// crash, a hang or an out-of-bounds read, and a line taken in is written back as the same entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inventory/ScanMemoryImpl.h"

namespace {

using sorvana::Scanner::ScanMemory;

std::string written(const ScanMemory::Impl& m) {
    for (const auto& [stamp, facts] : m.infos) return sorvana::Scanner::memoryLine(stamp, facts);
    for (const auto& [stamp, kind] : m.modules) return sorvana::Scanner::memoryLine(stamp, kind);
    for (const auto& [stamp, facts] : m.executables) return sorvana::Scanner::memoryLine(stamp, facts);
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    ScanMemory::Impl first;
    if (!sorvana::Scanner::readMemoryLine(line, first)) return 0;
    if (first.infos.size() + first.modules.size() + first.executables.size() != 1) __builtin_trap();
    ScanMemory::Impl again;
    if (!sorvana::Scanner::readMemoryLine(written(first), again)) __builtin_trap();
    if (again.infos != first.infos || again.modules != first.modules || again.executables != first.executables)
        __builtin_trap();
    return 0;
}
