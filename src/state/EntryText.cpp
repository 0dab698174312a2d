/*
 * Translates between sidebar entries and their spelled form, with the entry table as the source of
 * the spellings. parse cuts the text at its first colon: without one it looks among the rows that
 * take no argument, with one among those that do, and then reads the value as the entry requires.
 * of goes the other way and quotes makers' names so that vendorName can undo it. A text that fits
 * nowhere ends in an error message instead of a value.
 */
#include "state/EntryText.h"

#include "platform/Text.h"
#include "state/SidebarEntries.h"

namespace sorvana::EntryText {

namespace {

// A maker's name after "vendor:": bare, or quoted with quotes doubled as in a CSV cell.
template <class Shown>
std::optional<std::string> vendorName(std::string_view text, std::string& error, const Shown& shown) {
    if (text.empty()) {
        error = "vendor: needs the maker's name, as in vendor:\"Acme Audio\"";
        return std::nullopt;
    }
    // A bare name is taken whole, so a quote further in is an ordinary character.
    if (text.front() != '"') return std::string(text);
    std::string name;
    // Starts after the opening quote. For "A""B" it takes A, reads the pair as one quote and skips
    // its second half, takes B, then meets a lone quote at the end and returns A"B.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            name += '"';
            ++i;
        } else if (i + 1 == text.size()) {
            return name;
        } else {
            error = "vendor: text after the closing quote in '" + shown(text) + "'";
            return std::nullopt;
        }
    }
    // Also reached by a single opening quote, where the loop never runs, and by "Acme"", whose
    // last two quotes count as a doubled one.
    error = "vendor: the quote in '" + shown(text) + "' is not closed";
    return std::nullopt;
}

// The comparison is exact, so the caller lowers the spelling first.
const SidebarEntryRow* withPayload(std::string_view spelling) {
    for (const SidebarEntryRow& row : SidebarEntries::rows())
        if (!row.argument.empty() && row.spelling == spelling) return &row;
    return nullptr;
}

}  // namespace

std::optional<SidebarItem> parse(std::string_view text, std::string& error, Echo echo) {
    using Case = SidebarItem::Case;
    auto shown = [echo](std::string_view t) { return echo ? echo(t) : std::string(t); };
    if (text.empty()) return SidebarItem::all();
    const std::size_t colon = text.find(':');
    // Without a colon the length is npos and the head is the whole text.
    const std::string head = platform::text::asciiLowered(text.substr(0, colon));
    if (colon == std::string_view::npos) {
        for (const SidebarEntryRow& row : SidebarEntries::rows())
            if (row.argument.empty() && head == row.spelling) return SidebarItem::withoutPayload(row.which);
    } else if (const SidebarEntryRow* row = withPayload(head)) {
        // Only the first colon separates: vendor:A:B asks for the maker A:B.
        const std::string_view value = text.substr(colon + 1);
        // Kinds and formats are compared in lower case; a maker's name is read from the untouched
        // value because its case matters.
        const std::string lowered = platform::text::asciiLowered(value);
        switch (row->which) {
            case Case::kind:
                for (PluginKind k : PluginKinds::allCases)
                    if (lowered == PluginKinds::caseName(k)) return SidebarItem::kind(k);
                error = "kind: takes instrument, effect, midi or unknown, not '" + shown(value) + "'";
                return std::nullopt;
            case Case::format:
                for (PluginFormat f : PluginFormats::allCases)
                    if (lowered == PluginFormats::caseName(f)) return SidebarItem::format(f);
                error = "format: takes VST3, AU, CLAP, VST2 or AAX, not '" + shown(value) + "'";
                return std::nullopt;
            case Case::vendor: {
                auto name = vendorName(value, error, shown);
                if (!name) return std::nullopt;
                return SidebarItem::vendor(std::move(*name));
            }
            // Entries without a value are listed instead of using a default, so that a compiler
            // can point out a new case. They fall through to the unknown entry error.
            case Case::all:
            case Case::disabled:
            case Case::intelOnly:
            case Case::vst2Redundant:
            case Case::damaged:
            case Case::quarantined:
            case Case::armUnsigned:
            case Case::mixedVersions:
            case Case::leftovers:
            case Case::unusedByProjects:
            case Case::missingPlugins:
                break;
        }
    }
    error = "unknown entry '" + shown(text) + "': use " + SidebarEntries::forms();
    return std::nullopt;
}

std::string of(const SidebarItem& item) {
    using Case = SidebarItem::Case;
    const std::string spelling(SidebarEntries::row(item.which()).spelling);
    switch (item.which()) {
        case Case::kind:
            return spelling + ":" + PluginKinds::caseName(item.pluginKind());
        case Case::format:
            // This writes the raw value while parse compares the lowered text with the case name,
            // so the two may differ only in ASCII case or the entry won't read back.
            return spelling + ":" + PluginFormats::rawValue(item.pluginFormat());
        case Case::vendor: {
            std::string out = spelling + ":\"";
            // Acme "X" is written as vendor:"Acme ""X""". An empty name gives vendor:"", which
            // parse accepts although it refuses vendor: with nothing after it.
            for (char c : item.vendorName()) {
                if (c == '"') out += '"';
                out += c;
            }
            return out + "\"";
        }
        case Case::all:
        case Case::disabled:
        case Case::intelOnly:
        case Case::vst2Redundant:
        case Case::damaged:
        case Case::quarantined:
        case Case::armUnsigned:
        case Case::mixedVersions:
        case Case::leftovers:
        case Case::unusedByProjects:
        case Case::missingPlugins:
            break;
    }
    return spelling;
}

}  // namespace sorvana::EntryText
