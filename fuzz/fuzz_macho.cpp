// Mach-O header and load-command reading on arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "inventory/MachO.h"

// Runs three Mach-O readers over the same input and drops their results; the header reader sees at
// most the first 4096 bytes, the others everything.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    sorvana::MachO::architecturesFromHeader(bytes.first(std::min<std::size_t>(size, 4096)));
    sorvana::MachO::codeSignatureFromImage(bytes);
    sorvana::MachO::inspectImage(bytes);
    return 0;
}
