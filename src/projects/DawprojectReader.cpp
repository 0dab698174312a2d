// DAWproject files: a zip archive whose project.xml lists the devices. Only that one entry is
// read, found through the archive's central directory; audio and plug-in states stay untouched.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/Text.h"
#include "projects/Readers.h"
#include "projects/Streams.h"

namespace sorvana::projects {

namespace {

using detail::attribute;
using detail::Attribute;

// Zip stores its numbers lowest byte first: the bytes 34 12 give 0x1234. Assembling them by hand
// gives the same result on any host and needs no alignment.
std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// readAt() may deliver less than asked, so this repeats until n bytes are in. On an error or an
// early end it answers false, and the buffer, already resized to n, must not be used.
bool readExactly(Source& source, std::uint64_t offset, std::vector<unsigned char>& into, std::size_t n) {
    into.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const std::int64_t got =
            source.readAt(offset + done, reinterpret_cast<char*>(into.data()) + done, n - done);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// "aufx:FSat:FabF", "aufx FSat FabF" and the like: three four-character codes.
std::optional<AuCodes> auCodesFromText(std::string_view text) {
    // Runs of separators count as one because empty parts are never stored. A code that itself
    // contains a space or hyphen is split, so the count or length check below rejects the text.
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == ':' || c == ' ' || c == '/' || c == ',' || c == '-') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    if (parts.size() != 3 ||
        std::any_of(parts.begin(), parts.end(), [](const auto& p) { return p.size() != 4; }))
        return std::nullopt;
    return AuCodes{parts[0], parts[1], parts[2]};
}

// Everything needed sits in the attributes of a single start tag, so each device is complete at
// once. That is why there is no stack of open elements and end() has nothing to do.
class DawprojectHandler final : public detail::XmlHandler {
public:
    explicit DawprojectHandler(detail::XmlStream*& stream) : stream_(stream) {}
    std::vector<PluginReference> references;
    bool sawRoot = false;

    void start(std::string_view name, const Attribute* attrs, int depth) override {
        if (depth == 1) {
            // Set before the name is checked, so it means that some root element appeared, not
            // that it was the right one.
            sawRoot = true;
            if (name != "Project") stream_->stop(Unreadable::notAProject);
            return;
        }
        PluginReference ref;
        const std::string_view id = attribute(attrs, "deviceID");
        if (name == "Vst3Plugin") {
            ref.format = PluginFormat::vst3;
            ref.classId = classIdFromText(id);
        } else if (name == "Vst2Plugin") {
            ref.format = PluginFormat::vst2;
            std::uint32_t v = 0;
            auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
            // The ID counts only when the whole attribute is an unsigned decimal. "12x" or "-5"
            // leaves vst2Id unset, and the device is still recorded by name and maker.
            if (ec == std::errc() && ptr == id.data() + id.size() && !id.empty()) ref.vst2Id = v;
        } else if (name == "ClapPlugin") {
            ref.format = PluginFormat::clap;
            ref.clapId = std::string(id);
        } else if (name == "AuPlugin") {
            ref.format = PluginFormat::au;
            ref.au = auCodesFromText(id);
        } else {
            return;
        }
        ref.name = std::string(attribute(attrs, "deviceName"));
        ref.maker = std::string(attribute(attrs, "deviceVendor"));
        addReference(references, std::move(ref));
    }
    void end(std::string_view, int) override {}

private:
    detail::XmlStream*& stream_;
};

// What the central directory says about one archive entry. Sizes and offsets are 32-bit in the
// archive but held in 64 bits, so sums such as header offset plus data size cannot wrap.
struct Entry {
    std::uint32_t method = 0;
    std::uint64_t compressed = 0;
    std::uint64_t expanded = 0;
    std::uint64_t localHeader = 0;
};

// 16 MiB. The directory's size comes from the archive itself and decides an allocation, so it is
// bounded before any buffer is made.
constexpr std::uint64_t kMaxCentralDirectory = 16u << 20;

// Every path that answers nullopt sets fault first; the caller relies on this to report a reason.
std::optional<Entry> findProjectXml(Source& source, std::optional<Unreadable>& fault) {
    const std::uint64_t size = source.size();
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within
    // this many bytes of the end of the file.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
    std::vector<unsigned char> buf;
    if (size < 22 || !readExactly(source, size - tail, buf, tail)) {
        fault = Unreadable::notAProject;
        return std::nullopt;
    }
    std::size_t eocd = std::string::npos;
    // Searches backwards from tail - 22, the last place where a full record fits, so the fields at
    // offsets 12 and 16 are inside the buffer too. With a tail of 22 bytes, only position 0 is
    // tried.
    for (std::size_t i = tail - 22 + 1; i-- > 0;)
        if (buf[i] == 'P' && buf[i + 1] == 'K' && buf[i + 2] == 5 && buf[i + 3] == 6) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos) {
        fault = Unreadable::notAProject;
        return std::nullopt;
    }
    const std::uint64_t cdSize = le32(&buf[eocd + 12]);
    const std::uint64_t cdOffset = le32(&buf[eocd + 16]);
    if (cdSize > kMaxCentralDirectory) {
        fault = Unreadable::tooLarge;
        return std::nullopt;
    }
    std::vector<unsigned char> cd;
    if (cdOffset + cdSize > size || !readExactly(source, cdOffset, cd, static_cast<std::size_t>(cdSize))) {
        fault = Unreadable::truncated;
        return std::nullopt;
    }
    // Each directory record has 46 fixed bytes followed by name, extra field and comment. The loop
    // condition guarantees the fixed part before any of its fields is read.
    for (std::size_t p = 0; p + 46 <= cd.size();) {
        if (le32(&cd[p]) != 0x02014b50) break;
        const std::size_t nameLen = le16(&cd[p + 28]), extraLen = le16(&cd[p + 30]),
                          commentLen = le16(&cd[p + 32]);
        if (p + 46 + nameLen > cd.size()) break;
        const std::string_view name(reinterpret_cast<const char*>(&cd[p + 46]), nameLen);
        if (name == "project.xml") {
            Entry e{le16(&cd[p + 10]), le32(&cd[p + 20]), le32(&cd[p + 24]), le32(&cd[p + 42])};
            return e;
        }
        // Three variable parts follow the fixed one: a name of 11 bytes with no extra field or
        // comment moves on by 57. The step is at least 46, so the loop always ends.
        p += 46 + nameLen + extraLen + commentLen;
    }
    fault = Unreadable::notAProject;
    return std::nullopt;
}

}  // namespace

