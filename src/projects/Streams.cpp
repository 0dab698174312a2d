/*
 * Expands compressed data and parses XML piece by piece, so that neither needs the whole content
 * in memory. inflateFrom pulls input from a Source and pushes each expanded piece to a sink;
 * XmlStream takes pieces through feed and turns them into calls on its handler. Both report
 * failure as an Unreadable reason and success as an empty optional. XmlStream keeps the first
 * fault it meets and refuses further input after it. finish has to follow the last feed, because
 * only it can tell that a document ended too early.
 */
#include "projects/Streams.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace sorvana::projects::detail {

std::uint64_t expansionCap(const Limits& limits, std::uint64_t compressed) {
    // Dividing first shows whether the product would overflow, in which case the largest value
    // stands in for it. The max with 1 guards the division against a ratio of zero.
    const std::uint64_t byRatio = compressed > std::numeric_limits<std::uint64_t>::max() /
                                                   std::max<std::uint64_t>(limits.expansionRatio, 1)
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : compressed * limits.expansionRatio;
    // With a ratio of 100, a floor of 1000 and a maximum of 50000, 5 bytes may grow to 1000, 200
    // bytes to 20000 and 1000 bytes to 50000.
    return std::min(limits.maxExpandedBytes, std::max(limits.ratioFloorBytes, byRatio));
}

std::optional<Unreadable> inflateFrom(Source& source, std::uint64_t offset, std::uint64_t length,
                                      Wrapping wrapping, std::uint64_t maxExpanded,
                                      const std::function<bool(const char*, std::size_t)>& sink) {
    z_stream z{};
    // zlib reads the wrapping from the window size: 16 added means a gzip header and trailer, a
    // negative value means bare deflate data.
    if (inflateInit2(&z, wrapping == Wrapping::gzip ? 16 + MAX_WBITS : -MAX_WBITS) != Z_OK)
        return Unreadable::corrupt;
    std::vector<char> in(kChunk);
    std::vector<char> out(kChunk);
    std::uint64_t expanded = 0;
    std::uint64_t position = offset;
    const std::uint64_t end = offset + length;
    std::optional<Unreadable> result;
    bool done = false;
    while (!done && !result) {
        if (z.avail_in == 0) {
            // The stream must reach its own end mark within the range; running out of input first
            // means it was cut off.
            if (position >= end) {
                result = Unreadable::truncated;
                break;
            }
            const std::int64_t got =
                source.readAt(position, in.data(),
                              static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - position)));
            if (got < 0) {
                result = Unreadable::cannotOpen;
                break;
            }
            if (got == 0) {
                result = Unreadable::truncated;
                break;
            }
            position += static_cast<std::uint64_t>(got);
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(got);
        }
        // A full output buffer can hide more output even when the input is used up, so this drains
        // zlib before the next read.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                result = Unreadable::corrupt;
                break;
            }
            const std::size_t produced = out.size() - z.avail_out;
            expanded += produced;
            // Checked before the sink runs, so the sink never gets the piece that passes the
            // limit.
            if (expanded > maxExpanded) {
                result = Unreadable::tooLarge;
                break;
            }
            if (produced > 0 && !sink(out.data(), produced)) {
                // A sink that has seen enough ends the work without a fault.
                done = true;
                break;
            }
            if (rc == Z_STREAM_END) {
                done = true;
                break;
            }
            // zlib could make no progress, which happens when the last output exactly filled the
            // buffer; this is no damage.
            if (rc == Z_BUF_ERROR) break;  // needs more input
        } while (z.avail_out == 0 || z.avail_in > 0);
    }
    inflateEnd(&z);
    return result;
}

struct XmlStream::Impl {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    XmlStream* owner = nullptr;
    int depth = 0;
    int maxDepth = 0;
    std::vector<Attribute> attrs;

    static void onStart(void* data, const XML_Char* name, const XML_Char** atts) {
        auto* self = static_cast<Impl*>(data);
        if (++self->depth > self->maxDepth) {
            self->owner->stop(Unreadable::tooDeep);
            return;
        }
        self->attrs.clear();
        // Names and values alternate up to a null. The views point into expat's memory, which
        // lasts only for this call, so a handler must copy what it keeps.
        for (int i = 0; atts[i] && atts[i + 1]; i += 2) self->attrs.push_back({atts[i], atts[i + 1]});
        // The empty entry is where attribute() stops.
        self->attrs.push_back({});
        self->handler->start(name, self->attrs.data(), self->depth);
    }
    static void onEnd(void* data, const XML_Char* name) {
        auto* self = static_cast<Impl*>(data);
        // Lowered only after the call, so the handler sees the same depth as at the element's
        // start.
        self->handler->end(name, self->depth);
        --self->depth;
    }
    // No project format declares a document type; refusing it keeps entities from expanding.
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Impl*>(data)->owner->stop(Unreadable::notAProject);
    }
};

XmlStream::XmlStream(XmlHandler& handler, int maxDepth) : impl_(new Impl) {
    impl_->parser = XML_ParserCreate(nullptr);
    impl_->handler = &handler;
    impl_->owner = this;
    impl_->maxDepth = maxDepth;
    if (!impl_->parser) {
        // With a fault set, feed and finish return before they touch the null parser.
        fault_ = Unreadable::corrupt;
        return;
    }
    XML_SetUserData(impl_->parser, impl_);
    XML_SetElementHandler(impl_->parser, &Impl::onStart, &Impl::onEnd);
    XML_SetStartDoctypeDeclHandler(impl_->parser, &Impl::onDoctype);
}

XmlStream::~XmlStream() {
    if (impl_->parser) XML_ParserFree(impl_->parser);
    delete impl_;
}

void XmlStream::stop(Unreadable reason) {
    // The first reason wins. Stopping makes XML_Parse fail, and feed then finds this reason and
    // does not replace it with corrupt.
    if (!fault_) fault_ = reason;
    if (impl_->parser) XML_StopParser(impl_->parser, XML_FALSE);
}

bool XmlStream::feed(const char* data, std::size_t n) {
    if (fault_) return false;
    while (n > 0) {
        // XML_Parse takes its length as an int, so larger input goes in pieces of at most 1 MiB.
        const int piece = static_cast<int>(std::min<std::size_t>(n, 1u << 20));
        if (XML_Parse(impl_->parser, data, piece, XML_FALSE) != XML_STATUS_OK) {
            if (!fault_) fault_ = Unreadable::corrupt;
            return false;
        }
        data += piece;
        n -= static_cast<std::size_t>(piece);
    }
    return !fault_;
}

std::optional<Unreadable> XmlStream::finish() {
    if (fault_) return fault_;
    if (XML_Parse(impl_->parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(impl_->parser);
        // expat also reports "no elements" when the input ends with the root still open, hence
        // truncated.
        fault_ = (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                  code == XML_ERROR_PARTIAL_CHAR)
                     ? Unreadable::truncated
                     : Unreadable::corrupt;
    }
    return fault_;
}

// A missing attribute and an empty one give the same empty view.
std::string_view attribute(const Attribute* attrs, std::string_view name) {
    for (const Attribute* a = attrs; !a->name.empty(); ++a)
        if (a->name == name) return a->value;
    return {};
}

}  // namespace sorvana::projects::detail
