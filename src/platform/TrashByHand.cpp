#include "platform/TrashByHand.h"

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

// How many items of one name a Trash takes before it counts as full.
constexpr int maxNumber = 10000;

std::string errorText(int err) {
    return std::generic_category().message(err);
}

std::string inQuotes(const std::string& path) {
    return "“" + path + "”";
}

// "Name", "Name 2", "Name 3", ...; the number goes before the extension so bundles keep theirs.
std::string candidateName(const std::string& name, int number) {
    return fittedName(name, number == 1 ? std::string() : " " + std::to_string(number), kTrashNameMax);
}

Outcome<void> ensureFolder(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0) return {};
    int err = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Failure{err, "Cannot create the Trash folder " + inQuotes(path) + ": " + errorText(err),
                   FailureKind::cannotCreateFolder, path};
}

// A Trash folder that is a link, or lies behind one, would take the item somewhere else: the way is
// looked at on open folders before anything is made in it, and again once every folder is there.
Outcome<void> noLinkOnTheWay(const std::string& outer, const std::vector<std::string>& trashFolders,
                             bool missingTail) {
    for (const std::string& folder : trashFolders) {
        Outcome<void> way = reachedThroughRealFolders(outer, folder, missingTail);
        if (way || way.failure().kind != FailureKind::notAFolder) continue;
        const Failure& f = way.failure();
        return Failure{ENOTDIR, "The Trash folder " + inQuotes(f.subject) + " is not a real folder",
                       FailureKind::cannotCreateFolder, f.subject};
    }
    return {};
}

// A Trash is private to its owner; what holds it is made as any folder would be.
Outcome<void> ensureTrashFolders(const std::string& outer, const std::vector<std::string>& trashFolders) {
    if (Outcome<void> made = createDirectory(outer); !made) return made.failure();
    if (Outcome<void> way = noLinkOnTheWay(outer, trashFolders, true); !way) return way;
    for (const std::string& folder : trashFolders) {
        if (Outcome<void> made = ensureFolder(folder, 0700); !made) return made.failure();
    }
    return noLinkOnTheWay(outer, trashFolders, false);
}

// A failed move of `path` to `destination` in a Trash, as the Trash's failure.
Failure trashFailure(Failure f, const std::string& path, const std::string& destination) {
    // The whole item is in the Trash; only part of the original stayed behind.
    if (f.kind == FailureKind::originalRemains) {
        f.subject = destination;
        return f;
    }
    f.message = "Cannot move " + inQuotes(path) + " to the Trash: " + f.message;
    // An administrator may still trash what this user cannot remove: the kind says so above.
    if (f.kind == FailureKind::cannotRemoveOriginal) {
        f.subject = path;
        return f;
    }
    return Failure{f.code, f.message, FailureKind::cannotTrash, path};
}

// Trust only what the disk shows: the item must have left its place for the Trash.
Outcome<std::string> leftForTheTrash(const std::string& original, const std::string& path,
                                     const std::string& destination) {
    if (exists(original) || !exists(destination))
        return Failure{EIO, inQuotes(path) + " did not leave its place for the Trash",
                       FailureKind::stayedInPlace, path};
    return destination;
}

Failure notFound(const std::string& path) {
    return Failure{ENOENT, inQuotes(path) + " does not exist", FailureKind::notFound, path};
}

Failure full(const std::string& name) {
    return Failure{EEXIST, "The Trash holds too many items named " + inQuotes(name), FailureKind::trashFull,
                   name};
}

