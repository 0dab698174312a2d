#pragma once
// What the project readers' fuzz targets share: every input ends as references or an unreadable
// reason, never a crash, a hang or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "projects/Readers.h"

namespace sorvana::projects {

template <class Reader>
int fuzzProjectReader(const uint8_t* data, size_t size, Reader read) {
    MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    // Small limits, so that a bomb is found in a fuzzer's time.
    Limits limits;
    limits.maxExpandedBytes = 16u << 20;
    limits.ratioFloorBytes = 1u << 20;
    limits.maxLineBytes = 64u << 10;
    (void)read(source, limits);
    return 0;
}

}  // namespace sorvana::projects
