#include "platform/Identity.h"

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
        id.modifiedNs = static_cast<std::int64_t>(m.tv_sec) * 1'000'000'000 + m.tv_nsec;
    }
    return id;
}

std::optional<ItemOwner> ownerOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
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
    for (auto t : {ItemIdentity::Type::file, ItemIdentity::Type::folder, ItemIdentity::Type::link,
                   ItemIdentity::Type::other})
        if (name == typeName(t)) return t;
    return std::nullopt;
}

}  // namespace sorvana::platform::fs
