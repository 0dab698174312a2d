#pragma once
// Appending records to a log file that must survive a crash: each append reaches the disk before
// the call returns, in one write, never through a link.
#include <string>
#include <string_view>

#include "platform/Outcome.h"

namespace sorvana::platform {

// Creates the file (mode 0600) and its folders when missing, appends `bytes` in one write and
// flushes it to the disk. A file that is a link, or not a regular file, is refused.
Outcome<void> appendDurably(const std::string& path, std::string_view bytes);

}  // namespace sorvana::platform
