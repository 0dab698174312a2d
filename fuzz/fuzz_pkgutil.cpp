// The readers of the package tool's output on arbitrary text. The first byte picks how the rest is
// split between the --pkg-info and --files outputs, so both readers also see unrelated inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "related/Receipts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = text.size() * data[0] / 255;

    sorvana::Receipts::parsePkgIds(text);
    sorvana::Receipts::parsePkgs(text);
    const sorvana::Receipts::PkgLocation where = sorvana::Receipts::parsePkgInfo(text.substr(0, cut));
    for (const std::string& path : sorvana::Receipts::parseFiles(text.substr(cut), where))
        if (path.empty() || path.front() != '/') __builtin_trap();  // every joined path is absolute
    return 0;
}
