#pragma once
// Where a Trash keeps what it holds, for the administrator's script (which cannot call the
// platform's Trash) and for undo (which takes an item out again). The Mac's and the freedesktop
// one are both here on every OS; the free functions below mean the system's.
#include <chrono>
#include <optional>
#include <string>

namespace sorvana::platform::trash {

// One Trash on disk: the folder whose children are the trashed items, and the folder of the
// records beside them when the Trash keeps any.
struct Place {
    std::string items;
    std::optional<std::string> records;

    // The record of an item directly in `items`; no value when the Trash keeps none, or the item
    // lies elsewhere.
    std::optional<std::string> recordOf(const std::string& trashedItem) const;
    // Removes that record: only the Trash's note, never an item.
    void dropRecord(const std::string& trashedItem) const;
    bool operator==(const Place&) const = default;
};

// The Mac's: <home>/.Trash, which keeps no record a program writes.
Place macPlace(const std::string& home);

// The freedesktop.org Trash: <home>/.local/share/Trash/files, each item's record in
// info/<name>.trashinfo.
Place freedesktopPlace(const std::string& home);

// The system's in the configured home: the Mac's on a Mac, the freedesktop one elsewhere.
Place systemPlace();

// systemPlace()'s folder of items.
std::string itemsFolder();

// systemPlace()'s record beside a trashed item (a freedesktop .trashinfo); no value on a Mac.
std::optional<std::string> recordOf(const std::string& trashedItem);

// Removes the record of an item that was taken out of the system's Trash.
void dropRecord(const std::string& trashedItem);

// A freedesktop record's text for an item trashed from `original` at `when` (local time, to the
// second).
std::string recordText(const std::string& original,
                       std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace sorvana::platform::trash
