#pragma once
// Aligned plain-text tables for the human-readable output.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::cli {

// Widest cell shown, in characters: one odd value must not widen every row of the table.
inline constexpr std::size_t kCellWidth = 80;
// A Mac path is at most 1024 bytes: paths are shown whole, and still cannot run away.
inline constexpr std::size_t kPathWidth = 1024;

// Text from the disk made fit for a terminal: invalid UTF-8 and every control character (C0, DEL,
// C1) become U+FFFD, so no name can move the cursor, retitle the window or ring the bell, and text
// longer than `maxCharacters` ends in "…" at that width.
std::string terminalText(std::string_view text, std::size_t maxCharacters = kCellWidth);

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers);
    // Cells of this column show up to `maxCharacters` (kCellWidth unless set); call before adding rows.
    void setMaxWidth(std::size_t column, std::size_t maxCharacters);
    void addRow(std::vector<std::string> cells);
    // Columns padded to their widest cell (counted in characters), two blanks apart.
    std::string render() const;

private:
    std::vector<std::string> headers_;
    std::vector<std::size_t> maxWidths_;
    std::vector<std::vector<std::string>> rows_;
};

std::size_t displayWidth(const std::string& utf8);

// UTC in ISO 8601 ("2026-12-17T03:15:00Z"); nothing for no date.
std::string isoDate(const std::optional<std::chrono::system_clock::time_point>& t);

}  // namespace sorvana::cli
