// Ableton Live sets: gzip-compressed XML. Only the plug-in descriptions matter; everything else,
// the long hex state above all, streams past.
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

enum class InfoKind { vst3, au, vst2 };

// One plug-in description whose end tag has not been reached yet. Its parts arrive over several
// parser calls, so they are gathered here and judged in end().
struct OpenInfo {
    InfoKind kind;
    int depth;  // of the *PluginInfo element
    PluginReference ref;
    // The four words of the class ID, from Fields.0 to Fields.3. An empty slot means the field was
    // absent or unreadable, which differs from a stored zero. The 64-bit type takes both signed
    // and unsigned 32-bit decimals.
    std::array<std::optional<std::int64_t>, 4> uid;
    // True while the parser is inside a Uid that is a direct child of this element. Without it,
    // Fields.N under some other child would be taken for the class ID.
    bool inUid = false;
};

// The whole text must be the number: "12" parses, while "12a", " 12" and an empty text give
// nullopt, as does a value too large for T.
template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string codeOf(std::string_view decimal) {
    // Live writes the codes as signed or unsigned decimals depending on the version.
    if (auto u = number<std::uint32_t>(decimal)) return fourCharCode(*u);
    // Reached for negative text, which the unsigned parse refuses. "-1" becomes 0xFFFFFFFF here,
    // the same 32 bits that "4294967295" gives above.
    if (auto s = number<std::int32_t>(decimal)) return fourCharCode(static_cast<std::uint32_t>(*s));
    return {};
}

class AbletonHandler final : public detail::XmlHandler {
public:
    // The handler and the stream need each other, so this holds a reference to the caller's
    // pointer. The pointer may still be null here but must be set before the first byte is fed,
    // because start() calls through it.
    explicit AbletonHandler(detail::XmlStream*& stream) : stream_(stream) {}
    std::vector<PluginReference> references;
    bool sawRoot = false;

    void start(std::string_view name, const Attribute* attrs, int depth) override {
        if (depth == 1) {
            sawRoot = true;
            if (name != "Ableton") stream_->stop(Unreadable::notAProject);
            return;
        }
        // Descriptions are kept on a stack, so one that opens inside another collects its own
        // children and the outer one resumes after it closes.
        if (name == "Vst3PluginInfo" || name == "AuPluginInfo" || name == "VstPluginInfo") {
            OpenInfo info{name == "Vst3PluginInfo" ? InfoKind::vst3
                          : name == "AuPluginInfo" ? InfoKind::au
                                                   : InfoKind::vst2,
                          depth,
                          {},
                          {},
                          false};
            info.ref.format = info.kind == InfoKind::vst3 ? PluginFormat::vst3
                              : info.kind == InfoKind::au ? PluginFormat::au
                                                          : PluginFormat::vst2;
            open_.push_back(std::move(info));
            return;
        }
        // Outside any description there is nothing to collect, which is the case for the bulk of a
        // set.
        if (open_.empty()) return;
        OpenInfo& info = open_.back();
        const std::string_view value = attribute(attrs, "Value");
        // A nested preset carries its own Name and Uid, often empty: only direct children count.
        if (depth == info.depth + 1) {
            if (info.kind == InfoKind::vst3) {
                if (name == "Name") info.ref.name = std::string(value);
                if (name == "Uid") info.inUid = true;
            } else if (info.kind == InfoKind::au) {
                // Each code arrives in its own element, so au() creates the codes on the first one
                // and later ones fill in the rest.
                if (name == "Name") info.ref.name = std::string(value);
                if (name == "Manufacturer") info.ref.maker = std::string(value);
                if (name == "ComponentType") au(info).type = codeOf(value);
                if (name == "ComponentSubType") au(info).subtype = codeOf(value);
                if (name == "ComponentManufacturer") au(info).manufacturer = codeOf(value);
            } else {
                if (name == "PlugName") info.ref.name = std::string(value);
                if (name == "UniqueId") {
                    if (auto u = number<std::uint32_t>(value))
                        info.ref.vst2Id = *u;
                    else if (auto s = number<std::int32_t>(value))
                        info.ref.vst2Id = static_cast<std::uint32_t>(*s);
                }
                // An empty value is skipped so that it cannot wipe out a file name already taken
                // from the other element. If both carry text, the later one wins.
                if ((name == "Path" || name == "FileName") && !value.empty())
                    info.ref.fileName = std::string(lastComponent(value));
            }
        } else if (depth == info.depth + 2 && info.inUid && name.size() == 8 &&
                   name.substr(0, 7) == "Fields.") {
            // Any eighth character gets this far, so the range check below matters: "Fields.3"
            // gives 3, while "Fields.x" gives 72 and is ignored.
            const int index = name[7] - '0';
            if (index >= 0 && index < 4)
                info.uid[static_cast<std::size_t>(index)] = number<std::int64_t>(value);
        }
    }

