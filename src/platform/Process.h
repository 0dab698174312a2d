#pragma once
// Starting other programs and building shell command lines. Nothing else in the application starts
// a process or writes a shell word by hand.
#include <string>
#include <string_view>
#include <vector>

namespace sorvana {

// The outcome of one run. Neither text is trimmed; callers trim where they need to.
struct ProcessResult {
    int status = 0;   // exit status; -1 when the program could not start; 128 + signal when killed
    std::string out;  // standard output, decoded as UTF-8 (invalid bytes become U+FFFD)
    std::string err;  // standard error, or the reason the program could not start
    bool operator==(const ProcessResult&) const = default;
};

// Runs the executable at `path` with `arguments` (no shell) and waits for it. Standard output and
// standard error are read together, so a child that fills one pipe never stalls. Standard input
// is inherited. Never throws; safe to call from several threads at once.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& arguments);

// `text` as one single-quoted /bin/sh word, always quoted: "" gives '' and O'Brien gives 'O'\''Brien'.
std::string shellQuote(std::string_view text);

// One absolute path from pieces: empty pieces and "." are dropped, ".." stays; nothing left gives "/".
std::string joinPath(const std::vector<std::string>& components);

}  // namespace sorvana
