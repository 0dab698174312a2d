#include "state/EntryText.h"

#include "platform/Text.h"

namespace sorvana::EntryText {

namespace {

struct Keyword {
    const char* text;
    SidebarItem item;
};

const Keyword kKeywords[] = {
    {"all", SidebarItem::all()},
    {"disabled", SidebarItem::disabled()},
    {"vst2-redundant", SidebarItem::vst2Redundant()},
    {"intel-only", SidebarItem::intelOnly()},
    {"damaged", SidebarItem::damaged()},
    {"quarantined", SidebarItem::quarantined()},
    {"arm-unsigned", SidebarItem::armUnsigned()},
    {"mixed-versions", SidebarItem::mixedVersions()},
    {"leftovers", SidebarItem::leftovers()},
};

constexpr const char* kEntryForms =
    "all, disabled, vst2-redundant, intel-only, damaged, quarantined, arm-unsigned, mixed-versions, "
    "leftovers, "
    "kind:KIND, format:FORMAT or vendor:NAME";

// A maker's name after "vendor:": bare, or quoted with quotes doubled as in a CSV cell.
template <class Shown>
std::optional<std::string> vendorName(std::string_view text, std::string& error, const Shown& shown) {
    if (text.empty()) {
        error = "vendor: needs the maker's name, as in vendor:\"Acme Audio\"";
        return std::nullopt;
    }
    if (text.front() != '"') return std::string(text);
    std::string name;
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
    error = "vendor: the quote in '" + shown(text) + "' is not closed";
    return std::nullopt;
}

}  // namespace

std::optional<SidebarItem> parse(std::string_view text, std::string& error, Echo echo) {
    auto shown = [echo](std::string_view t) { return echo ? echo(t) : std::string(t); };
    if (text.empty()) return SidebarItem::all();
    const std::size_t colon = text.find(':');
    const std::string head = platform::text::asciiLowered(text.substr(0, colon));
    if (colon == std::string_view::npos) {
        for (const Keyword& k : kKeywords)
            if (head == k.text) return k.item;
    } else {
        const std::string_view value = text.substr(colon + 1);
        const std::string lowered = platform::text::asciiLowered(value);
        if (head == "kind") {
            for (PluginKind k : PluginKinds::allCases)
                if (lowered == PluginKinds::caseName(k)) return SidebarItem::kind(k);
            error = "kind: takes instrument, effect, midi or unknown, not '" + shown(value) + "'";
            return std::nullopt;
        }
        if (head == "format") {
            for (PluginFormat f : PluginFormats::allCases)
                if (lowered == PluginFormats::caseName(f)) return SidebarItem::format(f);
            error = "format: takes VST3, AU, CLAP, VST2 or AAX, not '" + shown(value) + "'";
            return std::nullopt;
        }
        if (head == "vendor") {
            auto name = vendorName(value, error, shown);
            if (!name) return std::nullopt;
            return SidebarItem::vendor(std::move(*name));
        }
    }
    error = "unknown entry '" + shown(text) + "': use " + kEntryForms;
    return std::nullopt;
}

std::string of(const SidebarItem& item) {
    using Case = SidebarItem::Case;
    switch (item.which()) {
        case Case::kind:
            return "kind:" + PluginKinds::caseName(item.pluginKind());
        case Case::format:
            return "format:" + PluginFormats::rawValue(item.pluginFormat());
        case Case::vendor: {
            std::string out = "vendor:\"";
            for (char c : item.vendorName()) {
                if (c == '"') out += '"';
                out += c;
            }
            return out + "\"";
        }
        default:
            break;
    }
    for (const Keyword& k : kKeywords)
        if (k.item == item) return k.text;
    return "all";
}

}  // namespace sorvana::EntryText
