#pragma once
// The diagnostics log: what a user can send us when something went wrong. One English line per
// event, each under the Qt logging category of its layer (sorvana.platform, sorvana.inventory, …,
// so that QT_LOGGING_RULES can quiet one), in a small rotated file and, with the command line's
// --verbose, on stderr. Logging never throws and never waits for the disk: a thread of its own
// writes the file, and a line that cannot be written is dropped.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvana::platform::log {

enum class Area { platform, inventory, related, fileops, state, ui, cli };

// Where lines go. Process-wide, like the system root: each program's main turns the file on, so a
// test or a library caller writes nothing unless it asks to.
struct Sinks {
    bool toFile = false;           // logFile(), resolved when the line is written
    bool toStandardError = false;  // the command line's --verbose
};
void setSinks(Sinks sinks) noexcept;
Sinks sinks() noexcept;

// On a Mac ~/Library/Logs/Sorvana/sorvana.log; on Linux $XDG_STATE_HOME/sorvana/sorvana.log (by
// default ~/.local/state). Under a system root it is the Mac's place inside the configured home on
// every system, so a demo or a test never writes to the real home.
std::string logFile();

void info(Area area, std::string_view message) noexcept;
void warning(Area area, std::string_view message) noexcept;
// Only inside a catch block: a warning saying what was given up and the exception that did it.
void caught(Area area, std::string_view what) noexcept;

// Waits until every line logged so far has been written to the file or given up.
void flush() noexcept;

// The file is rotated before a write would take it past 1 MB; with it, 3 files are kept
// (sorvana.log, sorvana.log.1, sorvana.log.2).
inline constexpr std::uintmax_t kRotateAt = 1024 * 1024;
inline constexpr int kKeptFiles = 3;

// Before `incoming` bytes are appended: when they would take a non-empty `file` past kRotateAt,
// each older file moves one place up (the oldest is dropped) and `file` becomes `file`.1. A lone
// line longer than the limit still goes into an empty file. Answers whether it rotated.
bool rotateIfFull(const std::string& file, std::uintmax_t incoming) noexcept;

}  // namespace sorvana::platform::log
