#include "platform/Plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Bytes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace sorvana::platform {

const PlistValue* PlistValue::find(const std::string& key) const {
    const PlistDict* members = dict();
    if (!members) return nullptr;
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

namespace {

// Real Info.plists stay below a few hundred kilobytes, even those of shells listing hundreds of
// components; libplist and our copy cost some 25 bytes of memory per byte of XML.
constexpr std::size_t kMaxPlistBytes = 4u * 1024 * 1024;
// Nested arrays and dictionaries. libplist frees and writes its trees recursively, so do we, and
// plug-in scans read property lists on worker threads with small stacks (512 KiB on macOS). Real
// property lists stay within a few dozen levels.
constexpr int kMaxDepth = 256;
// libplist copies an object each time a binary property list refers to it, so a few shared
// containers can stand for billions of nodes. Real files share only scalars (a reference costs at
// least a byte), so they hold fewer nodes than bytes; the allowance leaves room for writers that
// also share equal containers, and a few kilobytes never cost more than a few megabytes.
constexpr std::uint64_t kNodesPerByte = 4;
constexpr std::uint64_t kMaxBinaryNodes = 1u << 20;
constexpr std::int64_t kMacEpoch = 978307200;  // 2001-01-01T00:00:00Z in Unix time

// ---------------------------------------------------------------------------------------------
// libplist 2.2 (Debian) and 2.3+ (Homebrew) differ here, and only here. 2.3 renamed PLIST_UINT to
// PLIST_INT and kept the old name as a macro (2.2 has it only as an enumerator); the same release
// made the readers and writers return plist_err_t, added signed-integer accessors and
// plist_mem_free, and gave plist_from_memory a format out-parameter. We sniff the format ourselves
// and call that format's reader, because 2.3's plist_from_memory would also take JSON and OpenStep.
#if defined(PLIST_UINT)
#define SORVANA_LIBPLIST_2_3 1
#endif

void releaseBuffer(void* p) {
#ifdef SORVANA_LIBPLIST_2_3
    plist_mem_free(p);
#else
    std::free(p);
#endif
}

plist_t readTree(std::string_view bytes, bool binary) {
    plist_t root = nullptr;
    const auto length = static_cast<std::uint32_t>(bytes.size());
#ifdef SORVANA_LIBPLIST_2_3
    const plist_err_t err =
        binary ? plist_from_bin(bytes.data(), length, &root) : plist_from_xml(bytes.data(), length, &root);
    if (err != PLIST_ERR_SUCCESS) {
        if (root) plist_free(root);
        return nullptr;
    }
#else
    if (binary) {
        plist_from_bin(bytes.data(), length, &root);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
#endif
    return root;
}

std::string writeTree(plist_t root, PlistFormat format) {
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::xml) {
        plist_to_xml(root, &out, &length);
    } else {
        plist_to_bin(root, &out, &length);
    }
    std::string result = out ? std::string(out, length) : std::string();
    if (out) releaseBuffer(out);
    return result;
}

std::int64_t clampToInt64(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(v);
}

#ifndef SORVANA_LIBPLIST_2_3
// libplist 2.2 keeps a negative number and an unsigned one past INT64_MAX in the same 64 bits and
// tells them apart only inside the node; its XML writer prints the sign, so ask it.
bool writtenAsNegative(plist_t node) {
    plist_t copy = plist_copy(node);
    if (!copy) return false;
    const std::string xml = writeTree(copy, PlistFormat::xml);
    plist_free(copy);
    return xml.find("<integer>-") != std::string::npos;
}
#endif

// Integers past INT64_MAX are clamped to INT64_MAX.
std::int64_t integerValue(plist_t node) {
    std::uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
#ifdef SORVANA_LIBPLIST_2_3
    if (plist_int_val_is_negative(node)) return static_cast<std::int64_t>(raw);
    return clampToInt64(raw);
#else
    if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(raw);
    return writtenAsNegative(node) ? static_cast<std::int64_t>(raw)
                                   : std::numeric_limits<std::int64_t>::max();
#endif
}

plist_t newInteger(std::int64_t v) {
#ifdef SORVANA_LIBPLIST_2_3
    return plist_new_int(v);
#else
    return plist_new_uint(static_cast<std::uint64_t>(v));  // 2.2 stores and writes it as signed
#endif
}

// The int32 date accessors exist in every version; 2.7 deprecates them in favour of Unix-time
// ones that older versions lack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
PlistDate dateValue(plist_t node) {
    std::int32_t sec = 0;
    std::int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    using namespace std::chrono;
    return {system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(kMacEpoch + sec) + microseconds(usec)))};
}

