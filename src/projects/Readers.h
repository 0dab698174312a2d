#pragma once
// One reader per project format. Each reads from a Source (a file, or bytes in memory for the fuzz
// targets and tests), streams it in small pieces and never holds a whole expanded document.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "projects/ProjectFile.h"

namespace sorvana::projects {

// Bytes read at any offset.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to n bytes at offset; answers how many were read, or -1 on an error of the disk.
    virtual std::int64_t readAt(std::uint64_t offset, char* buffer, std::size_t n) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::int64_t readAt(std::uint64_t offset, char* buffer, std::size_t n) override;

private:
    std::string_view bytes_;
};

// A file opened for reading; null when it cannot be opened.
std::unique_ptr<Source> openFileSource(const std::string& path);

// What a reader may take from one file at most; tests hand in smaller ones.
struct Limits {
    std::uint64_t maxFileBytes = 4ull << 30;      // a project file larger than this is not read
    std::uint64_t maxExpandedBytes = 2ull << 30;  // expanded XML, whatever the compressed size
    std::uint64_t expansionRatio = 64;            // ... and at most this many times the file, past
    std::uint64_t ratioFloorBytes = 64ull << 20;  // this floor
    int maxDepth = 256;                           // XML nesting
    std::size_t maxLineBytes = 4u << 20;          // one line of a text project
};

struct ReadResult {
    std::vector<PluginReference> references;
    std::optional<Unreadable> unreadable;
};

ReadResult readAbleton(Source& source, const Limits& limits = {});
ReadResult readReaper(Source& source, const Limits& limits = {});
ReadResult readDawproject(Source& source, const Limits& limits = {});
ReadResult readCubase(Source& source, const Limits& limits = {});
ReadResult readFormat(Daw daw, Source& source, const Limits& limits = {});

// The project at path: its DAW from the extension, its date and size from the disk. Never throws;
// what cannot be read is marked unreadable with its reason.
ProjectFile readProject(const std::string& path, const Limits& limits = {});

// The first line of a REAPER plug-in block, "<VST ...", "<AU ...", "<CLAP ..."; no value for any
// other line. Exposed for the tests of the display-name forms.
std::optional<PluginReference> reaperPluginLine(std::string_view line);

}  // namespace sorvana::projects
