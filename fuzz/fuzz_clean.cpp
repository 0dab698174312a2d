// Cleaning of certificate summaries: any bytes, valid UTF-8 or not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "inventory/SigningInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cleaned = sorvana::SigningInfo::clean(text);
    // Cleaning only ever takes away.
    if (cleaned.size() > text.size()) __builtin_trap();
    return 0;
}
