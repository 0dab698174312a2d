// libFuzzer target for the property-list reader (and libplist behind it): every input gets an
// answer, never a crash or a hang, and whatever was read can be written and read back.
#include "platform/Plist.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvana::platform;
    const auto value = parsePlist(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    for (PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
        if (!parsePlist(serializePlist(*value, format))) __builtin_trap();
    }
    return 0;
}
