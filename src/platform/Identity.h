#pragma once
// What makes an item on disk itself, as lstat sees it: a bundle replaced by a link or by another
// folder since it was read no longer matches, and neither does a file written over since.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvana::platform::fs {

struct ItemIdentity {
    enum class Type : std::uint8_t { file, folder, link, other };

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Type type = Type::other;
    // Files only: a file keeps its inode when written over, not its size or modification time.
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    // When the item was made, where the file system keeps it (0 where it does not): a file system
    // hands a freed inode to the next item made, often at once, and then only this tells them apart.
    std::int64_t bornNs = 0;

    bool operator==(const ItemIdentity&) const = default;
    // Same device, inode and type, and the same birth where both sides know one: the item the scan
    // saw, whatever happened inside it since.
    bool sameItem(const ItemIdentity& other) const {
        return device == other.device && inode == other.inode && type == other.type &&
               (bornNs == 0 || other.bornNs == 0 || bornNs == other.bornNs);
    }
};

// Who owned an item and with which permission bits: put back when an administrator restores it.
struct ItemOwner {
    std::uint32_t user = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;  // the permission bits, 07777 at most
    bool operator==(const ItemOwner&) const = default;
};

// Never follows a final link: a link is its own item. No value when nothing is there.
std::optional<ItemIdentity> identify(const std::string& path);
std::optional<ItemOwner> ownerOf(const std::string& path);

// "file", "folder", "link", "other"
const char* typeName(ItemIdentity::Type type);
std::optional<ItemIdentity::Type> typeNamed(const std::string& name);

}  // namespace sorvana::platform::fs
