/*
 * Derives from a home folder where a Trash keeps its items and records, and composes the text of a
 * freedesktop record. The free functions ask systemPlace() anew at each call and pass the work to
 * the Place it returns. Paths are put together as text; only dropRecord changes the disk.
 */
#include "platform/TrashPlace.h"

#include <unistd.h>

#include <ctime>

#include "platform/PathText.h"

namespace sorvana::platform::trash {
namespace {

// RFC 2396 escaping, as the records want it; slashes stay.
std::string percentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a byte above 127 would otherwise be negative and index before `hex`. A
    // space becomes %20, and "é" in UTF-8 becomes %C3%A9.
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

std::optional<std::string> Place::recordOf(const std::string& trashedItem) const {
    // The folders are compared as text, so something deeper inside a trashed folder has no record.
    if (!records || std::string(path::parent(trashedItem)) != items) return std::nullopt;
    return *records + "/" + std::string(path::lastComponent(trashedItem)) + ".trashinfo";
}

void Place::dropRecord(const std::string& trashedItem) const {
    // The result of unlink is ignored: a record already gone is no failure.
    if (std::optional<std::string> record = recordOf(trashedItem)) ::unlink(record->c_str());
}

Place macPlace(const std::string& home) {
    return {home + "/.Trash", std::nullopt};
}

Place freedesktopPlace(const std::string& home) {
    const std::string trash = home + "/.local/share/Trash";
    return {trash + "/files", trash + "/info"};
}

std::string itemsFolder() {
    return systemPlace().items;
}

std::optional<std::string> recordOf(const std::string& trashedItem) {
    return systemPlace().recordOf(trashedItem);
}

void dropRecord(const std::string& trashedItem) {
    systemPlace().dropRecord(trashedItem);
}

std::string recordText(const std::string& original, std::chrono::system_clock::time_point when) {
    const std::time_t now = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 19 characters and its terminator.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncoded(original) + "\nDeletionDate=" + stamp + "\n";
}

}  // namespace sorvana::platform::trash
