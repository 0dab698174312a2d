// Cubase projects: a RIFF container of type NUND holding a binary tree of named attributes. Each
// attribute name is stored as text after its length, so the plug-in records are found by their
// names and read in a small window, in one pass over the file.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "projects/Readers.h"
#include "projects/Streams.h"

namespace sorvana::projects {

namespace {

constexpr std::string_view kUid("Plugin UID\0", 11);
constexpr std::string_view kGuid("GUID\0", 5);
constexpr std::string_view kName("Plugin Name\0", 12);
constexpr std::string_view kOriginal("Original Plugin Name\0", 21);
// A plug-in record fits well within this many bytes after its "Plugin UID".
constexpr std::size_t kWindow = 4096;
constexpr std::uint32_t kMaxValue = 1024;

// The channel's own processors: every channel has them, they are part of the mixer.
constexpr std::array<std::string_view, 6> kChannelProcessorIds = {
    "44E1149EDB3E4387BDD827FEA3A39EE7",  // Standard Panner
    "D56B9C6CA4F946018EED73EB83A74B58",  // Input Filter
    "297BA567D83144E1AE921DEF07B41156",  // EQ
    "946051208E29496E804F64A825C8A047",  // StudioEQ
    "A3CA1186A3A241FEA552717108932238",  // the channel's surround panner
    "4A18B5A88A6B44D4B78F6E2FCC4746A2",  // the channel's combined panner
};
constexpr std::array<std::string_view, 8> kChannelProcessorNames = {
    "Standard Panner", "Input Filter",          "EQ", "StudioEQ", "Channel Strip", "VST MultiPanner",
    "Combined Panner", "Stereo Combined Panner"};

// Plug-ins that ship with Cubase: they are the DAW's, never missing.
constexpr std::array<std::string_view, 40> kCubaseOwn = {"TrackComp",
                                                         "StereoEnhancer",
                                                         "UV22HR",
                                                         "Lin Dither",
                                                         "Compressor",
                                                         "Limiter",
                                                         "Maximizer",
                                                         "MultibandCompressor",
                                                         "MultibandEnvelopeShaper",
                                                         "MultibandExpander",
                                                         "DeEsser",
                                                         "Expander",
                                                         "Gate",
                                                         "EnvelopeShaper",
                                                         "VintageCompressor",
                                                         "TubeCompressor",
                                                         "Brickwall Limiter",
                                                         "Frequency",
                                                         "Frequency 2",
                                                         "GEQ-10",
                                                         "GEQ-30",
                                                         "REVerence",
                                                         "RoomWorks",
                                                         "RoomWorks SE",
                                                         "REVelation",
                                                         "StereoDelay",
                                                         "PingPongDelay",
                                                         "ModMachine",
                                                         "MonoDelay",
                                                         "Chorus",
                                                         "Flanger",
                                                         "Phaser",
                                                         "StudioChorus",
                                                         "Tremolo",
                                                         "Vibrato",
                                                         "Retrologue",
                                                         "Padshop",
                                                         "HALion Sonic SE",
                                                         "Groove Agent SE",
                                                         "SuperVision"};

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

bool contains(auto const& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The value stored after an attribute name: a two-byte type, a four-byte length, then the text.
// Answers the text up to its end mark and the position after the value.
std::optional<std::pair<std::string, std::size_t>> valueAt(std::string_view w, std::size_t pos) {
    if (pos + 6 > w.size()) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(w.data() + pos);
    const std::uint32_t len = be32(p + 2);
    if (len > kMaxValue || pos + 6 + len > w.size()) return std::nullopt;
    std::string_view text = w.substr(pos + 6, len);
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    return std::make_pair(platform::text::sanitizeUtf8(text), pos + 6 + len);
}

// Reads the record starting at "Plugin UID"; answers where reading may go on.
std::size_t readRecord(std::string_view buf, std::size_t at, std::vector<PluginReference>& refs) {
    const std::string_view w = buf.substr(at, kWindow);
    std::size_t pos = kUid.size();
    const std::size_t guid = w.substr(0, std::min<std::size_t>(w.size(), 96)).find(kGuid, pos);
    if (guid == std::string_view::npos) return at + pos;
    auto id = valueAt(w, guid + kGuid.size());
    if (!id) return at + pos;
    pos = id->second;
    PluginReference ref;
    ref.format = PluginFormat::vst3;
    ref.classId = classIdFromText(id->first);
    const std::size_t name = w.substr(0, std::min(w.size(), pos + 64)).find(kName, pos);
    if (name != std::string_view::npos) {
        if (auto v = valueAt(w, name + kName.size())) {
            ref.name = std::move(v->first);
            pos = v->second;
            const std::size_t original = w.substr(0, std::min(w.size(), pos + 32)).find(kOriginal, pos);
            if (original != std::string_view::npos) {
                if (auto o = valueAt(w, original + kOriginal.size()); o && !o->first.empty()) {
                    ref.name = std::move(o->first);  // the user renamed it; the plug-in is the original
                    pos = o->second;
                }
            }
        }
    }
    if (ref.classId.empty() && ref.name.empty()) return at + pos;
    if (contains(kChannelProcessorIds, ref.classId) || contains(kChannelProcessorNames, ref.name))
        return at + pos;
    // VST 2 plug-ins are hosted under an identity made of "VST", their own four-character ID and
    // their name.
    ref.vst2Id = vst2IdOfClassId(ref.classId);
    ref.builtIn = contains(kCubaseOwn, ref.name);
    addReference(refs, std::move(ref));
    return at + pos;
}

}  // namespace

ReadResult readCubase(Source& source, const Limits& limits) {
    ReadResult result;
    const std::uint64_t size = source.size();
    if (size > limits.maxFileBytes) {
        result.unreadable = Unreadable::tooLarge;
        return result;
    }
    unsigned char head[12];
    if (source.readAt(0, reinterpret_cast<char*>(head), 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "NUND", 4) != 0) {
        result.unreadable = Unreadable::notAProject;
        return result;
    }
    // The container's own length says how much the DAW wrote.
    const std::uint64_t declared = (std::uint64_t(head[4]) << 24 | std::uint64_t(head[5]) << 16 |
                                    std::uint64_t(head[6]) << 8 | std::uint64_t(head[7])) +
                                   8;
    if (declared > size) {
        result.unreadable = Unreadable::truncated;
        return result;
    }
    std::vector<PluginReference> namesOnly;
    std::string buf;
    std::vector<char> chunk(detail::kChunk * 4);
    std::size_t scan = 0;
    std::uint64_t at = 0;
    bool eof = false;
    while (true) {
        if (!eof) {
            const std::int64_t n = source.readAt(at, chunk.data(), chunk.size());
            if (n < 0) {
                result.unreadable = Unreadable::cannotOpen;
                return result;
            }
            if (n == 0) eof = true;
            at += static_cast<std::uint64_t>(n);
            buf.append(chunk.data(), static_cast<std::size_t>(n));
        }
        const std::string_view view(buf);
        while (true) {
            const std::size_t uid = view.find(kUid, scan), name = view.find(kName, scan);
            const std::size_t p = std::min(uid, name);
            if (p == std::string_view::npos) {
                scan = std::max(scan, view.size() - std::min<std::size_t>(view.size(), kOriginal.size()));
                break;
            }
            if (!eof && p + kWindow > view.size()) break;
            if (p == uid) {
                scan = readRecord(view, p, result.references);
            } else {
                // Very old projects name their plug-ins without an identity.
                if (auto v = valueAt(view.substr(p, kWindow), kName.size());
                    v && !v->first.empty() && !contains(kChannelProcessorNames, v->first)) {
                    PluginReference ref;
                    ref.format = PluginFormat::vst2;
                    ref.name = std::move(v->first);
                    ref.builtIn = contains(kCubaseOwn, ref.name);
                    addReference(namesOnly, std::move(ref));
                }
                scan = p + kName.size();
            }
        }
        if (eof) break;
        const std::size_t keepFrom = std::min(scan, buf.size());
        buf.erase(0, keepFrom);
        scan -= keepFrom;
    }
    if (result.references.empty()) result.references = std::move(namesOnly);
    return result;
}

}  // namespace sorvana::projects