ReadResult readDawproject(Source& source, const Limits& limits) {
    ReadResult result;
    if (source.size() > limits.maxFileBytes) {
        result.unreadable = Unreadable::tooLarge;
        return result;
    }
    std::optional<Unreadable> fault;
    const std::optional<Entry> entry = findProjectXml(source, fault);
    if (!entry) {
        result.unreadable = fault;
        return result;
    }
    // Sizes come from the central directory. The local header is read for its signature and for
    // the lengths of its own name and extra field, which may differ from the directory's copy.
    std::vector<unsigned char> local;
    if (!readExactly(source, entry->localHeader, local, 30) || le32(local.data()) != 0x04034b50) {
        result.unreadable = Unreadable::corrupt;
        return result;
    }
    // With the header at 0, a name of 11 bytes and no extra field, the data starts at 41.
    const std::uint64_t dataAt = entry->localHeader + 30 + le16(&local[26]) + le16(&local[28]);
    if (dataAt + entry->compressed > source.size()) {
        result.unreadable = Unreadable::truncated;
        return result;
    }
    detail::XmlStream* streamRef = nullptr;
    DawprojectHandler handler(streamRef);
    detail::XmlStream stream(handler, limits.maxDepth);
    streamRef = &stream;
    const std::uint64_t cap =
        std::min(detail::expansionCap(limits, entry->compressed), limits.maxExpandedBytes);
    // In zip, method 8 is raw deflate and method 0 is stored without compression. Other methods
    // are reported as corrupt.
    if (entry->method == 8) {
        fault = detail::inflateFrom(source, dataAt, entry->compressed, detail::Wrapping::raw, cap,
                                    [&](const char* d, std::size_t n) { return stream.feed(d, n); });
    } else if (entry->method == 0) {
        // Setting the fault here also keeps the loop below from starting.
        if (entry->compressed > cap) fault = Unreadable::tooLarge;
        std::vector<char> buffer(detail::kChunk);
        // Each read is cut to what remains of the entry, so the archive bytes that follow
        // project.xml never reach the parser.
        for (std::uint64_t done = 0; !fault && done < entry->compressed;) {
            const std::int64_t n = source.readAt(
                dataAt + done, buffer.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), entry->compressed - done)));
            if (n <= 0) {
                fault = n < 0 ? Unreadable::cannotOpen : Unreadable::truncated;
                break;
            }
            if (!stream.feed(buffer.data(), static_cast<std::size_t>(n))) break;
            done += static_cast<std::uint64_t>(n);
        }
    } else {
        fault = Unreadable::corrupt;
    }
    // A fault from the parser replaces one from reading or inflating. finish() is called only when
    // neither side has reported a problem.
    if (stream.fault())
        fault = stream.fault();
    else if (!fault)
        fault = stream.finish();
    if (!fault && !handler.sawRoot) fault = Unreadable::notAProject;
    result.unreadable = fault;
    result.references = std::move(handler.references);
    return result;
}

}  // namespace sorvana::projects
