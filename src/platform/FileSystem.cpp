#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#include "platform/MoveAcross.h"
#include "platform/PathText.h"
#include "platform/StatTimes.h"
#include "platform/Text.h"

#if defined(__APPLE__)
#include <copyfile.h>
#include <stdio.h>  // renamex_np

#include "platform/mac/Package.h"
#else
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace sorvana::platform::fs {
namespace {

std::string errorText(int err) {
    return std::generic_category().message(err);
}

// The English message stays for logs; kind and subject let the layers above say it in the user's words.
Failure failure(int err, const std::string& what, FailureKind kind, const std::string& subject) {
    return Failure{err, what + ": " + errorText(err), kind, subject};
}

std::string inQuotes(const std::string& path) {
    return "“" + path + "”";
}

// "/a/b/" names b, as "/a/b" does; "/" stays itself.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string baseName(const std::string& path) {
    return std::string(platform::path::lastComponent(withoutTrailingSlashes(path)));
}

// The folder to create siblings in: "." for a bare name.
std::string parentOf(const std::string& path) {
    std::string_view parent = platform::path::parent(withoutTrailingSlashes(path));
    return parent.empty() ? "." : std::string(parent);
}

std::string joined(const std::string& dir, const std::string& name) {
    return path::joined(dir, name);
}

// What the Finder hides: a name with a leading dot, and on a Mac whatever carries the hidden flag.
bool isHidden(const char* name, const struct stat* st) {
    if (name[0] == '.') return true;
#if defined(__APPLE__)
    if (st && (st->st_flags & UF_HIDDEN)) return true;
#else
    (void)st;
#endif
    return false;
}

// The flag is only on the item itself, so only a Mac pays for looking at it.
bool isHiddenChild(const std::string& dir, const char* name) {
    if (isHidden(name, nullptr)) return true;
#if defined(__APPLE__)
    struct stat st {};
    return lstat(joined(dir, name).c_str(), &st) == 0 && isHidden(name, &st);
#else
    (void)dir;
    return false;
#endif
}

// File times run far past the clock's range where it counts nanoseconds (1677 to 2262); converted
// blindly, a date in 2300 wraps round to 1715.
std::optional<std::chrono::system_clock::time_point> clockTime(const timespec& ts) {
    using namespace std::chrono;
    using Duration = system_clock::duration;
    // Whole seconds strictly inside the range leave room for the fraction.
    constexpr auto maxSeconds = duration_cast<seconds>(Duration::max()).count();
    constexpr auto minSeconds = duration_cast<seconds>(Duration::min()).count();
    if (ts.tv_sec >= maxSeconds || ts.tv_sec <= minSeconds) return std::nullopt;
    return system_clock::time_point(duration_cast<Duration>(seconds(ts.tv_sec)) +
                                    duration_cast<Duration>(nanoseconds(ts.tv_nsec)));
}

std::optional<std::chrono::system_clock::time_point> modifiedTime(const struct stat& st) {
    return clockTime(modificationTime(st));
}

FileStat toFileStat(const struct stat& st) {
    FileStat info;
    if (S_ISREG(st.st_mode)) {
        info.type = FileType::regular;
    } else if (S_ISDIR(st.st_mode)) {
        info.type = FileType::directory;
    } else if (S_ISLNK(st.st_mode)) {
        info.type = FileType::symlink;
    } else {
        info.type = FileType::other;
    }
    info.allocatedBytes = static_cast<std::int64_t>(st.st_blocks) * 512;
    info.logicalBytes = static_cast<std::int64_t>(st.st_size);
    info.modified = modifiedTime(st);
    const timespec& m = modificationTime(st);
    const timespec& c = changeTime(st);
    // Wrapping past 2262 only makes two stamps differ less often; they are compared, never read.
    auto ns = [](const timespec& t) {
        return std::int64_t(std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec));
    };
    info.stamp = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), ns(m), ns(c)};
    return info;
}

int byName(const FTSENT** a, const FTSENT** b) {
    return std::strcmp((*a)->fts_name, (*b)->fts_name);
}

// Closes the fts stream on every way out.
class FtsStream {
public:
    FtsStream(const std::string& root, int options, int (*compar)(const FTSENT**, const FTSENT**)) {
        std::string copy = root;
        char* paths[] = {copy.data(), nullptr};
        fts_ = fts_open(paths, options, compar);
    }
    ~FtsStream() {
        if (fts_) fts_close(fts_);
    }
    FtsStream(const FtsStream&) = delete;
    FtsStream& operator=(const FtsStream&) = delete;

    FTS* get() const { return fts_; }

private:
    FTS* fts_ = nullptr;
};

// --- moving ------------------------------------------------------------------------------------------

enum class RenameResult { done, unsupported, failed };

