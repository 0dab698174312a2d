#pragma once
// Sizes on disk and their display text.
#include <cstdint>
#include <string>

namespace sorvana {

// Bytes a file or a whole folder tree occupies on disk; 0 when unreadable or a symbolic link.
std::int64_t allocatedSize(const std::string& path);

// Decimal units in the manner of the Mac's file byte-count formatter, in the current language:
// "Zero KB", "1 byte", "900 bytes", "12 KB", "1.5 MB" ("1,5 MB" in Italian and German),
// "2.31 GB". A negative count (size not yet known) is "…".
std::string formatBytes(std::int64_t n);

}  // namespace sorvana
