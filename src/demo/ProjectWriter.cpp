/*
 * Builds in-memory sample project files for several music programs from a list of plug-ins:
 * Live-style XML, REAPER text, a dawproject zip and a Cubase-style RIFF. The public functions
 * append to one string from front to back, using the private helpers for escaping, filler state,
 * byte order and compression. Filler comes from a small linear congruential generator whose seed
 * is passed by reference, so successive states differ while equal arguments reproduce the same
 * output. liveSetXml returns plain XML, and gzipped is the separate step that compresses text.
 * Nothing here touches the disk.
 */
#include "demo/ProjectWriter.h"

#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace sorvana::demo {

namespace {

// Works byte by byte, so UTF-8 sequences pass through unchanged. The apostrophe is left alone,
// which is enough because the callers put the result inside double-quoted attributes. Example: A&B
// becomes A&amp;B.
std::string xmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Hex text that compresses about as well as a plug-in's state does.
std::string stateHex(std::size_t bytes, std::uint32_t& seed) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Two digits per byte plus room for the line breaks; one break per 40 bytes always fits in
    // bytes / 32.
    out.reserve(bytes * 2 + bytes / 32);
    for (std::size_t i = 0; i < bytes; ++i) {
        // The seed advances even for bytes that end up zero, so the generator moves by exactly one
        // step per byte. Unsigned arithmetic wraps modulo 2^32, and the top byte is used because
        // the low bits of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        // Runs of zeros, as real states have, between noisy stretches.
        const unsigned char b = (i / 64) % 3 == 0 ? 0 : static_cast<unsigned char>(seed >> 24);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        // Breaks after 40 bytes, that is 80 digits. A length that is not a multiple of 40 ends
        // without a newline.
        if (i % 40 == 39) out += "\n";
    }
    return out;
}

// Here bytes counts the characters written, not the bytes they would decode to, and no = padding
// is added. Lines hold up to 128 characters and each ends in a newline: 300 gives lines of 128,
// 128 and 44.
std::string base64Lines(std::size_t bytes, std::uint32_t& seed, const std::string& indent) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t written = 0;
    while (written < bytes) {
        out += indent;
        for (int i = 0; i < 128 && written < bytes; ++i, ++written) {
            seed = seed * 1664525u + 1013904223u;
            out += kAlphabet[(seed >> 26) & 63];
        }
        out += "\n";
    }
    return out;
}

// Splits a class id of 32 hex digits into four groups of eight and prints each as a signed 32-bit
// decimal. The group D56B9C6C, for example, becomes -714367892.
std::string uidFields(const std::string& classId, const std::string& indent) {
    std::string out = indent + "<Uid>\n";
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = 0;
        // An id of any other length yields four zeros. With the right length, std::stoul still
        // throws if a group does not begin with a hex number.
        if (classId.size() == 32)
            v = static_cast<std::int32_t>(
                std::stoul(classId.substr(static_cast<std::size_t>(8 * i), 8), nullptr, 16));
        out += indent + "\t<Fields." + std::to_string(i) + " Value=\"" + std::to_string(v) + "\" />\n";
    }
    return out + indent + "</Uid>\n";
}

