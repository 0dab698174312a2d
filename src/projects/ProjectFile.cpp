/*
 * Translates between the enums of the project model and the names, titles, extensions and
 * sentences that stand for them, and supplies the text and hex helpers for plug-in identities. Two
 * constant tables serve lookups in both directions by a short linear search, so one row is the
 * single place where a value and its names meet. A value outside a table gives an empty string,
 * and an unknown name gives no value. The helpers build on one another: classIdFromText and
 * hexUpper yield plain upper-case digits, the form from which vst2IdOfClassId cuts out eight for
 * hexWord.
 */
#include "projects/ProjectFile.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "l10n/L10n.h"
#include "platform/Text.h"

namespace sorvana::projects {

namespace {

// The extension must be stored in lower case and without the dot, because fromExtension lowers
// only its argument.
struct DawRow {
    Daw daw;
    const char* caseName;
    const char* title;
    const char* extension;
};
constexpr std::array<DawRow, 4> kDaws = {{
    {Daw::ableton, "ableton", "Ableton Live", "als"},
    {Daw::reaper, "reaper", "REAPER", "rpp"},
    {Daw::dawproject, "dawproject", "DAWproject", "dawproject"},
    {Daw::cubase, "cubase", "Cubase", "cpr"},
}};

// cacheLine writes these names and fromCacheLine looks them up, so a renamed one makes older lines
// that carry it be dropped and their projects read again. An enumerator without a row would be
// written as an empty reason, which fromCacheLine takes for a readable project.
constexpr std::array<std::pair<Unreadable, const char*>, 6> kReasons = {{
    {Unreadable::cannotOpen, "cannot-open"},
    {Unreadable::notAProject, "not-a-project"},
    {Unreadable::corrupt, "corrupt"},
    {Unreadable::truncated, "truncated"},
    {Unreadable::tooLarge, "too-large"},
    {Unreadable::tooDeep, "too-deep"},
}};

// Two references name the same plug-in when every identity they carry agrees.
bool samePlugin(const PluginReference& a, const PluginReference& b) {
    // An empty field differs from a filled one: the same plug-in once with and once without a
    // maker stays two references. The builtIn flag is not compared, so the first reference's flag
    // stands.
    return a.format == b.format && a.classId == b.classId && a.vst2Id == b.vst2Id && a.au == b.au &&
           a.clapId == b.clapId && a.name == b.name && a.maker == b.maker && a.fileName == b.fileName;
}

}  // namespace

namespace Daws {
std::string caseName(Daw d) {
    for (const auto& r : kDaws)
        if (r.daw == d) return r.caseName;
    return {};
}
std::string title(Daw d) {
    for (const auto& r : kDaws)
        if (r.daw == d) return r.title;
    return {};
}
std::optional<Daw> fromExtension(std::string_view ext) {
    // "ALS" and "als" both find Live, while ".als" finds nothing.
    const std::string lower = platform::text::asciiLowered(ext);
    for (const auto& r : kDaws)
        if (lower == r.extension) return r.daw;
    return std::nullopt;
}
std::optional<Daw> fromCaseName(std::string_view name) {
    for (const auto& r : kDaws)
        if (name == r.caseName) return r.daw;
    return std::nullopt;
}
}  // namespace Daws

namespace UnreadableReasons {
std::string caseName(Unreadable u) {
    for (const auto& [reason, name] : kReasons)
        if (reason == u) return name;
    return {};
}
std::optional<Unreadable> fromCaseName(std::string_view name) {
    for (const auto& [reason, text] : kReasons)
        if (name == text) return reason;
    return std::nullopt;
}
std::string text(Unreadable u) {
    // With no default label, a compiler can warn when a new enumerator has no sentence here.
    switch (u) {
        case Unreadable::cannotOpen:
            return tr("Il file non si può aprire.", "The file cannot be opened.",
                      "Die Datei lässt sich nicht öffnen.");
        case Unreadable::notAProject:
            return tr("Il file non è un progetto di questo programma.",
                      "The file is not a project of this DAW.",
                      "Die Datei ist kein Projekt dieses Programms.");
        case Unreadable::corrupt:
            return tr("Il file è danneggiato.", "The file is damaged.", "Die Datei ist beschädigt.");
        case Unreadable::truncated:
            return tr("Il file è incompleto.", "The file is incomplete.", "Die Datei ist unvollständig.");
        case Unreadable::tooLarge:
            return tr("Il file è troppo grande per essere letto.", "The file is too large to read.",
                      "Die Datei ist zu groß zum Lesen.");
        case Unreadable::tooDeep:
            return tr("Il file è annidato troppo in profondità per essere letto.",
                      "The file is nested too deeply to read.",
                      "Die Datei ist zu tief verschachtelt zum Lesen.");
    }
    return {};
}
}  // namespace UnreadableReasons

void addReference(std::vector<PluginReference>& list, PluginReference ref) {
    // Scans the whole list for each addition, which keeps the order first met without a second
    // container.
    if (std::none_of(list.begin(), list.end(), [&](const PluginReference& r) { return samePlugin(r, ref); }))
        list.push_back(std::move(ref));
}

std::string fourCharCode(std::uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // The highest byte comes first: 0x61756678 gives 0x61, 0x75, 0x66, 0x78, so "aufx".
        const auto c = static_cast<unsigned char>((code >> (24 - 8 * i)) & 0xFF);
        // One unprintable byte rejects the whole code. The space, 0x20, is allowed, so codes
        // padded with spaces survive.
        if (c < 0x20 || c > 0x7E) return {};
        s[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return s;
}

std::string hexUpper(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[bytes[i] >> 4]);
        s.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return s;
}

std::string classIdFromText(std::string_view text) {
    std::string hex;
    for (char c : text) {
        // The casts matter: a negative char passed to the cctype functions is undefined behaviour.
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        else if (c != '-' && c != '{' && c != '}' && c != ' ')
            return {};
        // Stops at the 33rd digit, so a long text cannot grow the string further.
        if (hex.size() > 32) return {};
    }
    return hex.size() == 32 ? hex : std::string();
}

std::optional<std::uint32_t> hexWord(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u)) return std::nullopt;
        // Each digit shifts the value by four bits, so eight fill the 32 bits exactly and none is
        // lost: "0000001F" goes from 1 to 1 * 16 + 15 = 31.
        v = v << 4 | static_cast<std::uint32_t>(std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
    }
    return v;
}

std::optional<std::uint32_t> vst2IdOfClassId(std::string_view classId) {
    // 56, 53 and 54 are the ASCII codes of "VST". Digits 6 to 13 are then the ID:
    // "56535441424344..." gives 0x41424344.
    if (classId.size() != 32 || classId.substr(0, 6) != "565354") return std::nullopt;
    return hexWord(classId.substr(6, 8));
}

}  // namespace sorvana::projects