// Renames without ever replacing the destination; errno carries the reason on failure.
RenameResult renameNoReplace(const std::string& from, const std::string& to) {
#if defined(__APPLE__)
    if (renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return RenameResult::done;
    if (errno == ENOTSUP || errno == EINVAL) return RenameResult::unsupported;
#else
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameResult::done;
    if (errno == EINVAL || errno == ENOSYS) return RenameResult::unsupported;
#endif
    return RenameResult::failed;
}

// For volumes that cannot rename exclusively: a check then a plain rename (a small race remains).
bool renameChecked(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

bool renameExclusive(const std::string& from, const std::string& to) {
    switch (renameNoReplace(from, to)) {
        case RenameResult::done:
            return true;
        case RenameResult::unsupported:
            return renameChecked(from, to);
        case RenameResult::failed:
            break;
    }
    return false;
}

// The names in a folder, "." and ".." aside; no value when it cannot be read.
std::optional<std::vector<std::string>> childNames(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

// Removes a tree this process made (a staging folder, its own copy). The copy carries the
// original's modes, so a read-only folder in it is opened up first to let its children go.
bool removeOwnTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    bool ok = true;
    if (auto names = childNames(path)) {
        for (const std::string& name : *names) ok = removeOwnTree(joined(path, name)) && ok;
    } else {
        ok = false;
    }
    return rmdir(path.c_str()) == 0 && ok;
}

// Removes the original once its copy is in place. It stops at the first item that will not go, so
// that as little as possible has to be put back.
Outcome<void> removeOriginal(const std::string& path) {
    auto refused = [&](const std::string& what) {
        const int err = errno;
        return failure(err, "Cannot remove " + inQuotes(what), FailureKind::cannotMove, what);
    };
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Outcome<void>() : refused(path);
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? Outcome<void>() : refused(path);
    std::optional<std::vector<std::string>> names = childNames(path);
    if (!names) return refused(path);
    for (const std::string& name : *names)
        if (Outcome<void> removed = removeOriginal(joined(path, name)); !removed) return removed;
    return rmdir(path.c_str()) == 0 ? Outcome<void>() : refused(path);
}

// Flags that keep even the owner (on Linux even root) from removing an item, or a folder's entries.
bool lockedByFlags(const std::string& path, const struct stat& st) {
#if defined(__APPLE__)
    (void)path;
    return (st.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE | UF_APPEND | SF_APPEND)) != 0;
#else
    // Only files and folders carry them, and opening anything else (a device) may do something.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // an unreadable item stops the copy instead
    int flags = 0;
    // A file system without these flags does not answer, and nothing is locked there.
    const bool locked =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(fd);
    return locked;
#endif
}

// In a sticky folder (/Users/Shared, /tmp) only the owner of an entry or of the folder removes it.
bool stickyBlocks(const struct stat& folder, const struct stat& entry) {
    const uid_t me = geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && me != 0 && me != folder.st_uid && me != entry.st_uid;
}

// Looks through the whole item before anything is copied: once the copy is in place, an original
// that can be removed only in part would leave the item split between two places.
Outcome<void> checkRemovable(const std::string& item) {
    auto blocked = [&](int err, const std::string& what) {
        const std::string where = what == item ? "" : ": " + inQuotes(what) + " cannot be changed";
        return Failure{err,
                       "Cannot remove " + inQuotes(item) + " from its place" + where + ": " + errorText(err),
                       FailureKind::cannotRemoveOriginal, item};
    };
    const std::string parent = parentOf(item);
    struct stat holder {};
    if (::stat(parent.c_str(), &holder) != 0 || access(parent.c_str(), W_OK | X_OK) != 0)
        return blocked(errno, parent);
    if (lockedByFlags(parent, holder)) return blocked(EPERM, parent);

    FtsStream stream(item, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!stream.get()) return blocked(errno, item);
    while (FTSENT* entry = fts_read(stream.get())) {
        if (entry->fts_info == FTS_DP) continue;
        if (entry->fts_info == FTS_DNR || entry->fts_info == FTS_ERR || entry->fts_info == FTS_NS)
            return blocked(entry->fts_errno, entry->fts_path);
        const struct stat& st = *entry->fts_statp;
        const struct stat& folder = entry->fts_level == 0 ? holder : *entry->fts_parent->fts_statp;
        if (stickyBlocks(folder, st) || lockedByFlags(entry->fts_path, st))
            return blocked(EPERM, entry->fts_path);
        // Emptying a folder takes reading, entering and changing it.
        if (entry->fts_info == FTS_D && access(entry->fts_path, R_OK | W_OK | X_OK) != 0)
            return blocked(errno, entry->fts_path);
    }
    return {};
}

void copyTimes(int dirFd, const std::string& path, const struct stat& st, int flags) {
    const timespec times[2] = {accessTime(st), modificationTime(st)};
    utimensat(dirFd, path.c_str(), times, flags);
}

void copyOwner(const std::string& path, const struct stat& st) {
    // Only root may give files away; an ordinary user's copy simply belongs to the user.
    if (geteuid() != 0) return;
    if (lchown(path.c_str(), st.st_uid, st.st_gid) != 0) return;  // best effort: the data is what counts
}

// Unused on a Mac, which copies with copyfile (see moveAcrossVolumes).
[[maybe_unused]] Outcome<void> copyItem(const std::string& from, const std::string& to);

Outcome<void> writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure{errno, errorText(errno)};
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// The source's pieces gathered into large writes.
Outcome<void> writeFrom(int fd, const ContentSource& source) {
    constexpr std::size_t kChunk = 64 * 1024;
    Outcome<void> result;
    std::string pending;
    pending.reserve(kChunk);
    source([&](std::string_view bytes) {
        if (!result) return false;
        pending.append(bytes);
        if (pending.size() >= kChunk) {
            result = writeAll(fd, pending.data(), pending.size());
            pending.clear();
        }
        return result.ok();
    });
    if (result && !pending.empty()) result = writeAll(fd, pending.data(), pending.size());
    return result;
}

Outcome<void> copyRegular(const std::string& from, const std::string& to, const struct stat& st) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failure(errno, "Cannot read " + inQuotes(from), FailureKind::cannotMove, from);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errno;
        close(in);
        return failure(err, "Cannot create " + inQuotes(to), FailureKind::cannotWrite, to);
    }
    std::vector<char> buffer(1 << 20);
    Outcome<void> result;
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = failure(errno, "Cannot read " + inQuotes(from), FailureKind::cannotMove, from);
            break;
        }
        if (n == 0) break;
        result = writeAll(out, buffer.data(), static_cast<std::size_t>(n));
        if (!result) {
            result = Failure{result.failure().code, "Cannot write " + inQuotes(to) + ": " + result.error(),
                             FailureKind::cannotWrite, to};
            break;
        }
    }
    // The source is removed after the copy, so the copy must be on the disk first.
    if (result && fsync(out) != 0)
        result = failure(errno, "Cannot write " + inQuotes(to), FailureKind::cannotWrite, to);
    if (result) {
        fchmod(out, st.st_mode & 07777);
        copyTimes(AT_FDCWD, to, st, 0);
    }
    close(out);
    close(in);
    if (result) copyOwner(to, st);
    return result;
}

// A link's target, however long; no value, with errno set, when it cannot be read.
std::optional<std::string> readLinkTarget(const std::string& path, std::size_t expected = 256) {
    std::string target(expected + 1, '\0');
    for (;;) {
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

Outcome<void> copySymlink(const std::string& from, const std::string& to, const struct stat& st) {
    const std::optional<std::string> target =
        readLinkTarget(from, static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256));
    if (!target) return failure(errno, "Cannot read link " + inQuotes(from), FailureKind::cannotMove, from);
    if (symlink(target->c_str(), to.c_str()) != 0)
        return failure(errno, "Cannot create link " + inQuotes(to), FailureKind::cannotWrite, to);
    copyTimes(AT_FDCWD, to, st, AT_SYMLINK_NOFOLLOW);
    copyOwner(to, st);
    return {};
}

Outcome<void> copyDirectory(const std::string& from, const std::string& to, const struct stat& st) {
    if (mkdir(to.c_str(), 0700) != 0)
        return failure(errno, "Cannot create " + inQuotes(to), FailureKind::cannotCreateFolder, to);
    DIR* d = opendir(from.c_str());
    if (!d) return failure(errno, "Cannot read " + inQuotes(from), FailureKind::cannotMove, from);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    for (const std::string& name : names) {
        Outcome<void> child = copyItem(joined(from, name), joined(to, name));
        if (!child) return child;
    }
    // Mode and times last: adding the children changed them, and a read-only mode would block them.
    chmod(to.c_str(), st.st_mode & 07777);
    copyTimes(AT_FDCWD, to, st, 0);
    copyOwner(to, st);
    return {};
}

Outcome<void> copyItem(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        return failure(errno, "Cannot read " + inQuotes(from), FailureKind::cannotMove, from);
    if (S_ISDIR(st.st_mode)) return copyDirectory(from, to, st);
    if (S_ISREG(st.st_mode)) return copyRegular(from, to, st);
    if (S_ISLNK(st.st_mode)) return copySymlink(from, to, st);
    return Failure{ENOTSUP, "Cannot copy the special file " + inQuotes(from), FailureKind::specialFile, from};
}

#if defined(__APPLE__)
// copyfile keeps what the walk above leaves behind on a Mac: extended attributes (Finder tags,
// resource forks, quarantine), ACLs and file flags. It does not flush, and the source goes once the
// copy is in place, so every copied file is synced; one that cannot be synced fails the copy.
Outcome<void> copyWithMetadata(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        return failure(errno, "Cannot read " + inQuotes(from), FailureKind::cannotMove, from);
    copyfile_flags_t flags = COPYFILE_ALL | COPYFILE_EXCL | COPYFILE_NOFOLLOW_SRC;
    if (S_ISDIR(st.st_mode)) flags |= COPYFILE_RECURSIVE;
    if (copyfile(from.c_str(), to.c_str(), nullptr, flags) != 0)
        return failure(errno, "Cannot copy " + inQuotes(from) + " to " + inQuotes(to),
                       FailureKind::cannotMove, from);
    FtsStream stream(to, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!stream.get()) return failure(errno, "Cannot write " + inQuotes(to), FailureKind::cannotWrite, to);
    while (FTSENT* entry = fts_read(stream.get())) {
        if (entry->fts_info != FTS_F) continue;
        int fd = open(entry->fts_accpath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 || fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0) close(fd);
            return failure(err, "Cannot write " + inQuotes(entry->fts_path), FailureKind::cannotWrite,
                           entry->fts_path);
        }
        close(fd);
    }
    return {};
}
#endif

