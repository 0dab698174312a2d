#pragma once
// Aligned plain-text tables for the human-readable output.
#include <string>
#include <vector>

namespace sorvana::cli {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> headers);
    void addRow(std::vector<std::string> cells);
    // Columns padded to their widest cell (counted in characters), two blanks apart.
    std::string render() const;

private:
    std::vector<std::string> headers_;
    std::vector<std::vector<std::string>> rows_;
};

std::size_t displayWidth(const std::string& utf8);

}  // namespace sorvana::cli
