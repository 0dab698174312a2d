// REAPER projects: text, one element per line. Only the first line of a plug-in block names the
// plug-in; the lines after it are the plug-in's state as base64 and are skipped unread.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/Text.h"
#include "projects/Readers.h"
#include "projects/Streams.h"

namespace sorvana::projects {

namespace {

// REAPER quotes a token with ", ' or ` (whichever the text does not hold); others end at a blank.
std::vector<std::string_view> tokens(std::string_view line) {
    // The views in the result point into the caller's line, so they are valid only as long as that
    // text is.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const char q = line[i];
        if (q == '"' || q == '\'' || q == '`') {
            // A quoted token may be empty: for "" the closing quote is found at i + 1 and an empty
            // view is stored. Callers pick tokens by position, so dropping it would shift every
            // later one.
            const std::size_t close = line.find(q, i + 1);
            if (close == std::string_view::npos) {
                // A quote that never closes takes the rest of the line as its token.
                out.push_back(line.substr(i + 1));
                break;
            }
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t e = i;
            while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
            out.push_back(line.substr(i, e - i));
            i = e;
        }
    }
    return out;
}

// Endings REAPER adds to a display name for a variant of the same plug-in: "(mono)", "(64 out)",
// "(x64)", "(8->16ch)".
bool isVariantSuffix(std::string_view inner) {
    const std::string lower = platform::text::asciiLowered(inner);
    if (lower == "mono" || lower == "stereo" || lower == "x64" || lower == "x86" || lower == "x86_64" ||
        lower == "64 bit" || lower == "32 bit" || lower == "64-bit" || lower == "32-bit" ||
        lower == "arm64" || lower == "arm64ec")
        return true;
    const bool hasDigit = std::any_of(lower.begin(), lower.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // The words below are short enough to sit inside a maker's name: "Kiwi Instruments" holds
    // "in". Without a digit the text is therefore taken as a maker, while "64 out" and "8->16ch"
    // pass.
    if (!hasDigit) return false;
    for (const char* word : {"out", "in", "ch", "->"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// "Name (Maker) (mono)" -> {"Name", "Maker"}.
std::pair<std::string, std::string> nameAndMaker(std::string_view text) {
    text = platform::text::trimmed(text, " ");
    // Works from the right, one bracket per turn. For "Name (Maker) (mono)" the first turn cuts
    // "(mono)", the second finds "Maker", which is no variant, and returns it with the text before
    // it.
    while (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos) break;
        // Leaves out both brackets: in "A (B)" the size is 5 and open is 2, so one character is
        // taken from position 3.
        const std::string_view inner = text.substr(open + 1, text.size() - open - 2);
        const std::string_view before = platform::text::trimmed(text.substr(0, open), " ");
        if (isVariantSuffix(inner)) {
            text = before;
            continue;
        }
        // A text that is nothing but a bracket, such as "(Maker)", stays whole as the name, so
        // that the name is not empty.
        if (before.empty()) break;
        return {std::string(before), std::string(inner)};
    }
    return {std::string(text), {}};
}

std::optional<std::uint32_t> leadingNumber(std::string_view s) {
    // Read as 64 bits so that a negative number and one above the signed 32-bit range both parse;
    // the cast keeps the bit pattern, and -1 becomes 4294967295. Reading stops at the first
    // character that is no digit, so "1234<AB>" gives 1234.
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr == s.data()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::string_view lastComponent(std::string_view path) {
    // Either slash counts, whichever system the project was saved on.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// REAPER's own plug-ins carry its maker's name; their libraries are named rea*.
bool isReaperOwn(const PluginReference& ref) {
    if (platform::text::asciiLowered(ref.maker) == "cockos") return true;
    // Only the VST branch of reaperPluginLine fills fileName, so for the other formats the maker
    // alone decides.
    const std::string file = platform::text::asciiLowered(ref.fileName);
    return startsWith(file, "rea") &&
           (file.find(".vst.dylib") != std::string::npos || file.find(".dll") != std::string::npos ||
            file.find(".vst.so") != std::string::npos);
}

}  // namespace

std::optional<PluginReference> reaperPluginLine(std::string_view line) {
    line = platform::text::trimmed(line, " \t\r");
    // The blank after each tag is part of the test, so a longer tag that merely begins with the
    // same letters does not match.
    const bool vst = startsWith(line, "<VST "), au = startsWith(line, "<AU "),
               clap = startsWith(line, "<CLAP ");
    if (!vst && !au && !clap) return std::nullopt;
    // Token 0 is the tag and token 1 the display name; what the later positions hold depends on
    // the format.
    const std::vector<std::string_view> t = tokens(line);
    if (t.size() < 2) return std::nullopt;
    const std::string_view display = t[1];
    // "VST3: Name (Maker)" splits into the kind "VST3" and the rest "Name (Maker)". Without ": "
    // the kind is empty and the whole text is the rest.
    const std::size_t colon = display.find(": ");
    const std::string_view kind =
        colon == std::string_view::npos ? std::string_view() : display.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? display : display.substr(colon + 2);
    PluginReference ref;
    if (vst) {
        // A prefix test, so "VST3i" counts as VST3 too; any other kind, or none, is taken as VST2.
        ref.format = startsWith(kind, "VST3") ? PluginFormat::vst3 : PluginFormat::vst2;
        std::tie(ref.name, ref.maker) = nameAndMaker(rest);
        if (t.size() > 2) ref.fileName = std::string(lastComponent(t[2]));
        // NUM{class ID} for VST3, NUM<16-byte ID> or just NUM for VST2.
        if (t.size() > 5) {
            const std::string_view id = t[5];
            const auto brace = id.find_first_of("{<");
            if (ref.format == PluginFormat::vst3) {
                // The number before the bracket is cut off and the text from the bracket on is
                // parsed. Without a bracket the class ID stays unset.
                if (brace != std::string_view::npos) ref.classId = classIdFromText(id.substr(brace));
            } else {
                ref.vst2Id = leadingNumber(id);
            }
        }
    } else if (au) {
        ref.format = PluginFormat::au;
        // "Maker: Name"
        const std::size_t sep = rest.find(": ");
        if (sep != std::string_view::npos) {
            ref.maker = std::string(rest.substr(0, sep));
            ref.name = std::string(rest.substr(sep + 2));
        } else {
            ref.name = std::string(rest);
        }
        if (t.size() > 6) {
            auto type = leadingNumber(t[4]), sub = leadingNumber(t[5]), manu = leadingNumber(t[6]);
            // The three codes identify an Audio Unit only together, so one that does not parse
            // leaves all of them unset.
            if (type && sub && manu)
                ref.au = AuCodes{fourCharCode(*type), fourCharCode(*sub), fourCharCode(*manu)};
        }
    } else {
        ref.format = PluginFormat::clap;
        std::tie(ref.name, ref.maker) = nameAndMaker(rest);
        if (t.size() > 2) ref.clapId = std::string(t[2]);
    }
    // A line that gives no name, class ID, Audio Unit codes or CLAP ID is dropped; a file name
    // alone does not keep it.
    if (ref.name.empty() && ref.classId.empty() && !ref.au && ref.clapId.empty()) return std::nullopt;
    // Comes last because the test reads the maker and file name set above.
    ref.builtIn = isReaperOwn(ref);
    return ref;
}

// Reads the file in chunks and gathers one line at a time across chunk borders, so memory is
// bounded by the line limit plus a chunk and not by the size of the project.
ReadResult readReaper(Source& source, const Limits& limits) {
    ReadResult result;
    const std::uint64_t size = source.size();
    if (size > limits.maxFileBytes) {
        result.unreadable = Unreadable::tooLarge;
        return result;
    }
    std::vector<char> buffer(detail::kChunk);
    std::string line;       // the line being gathered, kept only while it may still matter
    bool skipping = false;  // past the part of an overlong line that can matter
    bool first = true;
    std::uint64_t at = 0;
    // Runs once for each finished line. It answers false only when the first line is not a
    // project's, and has then already set the reason.
    auto finishLine = [&]() -> bool {
        if (first) {
            std::string_view l = line;
            // A byte order mark would otherwise hide the tag from the prefix test.
            if (startsWith(l, "\xEF\xBB\xBF")) l.remove_prefix(3);
            l = platform::text::trimmed(l, " \t\r");
            if (!startsWith(l, "<REAPER_PROJECT")) {
                result.unreadable = Unreadable::notAProject;
                return false;
            }
            // A skipped line arrives here empty, so it yields no reference.
            first = false;
        } else if (auto ref = reaperPluginLine(line)) {
            addReference(result.references, std::move(*ref));
        }
        line.clear();
        skipping = false;
        return true;
    };
    while (at < size) {
        const std::int64_t n = source.readAt(at, buffer.data(), buffer.size());
        if (n < 0) {
            result.unreadable = Unreadable::cannotOpen;
            return result;
        }
        // The source ended before the size it gave; what has been gathered so far is still judged
        // below.
        if (n == 0) break;
        at += static_cast<std::uint64_t>(n);
        const char* p = buffer.data();
        const char* end = p + n;
        while (p < end) {
            const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = nl ? nl : end;
            if (!skipping) {
                // A state line never starts with '<'; lines that cannot be a block's first line
                // are not kept beyond their start.
                line.append(p, static_cast<std::size_t>(stop - p));
                const std::string_view l = platform::text::trimmed(line, " \t");
                // The first line is exempt because finishLine must judge it whole, byte order mark
                // included. A line that is blank so far is kept, since its first real character
                // may come with the next chunk.
                if (!first && !l.empty() && l.front() != '<') {
                    skipping = true;
                    line.clear();
                } else if (line.size() > limits.maxLineBytes) {
                    result.unreadable = first ? Unreadable::notAProject : Unreadable::tooLarge;
                    return result;
                }
            }
            // The line goes on in the next chunk, so line and skipping keep their state.
            if (!nl) break;
            if (!finishLine()) return result;
            p = nl + 1;
        }
    }
    if (first && line.empty()) {
        result.unreadable = Unreadable::notAProject;
        return result;
    }
    // The last line may lack a newline. The answer can be ignored here, as the reason is already
    // in result.
    if (!line.empty() || first) finishLine();
    return result;
}

}  // namespace sorvana::projects