// A fresh, private folder next to the destination, so the copy is never visible half-made. The
// process id in its name tells a later move whether its maker is still at work.
std::optional<std::string> makeStagingFolder(const std::string& destination) {
    std::string pattern =
        joined(parentOf(destination), detail::kStagingPrefix + std::to_string(getpid()) + "-XXXXXX");
    if (!mkdtemp(pattern.data())) return std::nullopt;
    return pattern;
}

// The process that made a staging folder, read from its name.
std::optional<pid_t> stagingProcess(std::string_view name) {
    const std::string_view prefix = detail::kStagingPrefix;
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-')
        return std::nullopt;
    return pid;
}

// The staging folders in `folder`, with the processes that made them.
std::vector<std::pair<std::string, pid_t>> stagingFolders(const std::string& folder) {
    std::vector<std::pair<std::string, pid_t>> found;
    if (auto names = childNames(folder)) {
        for (const std::string& name : *names) {
            struct stat st {};
            const std::optional<pid_t> pid = stagingProcess(name);
            const std::string path = joined(folder, name);
            if (pid && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found.emplace_back(path, *pid);
        }
    }
    return found;
}

bool processIsGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// The staging folder is ours alone: a failure inside it is told about the destination the user asked for.
Failure aboutDestination(Failure f, const std::string& staged, const std::string& to) {
    if (platform::path::isSameOrInside(f.subject, staged)) f.subject = to + f.subject.substr(staged.size());
    return f;
}

// Copies one item back to where it was, with what the copy kept of it.
Outcome<void> copyBack(const std::string& copy, const std::string& original) {
#if defined(__APPLE__)
    return copyWithMetadata(copy, original);
#else
    return copyItem(copy, original);
#endif
}

// Puts back into the original whatever is missing there, from the complete copy. What is still
// there was never removed (a file or a link goes whole or not at all), so only folders are walked.
Outcome<void> putBackMissing(const std::string& copy, const std::string& original) {
    struct stat copied {
    }, left{};
    if (lstat(copy.c_str(), &copied) != 0) {
        const int err = errno;
        return failure(err, "Cannot read " + inQuotes(copy), FailureKind::cannotMove, copy);
    }
    if (lstat(original.c_str(), &left) != 0) {
        const int err = errno;
        if (err == ENOENT) return copyBack(copy, original);
        return failure(err, "Cannot put back " + inQuotes(original), FailureKind::cannotMove, original);
    }
    if (!S_ISDIR(copied.st_mode) || !S_ISDIR(left.st_mode)) return {};
    std::optional<std::vector<std::string>> names = childNames(copy);
    if (!names) {
        const int err = errno;
        return failure(err, "Cannot read " + inQuotes(copy), FailureKind::cannotMove, copy);
    }
    for (const std::string& name : *names)
        if (Outcome<void> back = putBackMissing(joined(copy, name), joined(original, name)); !back)
            return back;
    // Taking entries away and bringing them back changed the folder's times; the copy kept the old.
    copyTimes(AT_FDCWD, original, copied, 0);
    return {};
}

// Takes this process's own copy away from the destination in one step, then removes it out of
// sight; should that stop, a staging folder remains for a later move to clear.
bool dropCopy(const std::string& to) {
    const std::optional<std::string> staging = makeStagingFolder(to);
    if (!staging) return removeOwnTree(to);
    if (rename(to.c_str(), joined(*staging, baseName(to)).c_str()) != 0) {
        rmdir(staging->c_str());
        return removeOwnTree(to);
    }
    return removeOwnTree(*staging);
}

// The WholeCopyNotices alive on this thread, the oldest first.
std::vector<const std::function<void(const std::string&)>*>& wholeCopyNotices() {
    thread_local std::vector<const std::function<void(const std::string&)>*> notices;
    return notices;
}

void tellWholeCopy(const std::string& copy) {
    for (const auto* tell : std::vector(wholeCopyNotices())) (*tell)(copy);
}

// What is left at a place the item could not entirely leave, for the message.
std::string remainsAt(const std::string& path) {
    std::size_t count = 0;
    std::string some;
    enumerate(path, {}, [&](const EnumEntry& e) {
        if (e.info && e.info->type == FileType::directory) return Visit::proceed;
        if (++count <= 3) some += (some.empty() ? "" : ", ") + inQuotes(e.path);
        return Visit::proceed;
    });
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return inQuotes(path) + " remains";
    if (count == 0) return inQuotes(path) + " remains, without files";
    return inQuotes(path) + " still holds " + std::to_string(count) +
           (count == 1 ? " item: " : " items, as ") + some;
}

}  // namespace

