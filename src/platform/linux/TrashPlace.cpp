/*
 * Ties an item in the Trash's files folder to its record in the info folder, and writes that
 * record's text. Both paths grow from the configured home folder, and the two sides are matched by
 * name alone.
 */
#include "platform/TrashPlace.h"

#include <unistd.h>

#include <ctime>

#include "platform/PathText.h"
#include "platform/SystemRoot.h"

namespace sorvana::platform::trash {

namespace {

std::string trashFolder() {
    return homeDirectory() + "/.local/share/Trash";
}

// RFC 2396 escaping, as the records want it; slashes stay.
std::string percentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that the shift below stays within 0 to 15: "é" in UTF-8 is C3
    // A9 and becomes "%C3%A9", a blank "%20".
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string itemsFolder() {
    return trashFolder() + "/files";
}

std::optional<std::string> recordOf(const std::string& trashedItem) {
    // Only direct children of the files folder have a record; for anything deeper or elsewhere
    // there is no value, and dropRecord then removes nothing.
    if (std::string(platform::path::parent(trashedItem)) != itemsFolder()) return std::nullopt;
    return trashFolder() + "/info/" + std::string(platform::path::lastComponent(trashedItem)) + ".trashinfo";
}

void dropRecord(const std::string& trashedItem) {
    if (std::optional<std::string> record = recordOf(trashedItem)) ::unlink(record->c_str());
}

std::string recordText(const std::string& original, std::chrono::system_clock::time_point when) {
    const std::time_t now = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 19 characters and a closing zero, as in "2024-03-05T09:07:02": local time,
    // without an offset.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncoded(original) + "\nDeletionDate=" + stamp + "\n";
}

}  // namespace sorvana::platform::trash
