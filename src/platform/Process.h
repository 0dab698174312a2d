#pragma once
// Starting other programs and building shell command lines. Nothing else in the application starts
// a process or writes a shell word by hand.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana {

// The outcome of one run. Neither text is trimmed; callers trim where they need to.
struct ProcessResult {
    static constexpr int notStarted = -1;
    static constexpr int timedOut = -2;      // stopped at its time limit
    static constexpr int outputCapped = -3;  // stopped because a stream passed its cap

    int status = 0;   // exit status, one of the three above, or 128 + signal when killed
    std::string out;  // standard output, decoded as UTF-8 (invalid bytes become U+FFFD)
    std::string err;  // standard error, or the reason the program could not start or was stopped
    bool operator==(const ProcessResult&) const = default;
};

// How long a run may take and how much it may print.
struct ProcessLimits {
    // Nothing the application asks a system tool should take this long; a tool that hangs must not
    // hang the caller with it.
    static constexpr std::chrono::milliseconds toolTimeout{std::chrono::seconds(60)};
    static constexpr std::size_t toolOutputCap = std::size_t{64} << 20;

    // No value: wait as long as the child runs (a person typing a password, say).
    std::optional<std::chrono::milliseconds> timeout = toolTimeout;
    std::size_t outputCap = toolOutputCap;  // bytes kept per stream

    static constexpr ProcessLimits untimed() { return {std::nullopt, toolOutputCap}; }
};

// Runs the executable at `path` with `arguments` (no shell) and waits for it. Standard output and
// standard error are read together, so a child that fills one pipe never stalls. Standard input
// is inherited. Never throws; safe to call from several threads at once.
//
// A child still running at its time limit is stopped (SIGTERM, then SIGKILL) with every process
// it started, which run in a process group of their own only when a limit is set, so that an
// untimed child keeps the terminal; the status is `timedOut`. A stream that passes the output cap
// stops the child the same way: what came before the cap is kept, the status is `outputCapped`.
// In both cases `err` ends with a line that says why.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& arguments,
                         const ProcessLimits& limits = {});

// `text` as one single-quoted /bin/sh word, always quoted: "" gives '' and O'Brien gives 'O'\''Brien'.
std::string shellQuote(std::string_view text);

// One absolute path from pieces: empty pieces and "." are dropped, ".." stays; nothing left gives "/".
std::string joinPath(const std::vector<std::string>& components);

}  // namespace sorvana