namespace detail {

MoveSteps systemMoveSteps() {
    return {&checkRemovable, &removeOriginal, &putBackMissing, &tellWholeCopy};
}

void removeStaleStaging(const std::string& folder) {
    // Staged content is never the only copy of anything: the original goes only after its copy has
    // left the staging folder for its place. A folder whose maker is gone can simply go.
    for (const auto& [path, pid] : stagingFolders(folder))
        if (processIsGone(pid)) removeOwnTree(path);
}

bool hasLiveStaging(const std::string& folder) {
    const auto found = stagingFolders(folder);
    return std::any_of(found.begin(), found.end(), [](const auto& f) { return !processIsGone(f.second); });
}

Outcome<void> moveAcrossVolumes(const std::string& from, const std::string& to, const MoveSteps& steps) {
    removeStaleStaging(parentOf(to));
    if (Outcome<void> removable = steps.checkRemovable(from); !removable) return removable;
    std::optional<std::string> staging = makeStagingFolder(to);
    if (!staging)
        return failure(errno, "Cannot prepare the move to " + inQuotes(to), FailureKind::cannotMove, from);
    std::string staged = joined(*staging, baseName(to));
#if defined(__APPLE__)
    Outcome<void> copied = copyWithMetadata(from, staged);
#else
    Outcome<void> copied = copyItem(from, staged);
#endif
    if (copied && !renameExclusive(staged, to)) {
        copied = errno == EEXIST
                     ? Failure{EEXIST, inQuotes(to) + " already exists", FailureKind::alreadyExists, to}
                     : failure(errno, "Cannot move to " + inQuotes(to), FailureKind::cannotMove, from);
    }
    removeOwnTree(*staging);
    if (!copied) return aboutDestination(copied.failure(), staged, to);

    if (steps.copied) steps.copied(to);
    const Outcome<void> removed = steps.remove(from);
    if (removed) return {};
    // The removal stopped part-way: the original is made whole again and the copy, now a duplicate,
    // goes. Only when that fails is the complete copy kept, and the item counts as moved.
    const Failure& stop = removed.failure();
    const Outcome<void> restored = steps.putBack(to, from);
    if (restored) {
        const std::string copyLeft =
            dropCopy(to) ? "" : "; its copy " + inQuotes(to) + " could not be removed";
        return Failure{stop.code,
                       "Cannot move " + inQuotes(from) + " to " + inQuotes(to) + ": " + stop.message +
                           "; the original was left whole" + copyLeft,
                       FailureKind::cannotMove, from};
    }
    return Failure{stop.code,
                   "Moved " + inQuotes(from) + " whole to " + inQuotes(to) +
                       ", but the original could not be removed (" + stop.message + ") nor put back (" +
                       restored.error() + "): " + remainsAt(from),
                   FailureKind::originalRemains, to};
}

}  // namespace detail

