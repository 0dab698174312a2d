#pragma once
// A small JSON writer that keeps keys in the order they are written (record field order).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::platform {

// A JSON string literal. Always valid UTF-8 (what does not decode becomes U+FFFD); every control
// character, DEL and C1 included, is escaped.
std::string jsonString(std::string_view s);

class JsonObjectWriter {
public:
    JsonObjectWriter& field(std::string_view key, std::string_view value);
    JsonObjectWriter& field(std::string_view key, const char* value) {
        return field(key, std::string_view(value));
    }
    JsonObjectWriter& field(std::string_view key, const std::string& value) {
        return field(key, std::string_view(value));
    }
    JsonObjectWriter& field(std::string_view key, const std::optional<std::string>& value);
    JsonObjectWriter& field(std::string_view key, bool value);
    JsonObjectWriter& field(std::string_view key, std::int64_t value);
    JsonObjectWriter& field(std::string_view key, const std::vector<std::string>& values);
    JsonObjectWriter& rawField(std::string_view key, std::string_view json);
    std::string str() const { return "{" + body_ + "}"; }

private:
    void key(std::string_view k);
    std::string body_;
};

// Joins already-encoded JSON values into a pretty array, one element per line.
std::string jsonArray(const std::vector<std::string>& elements);

// The same layout as jsonArray, written to the stream one element at a time, so that a long list
// is never held whole in memory. close() ends the array; an array never closed is cut off.
class JsonArrayStream {
public:
    explicit JsonArrayStream(std::ostream& out) : out_(out) {}
    void add(std::string_view element);
    void close();

private:
    std::ostream& out_;
    bool any_ = false;
};

}  // namespace sorvana::platform