std::string pluginDevice(const ProjectPlugin& p, std::size_t stateBytes, std::uint32_t& seed,
                         const std::string& in) {
    std::string x = in + "<PluginDevice Id=\"0\">\n" + in + "\t<On><Manual Value=\"true\" /></On>\n";
    x += in + "\t<PluginDesc>\n";
    const std::string i3 = in + "\t\t";
    // Generated before the branch on the plug-in kind, so the seed advances by the same amount
    // whichever form is written.
    const std::string state = stateHex(stateBytes, seed);
    if (p.kind == ProjectPlugin::Kind::vst3) {
        x += i3 + "<Vst3PluginInfo Id=\"0\">\n" + i3 + "\t<WinPosX Value=\"-1\" />\n";
        x += i3 + "\t<Preset>\n" + i3 + "\t\t<Vst3Preset Id=\"1\">\n";
        x += uidFields("", i3 + "\t\t\t");
        x += i3 + "\t\t\t<ProcessorState>\n" + state + i3 + "\t\t\t</ProcessorState>\n";
        x += i3 + "\t\t\t<Name Value=\"\" />\n" + i3 + "\t\t</Vst3Preset>\n" + i3 + "\t</Preset>\n";
        x += i3 + "\t<Name Value=\"" + xmlEscaped(p.name) + "\" />\n";
        x += uidFields(p.classId, i3 + "\t");
        x += i3 + "\t<DeviceType Value=\"2\" />\n" + i3 + "</Vst3PluginInfo>\n";
    } else if (p.kind == ProjectPlugin::Kind::au) {
        x += i3 + "<AuPluginInfo>\n";
        x += i3 + "\t<ComponentType Value=\"" + std::to_string(codeValue(p.auType)) + "\" />\n";
        x += i3 + "\t<ComponentSubType Value=\"" + std::to_string(codeValue(p.auSubtype)) + "\" />\n";
        x += i3 + "\t<ComponentManufacturer Value=\"" + std::to_string(codeValue(p.auManufacturer)) +
             "\" />\n";
        x += i3 + "\t<Name Value=\"" + xmlEscaped(p.name) + "\" />\n";
        x += i3 + "\t<Manufacturer Value=\"" + xmlEscaped(p.maker) + "\" />\n";
        x += i3 + "\t<Preset>\n" + i3 + "\t\t<AuPreset>\n" + i3 + "\t\t\t<Name Value=\"\" />\n";
        x += i3 + "\t\t\t<Buffer>\n" + state + i3 + "\t\t\t</Buffer>\n";
        x += i3 + "\t\t</AuPreset>\n" + i3 + "\t</Preset>\n" + i3 + "</AuPluginInfo>\n";
    } else {
        x += i3 + "<VstPluginInfo Id=\"0\">\n";
        x += i3 + "\t<Path Value=\"/Library/Audio/Plug-Ins/VST/" + xmlEscaped(p.file) + "\" />\n";
        x += i3 + "\t<PlugName Value=\"" + xmlEscaped(p.name) + "\" />\n";
        // Printed as a signed number: an id with its top bit set comes out negative, while one
        // made of four ASCII characters stays positive.
        x += i3 + "\t<UniqueId Value=\"" + std::to_string(static_cast<std::int32_t>(p.vst2Id)) + "\" />\n";
        x += i3 + "\t<Preset>\n" + i3 + "\t\t<VstPreset Id=\"1\">\n" + i3 + "\t\t\t<PlugName Value=\"\" />\n";
        x += i3 + "\t\t\t<Buffer>\n" + state + i3 + "\t\t\t</Buffer>\n";
        x += i3 + "\t\t</VstPreset>\n" + i3 + "\t</Preset>\n" + i3 + "</VstPluginInfo>\n";
    }
    x += in + "\t</PluginDesc>\n";
    // A parameter list as Live keeps one per plug-in: repetitive XML.
    x += in + "\t<ParameterList>\n";
    // The count is fixed at 16 and does not depend on the plug-in.
    for (int k = 0; k < 16; ++k)
        x += in + "\t\t<PluginFloatParameter Id=\"" + std::to_string(k) + "\"><ParameterName Value=\"Param " +
             std::to_string(k) +
             "\" /><ParameterValue><Manual Value=\"0.5\" /></ParameterValue></PluginFloatParameter>\n";
    x += in + "\t</ParameterList>\n" + in + "</PluginDevice>\n";
    return x;
}

