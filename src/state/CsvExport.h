#pragma once
// The inventory as a text file that spreadsheet programs open directly: a byte order mark, the
// column titles of the current language, then one line per bundle, ";" between values.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/FileOp.h"
#include "inventory/Model.h"
#include "platform/Outcome.h"

namespace sorvana::CsvExport {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The header line of the current language, written as it is.
std::string header();

// One value as a cell. A value with ";", a double quote, a line feed or a carriage return is put
// between double quotes with its quotes doubled. A value a spreadsheet would run as a formula
// (beginning with = + - @, a tab or a carriage return) gets a single quote in front and is always
// quoted, so that it is shown as text. Anything else is written as it is.
std::string cell(std::string_view value);

// Mebibytes with one decimal, with the current language's decimal separator: "1.5", "1,5".
std::string sizeText(std::int64_t bytes);

// The data line of one bundle of a product.
std::string line(const PluginProduct& product, const PluginBundle& bundle);

// The whole file: products by name in the localized standard order (equal names keep their
// order), each with its bundles in their order. Lines are separated by a line feed; the last one
// has none.
std::string text(const std::vector<PluginProduct>& products);
// The same text handed to `put` line by line, never held whole; stops when `put` answers false.
void writeText(const std::vector<PluginProduct>& products, const std::function<bool(std::string_view)>& put);

// "Plugin 2024-05-17.csv", the date in the user's time zone.
std::string proposedFileName(std::chrono::system_clock::time_point now);

// The file-choosing step (the save dialog, a path given on the command line): it is shown the
// proposed name and answers the destination, or none when the user cancelled.
using ChooseFile = std::function<std::optional<std::string>(const std::string& proposedName)>;
// Writes the whole content where nothing is yet, in one step: an item already there, even one made
// after the name was chosen, is never replaced.
using WriteFile = std::function<Outcome<void>(const std::string& path, const std::string& content)>;

// The same for content written while it is made: the source hands it over piece by piece (see
// platform::fs::writeFileExclusivelyFrom).
using WriteStream = std::function<Outcome<void>(
    const std::string& path,
    const std::function<void(const std::function<bool(std::string_view)>&)>& source)>;

// The report of a write that failed: no successes, one failure in the current language.
OpReport failureReport(const std::string& path, const Failure& failure);

// Chooses, builds and writes. No value when the user cancelled or the file was written; the
// failure report when it could not be written.
std::optional<OpReport> exportTo(
    const std::vector<PluginProduct>& products, const ChooseFile& choose, const WriteFile& write,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// The same, the file written as it is made: a long inventory is never held whole in memory.
std::optional<OpReport> exportStreaming(
    const std::vector<PluginProduct>& products, const ChooseFile& choose, const WriteStream& write,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace sorvana::CsvExport
