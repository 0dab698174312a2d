#pragma once
// Property lists (XML and binary) read and written through libplist, held in a value type of our
// own so that no libplist type leaves the platform layer.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvana::platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;
struct PlistData {
    std::vector<std::uint8_t> bytes;
    bool operator==(const PlistData&) const = default;
};
struct PlistDate {
    std::chrono::system_clock::time_point time;
    bool operator==(const PlistDate&) const = default;
};

class PlistValue {
public:
    using Storage =
        std::variant<std::string, std::int64_t, double, bool, PlistDate, PlistData, PlistArray, PlistDict>;
    PlistValue() : v_(std::string()) {}
    PlistValue(std::string s) : v_(std::move(s)) {}
    PlistValue(const char* s) : v_(std::string(s)) {}
    PlistValue(std::int64_t i) : v_(i) {}
    PlistValue(int i) : v_(std::int64_t(i)) {}
    PlistValue(double d) : v_(d) {}
    PlistValue(bool b) : v_(b) {}
    PlistValue(PlistDate d) : v_(d) {}
    PlistValue(PlistData d) : v_(std::move(d)) {}
    PlistValue(PlistArray a) : v_(std::move(a)) {}
    PlistValue(PlistDict d) : v_(std::move(d)) {}

    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v_); }
    const double* real() const { return std::get_if<double>(&v_); }
    const bool* boolean() const { return std::get_if<bool>(&v_); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
    const PlistDict* dict() const { return std::get_if<PlistDict>(&v_); }
    PlistDict* dict() { return std::get_if<PlistDict>(&v_); }  // to move a parsed dictionary out
    const PlistData* data() const { return std::get_if<PlistData>(&v_); }
    const PlistDate* date() const { return std::get_if<PlistDate>(&v_); }

    // Member of a dictionary, or null when this is not a dictionary or has no such key.
    const PlistValue* find(const std::string& key) const;

    const Storage& storage() const { return v_; }
    bool operator==(const PlistValue&) const = default;

private:
    Storage v_;
};

// Parses XML or binary property-list bytes (detected by content). No value for malformed input.
std::optional<PlistValue> parsePlist(std::string_view bytes);

// Reads a property-list file; no value when missing, unreadable or malformed.
std::optional<PlistValue> readPlistFile(const std::string& path);

// Reads a property-list file whose top level is a dictionary (NSDictionary(contentsOf:)).
std::optional<PlistDict> readPlistDictionary(const std::string& path);

namespace fs {
class OpenFolder;
struct FileStat;
}  // namespace fs
// The same for a path relative to an open folder; `seen` as in OpenFolder::readWholeFile.
std::optional<PlistDict> readPlistDictionary(const fs::OpenFolder& folder, const std::string& relative,
                                             std::optional<fs::FileStat>* seen = nullptr);

// Of a property list whose top level is a dictionary, the members named in `keys` (plain ASCII),
// converted; refused exactly when readPlistDictionary would refuse the file. For readers that want
// a few members of a large file.
struct PlistSelection {
    PlistDict members;
    std::size_t memberCount = 0;  // members of the file's dictionary, asked for or not
};
std::optional<PlistSelection> readPlistMembers(const fs::OpenFolder& folder, const std::string& relative,
                                               std::span<const std::string_view> keys,
                                               std::optional<fs::FileStat>* seen = nullptr);

enum class PlistFormat { xml, binary };
std::string serializePlist(const PlistValue& value, PlistFormat format);

}  // namespace sorvana::platform
