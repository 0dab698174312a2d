// libFuzzer target for the nesting check of XML property lists. libplist frees its trees
// recursively, after a parse error too, so a level the check does not see is a level that can
// overflow a scan worker's stack. Short inputs cannot nest deep enough to show it, so the input
// is a pattern: "prefix NUL unit NUL suffix" (or just a unit after a plist opening), and the unit
// is repeated tens of thousands of times. The parse runs on a thread with a worker's stack; a
// level hidden in the unit (a quote, a processing instruction, a declaration) crashes it.
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Plist.h"

namespace {

constexpr std::size_t kStack = 256 * 1024;  // half a scan worker's (512 KiB on macOS)
constexpr std::size_t kMaxRepeats = 20'000;
constexpr std::size_t kMaxRepeatedBytes = 128 * 1024;

void* parse(void* document) {
    sorvana::platform::parsePlist(*static_cast<const std::string*>(document));
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view prefix = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    std::string_view unit = input;
    std::string_view suffix;
    if (const auto first = input.find('\0'); first != std::string_view::npos) {
        prefix = input.substr(0, first);
        unit = input.substr(first + 1);
        if (const auto second = unit.find('\0'); second != std::string_view::npos) {
            suffix = unit.substr(second + 1);
            unit = unit.substr(0, second);
        }
    }
    std::string document(prefix);
    if (!unit.empty()) {
        const std::size_t repeats = std::min(kMaxRepeats, kMaxRepeatedBytes / unit.size());
        document.reserve(prefix.size() + repeats * unit.size() + suffix.size());
        for (std::size_t i = 0; i < repeats; ++i) document += unit;
    }
    document += suffix;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, parse, &document) == 0) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
