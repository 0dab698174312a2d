// The CSV cells on arbitrary values: ten values made into one line and read back by a standard
// reader (RFC 4180, ";" between values) come back as they were, a formula's guard quote aside.
// Each value is one length byte followed by that many bytes of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/CsvExport.h"

namespace {

// Reads quoted and plain values the way spreadsheet programs do; outside quotes a line feed or a
// carriage return ends the row.
std::vector<std::vector<std::string>> read(std::string_view text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string value;
    enum { start, plain, quoted, quoteInQuoted } state = start;
    auto endValue = [&] {
        rows.back().push_back(value);
        value.clear();
        state = start;
    };
    for (char c : text) {
        switch (state) {
            case start:
            case plain:
                if (c == ';') {
                    endValue();
                } else if (c == '\n' || c == '\r') {
                    endValue();
                    rows.emplace_back();
                } else if (c == '"' && state == start) {
                    state = quoted;
                } else {
                    value += c;
                    state = plain;
                }
                break;
            case quoted:
                if (c == '"')
                    state = quoteInQuoted;
                else
                    value += c;
                break;
            case quoteInQuoted:
                if (c == '"') {
                    value += '"';
                    state = quoted;
                } else if (c == ';') {
                    endValue();
                } else {
                    __builtin_trap();  // a quoted value must end at a separator or the line's end
                }
                break;
        }
    }
    if (state == quoted) __builtin_trap();  // a quote left open
    endValue();
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> values;
    std::size_t at = 0;
    while (values.size() < 10) {
        std::size_t length = at < size ? data[at++] : 0;
        if (length > size - at) length = size - at;
        values.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += ';';
        line += sorvana::CsvExport::cell(values[i]);
    }
    const auto rows = read(line);
    if (rows.size() != 1 || rows[0].size() != values.size()) __builtin_trap();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        const bool formula =
            !v.empty() && std::string_view("=+-@\t\r").find(v.front()) != std::string_view::npos;
        if (rows[0][i] != (formula ? "'" + v : v)) __builtin_trap();
    }
    return 0;
}