plist_t newDate(const PlistDate& date) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(date.time.time_since_epoch()) - seconds(kMacEpoch);
    const auto whole = floor<seconds>(sinceEpoch);
    const auto fraction = sinceEpoch - whole;
    const auto sec = std::clamp<std::int64_t>(whole.count(), std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max());
    return plist_new_date(static_cast<std::int32_t>(sec), static_cast<std::int32_t>(fraction.count()));
}
#pragma GCC diagnostic pop
// ---------------------------------------------------------------------------------------------

// libplist hands on whatever bytes a file holds, and its binary writer garbles strings that are not
// UTF-8, so text is made valid both ways (invalid sequences become U+FFFD).
std::string validText(std::string_view bytes) {
    return text::isAscii(bytes) ? std::string(bytes) : text::sanitizeUtf8(bytes);
}

struct TreeDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using Tree = std::unique_ptr<void, TreeDeleter>;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Walks the object graph of a binary property list without building it, so that a file which
// would make libplist recurse too deeply, loop, expand shared objects into billions of copies, or
// trip one of its assertions is refused before libplist sees it.
class BinaryShape {
public:
    explicit BinaryShape(std::string_view bytes)
        : b_(bytes), maxNodes_(std::min<std::uint64_t>(kMaxBinaryNodes, kNodesPerByte * bytes.size())) {}

    bool acceptable() {
        if (!readTrailer()) return false;
        state_.assign(objectCount_, 0);
        nodes_.assign(objectCount_, 0);
        return walk();
    }

private:
    static constexpr std::uint8_t kOpen = 1, kDone = 2, kGoodKey = 4;  // state_ bits
    struct Header {
        unsigned type = 0;        // high nibble of the marker byte
        std::uint64_t count = 0;  // bytes, UTF-16 units or references, by type
        std::size_t body = 0;     // offset of what follows the marker and its length
    };
    struct Frame {
        std::uint64_t object;
        std::size_t refs;     // offset of the first reference
        std::uint64_t count;  // number of references
        std::uint64_t keys;   // how many leading references are dictionary keys
        std::uint64_t next = 0;
        std::uint64_t nodes = 1;
    };

    std::string_view b_;
    std::uint64_t maxNodes_;
    std::size_t offsetSize_ = 0, refSize_ = 0, tableStart_ = 0;
    std::uint64_t objectCount_ = 0, root_ = 0;
    std::vector<std::uint8_t> state_;
    std::vector<std::uint32_t> nodes_;

