#pragma once
// A JSON5 reader (JSON plus comments, trailing commas, single quotes, unquoted keys, hexadecimal,
// leading or trailing decimal points, +/-Infinity, NaN, line continuations). Malformed input,
// or nesting deeper than the limit, gives no value.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvana::platform {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue>;  // a later duplicate key wins

class JsonValue {
public:
    using Storage = std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject>;
    JsonValue() : v_(nullptr) {}
    JsonValue(std::nullptr_t) : v_(nullptr) {}
    JsonValue(bool b) : v_(b) {}
    JsonValue(double d) : v_(d) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    // Without this a string literal would silently become a boolean.
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(JsonArray a) : v_(std::move(a)) {}
    JsonValue(JsonObject o) : v_(std::move(o)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v_); }
    const bool* boolean() const { return std::get_if<bool>(&v_); }
    const double* number() const { return std::get_if<double>(&v_); }
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const JsonArray* array() const { return std::get_if<JsonArray>(&v_); }
    const JsonObject* object() const { return std::get_if<JsonObject>(&v_); }
    const JsonValue* find(const std::string& key) const;

    const Storage& storage() const { return v_; }
    bool operator==(const JsonValue&) const = default;

private:
    Storage v_;
};

inline constexpr std::size_t kJsonMaxDepth = 256;

// maxDepth counts nested arrays and objects ("[]" is depth 1). Limits above 512 act as 512, which
// keeps the recursion within a worker thread's stack.
std::optional<JsonValue> parseJson5(std::string_view text, std::size_t maxDepth = kJsonMaxDepth);

}  // namespace sorvana::platform
