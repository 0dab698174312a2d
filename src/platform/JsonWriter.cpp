/*
 * Encodes strings, objects and arrays as JSON text by direct appending, without building a tree.
 * Object fields pass through key(), which places the separator and the escaped name before the
 * value is added to the body. The array functions take elements that are already encoded, so the
 * usual path is to fill an object writer, take its str() and pass that on. Nothing checks for
 * repeated keys or malformed raw JSON.
 */
#include "platform/JsonWriter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "platform/Text.h"

namespace sorvana::platform {

std::string jsonString(std::string_view s) {
    // Names come from the disk as bytes; JSON is UTF-8 only, so what does not decode becomes U+FFFD.
    const bool ascii = platform::text::isAscii(s);
    // Pure ASCII skips the repair and its copy. The repaired string must stay alive as long as the
    // view below, which points into it.
    const std::string valid = ascii ? std::string() : platform::text::sanitizeUtf8(s);
    const std::string_view text = ascii ? s : std::string_view(valid);

    std::string out = "\"";
    auto escaped = [&](unsigned code) {
        // An escape takes six characters and the terminator one, so eight bytes suffice.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", code);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                // DEL and the C1 controls (C2 80–C2 9F) are legal raw, but escaped they cannot reach a
                // terminal when the JSON is simply shown.
                if (c < 0x20 || c == 0x7F) {
                    escaped(c);
                } else if (c == 0xC2 && i + 1 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                    escaped(static_cast<unsigned char>(text[++i]));
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

// Must be followed by exactly one value, since the next call takes a non-empty body to mean that a
// complete field precedes it.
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

// A missing value is written as null, while an empty string stays "", so readers can tell them
// apart.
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

// The text goes in unescaped, so the caller must pass one complete JSON value, such as the str()
// of another writer.
JsonObjectWriter& JsonObjectWriter::rawField(std::string_view k, std::string_view json) {
    key(k);
    body_ += json;
    return *this;
}

// The elements 1 and 2 give "[", "  1,", "  2" and "]" on four lines. Only the start of an element
// is indented, so one with line breaks keeps its own layout.
std::string jsonArray(const std::vector<std::string>& elements) {
    if (elements.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out += "  " + elements[i];
        out += i + 1 < elements.size() ? ",\n" : "\n";
    }
    return out + "]\n";
}

// The comma is written before an element, not after it, because the stream cannot know whether
// another will follow.
void JsonArrayStream::add(std::string_view element) {
    out_ << (any_ ? ",\n  " : "[\n  ") << element;
    any_ = true;
}

// With no element added the opening bracket is still unwritten, so both brackets come from here.
void JsonArrayStream::close() {
    out_ << (any_ ? "\n]\n" : "[]\n");
}

}  // namespace sorvana::platform