// An info file whose item never arrived in files/ (a run cut short between the two) keeps its name
// taken, and every later item of that name would become "NAME 2". Ten minutes leave room for a
// trasher still copying from another volume; one of ours doing so right now is seen by its staging
// folder, and then nothing is touched.
void removeOrphanInfo(const trash::Place& place) {
    constexpr std::string_view suffix = ".trashinfo";
    constexpr std::time_t tenMinutes = 10 * 60;
    if (detail::hasLiveStaging(place.items)) return;
    DIR* d = opendir(place.records->c_str());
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
        const std::string infoPath = *place.records + "/" + name;
        const std::string item = place.items + "/" + name.substr(0, name.size() - suffix.size());
        struct stat st {};
        if (lstat(item.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (lstat(infoPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < tenMinutes)
            continue;
        unlink(infoPath.c_str());
    }
}

Outcome<trash::Place> prepareFreedesktopTrash() {
    trash::Place place = trash::freedesktopPlace(homeDirectory());
    const std::string trash(path::parent(place.items));
    if (Outcome<void> made =
            ensureTrashFolders(std::string(path::parent(trash)), {trash, place.items, *place.records});
        !made)
        return made.failure();
    // What a trasher killed while copying from another volume left in files/ goes first, so that
    // its info files count as orphans only when nobody is still staging.
    detail::removeStaleStaging(place.items);
    removeOrphanInfo(place);
    return place;
}

struct Reservation {
    std::string name;      // the item's name inside files/
    std::string infoPath;  // its .trashinfo, created exclusively
};

// The info file is created first and exclusively: it is what claims the name among concurrent trashers.
// `shown` is the item as the caller named it, for failures.
Outcome<Reservation> reserveName(const trash::Place& place, const std::string& original,
                                 const std::string& shown) {
    std::string name = std::string(path::lastComponent(original));
    const std::string content = trash::recordText(original);
    for (int number = 1; number < maxNumber; ++number) {
        Reservation r{candidateName(name, number), {}};
        r.infoPath = *place.records + "/" + r.name + ".trashinfo";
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
        if (exists(place.items + "/" + r.name)) {  // left over by another program
            unlink(r.infoPath.c_str());
            continue;
        }
        return r;
    }
    return full(name);
}

}  // namespace

std::string fittedName(const std::string& name, const std::string& insert, std::size_t maxBytes) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    std::string stem = name.substr(0, dot);
    std::string extension = name.substr(dot);
    // An extension too long to leave room for anything is cut like the rest.
    if (extension.size() + insert.size() >= maxBytes) {
        stem = name;
        extension.clear();
    }
    const std::size_t room =
        maxBytes > insert.size() + extension.size() ? maxBytes - insert.size() - extension.size() : 0;
    if (stem.size() > room) {
        std::size_t cut = room;
        // Never inside a character: UTF-8 continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem + insert + extension;
}

Outcome<std::string> moveToFreedesktopTrash(const std::string& path) {
    const std::string original = path::absolute(path);
    if (!exists(original)) return notFound(path);
    Outcome<trash::Place> place = prepareFreedesktopTrash();
    if (!place) return place.failure();
    Outcome<Reservation> reserved = reserveName(*place, original, path);
    if (!reserved) return reserved.failure();
    const std::string destination = place->items + "/" + reserved->name;
    if (Outcome<void> moved = move(original, destination); !moved) {
        // The whole item is in the Trash, so its info stays.
        if (moved.failure().kind != FailureKind::originalRemains) unlink(reserved->infoPath.c_str());
        return trashFailure(moved.failure(), path, destination);
    }
    return leftForTheTrash(original, path, destination);
}

Outcome<std::string> moveToMacTrashByHand(const std::string& path) {
    const std::string original = path::absolute(path);
    if (!exists(original)) return notFound(path);
    const std::string home = homeDirectory();
    const std::string folder = trash::macPlace(home).items;
    if (Outcome<void> made = ensureTrashFolders(home, {folder}); !made) return made.failure();
    const std::string name(path::lastComponent(original));
    for (int number = 1; number < maxNumber; ++number) {
        const std::string destination = folder + "/" + candidateName(name, number);
        if (exists(destination)) continue;
        Outcome<void> moved = move(original, destination);
        // Another program took the name since it was looked at.
        if (!moved && moved.failure().kind == FailureKind::alreadyExists) continue;
        if (!moved) return trashFailure(moved.failure(), path, destination);
        return leftForTheTrash(original, path, destination);
    }
    return full(name);
}

Outcome<std::string> moveToMacTrash(const std::string& path, const SystemTrash& systemTrash) {
    return homeIsTheUsersOwn() ? systemTrash(path) : moveToMacTrashByHand(path);
}

}  // namespace sorvana::platform::fs
