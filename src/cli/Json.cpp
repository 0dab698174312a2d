/*
 * Builds JSON text by appending to strings. Each field method of the object writer goes through
 * key, which places the separator, and then appends its value, returning the writer so that calls
 * can be chained. Text is escaped by jsonString; arrays of ready-made elements are laid out by
 * jsonArray.
 */
#include "cli/Json.h"

#include <cstdio>

namespace sorvana::cli {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    // The byte must be unsigned: as a signed char, UTF-8 bytes from 0x80 up would be negative and
    // be caught by the c < 0x20 test.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

void JsonObjectWriter::key(std::string_view k) {
    if (!body_.empty()) body_ += ", ";
    body_ += jsonString(k);
    body_ += ": ";
}

JsonObjectWriter& JsonObjectWriter::field(std::string_view k, std::string_view value) {
    key(k);
    body_ += jsonString(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::field(std::string_view k, const std::optional<std::string>& value) {
    key(k);
    body_ += value ? jsonString(*value) : "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::field(std::string_view k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::field(std::string_view k, std::int64_t value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::field(std::string_view k, const std::vector<std::string>& values) {
    key(k);
    body_ += "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) body_ += ", ";
        body_ += jsonString(values[i]);
    }
    body_ += "]";
    return *this;
}

// The value is inserted unescaped, so the caller must pass complete, valid JSON.
JsonObjectWriter& JsonObjectWriter::rawField(std::string_view k, std::string_view json) {
    key(k);
    body_ += json;
    return *this;
}

// Elements must already be encoded. The result ends in a newline, even when empty.
std::string jsonArray(const std::vector<std::string>& elements) {
    if (elements.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out += "  " + elements[i];
        out += i + 1 < elements.size() ? ",\n" : "\n";
    }
    return out + "]\n";
}

}  // namespace sorvana::cli