namespace {

std::string temporarySibling(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return joined(parentOf(path), "." + baseName(path) + ".tmp-" + std::to_string(getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + "-" +
                                      std::to_string(random() % 1000000));
}

int openTemporarySibling(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporarySibling(path);
        // 0666 lets the umask decide, as for any new file the user creates.
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

// --- resource values ---------------------------------------------------------------------------------

std::optional<FileStat> stat(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return toFileStat(st);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool existsFollowingLinks(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isPresent(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    const int err = errno;
    return err == EACCES && lstat(path.c_str(), &st) == 0;
}

std::optional<bool> isDirectory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (lstat(path.c_str(), &st) == 0) return false;  // a dangling link is an item, not a folder
    return std::nullopt;
}

std::optional<bool> isSymbolicLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return S_ISLNK(st.st_mode);
}

bool isWritable(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return modifiedTime(st);
}

std::optional<FileIdentity> identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

const std::vector<std::string>& packageExtensions() {
    static const std::vector<std::string> extensions{
        "app",       "bundle",      "component",  "vst",   "vst3", "clap", "aaxplugin",
        "framework", "plugin",      "kext",       "appex", "xpc",  "pkg",  "mpkg",
        "prefPane",  "qlgenerator", "mdimporter", "saver", "wdgt", "dext", "driver"};
    return extensions;
}

#if !defined(__APPLE__)
namespace {

bool hasPackageExtension(const std::string& path) {
    const std::string extension = text::asciiLowered(platform::path::extension(baseName(path)));
    if (extension.empty()) return false;
    const auto& known = packageExtensions();
    return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
        return text::asciiLowered(candidate) == extension;
    });
}

}  // namespace
#endif

std::optional<bool> isPackage(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) return false;
#if defined(__APPLE__)
    // The system also knows the extensions installed applications register, and the bundle bit.
    return mac::folderIsPackage(path);
#else
    if (hasPackageExtension(path)) return true;
    std::string plist = joined(path, "Contents/Info.plist");
    if (lstat(plist.c_str(), &st) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return std::nullopt;
#endif
}

// --- enumeration -------------------------------------------------------------------------------------

bool enumerate(const std::string& dir, const EnumOptions& options,
               const std::function<Visit(const EnumEntry&)>& visit) {
    FtsStream stream(dir, FTS_PHYSICAL | FTS_NOCHDIR | FTS_COMFOLLOW, byName);
    if (!stream.get()) return false;
    FTSENT* top = fts_read(stream.get());
    if (!top || top->fts_info != FTS_D) return false;
    // fts joins the children's paths to the folder's without doubling a final slash.
    const std::size_t relativeStart =
        top->fts_pathlen - (top->fts_pathlen > 0 && top->fts_path[top->fts_pathlen - 1] == '/' ? 1 : 0) + 1;

    // fts hands out an unreadable folder twice: first as a folder (reported), then as FTS_DNR.
    const FTSENT* lastReported = nullptr;
    while (FTSENT* entry = fts_read(stream.get())) {
        if (entry->fts_level <= 0) {
            if (entry->fts_info == FTS_DNR || entry->fts_info == FTS_ERR) return false;
            continue;  // the folder itself, on the way out
        }
        if (entry->fts_info == FTS_DP || entry->fts_info == FTS_ERR) continue;
        if (entry->fts_info == FTS_DNR && entry == lastReported) continue;
        bool statValid = entry->fts_info != FTS_NS;
        if (options.skipHidden && isHidden(entry->fts_name, statValid ? entry->fts_statp : nullptr)) {
            fts_set(stream.get(), entry, FTS_SKIP);
            continue;
        }
        EnumEntry item;
        item.path = entry->fts_path;
        if (item.path.size() > relativeStart) item.relative = item.path.substr(relativeStart);
        item.name = entry->fts_name;
        item.level = static_cast<int>(entry->fts_level);
        if (statValid) item.info = toFileStat(*entry->fts_statp);
        lastReported = entry;
        Visit next = visit(item);
        if (next == Visit::stop) break;
        if (next == Visit::skipDescendants) fts_set(stream.get(), entry, FTS_SKIP);
    }
    return true;
}

// No kind says "cannot read": a folder that is there but unreadable keeps the system's words.
Failure unlistable(int err, const std::string& dir) {
    FailureKind kind = FailureKind::other;
    if (err == ENOENT || (err == ENOTDIR && !exists(dir)))
        kind = FailureKind::notFound;
    else if (err == ENOTDIR)
        kind = FailureKind::notAFolder;
    return failure(err, "Cannot read " + inQuotes(dir), kind, dir);
}

Outcome<std::vector<std::string>> listDirectory(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return unlistable(errno, dir);
    std::vector<std::string> names;
    int err = 0;
    for (;;) {
        errno = 0;  // readdir tells its end from an error only through errno
        const dirent* e = readdir(d);
        if (!e) {
            err = errno;
            break;
        }
        if (!isHiddenChild(dir, e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
    if (err != 0) return unlistable(err, dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(joined(dir, name));
    return paths;
}

namespace {

// Below this many open folders a walk goes on by path: a deep tree must not run out of handles.
constexpr int kMaxOpenLevels = 48;

std::int64_t blocksOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// The old walk, by path; only for what lies deeper than kMaxOpenLevels.
std::int64_t allocatedByPath(const std::string& path) {
    FtsStream stream(path, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!stream.get()) return 0;
    std::int64_t total = 0;
    while (FTSENT* entry = fts_read(stream.get())) {
        switch (entry->fts_info) {
            case FTS_F:
            case FTS_SL:
            case FTS_SLNONE:
            case FTS_DEFAULT:
                total += blocksOf(*entry->fts_statp);
                break;
            default:
                break;
        }
    }
    return total;
}

// One asked path cut into its components.
struct Question {
    std::vector<std::string_view> parts;  // of a way the caller holds for the whole walk
    TreeFacts::Answer* answer;
    const FileStat* known = nullptr;  // a file the caller looked at: not stat'ed again
};

// The entries of an open folder, "." and ".." included, one at a time; closes the folder's
// descriptor when it was handed over (`owned`). On Linux they are read with getdents64 into the caller's
// buffer: fdopendir would first fstat the folder and set its flags with two fcntl calls, and each of those
// takes the descriptor-table lock that every thread of a parallel scan shares. Elsewhere the C library's
// stream reads them.
class DirStream {
public:
    static constexpr std::size_t kBufferSize = 16 << 10;

#if defined(__linux__)
    // `buffer`: kBufferSize bytes, aligned for dirent64, the stream's while it lives. `rewind`: an
    // earlier listing of the descriptor may have left it at its end.
    DirStream(int fd, char* buffer, bool owned, bool rewind) : fd_(fd), buffer_(buffer), owned_(owned) {
        if (rewind) ok_ = lseek(fd, 0, SEEK_SET) == 0;
    }
    ~DirStream() {
        if (owned_) close(fd_);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    bool ok() const {
        return ok_;
    }
    // The next entry's name and type (DT_UNKNOWN where the file system does not say); nullptr at
    // the end or on an error (then failed()).
    const char* next(unsigned char& type) {
        if (at_ >= filled_) {
            ssize_t n;
            do n = ::getdents64(fd_, buffer_, kBufferSize);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                failed_ = n < 0;
                return nullptr;
            }
            filled_ = std::size_t(n);
            at_ = 0;
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer_ + at_);
        at_ += e->d_reclen;
        type = e->d_type;
        return e->d_name;
    }
    bool failed() const {
        return failed_;
    }

private:
    int fd_;
    char* buffer_;
    bool owned_;
    bool ok_ = true;
    std::size_t at_ = 0, filled_ = 0;
    bool failed_ = false;
#else
    DirStream(int fd, char*, bool owned, bool) {
        if (owned) {
            if (!(dir_ = fdopendir(fd))) close(fd);
            return;
        }
        // The stream takes the descriptor it is given, so it gets a copy; the copy shares the place
        // an earlier listing reached, so it starts again from the first entry.
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return;
        if (lseek(copy, 0, SEEK_SET) != 0 || !(dir_ = fdopendir(copy))) close(copy);
    }
    ~DirStream() {
        if (dir_) closedir(dir_);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    bool ok() const {
        return dir_ != nullptr;
    }
    const char* next(unsigned char& type) {
        errno = 0;  // readdir tells its end from an error only through errno
        const dirent* e = dir_ ? readdir(dir_) : nullptr;
        if (!e) {
            failed_ = !dir_ || errno != 0;
            return nullptr;
        }
        type = e->d_type;
        return e->d_name;
    }
    bool failed() const {
        return failed_;
    }

private:
    DIR* dir_ = nullptr;
    bool failed_ = false;
#endif
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// One listing buffer for each level a walk is at, made when first needed and kept for the walk.
// A walk takes the buffers its thread's last walk gave back, so a scan of thousands of bundles
// allocates them once a thread; a walk inside another makes its own.
class LevelBuffers {
public:
    LevelBuffers() : buffers_(std::exchange(spare(), {})) {}
    ~LevelBuffers() {
        if (buffers_.size() > spare().size()) spare() = std::move(buffers_);
    }
    LevelBuffers(const LevelBuffers&) = delete;
    LevelBuffers& operator=(const LevelBuffers&) = delete;

    char* at(int level) {
        if (std::size_t(level) >= buffers_.size()) buffers_.resize(std::size_t(level) + 1);
        auto& buffer = buffers_[std::size_t(level)];
        if (!buffer) buffer.reset(new char[DirStream::kBufferSize]);  // left unset: listings write it
        return buffer.get();
    }

private:
    using Buffers = std::vector<std::unique_ptr<char[]>>;
    static Buffers& spare() {
        thread_local Buffers buffers;
        return buffers;
    }
    Buffers buffers_;
};

// Each folder is read through its own handle and each entry stat'ed by name relative to it, so
// the kernel never resolves the path from the root again, and no thread's working folder changes.
// Folders are not counted, so an entry the listing already calls a folder is opened, not stat'ed.
class RelativeWalk {
public:
    RelativeWalk(const std::string& path, std::vector<Question>& questions) : questions_(questions) {
        // Room for the folders below, so that entering them does not grow the text each time.
        path_.reserve(path.size() + 256);
        path_ = path;
    }

    // Reads the folder `fd`, which it closes when `owned`, from its first entry when `rewind`;
    // `asking` are the questions whose way leads through this folder.
    std::int64_t folder(int fd, bool owned, bool rewind, int level, const std::vector<std::size_t>& asking) {
        std::int64_t total = 0;
        bool whole = true;
        std::vector<bool> met(asking.size(), false);
        {
            DirStream dir(fd, buffers_.at(level), owned, rewind);
            if (!dir.ok()) return 0;
            std::vector<std::size_t> deeper;
            for (;;) {
                unsigned char type = DT_UNKNOWN;
                const char* name = dir.next(type);
                if (!name) {
                    whole = !dir.failed();
                    break;
                }
                if (isDotOrDotDot(name)) continue;
                // The questions this entry answers or leads on to.
                deeper.clear();
                bool answers = false;
                for (std::size_t i = 0; i < asking.size(); ++i) {
                    const Question& q = questions_[asking[i]];
                    if (q.parts[std::size_t(level)] != name) continue;
                    met[i] = true;
                    if (std::size_t(level) + 1 == q.parts.size())
                        answers = true;
                    else
                        deeper.push_back(asking[i]);
                }
                if (type != DT_DIR || answers) {
                    if (const FileStat* known = knownFile(asking, level, name, type)) {
                        total += known->allocatedBytes;
                        continue;
                    }
                    struct stat st {};
                    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                    for (std::size_t i = 0; i < asking.size(); ++i) {
                        const Question& q = questions_[asking[i]];
                        if (std::size_t(level) + 1 == q.parts.size() && q.parts.back() == name)
                            *q.answer = {TreeFacts::Presence::found, toFileStat(st)};
                    }
                    if (!S_ISDIR(st.st_mode)) {
                        total += blocksOf(st);
                        continue;
                    }
                }
                total += child(fd, name, level + 1, deeper);
            }
        }
        if (whole)
            for (std::size_t i = 0; i < asking.size(); ++i)
                if (!met[i]) questions_[asking[i]].answer->presence = TreeFacts::Presence::missing;
        return total;
    }

private:
    // What the caller already knows of the regular file at this entry, when the listing agrees it
    // is one; the entry's other questions are answered from it too.
    const FileStat* knownFile(const std::vector<std::size_t>& asking, int level, const char* name,
                              unsigned char type) const {
        if (type != DT_REG) return nullptr;
        const FileStat* known = nullptr;
        for (std::size_t i : asking) {
            const Question& q = questions_[i];
            if (q.known && std::size_t(level) + 1 == q.parts.size() && q.parts.back() == name)
                known = q.known;
        }
        if (!known || known->type != FileType::regular) return nullptr;
        for (std::size_t i : asking) {
            const Question& q = questions_[i];
            if (std::size_t(level) + 1 == q.parts.size() && q.parts.back() == name)
                *q.answer = {TreeFacts::Presence::found, *known};
        }
        return known;
    }

    std::int64_t child(int parent, const char* name, int level, const std::vector<std::size_t>& asking) {
        const std::size_t mark = path_.size();
        path_ += '/';
        path_ += name;
        std::int64_t total = 0;
        if (level > kMaxOpenLevels) {
            total = allocatedByPath(path_);
        } else {
            // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
            const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) total = folder(fd, true, false, level, asking);
        }
        path_.resize(mark);
        return total;
    }

    LevelBuffers buffers_;
    std::string path_;  // of the folder being read, for the walk by path below the handle limit
    std::vector<Question>& questions_;
};

}  // namespace

namespace {

TreeFacts factsOf(const struct stat& st) {
    TreeFacts facts;
    facts.item = toFileStat(st);
    facts.device = static_cast<std::uint64_t>(st.st_dev);
    facts.inode = static_cast<std::uint64_t>(st.st_ino);
    return facts;
}

// Walks the folder `fd` at `path` (closing it when `owned`, from its first entry when `rewind`),
// answering `asked` into `facts`.
void walkOpen(int fd, bool owned, bool rewind, const std::string& path, const std::vector<std::string>& asked,
              const std::vector<std::pair<std::string, FileStat>>& known, TreeFacts& facts) {
    facts.answers.assign(asked.size(), {});
    // What the caller knows is asked like the rest, into answers nobody reads.
    std::vector<TreeFacts::Answer> knownAnswers(known.size());
    std::vector<Question> questions;
    std::vector<std::size_t> asking;
    auto ask = [&](const std::string& relative, TreeFacts::Answer* answer, const FileStat* knownStat) {
        std::vector<std::string_view> parts = text::splitNonEmpty(relative, '/');
        // "." and ".." are never listed: such a way is left unknown.
        if (parts.empty() ||
            std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p == "." || p == ".."; }))
            return;
        asking.push_back(questions.size());
        questions.push_back({std::move(parts), answer, knownStat});
    };
    questions.reserve(asked.size() + known.size());
    for (std::size_t i = 0; i < asked.size(); ++i) ask(asked[i], &facts.answers[i], nullptr);
    for (std::size_t i = 0; i < known.size(); ++i) ask(known[i].first, &knownAnswers[i], &known[i].second);
    RelativeWalk walk(path, questions);
    facts.allocatedBytes = walk.folder(fd, owned, rewind, 0, asking);
}

}  // namespace

std::optional<TreeFacts> walkTree(const std::string& path, const std::vector<std::string>& asked) {
    // A folder is opened and asked what it is, so its path is resolved once; anything else is
    // told by lstat.
    // Non-blocking: a named pipe in its place must not hold the caller.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0) {
        TreeFacts facts = factsOf(st);
        walkOpen(fd, true, false, path, asked, {}, facts);
        return facts;
    }
    if (fd >= 0) close(fd);
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    TreeFacts facts = factsOf(st);
    facts.answers.resize(asked.size());
    // A folder that could not be opened counts nothing.
    if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) facts.allocatedBytes = blocksOf(st);
    return facts;
}

namespace {

std::optional<TreeFacts> openedFolder(int fd) {
    struct stat st {};
    if (fd < 0) return std::nullopt;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    return factsOf(st);
}

}  // namespace

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) close(fd_);
}