    bool readTrailer() {
        constexpr std::size_t kHeader = 8, kTrailer = 32;
        if (b_.size() < kHeader + kTrailer) return false;
        const std::size_t t = b_.size() - kTrailer;
        offsetSize_ = static_cast<unsigned char>(b_[t + 6]);
        refSize_ = static_cast<unsigned char>(b_[t + 7]);
        objectCount_ = bytes::readBigEndian(b_, t + 8, 8).value_or(0);
        root_ = bytes::readBigEndian(b_, t + 16, 8).value_or(0);
        const std::uint64_t table = bytes::readBigEndian(b_, t + 24, 8).value_or(0);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objectCount_ == 0 || root_ >= objectCount_ || table < kHeader || table > t) return false;
        if (objectCount_ > (t - table) / offsetSize_) return false;
        tableStart_ = static_cast<std::size_t>(table);
        return true;
    }

    static bool hasLength(unsigned type) {
        return type == 0x4 || type == 0x5 || type == 0x6 || isContainer(type);
    }
    static bool isContainer(unsigned type) { return type == 0xA || type == 0xC || type == 0xD; }

    // Marker and length of an object; false when they do not fit in the object area.
    bool header(std::uint64_t object, Header& h) const {
        const auto at = bytes::readBigEndian(b_, tableStart_ + object * offsetSize_, offsetSize_);
        if (!at || *at < 8 || *at >= tableStart_) return false;
        const auto marker = static_cast<unsigned char>(b_[*at]);
        h = Header{static_cast<unsigned>(marker >> 4), static_cast<unsigned>(marker & 0x0F),
                   static_cast<std::size_t>(*at) + 1};
        if (h.count != 0x0F || !hasLength(h.type)) return true;
        if (h.body >= tableStart_) return false;
        const auto sizeMarker = static_cast<unsigned char>(b_[h.body]);
        const unsigned sizeLog = sizeMarker & 0x0Fu;
        if ((sizeMarker >> 4) != 0x1 || sizeLog > 3 || tableStart_ - h.body - 1 < (1u << sizeLog))
            return false;
        h.count = bytes::readBigEndian(b_, h.body + 1, std::size_t{1} << sizeLog).value_or(0);
        h.body += 1 + (std::size_t{1} << sizeLog);
        return true;
    }

    // libplist 2.2 aborts on a dictionary key that is not a string or that holds a NUL.
    bool goodKey(std::uint64_t object) {
        if (state_[object] & kGoodKey) return true;
        Header h;
        if (!header(object, h) || (h.type != 0x5 && h.type != 0x6)) return false;
        const std::size_t unit = h.type == 0x5 ? 1 : 2;
        if (h.count > (tableStart_ - h.body) / unit) return false;
        const std::string_view text = b_.substr(h.body, static_cast<std::size_t>(h.count) * unit);
        for (std::size_t i = 0; i < text.size(); i += unit) {
            if (text[i] == 0 && (unit == 1 || text[i + 1] == 0)) return false;
        }
        state_[object] |= kGoodKey;
        return true;
    }

    bool addNodes(Frame& f, std::uint64_t nodes) const {
        f.nodes += nodes;
        return f.nodes <= maxNodes_;
    }

    // A leaf, or a container already walked, counts towards its parent; a new container is opened.
    bool visit(std::uint64_t object, std::vector<Frame>& stack) {
        if (state_[object] & kOpen) return false;  // a container inside itself
        if (state_[object] & kDone) return stack.empty() || addNodes(stack.back(), nodes_[object]);
        Header h;
        if (!header(object, h)) return false;
        if (!isContainer(h.type)) {
            state_[object] |= kDone;
            nodes_[object] = 1;
            return stack.empty() || addNodes(stack.back(), 1);
        }
        if (stack.size() >= static_cast<std::size_t>(kMaxDepth)) return false;
        std::uint64_t refs = h.count;
        std::uint64_t keys = 0;
        if (h.type == 0xD) {
            if (refs > std::numeric_limits<std::uint64_t>::max() / 2) return false;
            keys = refs;
            refs *= 2;
        }
        if (refs > (tableStart_ - h.body) / refSize_) return false;
        state_[object] |= kOpen;
        stack.push_back(Frame{object, h.body, refs, keys});
        return true;
    }

    bool walk() {
        std::vector<Frame> stack;
        if (!visit(root_, stack)) return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.count) {
                const Frame done = f;
                stack.pop_back();
                state_[done.object] = static_cast<std::uint8_t>((state_[done.object] & ~kOpen) | kDone);
                nodes_[done.object] = static_cast<std::uint32_t>(done.nodes);
                if (!stack.empty() && !addNodes(stack.back(), done.nodes)) return false;
                continue;
            }
            const auto child = bytes::readBigEndian(b_, f.refs + f.next * refSize_, refSize_);
            const bool isKey = f.next < f.keys;
            ++f.next;
            if (!child || *child >= objectCount_ || (isKey && !goodKey(*child))) return false;
            if (!visit(*child, stack)) return false;  // may grow the stack: f is stale from here
        }
        return true;
    }
};