// Only the low 16 bits are kept; higher bits of v are dropped silently, so callers must pass
// values that fit.
void put16le(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first to keep the whole value little-endian: 0x04034b50 is stored as 50 4B 03
// 04, the "PK" mark of a zip entry.
void put32le(std::string& s, std::uint32_t v) {
    put16le(s, v & 0xFFFF);
    put16le(s, v >> 16);
}
// Big-endian counterpart, used for the lengths in the Cubase data: 6 is stored as 00 00 00 06.
void put32be(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Compresses everything in one call. windowBits also picks the wrapper: 16 + MAX_WBITS gives a
// gzip header and trailer, and a negative value gives a raw deflate stream. The input length is
// narrowed to zlib's 32-bit counters, so it must stay below 4 GiB.
std::string deflated(std::string_view bytes, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out;
    // deflateBound needs the initialised stream, since the bound depends on its settings. With
    // that much room a single Z_FINISH call can complete, so no output loop is needed.
    out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
    // The cast only satisfies zlib's non-const pointer type; deflate does not write to its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Released before the result is checked, so the zlib state is not leaked when the throw below
    // is taken.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// A named attribute as Cubase stores one: the name with its length, a type, the value with its length.
void cubaseKey(std::string& s, std::string_view key) {
    // The length includes the terminating zero: "GUID" is stored as 00 00 00 05, the four letters
    // and 00.
    put32be(s, static_cast<std::uint32_t>(key.size() + 1));
    s.append(key);
    s += '\0';
}
void cubaseText(std::string& s, std::string_view key, std::string_view value) {
    cubaseKey(s, key);
    // The explicit length is required, because the literal starts with a zero byte and would
    // otherwise give an empty string.
    s += std::string("\x00\x08", 2);
    // The extra 4 covers the terminating zero and the three bytes of the UTF-8 byte-order mark,
    // which here follows the text. "EQ" therefore gets the length 6.
    put32be(s, static_cast<std::uint32_t>(value.size() + 4));
    s.append(value);
    s += '\0';
    s += "\xEF\xBB\xBF";
}

void cubasePlugin(std::string& s, std::string_view classId, std::string_view name, std::string_view shown) {
    cubaseKey(s, "Plugin");
    s += std::string("\x00\x02\x00\x06\x00\x00\x00\x11", 8);
    cubaseKey(s, "Plugin UID");
    s += std::string("\x00\x00\x02\x00\x06\x00\x00\x00\x01", 9);
    cubaseText(s, "GUID", classId);
    // A plug-in shown under another name stores that one as "Plugin Name" and moves its real name
    // to "Original Plugin Name". Without a shown name the second attribute is absent.
    if (shown.empty()) {
        cubaseText(s, "Plugin Name", name);
    } else {
        cubaseText(s, "Plugin Name", shown);
        cubaseText(s, "Original Plugin Name", name);
    }
    cubaseKey(s, "Audio Input Count");
    s += std::string("\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02", 10);
}

}  // namespace

// Packs the first four characters with the first in the highest byte. Shorter codes are padded
// with spaces and longer ones cut: "aufx" gives 0x61756678, or 1635083896, and "ab" gives
// 0x61622020.
std::uint32_t codeValue(std::string_view c) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | (i < c.size() ? static_cast<unsigned char>(c[i]) : ' ');
    return v;
}

// Forms 16 bytes from "VST", the four id bytes in big-endian order and nine bytes of lower-cased
// name, zero-filled, then prints them as 32 hex digits. Id 0x41424344 with the name "EQ" gives
// 565354, 41424344, 6571 and 14 zeros.
std::string vst2DerivedClassId(std::uint32_t vst2Id, std::string_view name) {
    std::string bytes = "VST";
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((vst2Id >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < 9; ++i)
        bytes +=
            i < name.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) : '\0';
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string gzipped(std::string_view bytes) {
    return deflated(bytes, 16 + MAX_WBITS);
}

// Writes one audio track per plug-in, in list order. The seed is a local copy of the option that
// runs on through all tracks, so changing an early plug-in's state size also changes the later
// states.
std::string liveSetXml(const std::vector<ProjectPlugin>& plugins, const LiveSetOptions& options) {
    std::uint32_t seed = options.seed;
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Ableton MajorVersion=\"5\" MinorVersion=\"12.0_12203\" SchemaChangeCount=\"3\" "
        "Creator=\"Ableton Live 12.2\">\n\t<LiveSet>\n\t\t<Tracks>\n";
    for (std::size_t t = 0; t < plugins.size(); ++t) {
        x += "\t\t\t<AudioTrack Id=\"" + std::to_string(t) +
             "\">\n\t\t\t\t<DeviceChain>\n\t\t\t\t\t<Devices>\n";
        std::string indent = "\t\t\t\t\t\t";
        std::string closing;
        // Wraps the plug-in in rackDepth nested racks. Each turn puts its closing tags in front of
        // those collected so far, so the innermost rack closes first. The indent grows by five
        // tabs because a rack opens five elements. At depth 0 the plug-in sits directly in the
        // track's device list.
        for (int r = 0; r < options.rackDepth; ++r) {
            x += indent + "<AudioEffectGroupDevice Id=\"" + std::to_string(r) + "\">\n" + indent +
                 "\t<Branches>\n" + indent + "\t\t<AudioEffectBranch Id=\"0\">\n" + indent +
                 "\t\t\t<DeviceChain>\n" + indent + "\t\t\t\t<Devices>\n";
            closing = indent + "\t\t\t\t</Devices>\n" + indent + "\t\t\t</DeviceChain>\n" + indent +
                      "\t\t</AudioEffectBranch>\n" + indent + "\t</Branches>\n" + indent +
                      "</AudioEffectGroupDevice>\n" + closing;
            indent += "\t\t\t\t\t";
        }
        x += pluginDevice(plugins[t], options.stateBytes, seed, indent);
        x += closing;
        x += "\t\t\t\t\t</Devices>\n\t\t\t\t</DeviceChain>\n\t\t\t</AudioTrack>\n";
    }
    for (std::size_t t = 0; t < options.extraTracks; ++t) {
        // Numbering from 1000 keeps these ids apart from the audio tracks' ids for up to 1000
        // plug-ins.
        x += "\t\t\t<MidiTrack Id=\"" + std::to_string(1000 + t) + "\">\n\t\t\t\t<AutomationEnvelopes>\n";
        for (int e = 0; e < 200; ++e) {
            seed = seed * 1664525u + 1013904223u;
            x += "\t\t\t\t\t<FloatEvent Time=\"" + std::to_string(e) + "\" Value=\"" +
                 std::to_string(seed % 1000) + "\" />\n";
        }
        x += "\t\t\t\t</AutomationEnvelopes>\n\t\t\t</MidiTrack>\n";
    }
    x += "\t\t</Tracks>\n\t</LiveSet>\n</Ableton>\n";
    return x;
}

// Nests one element depth times without indentation, so the size grows only linearly, by 19 bytes
// a level. A depth of zero or less leaves just the root element.
std::string deepXml(int depth) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton>";
    for (int i = 0; i < depth; ++i) x += "<Devices>";
    for (int i = 0; i < depth; ++i) x += "</Devices>";
    return x + "</Ableton>\n";
}

std::string reaperProject(const std::vector<ProjectPlugin>& plugins, std::size_t stateBytes, bool oldForm) {
    // A fixed start value makes the result depend on the arguments alone.
    std::uint32_t seed = 7;
    std::string s = "<REAPER_PROJECT 0.1 \"7.11/macOS-arm64\" 1700000000\n  RIPPLE 0\n  TEMPO 120 4 4\n";
    for (std::size_t t = 0; t < plugins.size(); ++t) {
        const ProjectPlugin& p = plugins[t];
        // Counting from 10000000 keeps the first group of the track id at eight digits without any
        // padding.
        s += "  <TRACK {" + std::to_string(10000000 + t) +
             "-0000-0000-0000-000000000000}\n    NAME \"Track " + std::to_string(t + 1) +
             "\"\n    <FXCHAIN\n      SHOW 0\n      BYPASS 0 0 0\n";
        switch (p.kind) {
            case ProjectPlugin::Kind::vst3:
                s += "      <VST \"VST3: " + p.name + " (" + p.maker + ")\" \"" + p.file + "\" 0 \"\" " +
                     std::to_string(codeValue(p.name)) + "{" + p.classId + "} \"\"\n";
                break;
            // The old form leaves out the derived class id in angle brackets, so the decimal id is
            // then the only identifier on the line.
            case ProjectPlugin::Kind::vst2:
                s += "      <VST \"VST: " + p.name + " (" + p.maker + ")\" \"" + p.file + "\" 0 \"\" " +
                     std::to_string(p.vst2Id) +
                     (oldForm ? "" : "<" + vst2DerivedClassId(p.vst2Id, p.name) + ">") + " \"\"\n";
                break;
            case ProjectPlugin::Kind::au:
                s += "      <AU \"AU: " + p.maker + ": " + p.name + "\" \"" + p.maker + ": " + p.name +
                     "\" \"\" " + std::to_string(codeValue(p.auType)) + " " +
                     std::to_string(codeValue(p.auSubtype)) + " " +
                     std::to_string(codeValue(p.auManufacturer)) + "\n";
                break;
            case ProjectPlugin::Kind::clap:
                s += "      <CLAP \"CLAP: " + p.name + " (" + p.maker + ")\" " + p.clapId + " \"\"\n";
                break;
        }
        s += base64Lines(stateBytes, seed, "        ");
        // The three closing marks end, in turn, the plug-in, the FXCHAIN and the TRACK block.
        s += "      >\n      FLOATPOS 0 0 0 0\n    >\n  >\n";
    }
    return s + ">\n";
}

std::string dawprojectArchive(const std::vector<ProjectPlugin>& plugins) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Project version=\"1.0\">\n"
        "  <Application name=\"Bitwig Studio\" version=\"5.0\"/>\n  <Structure>\n";
    for (std::size_t t = 0; t < plugins.size(); ++t) {
        const ProjectPlugin& p = plugins[t];
        const char* element = p.kind == ProjectPlugin::Kind::vst3   ? "Vst3Plugin"
                              : p.kind == ProjectPlugin::Kind::vst2 ? "Vst2Plugin"
                              : p.kind == ProjectPlugin::Kind::au   ? "AuPlugin"
                                                                    : "ClapPlugin";
        // A 32-digit class id is regrouped as 8-4-4-4-12: 44E1149EDB3E4387BDD827FEA3A39EE7 becomes
        // 44E1149E-DB3E-4387-BDD8-27FEA3A39EE7. The length test also keeps the substr calls in
        // range.
        std::string id;
        if (p.kind == ProjectPlugin::Kind::vst3 && p.classId.size() == 32)
            id = p.classId.substr(0, 8) + "-" + p.classId.substr(8, 4) + "-" + p.classId.substr(12, 4) + "-" +
                 p.classId.substr(16, 4) + "-" + p.classId.substr(20);
        else if (p.kind == ProjectPlugin::Kind::vst2)
            id = std::to_string(p.vst2Id);
        else if (p.kind == ProjectPlugin::Kind::au)
            id = p.auType + ":" + p.auSubtype + ":" + p.auManufacturer;
        else
            id = p.clapId;
        xml += "    <Track contentType=\"notes\" id=\"t" + std::to_string(t) +
               "\" name=\"Track\">\n"
               "      <Channel id=\"c" +
               std::to_string(t) +
               "\" role=\"regular\">\n        <Devices>\n"
               "          <" +
               element + " deviceID=\"" + xmlEscaped(id) + "\" deviceName=\"" + xmlEscaped(p.name) +
               "\" deviceVendor=\"" + xmlEscaped(p.maker) + "\" deviceRole=\"audioFX\" id=\"d" +
               std::to_string(t) + "\">\n            <State path=\"plugins/" + std::to_string(t) +
               ".vstpreset\"/>\n          </" + element +
               ">\n        </Devices>\n      </Channel>\n    </Track>\n";
    }
    xml += "  </Structure>\n</Project>\n";

    // One archive member. data holds the bytes as stored, while crc and size describe the
    // uncompressed content, as zip requires. offset is filled in once the position of the member's
    // local header is known.
    struct Entry {
        std::string name;
        std::string data;
        std::uint32_t method;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset = 0;
    };
    const std::string meta =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaData><Title>Demo</Title></MetaData>\n";
    // The metadata is stored as is (method 0), so its two sizes are equal. The project is deflated
    // (method 8) as a raw stream, because zip members carry no zlib or gzip wrapper.
    std::vector<Entry> entries = {
        {"metadata.xml", meta, 0,
         static_cast<std::uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(meta.data()), static_cast<uInt>(meta.size()))),
         static_cast<std::uint32_t>(meta.size())},
        {"project.xml", deflated(xml, -MAX_WBITS), 8,
         static_cast<std::uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(xml.data()), static_cast<uInt>(xml.size()))),
         static_cast<std::uint32_t>(xml.size())},
    };
    std::string zip;
    // Iterates by reference, since the offset recorded here is read again for the central
    // directory.
    for (auto& e : entries) {
        e.offset = static_cast<std::uint32_t>(zip.size());
        put32le(zip, 0x04034b50);
        put16le(zip, 20);
        // The zero flags mean that checksum and sizes stand in this header, which works because
        // the data was compressed beforehand.
        put16le(zip, 0);
        put16le(zip, e.method);
        put16le(zip, 0);
        put16le(zip, 0);
        put32le(zip, e.crc);
        put32le(zip, static_cast<std::uint32_t>(e.data.size()));
        put32le(zip, e.size);
        put16le(zip, static_cast<std::uint32_t>(e.name.size()));
        put16le(zip, 0);
        zip += e.name + e.data;
    }
    // Must be taken after the last member's data and before the first directory record; the end
    // record points here.
    const auto cdStart = static_cast<std::uint32_t>(zip.size());
    for (const auto& e : entries) {
        put32le(zip, 0x02014b50);
        put16le(zip, 20);
        put16le(zip, 20);
        put16le(zip, 0);
        put16le(zip, e.method);
        put16le(zip, 0);
        put16le(zip, 0);
        put32le(zip, e.crc);
        put32le(zip, static_cast<std::uint32_t>(e.data.size()));
        put32le(zip, e.size);
        put16le(zip, static_cast<std::uint32_t>(e.name.size()));
        put16le(zip, 0);
        put16le(zip, 0);
        put16le(zip, 0);
        put16le(zip, 0);
        put32le(zip, 0);
        put32le(zip, e.offset);
        zip += e.name;
    }
    // Computed before the end record is appended, which must not be counted in the directory size.
    const auto cdSize = static_cast<std::uint32_t>(zip.size()) - cdStart;
    put32le(zip, 0x06054b50);
    put16le(zip, 0);
    put16le(zip, 0);
    // The count appears twice, once for this disk and once for the whole archive; they agree in a
    // single-part zip.
    put16le(zip, static_cast<std::uint32_t>(entries.size()));
    put16le(zip, static_cast<std::uint32_t>(entries.size()));
    put32le(zip, cdSize);
    put32le(zip, cdStart);
    put16le(zip, 0);
    return zip;
}