    // Completes the innermost description when its own end tag arrives. The depth tells that tag
    // apart from the ends of its children.
    void end(std::string_view, int depth) override {
        if (open_.empty()) return;
        OpenInfo& info = open_.back();
        // Any direct child that closes clears the flag. Siblings cannot overlap, so this can only
        // be the Uid itself or a child for which the flag was already false.
        if (depth == info.depth + 1) info.inUid = false;
        if (depth != info.depth) return;
        if (info.kind == InfoKind::vst3) {
            unsigned char bytes[16];
            bool complete = true, zero = true;
            for (std::size_t i = 0; i < 4; ++i) {
                if (!info.uid[i]) {
                    complete = false;
                    break;
                }
                // The cast keeps the low 32 bits, so -1 and 4294967295 both become FFFFFFFF. The
                // bytes are then stored highest first: 0x12345678 gives 12 34 56 78.
                const auto v = static_cast<std::uint32_t>(*info.uid[i]);
                for (std::size_t b = 0; b < 4; ++b)
                    bytes[4 * i + b] = static_cast<unsigned char>(v >> (24 - 8 * b));
                zero = zero && v == 0;
            }
            // A partly read or all-zero Uid leaves classId empty, so it is not mistaken for an
            // identity and the name can still speak for the plug-in.
            if (complete && !zero) info.ref.classId = hexUpper(bytes, 16);
        }
        // A manufacturer alone does not identify a component, so codes with neither type nor
        // subtype are dropped before the test below counts them as an identity.
        if (info.ref.au && info.ref.au->type.empty() && info.ref.au->subtype.empty()) info.ref.au.reset();
        // A description with no name, class ID, component codes or VST 2 ID is discarded; a file
        // name alone does not keep it. The reference is moved out before pop_back(), which ends
        // the life of info.
        if (!info.ref.name.empty() || !info.ref.classId.empty() || info.ref.au || info.ref.vst2Id)
            addReference(references, std::move(info.ref));
        open_.pop_back();
    }

private:
    static AuCodes& au(OpenInfo& info) {
        if (!info.ref.au) info.ref.au = AuCodes{};
        return *info.ref.au;
    }
    // Live records a Windows path on Windows: either separator ends a folder.
    static std::string_view lastComponent(std::string_view path) {
        // "C:\VST\Foo.dll" gives "Foo.dll". A path without a separator is returned whole, and one
        // that ends in a separator gives an empty name.
        const auto slash = path.find_last_of("/\\");
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
    detail::XmlStream*& stream_;
    std::vector<OpenInfo> open_;
};

}  // namespace

// Tells the two encodings apart by their first bytes, then pushes the content through one
// XmlStream in pieces, so the expanded document is never held in memory whole.
ReadResult readAbleton(Source& source, const Limits& limits) {
    ReadResult result;
    const std::uint64_t size = source.size();
    if (size > limits.maxFileBytes) {
        result.unreadable = Unreadable::tooLarge;
        return result;
    }
    char head[5] = {};
    const std::int64_t got = source.readAt(0, head, sizeof head);
    if (got < 0) {
        result.unreadable = Unreadable::cannotOpen;
        return result;
    }
    // The order matters: the handler binds to this pointer, the stream is built around the
    // handler, and only then is the pointer filled in.
    detail::XmlStream* streamRef = nullptr;
    AbletonHandler handler(streamRef);
    detail::XmlStream stream(handler, limits.maxDepth);
    streamRef = &stream;
    std::optional<Unreadable> fault;
    // 1F 8B is the gzip signature. Two bytes are enough to decide here, while the plain XML test
    // below needs all five.
    if (got >= 2 && static_cast<unsigned char>(head[0]) == 0x1F &&
        static_cast<unsigned char>(head[1]) == 0x8B) {
        fault =
            detail::inflateFrom(source, 0, size, detail::Wrapping::gzip, detail::expansionCap(limits, size),
                                [&](const char* data, std::size_t n) { return stream.feed(data, n); });
    } else if (got == 5 && std::memcmp(head, "<?xml", 5) == 0) {
        // An uncompressed set, as some tools write them.
        std::vector<char> buffer(detail::kChunk);
        // When feed() refuses more data the loop ends without setting a fault; the reason is
        // picked up from stream.fault() afterwards. A read that returns nothing before the known
        // size counts as truncation.
        for (std::uint64_t at = 0; at < size && !fault;) {
            const std::int64_t n = source.readAt(at, buffer.data(), buffer.size());
            if (n <= 0) {
                fault = n < 0 ? Unreadable::cannotOpen : Unreadable::truncated;
                break;
            }
            if (!stream.feed(buffer.data(), static_cast<std::size_t>(n))) break;
            at += static_cast<std::uint64_t>(n);
        }
    } else {
        result.unreadable = Unreadable::notAProject;
        return result;
    }
    // The parser's own fault says more than the inflater's "stopped early".
    if (stream.fault())
        fault = stream.fault();
    else if (!fault)
        fault = stream.finish();
    if (!fault && !handler.sawRoot) fault = Unreadable::notAProject;
    result.unreadable = fault;
    // References collected before a fault are handed over too, so a damaged set can still give a
    // partial list beside its unreadable reason.
    result.references = std::move(handler.references);
    return result;
}

}  // namespace sorvana::projects