// The first of `stops` at or after `from`, stepping over double-quoted text the way libplist reads
// a tag's attributes, a processing instruction and a DOCTYPE; npos when there is none, or when a
// quote is left open (libplist gives up there).
std::size_t findOutsideQuotes(std::string_view s, std::string_view stops, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == '"') {
            i = s.find('"', i + 1);
            if (i == std::string_view::npos) return i;
        } else if (stops.find(s[i]) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The same for a two-character end marker ("?>", "]>").
std::size_t findMarkerOutsideQuotes(std::string_view s, std::string_view marker, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s.substr(i, marker.size()) == marker) return i;
        if (s[i] == '"') {
            i = s.find('"', i + 1);
            if (i == std::string_view::npos) return i;
        }
    }
    return std::string_view::npos;
}

// Deepest nesting of <array> and <dict> elements, read the way libplist's XML reader tokenises:
// a tag ends at the first '>' outside double quotes, "<?" opens a processing instruction that the
// next "?>" outside quotes closes (so "<?>" is a whole one), a DOCTYPE ends at '>' or, with an
// internal subset, at "]>", each outside quotes, and comments and CDATA sections hide everything.
// Where libplist gives up, nothing after counts. Any reading that sees fewer levels than libplist
// builds lets a deep tree through, and libplist frees its trees recursively, even after an error.
// Stops early once the limit is passed.
int xmlNestingDepth(std::string_view s, int limit) {
    constexpr auto npos = std::string_view::npos;
    int depth = 0;
    int deepest = 0;
    std::size_t pos = 0;
    while ((pos = s.find('<', pos)) != npos) {
        const std::string_view rest = s.substr(pos);
        std::size_t end = npos;  // first byte after the construct
        if (startsWith(rest, "<!--")) {
            const std::size_t at = s.find("-->", pos + 4);
            if (at != npos) end = at + 3;
        } else if (startsWith(rest, "<![CDATA[")) {
            const std::size_t at = s.find("]]>", pos + 9);
            if (at != npos) end = at + 3;
        } else if (startsWith(rest, "<!DOCTYPE")) {
            const std::size_t at = findOutsideQuotes(s, "[>", pos + 9);
            if (at != npos && s[at] == '>') {
                end = at + 1;
            } else if (at != npos) {
                const std::size_t close = findMarkerOutsideQuotes(s, "]>", at);
                if (close != npos) end = close + 2;
            }
        } else if (startsWith(rest, "<!")) {
            return deepest;  // no other declaration is read
        } else if (startsWith(rest, "<?")) {
            const std::size_t at = findMarkerOutsideQuotes(s, "?>", pos + 1);
            if (at != npos) end = at + 2;
        } else {
            // The name ends at white space or a bracket; the attributes after it may quote both.
            const std::size_t nameEnd = s.find_first_of(" \r\n\t<>", pos + 1);
            const std::size_t close = nameEnd == npos ? npos : findOutsideQuotes(s, "<>", nameEnd);
            if (close == npos || s[close] == '<') return deepest;
            std::string_view name = s.substr(pos + 1, nameEnd - pos - 1);
            const bool empty = s[close - 1] == '/';
            if (empty && close == nameEnd) name.remove_suffix(1);  // "<array/>", "</array/>"
            if (!empty && (name == "array" || name == "dict")) {
                deepest = std::max(deepest, ++depth);
                if (deepest > limit) return deepest;
            } else if (name == "/array" || name == "/dict") {
                depth = std::max(0, depth - 1);
            }
            end = close + 1;
        }
        if (end == npos) return deepest;  // unterminated: libplist stops here
        pos = end;
    }
    return deepest;
}

// Every level libplist builds opens with "<array" or "<dict", so a file holding no more of those
// than the limit cannot nest deeper, and most need no exact reading.
bool fewContainerTags(std::string_view s, int limit) {
    int seen = 0;
    for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
        const std::string_view name = s.substr(at + 1);
        if ((name.starts_with("array") || name.starts_with("dict")) && ++seen > limit) return false;
    }
    return true;
}

std::optional<PlistValue> convert(plist_t node, int depth);