std::string cubaseProject(const std::vector<ProjectPlugin>& plugins, std::size_t channelStrips,
                          bool namesOnly) {
    std::string body = "ROOT";
    put32be(body, 0x1a);
    cubaseText(body, "Version", "13.0.0");
    for (std::size_t c = 0; c < channelStrips; ++c) {
        // In this mode a strip yields a single name attribute, with no class ids and no zero
        // filler, instead of three full plug-in records.
        if (namesOnly) {
            cubaseText(body, "Plugin Name", "Standard Panner");
            continue;
        }
        cubasePlugin(body, "44E1149EDB3E4387BDD827FEA3A39EE7", "Standard Panner", "");
        cubasePlugin(body, "D56B9C6CA4F946018EED73EB83A74B58", "Input Filter", "");
        cubasePlugin(body, "297BA567D83144E1AE921DEF07B41156", "EQ", "");
        body += std::string(300, '\0');
    }
    for (const auto& p : plugins) {
        if (namesOnly) {
            cubaseText(body, "Plugin Name", p.name);
        } else {
            // VST2 plug-ins have their class id derived from id and name, the same value
            // reaperProject writes in its newer form; the other kinds use their classId unchanged.
            const std::string id =
                p.kind == ProjectPlugin::Kind::vst2 ? vst2DerivedClassId(p.vst2Id, p.name) : p.classId;
            cubasePlugin(body, id, p.name, p.shownName);
        }
        body += std::string(200, '\0');
    }
    std::string riff = "RIFF";
    // Written last because the size is known only once the body is complete. It is big-endian and
    // counts the four bytes of "NUND" plus the body, but not "RIFF" or the length field itself.
    put32be(riff, static_cast<std::uint32_t>(body.size() + 4));
    return riff + "NUND" + body;
}

}  // namespace sorvana::demo
