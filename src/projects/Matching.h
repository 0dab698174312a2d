#pragma once
// Which installed product a plug-in reference of a project stands for, and how sure that is.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "projects/ProjectFile.h"

namespace sorvana::projects {

enum class MatchHow { identity, fileName, name, builtIn, none };

namespace MatchHows {
std::string caseName(MatchHow h);  // "identity", "file-name", "name", "built-in", "none"
}

struct Match {
    std::optional<std::string> productId;
    MatchHow how = MatchHow::none;
    bool operator==(const Match&) const = default;
    // Needed by a project but neither installed nor part of the DAW.
    bool missing() const { return !productId && how != MatchHow::builtIn; }
};

// The identities of one installed bundle, as its files declare them.
struct BundleIdentities {
    std::vector<AuCodes> audioComponents;  // Info.plist AudioComponents
    std::vector<std::string> classIds;     // Contents/Resources/moduleinfo.json Classes[].CID
};

// Reads the bundle's Info.plist and module description; empty where a file is missing.
BundleIdentities readIdentities(const PluginBundle& bundle);

class Matcher {
public:
    // Reads every bundle's identities once.
    explicit Matcher(const std::vector<PluginProduct>& products);
    // With identities handed in (by bundle url), for tests and for callers that read them already.
    Matcher(const std::vector<PluginProduct>& products,
            const std::map<std::string, BundleIdentities>& identities);

    Match match(const PluginReference& ref) const;

private:
    void add(const PluginProduct& product, const PluginBundle& bundle, const BundleIdentities& ids);
    std::map<std::string, std::string> byAu_;         // "type/subtype/manufacturer"
    std::map<std::string, std::string> byAuShared_;   // "subtype/manufacturer", across formats
    std::map<std::string, std::string> byClassId_;    // 32 hex digits
    std::map<std::uint32_t, std::string> byVst2Id_;   // from "VST" + ID + name class IDs
    std::map<std::string, std::string> byClap_;       // bundle identifier
    std::map<std::string, std::string> byFile_;       // normalised bundle stem
    std::map<std::string, std::string> byNameMaker_;  // normalised name + "\n" + maker
    std::map<std::string, std::vector<std::string>> byName_;
};

// The maker and plug-in codes a class ID of the shared-framework form ABCDEF01-9182FAEB-…
// carries; no value for any other ID.
std::optional<std::pair<std::string, std::string>> sharedFrameworkCodes(const std::string& classId);

}  // namespace sorvana::projects
