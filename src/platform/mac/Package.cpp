// Whether the Finder shows a folder as one item is the system's call: it knows the extensions that
// installed applications register and the bundle bit, which no fixed list can.
#include "platform/mac/Package.h"

#include <CoreFoundation/CoreFoundation.h>

namespace sorvana::platform::mac {

std::optional<bool> folderIsPackage(const std::string& folder) {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                           reinterpret_cast<const UInt8*>(folder.data()),
                                                           static_cast<CFIndex>(folder.size()), true);
    if (!url) return std::nullopt;
    CFTypeRef value = nullptr;
    const Boolean answered = CFURLCopyResourcePropertyForKey(url, kCFURLIsPackageKey, &value, nullptr);
    CFRelease(url);
    std::optional<bool> result;
    if (answered && value && CFGetTypeID(value) == CFBooleanGetTypeID())
        result = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
    if (value) CFRelease(value);
    return result;
}

}  // namespace sorvana::platform::mac
