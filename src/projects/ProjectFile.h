#pragma once
// What a project file says about the plug-ins it needs, as the readers find it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/Model.h"

namespace sorvana::projects {

enum class Daw { ableton, reaper, dawproject, cubase };

namespace Daws {
std::string caseName(Daw d);                             // "ableton", "reaper", "dawproject", "cubase"
std::string title(Daw d);                                // "Ableton Live", "REAPER", ...
std::optional<Daw> fromExtension(std::string_view ext);  // case-insensitive, without the dot
std::optional<Daw> fromCaseName(std::string_view name);
}  // namespace Daws

// Four-character codes of an Audio Unit, as text ("aufx", "FSat", "FabF").
struct AuCodes {
    std::string type;
    std::string subtype;
    std::string manufacturer;
    bool operator==(const AuCodes&) const = default;
};

struct PluginReference {
    PluginFormat format = PluginFormat::vst3;
    std::string name;      // as the project shows it, suffixes such as "(mono)" removed
    std::string maker;     // empty when the project does not say
    std::string fileName;  // the bundle or library the project recorded, without folders
    std::string classId;   // VST3: 32 upper-case hex digits
    std::optional<std::uint32_t> vst2Id;
    std::optional<AuCodes> au;
    std::string clapId;
    bool builtIn = false;  // ships inside the DAW itself: never missing
    bool operator==(const PluginReference&) const = default;
};

enum class Unreadable { cannotOpen, notAProject, corrupt, truncated, tooLarge, tooDeep };

namespace UnreadableReasons {
std::string caseName(Unreadable u);  // "cannot-open", "not-a-project", ...
std::optional<Unreadable> fromCaseName(std::string_view name);
std::string text(Unreadable u);  // a whole sentence in the current language
}  // namespace UnreadableReasons

struct ProjectFile {
    std::string path;
    Daw daw = Daw::ableton;
    std::optional<std::chrono::system_clock::time_point> saved;  // the file's modification time
    std::int64_t size = 0;
    std::vector<PluginReference> references;  // each plug-in once, in the order first met
    std::optional<Unreadable> unreadable;
    bool operator==(const ProjectFile&) const = default;
};

// Adds a reference unless the same plug-in is already listed.
void addReference(std::vector<PluginReference>& list, PluginReference ref);

// "VST3: 38E480AB-00BA44E2-…" style helpers shared by the readers.
std::string fourCharCode(std::uint32_t code);  // big-endian characters; "" when not printable
std::string hexUpper(const unsigned char* bytes, std::size_t n);
// 32 hex digits from text such as "{38E480AB-00BA-...}" or "38e480ab00ba..."; "" otherwise.
std::string classIdFromText(std::string_view text);
// The value of eight hex digits, either case.
std::optional<std::uint32_t> hexWord(std::string_view text);
// The VST 2 ID inside a class ID made from one: "VST" + the ID + the name; no value otherwise.
std::optional<std::uint32_t> vst2IdOfClassId(std::string_view classId);

}  // namespace sorvana::projects
