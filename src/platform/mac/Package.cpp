// Whether the Finder shows a folder as one item is the system's call: it knows the extensions that
// installed applications register and the bundle bit, which no fixed list can.
#include <CoreFoundation/CoreFoundation.h>
#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace sorvana::platform::fs {

std::optional<bool> isPackage(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return false;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                           reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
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

}  // namespace sorvana::platform::fs
