#pragma once
// The pieces the readers share: inflating a deflate or gzip stream from a Source in small pieces,
// and a SAX parse with a depth limit. Internal to the projects layer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "projects/Readers.h"

namespace sorvana::projects::detail {

inline constexpr std::size_t kChunk = 64u << 10;

enum class Wrapping { gzip, raw };

// Inflates `length` bytes from `offset`, handing each expanded piece to sink (which answers false
// to stop early). Fails past maxExpanded bytes, on damaged data, and when the input ends first.
std::optional<Unreadable> inflateFrom(Source& source, std::uint64_t offset, std::uint64_t length,
                                      Wrapping wrapping, std::uint64_t maxExpanded,
                                      const std::function<bool(const char*, std::size_t)>& sink);

// The expanded size a compressed stream of this many bytes may reach.
std::uint64_t expansionCap(const Limits& limits, std::uint64_t compressed);

struct Attribute {
    std::string_view name;
    std::string_view value;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // depth 1 is the root element. attrs ends with an element whose name is empty.
    virtual void start(std::string_view name, const Attribute* attrs, int depth) = 0;
    virtual void end(std::string_view name, int depth) = 0;
};

// A streaming XML parse that refuses document type declarations (no entity can expand) and
// nesting deeper than maxDepth.
class XmlStream {
public:
    XmlStream(XmlHandler& handler, int maxDepth);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    bool feed(const char* data, std::size_t n);  // false once the parse has failed
    std::optional<Unreadable> finish();          // the fault of the whole parse, if any
    std::optional<Unreadable> fault() const { return fault_; }
    // A handler stops the parse with the reason it gives.
    void stop(Unreadable reason);

private:
    struct Impl;
    Impl* impl_;
    std::optional<Unreadable> fault_;
    friend struct Impl;
};

std::string_view attribute(const Attribute* attrs, std::string_view name);

}  // namespace sorvana::projects::detail
