#pragma once
// The Trashes the application fills by hand, on every OS: the freedesktop.org Trash and the Mac's
// of the configured home. fs::moveToTrash is one of them, or on a Mac the system's own.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/Outcome.h"

namespace sorvana::platform::fs {

// The longest name a Trash item may have: its freedesktop record adds ".trashinfo" and must still
// fit a file system's 255 bytes.
inline constexpr std::size_t kTrashNameMax = 255 - 10;

// `name` with `insert` before its extension (" 2", " (stamp)"), its stem cut at a character so the
// whole takes at most `maxBytes`; the extension stays, so a bundle stays a bundle. The original
// name lives on in the record, as the freedesktop Trash allows.
std::string fittedName(const std::string& name, const std::string& insert, std::size_t maxBytes);

// Into trash::freedesktopPlace(homeDirectory()), its folders made private when missing. The item's
// .trashinfo record is created first and exclusively, which claims its name among trashers working
// at the same time; a record whose item never arrived is cleared once it is ten minutes old.
Outcome<std::string> moveToFreedesktopTrash(const std::string& path);

// Into trash::macPlace(homeDirectory()), <home>/.Trash, made private when missing, under the first
// free one of "Name", "Name 2.vst3", "Name 3.vst3", ...; the move never replaces an item and copies
// from another volume. No record: the Mac's Trash keeps none a program writes.
Outcome<std::string> moveToMacTrashByHand(const std::string& path);

// The system's own Trash, which answers where the item went.
using SystemTrash = std::function<Outcome<std::string>(const std::string& path)>;

// fs::moveToTrash on a Mac. When homeIsTheUsersOwn(), `systemTrash` (the Finder's, which only
// knows the real home): the item lands where the Finder can put it back from. In a configured home
// moveToMacTrashByHand instead, so that the item lands in the Trash undo and the administrator's
// script look in, trash::itemsFolder(), and never in the real user's.
Outcome<std::string> moveToMacTrash(const std::string& path, const SystemTrash& systemTrash);

}  // namespace sorvana::platform::fs
