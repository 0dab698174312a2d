#pragma once
// Where the user's Trash keeps what it holds, for the administrator's script (which cannot call the
// platform's Trash) and for undo (which takes an item out again).
#include <chrono>
#include <optional>
#include <string>

namespace sorvana::platform::trash {

// The folder whose children are the trashed items: ~/.Trash on a Mac; elsewhere the freedesktop
// Trash's files folder in the configured home.
std::string itemsFolder();

// The freedesktop record beside a trashed item (its .trashinfo); no value on a Mac, whose Trash
// keeps no record a program writes.
std::optional<std::string> recordOf(const std::string& trashedItem);

// Removes the record of an item that was taken out of the Trash: only the Trash's note, never an item.
void dropRecord(const std::string& trashedItem);

// A record's text for an item trashed from `original` at `when` (local time, to the second).
std::string recordText(const std::string& original,
                       std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace sorvana::platform::trash