std::optional<OpenFolder> OpenFolder::open(const std::string& path, bool followLink) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    std::optional<TreeFacts> facts = openedFolder(fd);
    if (!facts) return std::nullopt;
    return OpenFolder(fd, path, std::move(*facts));
}

std::optional<OpenFolder> OpenFolder::openIn(const OpenFolder& parent, const std::string& relative) {
    const int fd =
        openat(parent.fd_, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    std::optional<TreeFacts> facts = openedFolder(fd);
    if (!facts) return std::nullopt;
    return OpenFolder(fd, joined(parent.path_, relative), std::move(*facts));
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), facts_(std::move(other.facts_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        facts_ = std::move(other.facts_);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) close(fd_);
}

TreeFacts OpenFolder::walk(const std::vector<std::string>& asked,
                           const std::vector<std::pair<std::string, FileStat>>& known) const {
    TreeFacts facts = facts_;
    // The walk reads through our handle and leaves it open for readers.
    walkOpen(fd_, false, startListing(), path_, asked, known, facts);
    return facts;
}

std::optional<FileStat> statOpen(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return std::nullopt;
    return toFileStat(st);
}

std::optional<FileStat> OpenFolder::statIn(const std::string& relative) const {
    struct stat st {};
    if (fstatat(fd_, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return toFileStat(st);
}

Descriptor OpenFolder::openFile(const std::string& relative) const {
    return Descriptor(
        openat(fd_, relative.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
}

// --- enumeration through handles --------------------------------------------------------------------

namespace {

// Where a Mac keeps the Finder's hidden flag: on the item, so only a look at it tells.
#if defined(__APPLE__)
constexpr bool kHiddenFlagOnItem = true;
#else
constexpr bool kHiddenFlagOnItem = false;
#endif

FileType typeOfListed(unsigned char type) {
    switch (type) {
        case DT_REG:
            return FileType::regular;
        case DT_DIR:
            return FileType::directory;
        case DT_LNK:
            return FileType::symlink;
        default:
            return FileType::other;
    }
}

class HandleEnumeration {
public:
    HandleEnumeration(const OpenFolder& root, int maxLevel, const EnumOptions& options,
                      const std::function<Visit(const EnumEntry&)>& visit)
        : root_(root), maxLevel_(maxLevel), options_(options), visit_(visit) {}

    // Lists the folder `fd` (left open) at `relative` below the root, and what is below it, until
    // told to stop; whether the folder itself was listed whole.
    bool folder(int fd, bool rewind, const std::string& relative, int level, bool& stopped) {
        // Every name first, sorted as fts sorts them, so the order is the same as enumerate's.
        std::vector<std::pair<std::string, unsigned char>> names;  // with the listing's type
        bool whole = true;
        {
            DirStream dir(fd, buffers_.at(level), false, rewind);
            if (!dir.ok()) return false;
            unsigned char type = DT_UNKNOWN;
            while (const char* name = dir.next(type))
                if (!isDotOrDotDot(name)) names.emplace_back(name, type);
            whole = !dir.failed();
        }
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
        });
        for (const auto& [name, type] : names) {
            // Names beginning with a dot are hidden without a look at the item.
            if (options_.skipHidden && name[0] == '.') continue;
            EnumEntry item;
            if (type == DT_UNKNOWN || (kHiddenFlagOnItem && options_.skipHidden)) {
                struct stat st {};
                const bool statValid = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
                if (options_.skipHidden && isHidden(name.c_str(), statValid ? &st : nullptr)) continue;
                if (statValid) item.info = toFileStat(st);
            } else {
                FileStat listed;
                listed.type = typeOfListed(type);
                item.info = listed;
            }
            item.relative = relative.empty() ? name : relative + "/" + name;
            item.path = joined(root_.path(), item.relative);
            item.name = name;
            item.level = level + 1;
            const Visit next = visit_(item);
            if (next == Visit::stop) {
                stopped = true;
                return whole;
            }
            if (next == Visit::skipDescendants || !item.info || item.info->type != FileType::directory ||
                item.level >= maxLevel_)
                continue;
            const int childFd =
                openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (childFd < 0) continue;  // unreadable: reported as a folder, nothing below it
            folder(childFd, false, item.relative, level + 1, stopped);
            close(childFd);
            if (stopped) return whole;
        }
        return whole;
    }

private:
    const OpenFolder& root_;
    int maxLevel_;
    const EnumOptions& options_;
    const std::function<Visit(const EnumEntry&)>& visit_;
    LevelBuffers buffers_;
};

}  // namespace

bool enumerate(const OpenFolder& folder, int maxLevel, const EnumOptions& options,
               const std::function<Visit(const EnumEntry&)>& visit) {
    HandleEnumeration walk(folder, maxLevel, options, visit);
    bool stopped = false;
    return walk.folder(folder.descriptor(), folder.startListing(), std::string(), 0, stopped);
}

std::int64_t allocatedSize(const std::string& path) {
    const std::optional<TreeFacts> facts = walkTree(path);
    return facts ? facts->allocatedBytes : 0;
}

// --- changes -----------------------------------------------------------------------------------------

Outcome<void> createDirectory(const std::string& path) {
    if (path.empty())
        return Failure{EINVAL, "Cannot create a folder without a name", FailureKind::cannotCreateFolder,
                       path};
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (mkdir(prefix.c_str(), 0777) == 0) continue;
        int err = errno;
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            return Failure{EEXIST, inQuotes(prefix) + " already exists and is not a folder",
                           FailureKind::notAFolder, prefix};
        }
        return failure(err, "Cannot create " + inQuotes(prefix), FailureKind::cannotCreateFolder, prefix);
    }
    return {};
}

Outcome<void> reachedThroughRealFolders(const std::string& within, const std::string& folder,
                                        bool missingTail) {
    const std::string base = path::standardized(within);
    const std::string target = path::standardized(folder);
    const std::string prefix = base == "/" ? base : base + "/";
    if (target != base && target.compare(0, prefix.size(), prefix) != 0)
        return Failure{EINVAL, inQuotes(folder) + " is not inside " + inQuotes(within),
                       FailureKind::notAFolder, folder};
#if defined(O_PATH)
    constexpr int openFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
    constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
    int fd = ::open(base.c_str(), openFlags & ~O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && missingTail) return {};
        return failure(err, "Cannot open " + inQuotes(base),
                       err == ENOENT ? FailureKind::notFound : FailureKind::cannotCreateFolder, base);
    }
    std::string reached = base == "/" ? std::string() : base;
    std::string_view rest = std::string_view(target).substr(std::min(target.size(), prefix.size()));
    Outcome<void> result;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string piece(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        reached += "/" + piece;
        struct stat st {};
        if (fstatat(fd, piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT && missingTail) break;
            result =
                failure(err, "Cannot reach " + inQuotes(reached),
                        err == ENOENT ? FailureKind::notFound : FailureKind::cannotCreateFolder, reached);
            break;
        }
        const int next = openat(fd, piece.c_str(), openFlags);
        const int err = errno;
        // The handle decides, not the look before it: the piece may have been swapped in between.
        struct stat opened {};
        if (next < 0 || fstat(next, &opened) != 0 || !S_ISDIR(opened.st_mode)) {
            if (next >= 0) ::close(next);
            const bool link = S_ISLNK(st.st_mode) || (next < 0 && err == ELOOP);
            result = Failure{link ? ELOOP : ENOTDIR,
                             inQuotes(reached) + (link ? " is a link, not a folder" : " is not a folder"),
                             FailureKind::notAFolder, reached};
            if (next < 0 && !link && S_ISDIR(st.st_mode))
                result = failure(err, "Cannot open " + inQuotes(reached), FailureKind::cannotCreateFolder,
                                 reached);
            break;
        }
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    return result;
}

bool holdsAllOf(const std::string& whole, const std::string& part) {
    struct stat w {
    }, p{};
    if (lstat(whole.c_str(), &w) != 0 || lstat(part.c_str(), &p) != 0) return false;
    if ((w.st_mode & S_IFMT) != (p.st_mode & S_IFMT)) return false;
    if (S_ISREG(p.st_mode)) return w.st_size == p.st_size;
    if (S_ISLNK(p.st_mode)) {
        const std::optional<std::string> a = readLinkTarget(whole), b = readLinkTarget(part);
        return a && b && *a == *b;
    }
    if (!S_ISDIR(p.st_mode)) return true;
    const std::optional<std::vector<std::string>> names = childNames(part);
    if (!names) return false;
    return std::all_of(names->begin(), names->end(), [&](const std::string& name) {
        return holdsAllOf(joined(whole, name), joined(part, name));
    });
}

WholeCopyNotice::WholeCopyNotice(std::function<void(const std::string& copy)> tell) : tell_(std::move(tell)) {
    wholeCopyNotices().push_back(&tell_);
}

WholeCopyNotice::~WholeCopyNotice() {
    std::erase(wholeCopyNotices(), &tell_);
}

Outcome<void> move(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
        const int err = errno;
        const bool missing = err == ENOENT || err == ENOTDIR;
        return failure(err, "Cannot move " + inQuotes(from),
                       missing ? FailureKind::notFound : FailureKind::cannotMove, from);
    }
    // A move across volumes killed on its way left its staging folder beside where it was going:
    // the next move into that folder or out of it clears it, whichever way that move goes.
    detail::removeStaleStaging(parentOf(from));
    if (renameExclusive(from, to)) {
        detail::removeStaleStaging(parentOf(to));
        return {};
    }
    int err = errno;
    if (err == EEXIST || err == ENOTEMPTY)
        return Failure{EEXIST, inQuotes(to) + " already exists", FailureKind::alreadyExists, to};
    if (err == EXDEV) return detail::moveAcrossVolumes(from, to, detail::systemMoveSteps());
    return failure(err, "Cannot move " + inQuotes(from) + " to " + inQuotes(to), FailureKind::cannotMove,
                   from);
}

