// Code-signature super-blobs and the CMS signature inside them, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "inventory/SigningInfo.h"
#include "platform/Cms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    sorvana::SigningInfo::summaryFromSuperBlob(bytes);
    sorvana::platform::cms::signerSubjectSummary(bytes);
    return 0;
}
