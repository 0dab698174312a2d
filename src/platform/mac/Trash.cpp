// The Finder's Trash through Qt, which asks the Foundation file manager to trash the item. Every
// volume has a Trash of its own, so trashing is a rename and never leaves an item split in two.
// The file manager knows only the real user's home: a configured one gets its Trash by hand.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>

#include "platform/FileSystem.h"
#include "platform/TrashByHand.h"

namespace sorvana::platform::fs {
namespace {

Outcome<std::string> moveToFinderTrash(const std::string& path) {
    const std::string shown = "“" + path + "”";
    if (!exists(path)) return Failure{ENOENT, shown + " does not exist", FailureKind::notFound, path};
    QString inTrash;
    // Qt gives no reason, and a made-up one would mislead: code 0 says none.
    if (!QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)), &inTrash))
        return Failure{0, "Cannot move " + shown + " to the Trash", FailureKind::cannotTrash, path};
    // Trust only what the disk shows: the item must have left its place.
    std::string destination = QFile::encodeName(inTrash).toStdString();
    if (exists(path) || destination.empty() || !exists(destination))
        return Failure{EIO, shown + " did not leave its place for the Trash", FailureKind::stayedInPlace,
                       path};
    return destination;
}

}  // namespace

Outcome<std::string> moveToTrash(const std::string& path) {
    return moveToMacTrash(path, &moveToFinderTrash);
}

}  // namespace sorvana::platform::fs