// Calls `visit` on each item of an array, in order, until it answers false; false when it did or
// when the array cannot be iterated. An iterator, not plist_array_get_item: arrays read from
// binary files have no index, and the item lookup walks the list from its start each time.
template <typename Visit>
bool eachArrayItem(plist_t node, Visit visit) {
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    if (!iter) return false;
    bool ok = true;
    for (;;) {
        plist_t member = nullptr;
        plist_array_next_item(node, iter, &member);
        if (!member) break;
        ok = visit(member);
        if (!ok) break;
    }
    std::free(iter);
    return ok;
}

// The same for a dictionary's members, each with its key; a member without a key ends it, false.
template <typename Visit>
bool eachDictMember(plist_t node, Visit visit) {
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter) return false;
    bool ok = true;
    while (ok) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
            if (key) releaseBuffer(key);
            break;
        }
        ok = key && visit(static_cast<const char*>(key), item);
        if (key) releaseBuffer(key);
    }
    std::free(iter);
    return ok;
}

std::optional<PlistValue> convertArray(plist_t node, int depth) {
    PlistArray items;
    items.reserve(plist_array_get_size(node));
    const bool ok = eachArrayItem(node, [&](plist_t member) {
        auto item = convert(member, depth + 1);
        if (item) items.push_back(std::move(*item));
        return item.has_value();
    });
    if (!ok) return std::nullopt;
    return PlistValue(std::move(items));
}

std::optional<PlistValue> convertDict(plist_t node, int depth) {
    PlistDict members;
    const bool ok = eachDictMember(node, [&](const char* key, plist_t item) {
        auto converted = convert(item, depth + 1);
        if (converted) members.insert_or_assign(validText(key), std::move(*converted));
        return converted.has_value();
    });
    if (!ok) return std::nullopt;
    return PlistValue(std::move(members));
}

std::optional<PlistValue> convertScalar(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PlistValue(b != 0);
        }
        case PLIST_UINT:
            return PlistValue(integerValue(node));
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return PlistValue(clampToInt64(uid));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return PlistValue(d);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return PlistValue(text ? validText(std::string_view(text, length)) : std::string());
        }
        case PLIST_KEY: {
            char* key = nullptr;
            plist_get_key_val(node, &key);
            std::string text = key ? validText(key) : std::string();
            if (key) releaseBuffer(key);
            return PlistValue(std::move(text));
        }
        case PLIST_DATE:
            return PlistValue(dateValue(node));
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
            PlistData data;
            if (bytes) data.bytes.assign(bytes, bytes + length);
            return PlistValue(std::move(data));
        }
        default:
            return std::nullopt;  // no type, or a null (not a property-list value)
    }
}

std::optional<PlistValue> convert(plist_t node, int depth) {
    if (!node) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_ARRAY:
            if (depth >= kMaxDepth) return std::nullopt;
            return convertArray(node, depth);
        case PLIST_DICT:
            if (depth >= kMaxDepth) return std::nullopt;
            return convertDict(node, depth);
        default:
            return convertScalar(node);
    }
}

// Whether convert would take the node, decided without building anything.
bool convertible(plist_t node, int depth) {
    if (!node) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_ARRAY:
            return depth < kMaxDepth &&
                   eachArrayItem(node, [depth](plist_t member) { return convertible(member, depth + 1); });
        case PLIST_DICT:
            return depth < kMaxDepth && eachDictMember(node, [depth](const char*, plist_t item) {
                       return convertible(item, depth + 1);
                   });
        case PLIST_BOOLEAN:
        case PLIST_UINT:
        case PLIST_UID:
        case PLIST_REAL:
        case PLIST_STRING:
        case PLIST_KEY:
        case PLIST_DATE:
        case PLIST_DATA:
            return true;
        default:
            return false;
    }
}

// The top-level dictionary's members named in `keys`; the others are only checked, so that a file
// is refused exactly when its whole conversion would be.
std::optional<PlistSelection> selectMembers(plist_t root, std::span<const std::string_view> keys) {
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    PlistSelection selection;
    const bool ok = eachDictMember(root, [&](const char* key, plist_t item) {
        ++selection.memberCount;
        // Making text valid only replaces bytes past ASCII, so a key that names an asked member
        // (all of them plain ASCII) is one already.
        const std::string_view name(key);
        if (std::find(keys.begin(), keys.end(), name) == keys.end()) return convertible(item, 1);
        std::optional<PlistValue> converted = convert(item, 1);
        if (converted) selection.members[std::string(name)] = std::move(converted).value();
        return converted.has_value();
    });
    if (!ok) return std::nullopt;
    return selection;
}

