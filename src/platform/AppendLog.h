#pragma once
// Appending records to a log file that must survive a crash: each append reaches the disk before
// the call returns, in one write, never through a link.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Outcome.h"

namespace sorvana::platform {

// Creates the file (mode 0600) and its folders when missing, appends `bytes` in one write and
// flushes it to the disk. A file that is a link, or not a regular file, is refused. When the file
// does not end with a line break (an earlier append torn by a full disk or a crash), one goes first,
// so the torn line never swallows the new one.
Outcome<void> appendDurably(const std::string& path, std::string_view bytes);

// The newest whole lines of a log: all of it when it holds at most maxBytes, else its last maxBytes
// without the line cut at their start. No value when it cannot be read; links are refused.
std::optional<std::string> readLogTail(const std::string& path, std::size_t maxBytes);

}  // namespace sorvana::platform
