#pragma once
// File services: the results the inventory, related-file and file-operation layers rely on.
// Every function may be called from several threads at once; none throws.
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Outcome.h"

namespace sorvana::platform::fs {

enum class FileType { regular, directory, symlink, other };

// What changes whenever an item's content or its extended attributes change: its device and inode,
// its size, and its modification and change times to the nanosecond (the change time is the
// kernel's own, which no program can set back).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

struct FileStat {
    FileType type = FileType::other;
    std::int64_t allocatedBytes = 0;  // st_blocks * 512
    std::int64_t logicalBytes = 0;    // st_size
    // No value for a date the clock cannot hold (past 2262 where it counts nanoseconds).
    std::optional<std::chrono::system_clock::time_point> modified;
    FileStamp stamp;
};

// What makes an item itself, whichever path leads to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The last component of a path ("/a/b.vst3" -> "b.vst3"); the whole text when it has no slash.
std::string lastPathComponent(std::string_view path);

// lstat: never follows a final symbolic link.
std::optional<FileStat> stat(const std::string& path);
// fstat of a descriptor the caller holds open.
std::optional<FileStat> statOpen(int fd);

bool exists(const std::string& path);                // any item, links included (lstat)
bool existsFollowingLinks(const std::string& path);  // a link counts only if its target exists
// Something the user could act on is there: an item, or a link that leads to one. A link to nothing
// (its drive unplugged, its target gone, a loop) is not; one that passes through a folder the caller
// may not enter is, since its target is there for an administrator.
bool isPresent(const std::string& path);
std::optional<bool> isDirectory(const std::string& path);  // follows links, as a Finder folder test
std::optional<bool> isSymbolicLink(const std::string& path);
// access(W_OK): whether this process may change the item (for a folder: add and remove entries).
// Missing items are not writable. Only a forecast: the real operation may still fail.
bool isWritable(const std::string& path);
// No value when missing, or for a date the clock cannot hold.
std::optional<std::chrono::system_clock::time_point> modificationDate(const std::string& path);

// The identity of the item a path leads to, links followed; no value when there is none.
std::optional<FileIdentity> identity(const std::string& path);

// A package is a folder the Finder shows as one item. A Mac answers for itself (the extensions the
// system and installed applications register, and the bundle bit); elsewhere it is a folder whose
// name ends with a known bundle extension (see packageExtensions), or any folder that holds
// Contents/Info.plist. A link is never a package.
std::optional<bool> isPackage(const std::string& path);
const std::vector<std::string>& packageExtensions();

struct EnumEntry {
    std::string path;
    std::string relative;  // to the enumerated folder ("Vendor/Synth.vst3")
    std::string name;
    int level = 0;                 // 1 for the direct children of the enumerated folder
    std::optional<FileStat> info;  // no value when the item could not be stat'ed
};

enum class Visit { proceed, skipDescendants, stop };

struct EnumOptions {
    bool skipHidden = false;  // names beginning with a dot, and on a Mac items flagged hidden
};

// Deep enumeration, parents before children, errors skipped. Links below the folder are reported
// and never followed; the folder itself may be a link (a plug-in folder moved to another drive).
// Returns false (and calls nothing) when the folder cannot be opened.
bool enumerate(const std::string& dir, const EnumOptions& options,
               const std::function<Visit(const EnumEntry&)>& visit);

// The children of a folder the Finder shows (see EnumOptions::skipHidden) as full paths, sorted by
// name; a failure when unreadable.
Outcome<std::vector<std::string>> listDirectory(const std::string& dir);

// The bytes a file or a whole folder tree occupies; links are never followed or counted at the top.
std::int64_t allocatedSize(const std::string& path);

// What one walk of an item's tree tells, so that a caller resolves no path twice.
struct TreeFacts {
    FileStat item;  // the item itself, as lstat sees it
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t allocatedBytes = 0;  // as allocatedSize
    // One per relative path asked about, in the order asked.
    enum class Presence { unknown, missing, found };
    struct Answer {
        Presence presence = Presence::unknown;
        FileStat info;  // as lstat sees it, when found
    };
    std::vector<Answer> answers;
};

// allocatedSize and a few look-ups in one walk: for each relative path asked ("Contents/Info.plist"),
// whether the walk met an item there. Missing only when every folder on the way is a real folder
// the walk listed whole; unknown when the way passes a link, or a folder it could not read, or the
// item is not a folder. No value when there is no item at `path`.
std::optional<TreeFacts> walkTree(const std::string& path, const std::vector<std::string>& asked = {});

class OpenFolder;
bool enumerate(const OpenFolder& folder, int maxLevel, const EnumOptions& options,
               const std::function<Visit(const EnumEntry&)>& visit);

// A descriptor that closes with its owner. Move-only.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A folder held open, so that what lies in it is reached by names relative to it and its own path
// is resolved once. Move-only; closes with the last owner.
class OpenFolder {
public:
    // No value when `path` is no folder, or a link (which is followed only with `followLink`), or
    // cannot be opened.
    static std::optional<OpenFolder> open(const std::string& path, bool followLink = false);
    // The same for a folder below `parent`, reached from its handle; a link in the last place of
    // `relative` is not followed.
    static std::optional<OpenFolder> openIn(const OpenFolder& parent, const std::string& relative);
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    // As readWholeFile, for a path relative to the folder.
    // `seen`, when given, takes what the open file was, when it was a regular file (also when it
    // was larger than allowed).
    std::optional<std::string> readWholeFile(const std::string& relative, std::size_t maxBytes,
                                             std::optional<FileStat>* seen = nullptr) const;
    // As walkTree of the folder's path.
    // `known`: files below the folder the caller has just looked at (one it read), by relative
    // path; where the walk meets such a file it counts it as known rather than asking again.
    TreeFacts walk(const std::vector<std::string>& asked = {},
                   const std::vector<std::pair<std::string, FileStat>>& known = {}) const;
    // A file below the folder opened for reading, never through a link in its last place, never
    // waiting (a named pipe); not ok when it cannot be opened.
    Descriptor openFile(const std::string& relative) const;
    // lstat of a path relative to the folder; no value when there is no item.
    std::optional<FileStat> statIn(const std::string& relative) const;
    // For readers of their own formats (openat); stays the folder's.
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    friend bool enumerate(const OpenFolder& folder, int maxLevel, const EnumOptions& options,
                          const std::function<Visit(const EnumEntry&)>& visit);
    OpenFolder(int fd, std::string path, TreeFacts facts)
        : fd_(fd), path_(std::move(path)), facts_(std::move(facts)) {}
    // Whether a listing must first go back to the first entry; a listing is about to start.
    bool startListing() const { return std::exchange(listed_, true); }
    int fd_ = -1;
    std::string path_;
    TreeFacts facts_;  // the folder itself, as opened
    mutable bool listed_ = false;
};

// As enumerate, for a folder held open: each folder below is read through a handle of its own and
// each entry looked at relative to it, so no path is resolved from the root again. Folders at
// `maxLevel` are reported but not entered. An entry's info always tells its type, but where the
// listing itself tells the type (most file systems) the item is not looked at, and its sizes and
// date stay empty. Returns false when the folder cannot be listed.
bool enumerate(const OpenFolder& folder, int maxLevel, const EnumOptions& options,
               const std::function<Visit(const EnumEntry&)>& visit);

// Creates the folder and all missing parents; success when it already exists as a folder.
Outcome<void> createDirectory(const std::string& path);

// Whether `folder` is reached from `within` through real folders only: each piece below `within`
// is opened from the one before without following a link and seen to be a folder on its handle,
// never by its path, so a link planted anywhere on the way is found (`within` itself may be
// reached through links). With `missingTail`, the pieces from the first missing one on may be
// missing (they are about to be made). Failures: notAFolder with the piece as subject, code ELOOP
// for a link and ENOTDIR for anything else; notFound for a missing piece; cannotCreateFolder
// (code: errno) when a piece cannot be opened; notAFolder (EINVAL) when `folder` is not below
// `within`.
Outcome<void> reachedThroughRealFolders(const std::string& within, const std::string& folder,
                                        bool missingTail = false);

// Renames within a volume; never replaces an existing destination. Across volumes the item is
// copied into a private folder beside the destination, renamed into place, and only then removed
// from its place; whatever the outcome, the item is whole in exactly one place:
// - success: at `to`;
// - cannotRemoveOriginal: this process could not remove the whole original (a folder it may not
//   change, a locked or append-only item, the parent folder read-only); checked before copying, so
//   nothing was copied and the original is untouched (an administrator can move it);
// - originalRemains: the original could be removed only in part and not put back; the whole item
//   is at `to`, which is the failure's subject, and the message names what remains at `from`. The
//   item did move: callers report it as moved, with a note;
// - any other failure: at `from`, whole (a removal that stopped part-way is put back from the copy,
//   and the copy is dropped).
Outcome<void> move(const std::string& from, const std::string& to);

// Whether everything at `part` is also at `whole`, entry for entry below them: the same type, a file
// of the same size, a link with the same target. Links are never followed. What a removal that
// stopped part-way left of an item is held by the item's complete copy.
bool holdsAllOf(const std::string& whole, const std::string& part);

// While one is alive, a move across volumes on this thread tells it where the complete copy is, once
// the copy is in place and before anything of the original is removed, so that a caller killed
// during the removal has written down which place holds the whole item. Notices nest; each is told,
// the oldest first.
class WholeCopyNotice {
public:
    explicit WholeCopyNotice(std::function<void(const std::string& copy)> tell);
    ~WholeCopyNotice();
    WholeCopyNotice(const WholeCopyNotice&) = delete;
    WholeCopyNotice& operator=(const WholeCopyNotice&) = delete;

private:
    std::function<void(const std::string& copy)> tell_;
};

// Moves the item to the user's Trash and answers where it went. The item must really have left.
Outcome<std::string> moveToTrash(const std::string& path);

// Whole-file and prefix reads. Only regular files are read: a named pipe, socket or device gives no
// value and never blocks the caller.
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// The whole file, or no value when it holds more than maxBytes (its size is checked before reading).
std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes);

// Writes via a temporary file and rename: the destination is replaced in one step or untouched.
Outcome<void> writeFileAtomically(const std::string& path, const std::string& content);

// Writes a new file that never replaces anything: the content goes to a temporary sibling, then
// into place in one step that fails with alreadyExists when any item (a file, a folder, a link,
// even one to nothing) is there by then. Nothing is left behind on failure.
Outcome<void> writeFileExclusively(const std::string& path, const std::string& content);

// Content made while it is written, never held whole: the source hands it to `put` piece by piece
// and stops once `put` answers false (a write failed). It may be asked twice, on volumes where the
// file must be written again in place.
using PutBytes = std::function<bool(std::string_view)>;
using ContentSource = std::function<void(const PutBytes& put)>;
Outcome<void> writeFileExclusivelyFrom(const std::string& path, const ContentSource& source);

}  // namespace sorvana::platform::fs
