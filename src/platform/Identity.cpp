/*
 * Turns one look at a path into a value that can be kept and compared later, and reads owner and
 * permission bits the same way. identify() fills device, inode and type for whatever it finds,
 * adds size and modification time for regular files, then asks birthOf() for the creation time.
 * typeName() and typeNamed() carry the type to a word and back. No state is kept between calls.
 */
#include "platform/Identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/StatTimes.h"

namespace sorvana::platform::fs {

namespace {

ItemIdentity::Type typeOf(mode_t mode) {
    if (S_ISREG(mode)) return ItemIdentity::Type::file;
    if (S_ISDIR(mode)) return ItemIdentity::Type::folder;
    if (S_ISLNK(mode)) return ItemIdentity::Type::link;
    return ItemIdentity::Type::other;
}

std::int64_t nanoseconds(std::int64_t seconds, std::int64_t nanos) {
    return seconds * 1'000'000'000 + nanos;
}

// The birth time of what lstat saw, 0 where the file system keeps none. Linux reads it apart from
// lstat: another inode by then is another item, whose birth is not taken.
std::int64_t birthOf([[maybe_unused]] const std::string& path, [[maybe_unused]] const struct stat& st) {
#if defined(__APPLE__)
    return nanoseconds(st.st_birthtimespec.tv_sec, st.st_birthtimespec.tv_nsec);
#elif defined(__linux__) && defined(STATX_BTIME)
    struct statx sx {};
    // A failure here counts as an unknown birth, so identify() still answers and sameItem() leaves
    // the birth out of its comparison.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) != 0) return 0;
    // statx can succeed without filling in the birth time; the mask tells whether it did.
    if ((sx.stx_mask & STATX_BTIME) == 0 || sx.stx_ino != static_cast<std::uint64_t>(st.st_ino)) return 0;
    return nanoseconds(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
#else
    return 0;
#endif
}

}  // namespace

std::optional<ItemIdentity> identify(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    ItemIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.type = typeOf(st.st_mode);
    if (id.type == ItemIdentity::Type::file) {
        id.size = static_cast<std::int64_t>(st.st_size);
        const timespec& m = fs::modificationTime(st);
        id.modifiedNs = nanoseconds(m.tv_sec, m.tv_nsec);
    }
    id.bornNs = birthOf(path, st);
    return id;
}

std::optional<ItemOwner> ownerOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    // 07777 keeps set-uid, set-gid and sticky beside the rwx bits and drops the file type: 0100755
    // becomes 0755.
    return ItemOwner{static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid),
                     static_cast<std::uint32_t>(st.st_mode & 07777)};
}

const char* typeName(ItemIdentity::Type type) {
    switch (type) {
        case ItemIdentity::Type::file:
            return "file";
        case ItemIdentity::Type::folder:
            return "folder";
        case ItemIdentity::Type::link:
            return "link";
        case ItemIdentity::Type::other:
            return "other";
    }
    return "other";
}

std::optional<ItemIdentity::Type> typeNamed(const std::string& name) {
    // Compares against typeName(), so both directions share one spelling. A type added to the enum
    // must join this list too, or its name would not be read back.
    for (auto t : {ItemIdentity::Type::file, ItemIdentity::Type::folder, ItemIdentity::Type::link,
                   ItemIdentity::Type::other})
        if (name == typeName(t)) return t;
    return std::nullopt;
}

}  // namespace sorvana::platform::fs
