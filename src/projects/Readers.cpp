/*
 * Opens a project file, picks the reader for its format and turns the outcome into a ProjectFile.
 * readProject takes date and size from the disk, gets a Source from openFileSource and passes it
 * to readFormat, which dispatches on the Daw. Failures end up as a reason in the record, so
 * callers have no exception derived from std::exception to handle. The two sources, file and
 * memory, answer reads by offset and keep no position between calls.
 */
#include "projects/Readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PathText.h"

namespace sorvana::projects {

namespace {

class FileSource final : public Source {
public:
    // Takes over the descriptor and closes it when destroyed; a copy would close it twice, hence
    // the deleted copy operations.
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t size() const override { return size_; }
    std::int64_t readAt(std::uint64_t offset, char* buffer, std::size_t n) override {
        // The size is the one taken at opening, so a read that starts at or past it gives 0 even
        // if the file has grown since.
        if (offset >= size_) return 0;
        while (true) {
            const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
            if (got >= 0) return got;
            // A signal may interrupt the call before any byte arrives; that is no disk error, so
            // the read is repeated.
            if (errno != EINTR) return -1;
        }
    }

private:
    int fd_;
    std::uint64_t size_;
};

}  // namespace

std::int64_t MemorySource::readAt(std::uint64_t offset, char* buffer, std::size_t n) {
    if (offset >= bytes_.size()) return 0;
    // The test above keeps the subtraction from wrapping. With 10 bytes, offset 8 and n 4, the
    // count is 2.
    const std::size_t count = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<std::int64_t>(count);
}

std::unique_ptr<Source> openFileSource(const std::string& path) {
    // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link; links in
    // the folders above it are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Only regular files: a pipe or device would block or never end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(st.st_size));
}

ReadResult readFormat(Daw daw, Source& source, const Limits& limits) {
    switch (daw) {
        case Daw::ableton:
            return readAbleton(source, limits);
        case Daw::reaper:
            return readReaper(source, limits);
        case Daw::dawproject:
            return readDawproject(source, limits);
        case Daw::cubase:
            return readCubase(source, limits);
    }
    return {};
}

ProjectFile readProject(const std::string& path, const Limits& limits) {
    ProjectFile project;
    project.path = path;
    // Any other extension falls back to the Ableton reader.
    project.daw = Daws::fromExtension(platform::path::extension(path)).value_or(Daw::ableton);
    // Done before opening, so an unreadable project still carries the size and time that
    // scanProjects compares with its cache.
    if (auto st = platform::fs::stat(path)) {
        project.saved = st->modified;
        project.size = st->logicalBytes;
    }
    std::unique_ptr<Source> source = openFileSource(path);
    if (!source) {
        project.unreadable = Unreadable::cannotOpen;
        return project;
    }
    try {
        ReadResult r = readFormat(project.daw, *source, limits);
        project.unreadable = r.unreadable;
        // A project read only in part is listed as unreadable: half a list would read as the whole.
        if (!project.unreadable) project.references = std::move(r.references);
    } catch (const std::exception& e) {
        platform::log::caught(platform::log::Area::inventory, std::string("reading a project: ") + e.what());
        project.unreadable = Unreadable::corrupt;
        project.references.clear();
    }
    return project;
}

}  // namespace sorvana::projects
