// libFuzzer target for the JSON5 reader: every input gets an answer, never a crash, a hang or an
// out-of-bounds read.
#include "platform/Json5.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto full = sorvana::platform::parseJson5(text);
    // A small limit walks the depth checks; what fits under it must also fit under the default.
    const auto shallow = sorvana::platform::parseJson5(text, 3);
    if (shallow && !full) __builtin_trap();
    return 0;
}
