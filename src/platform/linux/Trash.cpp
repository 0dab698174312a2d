// The freedesktop.org Trash of the configured home folder, written by hand: QFile::moveToTrash follows
// $HOME rather than the configured home, and Qt 6.4 reports success without moving anything when
// ~/.local/share is missing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/MoveAcross.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/TrashPlace.h"

namespace sorvana::platform::fs {
namespace {

std::string errorText(int err) {
    return std::generic_category().message(err);
}

std::string inQuotes(const std::string& path) {
    return "“" + path + "”";
}

// "Name", "Name 2", "Name 3", ...; the number goes before the extension so bundles keep theirs.
std::string candidateName(const std::string& name, int number) {
    if (number == 1) return name;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + " " + std::to_string(number);
    return name.substr(0, dot) + " " + std::to_string(number) + name.substr(dot);
}

Outcome<void> ensureFolder(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0) return {};
    int err = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Failure{err, "Cannot create the Trash folder " + inQuotes(path) + ": " + errorText(err),
                   FailureKind::cannotCreateFolder, path};
}

struct TrashFolders {
    std::string files;
    std::string info;
};

// An info file whose item never arrived in files/ (a run cut short between the two) keeps its name
// taken, and every later item of that name would become "NAME 2". Ten minutes leave room for a
// trasher still copying from another volume; one of ours doing so right now is seen by its staging
// folder, and then nothing is touched.
void removeOrphanInfo(const TrashFolders& folders) {
    constexpr std::string_view suffix = ".trashinfo";
    constexpr std::time_t tenMinutes = 10 * 60;
    if (detail::hasLiveStaging(folders.files)) return;
    DIR* d = opendir(folders.info.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            names.emplace_back(name);
    }
    closedir(d);
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        const std::string infoPath = folders.info + "/" + name;
        const std::string item = folders.files + "/" + name.substr(0, name.size() - suffix.size());
        struct stat st {};
        if (lstat(item.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (lstat(infoPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < tenMinutes)
            continue;
        unlink(infoPath.c_str());
    }
}

Outcome<TrashFolders> prepareTrash() {
    std::string share = homeDirectory() + "/.local/share";
    if (Outcome<void> made = createDirectory(share); !made) return made.failure();
    std::string trash = share + "/Trash";
    TrashFolders folders{trash + "/files", trash + "/info"};
    for (const std::string& folder : {trash, folders.files, folders.info}) {
        if (Outcome<void> made = ensureFolder(folder, 0700); !made) return made.failure();
    }
    removeOrphanInfo(folders);
    return folders;
}

struct Reservation {
    std::string name;      // the item's name inside files/
    std::string infoPath;  // its .trashinfo, created exclusively
};

// The info file is created first and exclusively: it is what claims the name among concurrent trashers.
// `shown` is the item as the caller named it, for failures.
Outcome<Reservation> reserveName(const TrashFolders& folders, const std::string& original,
                                 const std::string& shown) {
    std::string name = std::string(platform::path::lastComponent(original));
    const std::string content = platform::trash::recordText(original);
    for (int number = 1; number < 10000; ++number) {
        Reservation r{candidateName(name, number), {}};
        r.infoPath = folders.info + "/" + r.name + ".trashinfo";
        int fd = open(r.infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            const int err = errno;
            return Failure{err, "Cannot write to the Trash: " + errorText(err), FailureKind::cannotTrash,
                           shown};
        }
        bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        bool synced = written && fsync(fd) == 0;
        close(fd);
        if (!synced) {
            int err = written ? errno : EIO;
            unlink(r.infoPath.c_str());
            return Failure{err, "Cannot write to the Trash: " + errorText(err), FailureKind::cannotTrash,
                           shown};
        }
        if (exists(folders.files + "/" + r.name)) {  // left over by another program
            unlink(r.infoPath.c_str());
            continue;
        }
        return r;
    }
    return Failure{EEXIST, "The Trash holds too many items named " + inQuotes(name), FailureKind::trashFull,
                   name};
}

}  // namespace

Outcome<std::string> moveToTrash(const std::string& path) {
    std::string original = platform::path::absolute(path);
    if (!exists(original))
        return Failure{ENOENT, inQuotes(path) + " does not exist", FailureKind::notFound, path};
    Outcome<TrashFolders> folders = prepareTrash();
    if (!folders) return folders.failure();
    Outcome<Reservation> reserved = reserveName(*folders, original, path);
    if (!reserved) return reserved.failure();
    std::string destination = folders->files + "/" + reserved->name;

    if (Outcome<void> moved = move(original, destination); !moved) {
        Failure f = moved.failure();
        // The whole item is in the Trash, so its info stays; only part of the original stayed behind.
        if (f.kind == FailureKind::originalRemains) {
            f.subject = destination;
            return f;
        }
        unlink(reserved->infoPath.c_str());
        f.message = "Cannot move " + inQuotes(path) + " to the Trash: " + f.message;
        // An administrator may still trash what this user cannot remove: the kind says so above.
        if (f.kind == FailureKind::cannotRemoveOriginal) {
            f.subject = path;
            return f;
        }
        return Failure{f.code, f.message, FailureKind::cannotTrash, path};
    }
    if (exists(original) || !exists(destination)) {
        return Failure{EIO, inQuotes(path) + " did not leave its place for the Trash",
                       FailureKind::stayedInPlace, path};
    }
    return destination;
}

}  // namespace sorvana::platform::fs
