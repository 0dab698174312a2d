// The freedesktop.org Trash of the configured home folder, written by hand: QFile::moveToTrash follows
// $HOME rather than the configured home, and Qt 6.4 reports success without moving anything when
// ~/.local/share is missing.
#include "platform/FileSystem.h"
#include "platform/TrashByHand.h"

namespace sorvana::platform::fs {

Outcome<std::string> moveToTrash(const std::string& path) {
    return moveToFreedesktopTrash(path);
}

}  // namespace sorvana::platform::fs