namespace {

// Opens a regular file for reading. The open never waits (a named pipe without a writer would hold
// it for ever), and what was opened is checked, not the path, which may have changed meanwhile.
int openRegularFile(const std::string& path, struct stat& st, int folder = AT_FDCWD) {
    int fd = openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads into `out` from its current end, at most `want` bytes: how many came, 0 at the end, -1 on an
// error.
ssize_t readInto(int fd, std::string& out, std::size_t want) {
    const std::size_t at = out.size();
    out.resize(at + want);
    ssize_t n;
    do n = ::read(fd, out.data() + at, want);
    while (n < 0 && errno == EINTR);
    out.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n;
}

// Up to maxBytes from the start; no value on a read error.
std::optional<std::string> readOpenFile(int fd, const struct stat& st, std::size_t maxBytes) {
    std::string content;
    // A file that says its size is read in one call asking one byte more: a short answer from a
    // regular file is its end, so no second call is needed to see it. Files that grew since, and
    // those that call themselves empty (/proc), go on piece by piece.
    if (st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        const std::size_t want = size < maxBytes ? size + 1 : maxBytes;
        const ssize_t n = readInto(fd, content, want);
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < want) return content;
    }
    char buffer[65536];
    while (content.size() < maxBytes) {
        std::size_t want = std::min(sizeof buffer, maxBytes - content.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::optional<std::string> readWholeFileAt(int folder, const std::string& path, std::size_t maxBytes,
                                           std::optional<FileStat>* seen = nullptr) {
    struct stat st {};
    int fd = openRegularFile(path, st, folder);
    if (fd < 0) return std::nullopt;
    if (seen) *seen = toFileStat(st);
    std::optional<std::string> content;
    // One byte more than allowed tells a file that grew since fstat from one that fits.
    if (static_cast<std::uint64_t>(st.st_size) <= maxBytes)
        content = readOpenFile(fd, st, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1);
    close(fd);
    if (content && content->size() > maxBytes) return std::nullopt;
    return content;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) {
    struct stat st {};
    int fd = openRegularFile(path, st);
    if (fd < 0) return std::nullopt;
    auto content = readOpenFile(fd, st, maxBytes);
    close(fd);
    return content;
}

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes) {
    return readWholeFileAt(AT_FDCWD, path, maxBytes);
}

std::optional<std::string> OpenFolder::readWholeFile(const std::string& relative, std::size_t maxBytes,
                                                     std::optional<FileStat>* seen) const {
    return readWholeFileAt(fd_, relative, maxBytes, seen);
}

Outcome<void> writeFileAtomically(const std::string& path, const std::string& content) {
    std::string tempPath;
    int fd = openTemporarySibling(path, tempPath);
    if (fd < 0) return failure(errno, "Cannot write " + inQuotes(path), FailureKind::cannotWrite, path);
    Outcome<void> result = writeAll(fd, content.data(), content.size());
    if (result && fsync(fd) != 0) result = Failure{errno, errorText(errno)};
    struct stat existing {};
    if (result && ::stat(path.c_str(), &existing) == 0) fchmod(fd, existing.st_mode & 07777);
    if (close(fd) != 0 && result) result = Failure{errno, errorText(errno)};
    if (result && rename(tempPath.c_str(), path.c_str()) != 0) result = Failure{errno, errorText(errno)};
    if (!result) {
        unlink(tempPath.c_str());
        return Failure{result.failure().code, "Cannot write " + inQuotes(path) + ": " + result.error(),
                       FailureKind::cannotWrite, path};
    }
    syncFolder(parentOf(path));
    return {};
}

namespace {

enum class Placed { done, taken, unsupported, failed };

// Puts a finished temporary file at `path` in one step that refuses to replace anything there.
Placed placeWithoutReplacing(const std::string& temp, const std::string& path) {
    switch (renameNoReplace(temp, path)) {
        case RenameResult::done:
            return Placed::done;
        case RenameResult::failed:
            return errno == EEXIST ? Placed::taken : Placed::failed;
        case RenameResult::unsupported:
            break;
    }
    // A volume without the exclusive rename still refuses to link over an item, links to nothing included.
    if (link(temp.c_str(), path.c_str()) == 0) {
        unlink(temp.c_str());
        return Placed::done;
    }
    if (errno == EEXIST) return Placed::taken;
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS)
        return Placed::unsupported;
    return Placed::failed;
}

// For volumes that have neither (FAT, exFAT): an exclusive create in place, removed if it stays
// incomplete, since this process made it.
Outcome<void> writeInPlaceExclusively(const std::string& path, const ContentSource& source) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return Failure{errno, errorText(errno)};
    Outcome<void> result = writeFrom(fd, source);
    if (result && fsync(fd) != 0) result = Failure{errno, errorText(errno)};
    if (close(fd) != 0 && result) result = Failure{errno, errorText(errno)};
    if (!result) unlink(path.c_str());
    return result;
}

}  // namespace

Outcome<void> writeFileExclusively(const std::string& path, const std::string& content) {
    return writeFileExclusivelyFrom(path, [&](const PutBytes& put) { put(content); });
}

Outcome<void> writeFileExclusivelyFrom(const std::string& path, const ContentSource& source) {
    auto taken = [&] {
        return Failure{EEXIST, inQuotes(path) + " already exists", FailureKind::alreadyExists, path};
    };
    std::string tempPath;
    int fd = openTemporarySibling(path, tempPath);
    if (fd < 0) return failure(errno, "Cannot write " + inQuotes(path), FailureKind::cannotWrite, path);
    Outcome<void> result = writeFrom(fd, source);
    if (result && fsync(fd) != 0) result = Failure{errno, errorText(errno)};
    if (close(fd) != 0 && result) result = Failure{errno, errorText(errno)};
    if (result) {
        switch (placeWithoutReplacing(tempPath, path)) {
            case Placed::done:
                syncFolder(parentOf(path));
                return {};
            case Placed::taken:
                unlink(tempPath.c_str());
                return taken();
            case Placed::unsupported:
                unlink(tempPath.c_str());
                tempPath.clear();
                result = writeInPlaceExclusively(path, source);
                if (!result && result.failure().code == EEXIST) return taken();
                if (result) syncFolder(parentOf(path));
                break;
            case Placed::failed:
                result = Failure{errno, errorText(errno)};
                break;
        }
    }
    if (!result) {
        if (!tempPath.empty()) unlink(tempPath.c_str());
        return Failure{result.failure().code, "Cannot write " + inQuotes(path) + ": " + result.error(),
                       FailureKind::cannotWrite, path};
    }
    return {};
}

std::string lastPathComponent(std::string_view path) {
    return std::string(platform::path::lastComponent(path));
}

}  // namespace sorvana::platform::fs
