#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/PathText.h"
#include "platform/Text.h"

#if defined(__APPLE__)
#include <copyfile.h>
#include <stdio.h>  // renamex_np

#include "platform/mac/Package.h"
#else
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
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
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
#if defined(__APPLE__)
    return clockTime(st.st_mtimespec);
#else
    return clockTime(st.st_mtim);
#endif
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

bool removeTree(const std::string& path);

bool removeChildren(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    bool ok = true;
    for (const std::string& name : names) ok = removeTree(joined(dir, name)) && ok;
    return ok;
}

bool removeTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        bool ok = removeChildren(path);
        return rmdir(path.c_str()) == 0 && ok;
    }
    return unlink(path.c_str()) == 0;
}

void copyTimes(int dirFd, const std::string& path, const struct stat& st, int flags) {
    timespec times[2];
#if defined(__APPLE__)
    times[0] = st.st_atimespec;
    times[1] = st.st_mtimespec;
#else
    times[0] = st.st_atim;
    times[1] = st.st_mtim;
#endif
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

Outcome<void> copySymlink(const std::string& from, const std::string& to, const struct stat& st) {
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    for (;;) {
        ssize_t n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return failure(errno, "Cannot read link " + inQuotes(from), FailureKind::cannotMove, from);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (symlink(target.c_str(), to.c_str()) != 0)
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

// A fresh, private folder next to the destination, so the copy is never visible half-made.
std::optional<std::string> makeStagingFolder(const std::string& destination) {
    std::string pattern = joined(parentOf(destination), ".sorvana-move-XXXXXX");
    if (!mkdtemp(pattern.data())) return std::nullopt;
    return pattern;
}

// The staging folder is ours alone: a failure inside it is told about the destination the user asked for.
Failure aboutDestination(Failure f, const std::string& staged, const std::string& to) {
    if (platform::path::isSameOrInside(f.subject, staged)) f.subject = to + f.subject.substr(staged.size());
    return f;
}

Outcome<void> moveAcrossVolumes(const std::string& from, const std::string& to) {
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
    removeTree(*staging);
    if (!copied) return aboutDestination(copied.failure(), staged, to);
    if (!removeTree(from)) {
        return failure(errno,
                       "Copied to " + inQuotes(to) + " but could not remove the original " + inQuotes(from),
                       FailureKind::cannotMove, from);
    }
    return {};
}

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

std::int64_t allocatedSize(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return 0;
    if (!S_ISDIR(st.st_mode)) return static_cast<std::int64_t>(st.st_blocks) * 512;

    // No sorting and no callbacks: this runs over thousands of bundles.
    FtsStream stream(path, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!stream.get()) return 0;
    std::int64_t total = 0;
    while (FTSENT* entry = fts_read(stream.get())) {
        switch (entry->fts_info) {
            case FTS_F:
            case FTS_SL:
            case FTS_SLNONE:
            case FTS_DEFAULT:
                total += static_cast<std::int64_t>(entry->fts_statp->st_blocks) * 512;
                break;
            default:
                break;
        }
    }
    return total;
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

Outcome<void> move(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) {
        const int err = errno;
        const bool missing = err == ENOENT || err == ENOTDIR;
        return failure(err, "Cannot move " + inQuotes(from),
                       missing ? FailureKind::notFound : FailureKind::cannotMove, from);
    }
    if (renameExclusive(from, to)) return {};
    int err = errno;
    if (err == EEXIST || err == ENOTEMPTY)
        return Failure{EEXIST, inQuotes(to) + " already exists", FailureKind::alreadyExists, to};
    if (err == EXDEV) return moveAcrossVolumes(from, to);
    return failure(err, "Cannot move " + inQuotes(from) + " to " + inQuotes(to), FailureKind::cannotMove,
                   from);
}

namespace {

// Opens a regular file for reading. The open never waits (a named pipe without a writer would hold
// it for ever), and what was opened is checked, not the path, which may have changed meanwhile.
int openRegularFile(const std::string& path, struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Up to maxBytes from the start; no value on a read error.
std::optional<std::string> readOpenFile(int fd, const struct stat& st, std::size_t maxBytes) {
    std::string content;
    if (st.st_size > 0) content.reserve(std::min(maxBytes, static_cast<std::size_t>(st.st_size)));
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
    struct stat st {};
    int fd = openRegularFile(path, st);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    // One byte more than allowed tells a file that grew since fstat from one that fits.
    if (static_cast<std::uint64_t>(st.st_size) <= maxBytes)
        content = readOpenFile(fd, st, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1);
    close(fd);
    if (content && content->size() > maxBytes) return std::nullopt;
    return content;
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

std::string lastPathComponent(std::string_view path) {
    return std::string(platform::path::lastComponent(path));
}

}  // namespace sorvana::platform::fs