plist_t build(const PlistValue& value);

struct Builder {
    plist_t operator()(const std::string& s) const { return plist_new_string(validText(s).c_str()); }
    plist_t operator()(std::int64_t i) const { return newInteger(i); }
    plist_t operator()(double d) const { return plist_new_real(d); }
    plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
    plist_t operator()(const PlistDate& d) const { return newDate(d); }
    plist_t operator()(const PlistData& d) const {
        // The buffer type is char in most releases and uint8_t in 2.5.
        using Bytes = decltype(plist_get_data_ptr(nullptr, nullptr));
        return plist_new_data(reinterpret_cast<Bytes>(d.bytes.data()), d.bytes.size());
    }
    plist_t operator()(const PlistArray& a) const {
        plist_t node = plist_new_array();
        for (const PlistValue& item : a) plist_array_append_item(node, build(item));
        return node;
    }
    plist_t operator()(const PlistDict& d) const {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : d) plist_dict_set_item(node, validText(key).c_str(), build(item));
        return node;
    }
};

plist_t build(const PlistValue& value) {
    return std::visit(Builder{}, value.storage());
}

}  // namespace

namespace {

bool isBinary(std::string_view bytes) {
    return startsWith(bytes, "bplist00");
}

// Whether libplist may be given the bytes; a UTF-8 byte-order mark is taken off XML.
bool acceptable(std::string_view& bytes) {
    if (bytes.empty() || bytes.size() > kMaxPlistBytes) return false;
    if (isBinary(bytes)) return BinaryShape(bytes).acceptable();
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // XML has no NUL character; libplist would cut strings and keys at one.
    if (bytes.find('\0') != std::string_view::npos) return false;
    return fewContainerTags(bytes, kMaxDepth) || xmlNestingDepth(bytes, kMaxDepth) <= kMaxDepth;
}

}  // namespace

std::optional<PlistValue> parsePlist(std::string_view bytes) {
    if (!acceptable(bytes)) return std::nullopt;
    Tree root(readTree(bytes, isBinary(bytes)));
    if (!root) return std::nullopt;
    return convert(root.get(), 0);
}

std::optional<PlistValue> readPlistFile(const std::string& path) {
    auto bytes = fs::readWholeFile(path, kMaxPlistBytes);
    if (!bytes) return std::nullopt;
    return parsePlist(*bytes);
}

std::optional<PlistDict> readPlistDictionary(const std::string& path) {
    auto value = readPlistFile(path);
    if (!value || !value->dict()) return std::nullopt;
    return std::move(*value->dict());
}

std::optional<PlistDict> readPlistDictionary(const fs::OpenFolder& folder, const std::string& relative,
                                             std::optional<fs::FileStat>* seen) {
    auto bytes = folder.readWholeFile(relative, kMaxPlistBytes, seen);
    if (!bytes) return std::nullopt;
    auto value = parsePlist(*bytes);
    if (!value || !value->dict()) return std::nullopt;
    return std::move(*value->dict());
}

std::optional<PlistSelection> readPlistMembers(const fs::OpenFolder& folder, const std::string& relative,
                                               std::span<const std::string_view> keys,
                                               std::optional<fs::FileStat>* seen) {
    auto bytes = folder.readWholeFile(relative, kMaxPlistBytes, seen);
    if (!bytes) return std::nullopt;
    std::string_view text = *bytes;
    if (!acceptable(text)) return std::nullopt;
    Tree root(readTree(text, isBinary(text)));
    return selectMembers(root.get(), keys);
}

std::string serializePlist(const PlistValue& value, PlistFormat format) {
    Tree root(build(value));
    if (!root) return {};
    return writeTree(root.get(), format);
}

}  // namespace sorvana::platform
