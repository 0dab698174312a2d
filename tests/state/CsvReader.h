#pragma once
// A small reader of RFC 4180 text with ";" between values, as spreadsheet programs read it: a
// quoted value may hold separators, doubled quotes and line breaks; outside quotes a line feed, a
// carriage return or both end the row.
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::test {

inline std::vector<std::vector<std::string>> readCsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string value;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"')
                value += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                value += text[++i];
            else
                inQuotes = false;
        } else if (c == '"' && value.empty()) {
            inQuotes = true;
        } else if (c == ';') {
            row.push_back(std::move(value));
            value.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(value));
            value.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            value += c;
        }
    }
    row.push_back(std::move(value));
    rows.push_back(std::move(row));
    return rows;
}

}  // namespace sorvana::test
