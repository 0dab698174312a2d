/*
 * Makes text fit for a terminal and lays it out in aligned columns. Headers and cells pass through
 * terminalText as they enter the table, so render() measures and pads text that is already cleaned
 * and cut. Column limits must therefore be set before the rows are added.
 */
#include "cli/Table.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/Text.h"

namespace sorvana::cli {

namespace {

constexpr std::string_view kReplacement = "\uFFFD";
constexpr std::string_view kEllipsis = "\u2026";

// Valid UTF-8 assumed: C0 and DEL are single bytes, C1 is U+0080–U+009F, encoded C2 80–C2 9F.
bool isControl(std::string_view character) {
    // Reads the first byte unasked: the character must not be empty.
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
    // C2 9F is the last control; C2 A0, the no-break space, passes.
    return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

// With a limit of 5, "abcde" stays whole and "abcdefg" becomes "abcd…". A limit of 0 gives
// nothing, not even the ellipsis.
std::string terminalText(std::string_view text, std::size_t maxCharacters) {
    if (maxCharacters == 0) return {};
    // A character takes at most four bytes, so this many bytes hold more characters than are shown:
    // a 2 MB value costs no more than a short one.
    const std::size_t enough = maxCharacters < std::numeric_limits<std::size_t>::max() / 8
                                   ? 4 * (maxCharacters + 2)
                                   : std::numeric_limits<std::size_t>::max();
    bool longer = text.size() > enough;
    const std::string valid = platform::text::sanitizeUtf8(text.substr(0, enough));

    std::string shown;
    std::size_t characters = 0;
    std::size_t fitting = 0;  // bytes of the characters that fit before the ellipsis
    for (std::size_t i = 0; i < valid.size(); ++characters) {
        // Remembers where to cut while one place is left, because only a further character shows
        // that the ellipsis is needed.
        if (characters + 1 == maxCharacters) fitting = shown.size();
        if (characters == maxCharacters) {
            longer = true;
            break;
        }
        const std::size_t n = std::min(
            platform::text::utf8SequenceLength(static_cast<unsigned char>(valid[i])), valid.size() - i);
        const std::string_view character(valid.data() + i, n);
        shown.append(isControl(character) ? kReplacement : character);
        i += n;
    }
    if (!longer) return shown;
    // Below the limit the ellipsis still has room, so nothing is cut.
    if (characters == maxCharacters) shown.resize(fitting);
    return shown.append(kEllipsis);
}

std::size_t displayWidth(const std::string& utf8) {
    return platform::text::characterCount(utf8);
}

// headers_ is declared before maxWidths_ and so is filled first; swapping the members would break
// the size taken from it.
TextTable::TextTable(std::vector<std::string> headers)
    : headers_(std::move(headers)), maxWidths_(headers_.size(), kCellWidth) {
    for (auto& h : headers_) h = terminalText(h);
}

void TextTable::setMaxWidth(std::size_t column, std::size_t maxCharacters) {
    if (column < maxWidths_.size()) maxWidths_[column] = maxCharacters;
}

// Gives every row as many cells as there are headers, adding empty ones or dropping extras;
// render() indexes widths on that promise.
void TextTable::addRow(std::vector<std::string> cells) {
    cells.resize(headers_.size());
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = terminalText(cells[i], maxWidths_[i]);
    rows_.push_back(std::move(cells));
}

std::string TextTable::render() const {
    std::vector<std::size_t> widths(headers_.size());
    auto measure = [&](const std::vector<std::string>& row) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], displayWidth(row[i]));
    };
    measure(headers_);
    for (const auto& r : rows_) measure(r);

    auto line = [&](const std::vector<std::string>& row) {
        std::string s;
        for (std::size_t i = 0; i < row.size(); ++i) {
            s += row[i];
            // The width is the column's maximum, so the subtraction cannot wrap: a 2-character
            // cell in a column of 7 gets 7 blanks.
            if (i + 1 < row.size()) s.append(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\n";
    };
    std::string out = line(headers_);
    std::vector<std::string> rule;
    for (std::size_t w : widths) rule.emplace_back(w, '-');
    out += line(rule);
    for (const auto& r : rows_) out += line(r);
    return out;
}

std::string isoDate(const std::optional<std::chrono::system_clock::time_point>& t) {
    if (!t) return {};
    std::time_t secs = std::chrono::system_clock::to_time_t(*t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    // The text takes 20 characters and a terminator; fractions of a second are gone already.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace sorvana::cli
