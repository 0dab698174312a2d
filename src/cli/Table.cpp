#include "cli/Table.h"

#include <algorithm>

#include "platform/Text.h"

namespace sorvana::cli {

std::size_t displayWidth(const std::string& utf8) {
    return platform::text::characterCount(utf8);
}

TextTable::TextTable(std::vector<std::string> headers) : headers_(std::move(headers)) {}

void TextTable::addRow(std::vector<std::string> cells) {
    cells.resize(headers_.size());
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

}  // namespace sorvana::cli
