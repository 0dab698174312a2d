/*
 * Links the plug-ins named in a project to the installed products. The Matcher is built once from
 * the product list: each bundle's identities, file name and names go into lookup maps that lead to
 * a product ID. match() then tries those maps from the strongest evidence to the weakest:
 * identity, file name, then name. Both sides must build their keys with the same helpers, or
 * entries stop being found. Where two products claim the same key, the first one added keeps it,
 * except for plain names, which keep every claimant.
 */
#include "projects/Matching.h"

#include <algorithm>

#include "inventory/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/Json5.h"
#include "platform/PathText.h"
#include "platform/Plist.h"
#include "platform/Text.h"

namespace sorvana::projects {

namespace {

// 4 MiB, the size limit passed along when a bundle's moduleinfo.json is read into memory.
constexpr std::size_t kMaxModuleInfoBytes = 4u << 20;

std::string auKey(const AuCodes& c) {
    return c.type + "/" + c.subtype + "/" + c.manufacturer;
}
// Leaves out the component type because the codes taken from a VST 3 class ID contain none. This
// lets an Audio Unit and a VST 3 of the same plug-in meet under one key.
std::string sharedKey(const std::string& subtype, const std::string& manufacturer) {
    return subtype + "/" + manufacturer;
}

// Text that is not a readable hex word gives an empty string, which the caller tests for.
std::string codeFromHex(std::string_view hex) {
    auto v = hexWord(hex);
    return v ? fourCharCode(*v) : std::string();
}

std::optional<std::uint32_t> vst2IdOf(const std::string& classId) {
    return vst2IdOfClassId(classId);
}

// A recorded file name without folders and without the endings of any plug-in format or platform.
std::string fileKey(std::string_view file) {
    std::string name(file);
    const std::string lower = platform::text::asciiLowered(name);
    for (std::string_view ext :
         {".vst.dylib", ".vst3", ".vst", ".dll", ".so", ".component", ".clap", ".dylib", ".aaxplugin"}) {
        // One ending is removed at most, so ".vst.dylib" must come before ".dylib":
        // "Foo.vst.dylib" becomes "Foo", not "Foo.vst". A name that consists only of an ending is
        // left alone.
        if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            name.resize(name.size() - ext.size());
            break;
        }
    }
    return Scanner::productKey(name);
}

template <class Map, class Key>
std::optional<std::string> find(const Map& map, const Key& key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

namespace MatchHows {
std::string caseName(MatchHow h) {
    switch (h) {
        case MatchHow::identity:
            return "identity";
        case MatchHow::fileName:
            return "file-name";
        case MatchHow::name:
            return "name";
        case MatchHow::builtIn:
            return "built-in";
        case MatchHow::none:
            return "none";
    }
    return {};
}
}  // namespace MatchHows

std::optional<std::pair<std::string, std::string>> sharedFrameworkCodes(const std::string& classId) {
    // Class IDs with this fixed first half carry two codes in the second: digits 16 to 23 hold the
    // maker and 24 to 31 the plug-in. With 4D616E75 and 506C7567 there, the bytes spell "Manu" and
    // "Plug". The prefix test expects upper-case hex.
    if (classId.size() != 32 || classId.rfind("ABCDEF019182FAEB", 0) != 0) return std::nullopt;
    std::string maker = codeFromHex(std::string_view(classId).substr(16, 8));
    std::string code = codeFromHex(std::string_view(classId).substr(24, 8));
    if (maker.empty() || code.empty()) return std::nullopt;
    return std::make_pair(maker, code);
}

// Reads identities from the files inside a bundle. A missing or unparsable file is no error: the
// lists stay empty and the bundle can still be found by file or product name. Formats other than
// Audio Unit and VST 3 read nothing here.
BundleIdentities readIdentities(const PluginBundle& bundle) {
    BundleIdentities ids;
    if (bundle.format == PluginFormat::au) {
        if (auto info = platform::readPlistDictionary(bundle.url + "/Contents/Info.plist")) {
            auto it = info->find("AudioComponents");
            if (it != info->end() && it->second.array()) {
                for (const auto& c : *it->second.array()) {
                    const auto* type = c.find("type");
                    const auto* sub = c.find("subtype");
                    const auto* manu = c.find("manufacturer");
                    // A component counts only when all three codes are present as strings, since a
                    // partial set would form a misleading key.
                    if (type && sub && manu && type->string() && sub->string() && manu->string())
                        ids.audioComponents.push_back({*type->string(), *sub->string(), *manu->string()});
                }
            }
        }
    }
    if (bundle.format == PluginFormat::vst3) {
        if (auto bytes = platform::fs::readWholeFile(bundle.url + "/Contents/Resources/moduleinfo.json",
                                                     kMaxModuleInfoBytes)) {
            if (auto json = platform::parseJson5(*bytes)) {
                if (const auto* classes = json->find("Classes"); classes && classes->array()) {
                    for (const auto& c : *classes->array()) {
                        const auto* cid = c.find("CID");
                        if (cid && cid->string()) {
                            std::string id = classIdFromText(*cid->string());
                            if (!id.empty()) ids.classIds.push_back(std::move(id));
                        }
                    }
                }
            }
        }
    }
    return ids;
}

// Reads every bundle's identities from disk while it builds; the other constructor takes
// identities that were gathered beforehand.
Matcher::Matcher(const std::vector<PluginProduct>& products) {
    for (const auto& p : products)
        for (const auto& b : p.bundles) add(p, b, readIdentities(b));
}

Matcher::Matcher(const std::vector<PluginProduct>& products,
                 const std::map<std::string, BundleIdentities>& identities) {
    for (const auto& p : products)
        for (const auto& b : p.bundles) {
            // The map is keyed by bundle URL. A bundle without an entry is still added, with empty
            // identities, so its file and product names remain searchable.
            auto it = identities.find(b.url);
            add(p, b, it == identities.end() ? BundleIdentities{} : it->second);
        }
}

void Matcher::add(const PluginProduct& product, const PluginBundle& bundle, const BundleIdentities& ids) {
    const std::string& id = product.id;
    for (const auto& c : ids.audioComponents) {
        byAu_.try_emplace(auKey(c), id);
        byAuShared_.try_emplace(sharedKey(c.subtype, c.manufacturer), id);
    }
    for (const auto& cid : ids.classIds) {
        byClassId_.try_emplace(cid, id);
        // Some class IDs contain a VST 2 ID. Indexing it lets a project that recorded the VST 2
        // plug-in find the installed VST 3.
        if (auto v = vst2IdOf(cid)) byVst2Id_.try_emplace(*v, id);
        // The pair holds maker then code, while sharedKey() takes the code first. The lookup in
        // match() swaps them the same way, and the two must stay in step.
        if (auto codes = sharedFrameworkCodes(cid))
            byAuShared_.try_emplace(sharedKey(codes->second, codes->first), id);
    }
    if (bundle.format == PluginFormat::clap && bundle.bundleID) byClap_.try_emplace(*bundle.bundleID, id);
    byFile_.try_emplace(fileKey(platform::path::lastComponent(bundle.url)), id);
    const std::string nameKey = Scanner::productKey(product.name);
    // The line break keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give
    // different keys.
    byNameMaker_.try_emplace(nameKey + "\n" + normalizeToken(product.vendor), id);
    // A product with several bundles comes through here once for each, so its ID is added only if
    // absent. match() relies on this: a list of one means one product, not one bundle.
    auto& list = byName_[nameKey];
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    // An Audio Unit may carry another name and vendor than its product, and a project may have
    // recorded either, so both lead to the same ID.
    if (bundle.auName) {
        const std::string auKeyName = Scanner::productKey(*bundle.auName);
        auto& more = byName_[auKeyName];
        if (std::find(more.begin(), more.end(), id) == more.end()) more.push_back(id);
        if (bundle.vendorAU)
            byNameMaker_.try_emplace(auKeyName + "\n" + normalizeToken(*bundle.vendorAU), id);
    }
}

Match Matcher::match(const PluginReference& ref) const {
    auto identity = [&]() -> std::optional<std::string> {
        // The exact codes are tried before the shared key, which ignores the type and could lead
        // to a different component.
        if (ref.au) {
            if (auto id = find(byAu_, auKey(*ref.au))) return id;
            if (auto id = find(byAuShared_, sharedKey(ref.au->subtype, ref.au->manufacturer))) return id;
        }
        if (!ref.classId.empty()) {
            if (auto id = find(byClassId_, ref.classId)) return id;
            if (auto codes = sharedFrameworkCodes(ref.classId))
                if (auto id = find(byAuShared_, sharedKey(codes->second, codes->first))) return id;
        }
        std::optional<std::uint32_t> vst2 = ref.vst2Id;
        // A VST 2 ID stated by the project takes precedence; one is derived from the class ID only
        // when none was given.
        if (!vst2) vst2 = vst2IdOf(ref.classId);
        if (vst2)
            if (auto id = find(byVst2Id_, *vst2)) return id;
        if (!ref.clapId.empty())
            if (auto id = find(byClap_, ref.clapId)) return id;
        return std::nullopt;
    };
    if (auto id = identity()) return {id, MatchHow::identity};
    if (!ref.fileName.empty()) {
        if (auto id = find(byFile_, fileKey(ref.fileName))) return {id, MatchHow::fileName};
    }
    if (!ref.name.empty()) {
        const std::string nameKey = Scanner::productKey(ref.name);
        // If the project names a maker and this lookup fails, the name alone is not tried, so a
        // plug-in of the same name from another maker is not accepted.
        if (!ref.maker.empty())
            if (auto id = find(byNameMaker_, nameKey + "\n" + normalizeToken(ref.maker)))
                return {id, MatchHow::name};
        // Without a maker, a name counts only when one product alone carries it.
        auto it = byName_.find(nameKey);
        if (ref.maker.empty() && it != byName_.end() && it->second.size() == 1)
            return {it->second.front(), MatchHow::name};
    }
    // Checked last, so an installed product that matches wins over the built-in mark.
    if (ref.builtIn) return {std::nullopt, MatchHow::builtIn};
    return {};
}

}  // namespace sorvana::projects
