/*
 * Finds what removed plug-ins left behind: files that installer receipts still list, the receipts
 * themselves, and preset folders without a matching plug-in. An InstalledIndex first gathers the
 * names, makers and paths that must not be touched, from the installed products, then the
 * applications, then the receipts whose software is still present. Only when it is complete does
 * scan judge each remaining package through orphanGroup, which reads the index from several
 * threads. The groups are then sorted by title, freed of overlaps by offerOnce, and followed by
 * one group from orphanPresets, which skips paths already offered.
 */
#include "related/LeftoverScanner.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "inventory/ResultBox.h"
#include "inventory/Scanner.h"
#include "inventory/SigningInfo.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Parallel.h"
#include "platform/PathText.h"
#include "platform/Plist.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "related/MatchTokens.h"
#include "related/Paths.h"
#include "related/Receipts.h"

namespace sorvana {
namespace {

using platform::PlistDict;
using platform::PlistValue;
using platform::text::characterCount;

// An empty part is found in every string, so callers check the length of the part before they ask.
bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

bool isGenericVendorWord(std::string_view token) {
    const auto& words = MatchTokens::genericVendorWords;
    return std::find(words.begin(), words.end(), token) != words.end();
}

// A maker's name as the grouping spells it: whole, without its legal form, and without trailing
// generic words ("Kiwi DSP Ltd": kiwidspltd, kiwidsp, kiwi).
std::vector<std::string> spellings(std::string_view name) {
    // The list may hold the same spelling twice, for instance when cleaning changes nothing.
    // Callers either put it in a set or look for one match, so duplicates do no harm.
    std::vector<std::string> out = {normalizeToken(name)};
    const std::string cleaned = SigningInfo::clean(std::string(name));
    out.push_back(normalizeToken(cleaned));
    std::vector<std::string> words;
    std::string word;
    // The added space closes the last word; without it the word after the last separator would
    // never reach the list.
    for (char c : cleaned + " ") {
        if (c == ' ' || c == '-' || c == '_' || c == '.' || c == ',') {
            if (std::string t = normalizeToken(word); !t.empty()) words.push_back(std::move(t));
            word.clear();
        } else {
            word += c;
        }
    }
    // The last remaining word stays even if it is generic, so the joined spelling is never empty.
    // For "Kiwi DSP" the words are kiwi and dsp; dropping dsp adds kiwi, and the loop ends with
    // one word left.
    while (words.size() > 1 && isGenericVendorWord(words.back())) {
        words.pop_back();
        std::string joined;
        for (const std::string& w : words) joined += w;
        out.push_back(std::move(joined));
    }
    return out;
}

// Spellings under three characters or equal to a generic word are left out: as maker tokens they
// would make unrelated folders look like an installed maker's.
void addMakerTokens(std::set<std::string>& tokens, std::string_view name) {
    for (std::string& token : spellings(name))
        if (characterCount(token) >= 3 && !isGenericVendorWord(token)) tokens.insert(std::move(token));
}

// Paths are stored in and looked up from the claimed and listed sets in this form, so both sides
// of a comparison have to pass through here.
std::string folded(std::string_view path) {
    return platform::text::toLower(path);
}

std::string lastToken(std::string_view path) {
    return normalizeToken(platform::path::lastComponent(path));
}

// Protected folders never count as shared folders: every receipt lists them and every product
// shares them.
bool isSharedFolder(const InstalledIndex& index, const std::string& folder) {
    return !Paths::isForbidden(folder) && index.isShared(folder);
}

// The path itself is not tested, and neither is the root. For "/a/b/c" the test runs on "/a/b",
// then on "/a", and stops at the first folder that holds.
bool anyFolderAbove(const std::string& path, const std::function<bool(const std::string&)>& holds) {
    for (std::string folder(platform::path::parent(path)); !folder.empty() && folder != "/";
         folder = std::string(platform::path::parent(folder)))
        if (holds(folder)) return true;
    return false;
}

}  // namespace

// Fills the two lists that name matching rests on: productKeys, kept free of duplicates by the
// local set, and vendorTokens. The product id goes in as it is, while bundle and Audio Unit names
// are normalised first, so names looked up later must be normalised too.
InstalledIndex::InstalledIndex(const std::vector<PluginProduct>& products) {
    std::unordered_set<std::string> seen;
    auto addKey = [&](std::string key) {
        if (!key.empty() && seen.insert(key).second) productKeys.push_back(std::move(key));
    };
    auto addVendor = [&](const std::string& name) { addMakerTokens(vendorTokens, name); };
    for (const PluginProduct& product : products) {
        addKey(product.id);
        for (const PluginBundle& b : product.bundles) {
            addKey(normalizeToken(b.name));
            if (b.auName) addKey(normalizeToken(*b.auName));
        }
    }
    for (const PluginProduct& product : products) {
        addVendor(product.vendor);
        // A bundle may name its maker in up to three places that need not agree, so each one
        // present adds its own tokens.
        for (const PluginBundle& b : product.bundles)
            for (const auto* field : {&b.vendorAU, &b.vendorSigner, &b.vendorDomain})
                if (*field) addVendor(**field);
    }
}

// Keeps the rule that a claimed path has the folders above it claimed as well. The climb can
// therefore stop at the first path already in the set. Claiming "/A/b/c" adds "/a/b/c", "/a/b",
// "/a" and "/"; claiming "/A/b/d" afterwards adds only "/a/b/d".
void InstalledIndex::claim(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // What holds a used file is in use too.
        for (std::string path = folded(file); !path.empty() && claimedPaths.insert(path).second;) {
            if (path == "/") break;
            path = std::string(platform::path::parent(path));
        }
    }
}

// Adds applications to the same lists as plug-ins, so a later match cannot tell which of the two
// it came from. The local set starts from the keys already there, which keeps productKeys free of
// duplicates across both steps.
void InstalledIndex::addApplications(const std::vector<std::string>& apps) {
    std::unordered_set<std::string> seen(productKeys.begin(), productKeys.end());
    auto addKey = [&](std::string key) {
        if (!key.empty() && seen.insert(key).second) productKeys.push_back(std::move(key));
    };
    auto addVendor = [&](const std::string& name) { addMakerTokens(vendorTokens, name); };
    // Gives no value when the property list could not be read, has no identifier, or holds one
    // that is not a string.
    auto bundleID = [](const std::optional<PlistDict>& info) -> std::optional<std::string> {
        if (!info) return std::nullopt;
        auto it = info->find("CFBundleIdentifier");
        if (it == info->end() || !it->second.string()) return std::nullopt;
        return *it->second.string();
    };
    for (const std::string& app : apps) {
        addKey(normalizeToken(platform::path::stem(app)));
        if (auto maker = Scanner::vendorFromBundleID(
                bundleID(platform::readPlistDictionary(app + "/Contents/Info.plist"))))
            addVendor(*maker);
        // The Audio Unit extensions an application carries keep their presets in use.
        for (const std::string& ext : Paths::children(app + "/Contents/PlugIns", true)) {
            if (platform::text::toLower(platform::path::extension(ext)) != "appex") continue;
            addKey(normalizeToken(platform::path::stem(ext)));
            const std::optional<PlistDict> info = platform::readPlistDictionary(ext + "/Contents/Info.plist");
            if (auto maker = Scanner::vendorFromBundleID(bundleID(info))) addVendor(*maker);
            if (!info) continue;
            auto nsext = info->find("NSExtension");
            // The pointer steps down from NSExtensionAttributes to AudioComponents and turns null
            // as soon as a level is absent. One check of the pointer and its array then covers the
            // whole chain.
            const PlistValue* components =
                nsext == info->end() ? nullptr : nsext->second.find("NSExtensionAttributes");
            components = components ? components->find("AudioComponents") : nullptr;
            if (!components || !components->array()) continue;
            for (const PlistValue& component : *components->array()) {
                const PlistValue* name = component.find("name");
                if (!name || !name->string()) continue;
                // "Maker: Name", as an Audio Unit names itself.
                const std::string& text = *name->string();
                // Only the first colon splits: "Kiwi: Echo: Wide" gives the maker "Kiwi" and a key
                // made from "Echo: Wide". A name without a colon tells nothing about the maker and
                // is passed over.
                const std::size_t colon = text.find(':');
                if (colon == std::string::npos) continue;
                addVendor(text.substr(0, colon));
                addKey(normalizeToken(text.substr(colon + 1)));
            }
        }
    }
}

// Breaks the folder name into the same spellings that addMakerTokens stored, so a folder "Kiwi DSP
// Ltd" can meet a maker known only as kiwi. The length test mirrors the three-character minimum
// used when storing.
bool InstalledIndex::namesVendor(const std::string& path) const {
    const std::vector<std::string> names = spellings(platform::path::lastComponent(path));
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return characterCount(n) > 2 && isVendor(n); });
}

// Tokens of five or more characters match anywhere in the name, shorter ones only as the whole
// name. So kiwidsp matches "kiwidsppresets", while a token acme matches "acme" but not
// "acmesounds".
bool InstalledIndex::isVendor(std::string_view name) const {
    return std::any_of(vendorTokens.begin(), vendorTokens.end(), [&](const std::string& v) {
        return characterCount(v) >= 5 ? contains(name, v) : name == v;
    });
}

// Since claims include the folders above a file, this also holds for a folder that contains
// something claimed. It does not hold for an unlisted file inside a claimed folder; anyFolderAbove
// covers that case.
bool InstalledIndex::isClaimed(const std::string& path) const {
    return !claimedPaths.empty() && claimedPaths.count(folded(path)) > 0;
}

// Goes from the exact evidence to the looser: a claimed path, then a maker's name, then a product
// key inside the last path component. A component of one or two characters can be shared only by a
// claim. The key echo marks "Echo Presets" as shared, but a three-character key is not used here,
// as it would turn up inside too many unrelated names.
bool InstalledIndex::isShared(const std::string& path) const {
    if (isClaimed(path)) return true;
    const std::string n = lastToken(path);
    if (characterCount(n) <= 2) return false;
    if (namesVendor(path)) return true;
    return std::any_of(productKeys.begin(), productKeys.end(),
                       [&](const std::string& k) { return characterCount(k) >= 4 && contains(n, k); });
}

// Looks only at the folders above; whether the path itself is shared is for isShared to answer.
bool InstalledIndex::isInsideShared(const std::string& path) const {
    return anyFolderAbove(path, [&](const std::string& folder) { return isSharedFolder(*this, folder); });
}

// Expects a normalised name. An empty one counts as installed, so that something without a usable
// name is never taken for an orphan. Either side may contain the other if the contained one has at
// least four characters: echo matches the key echopro and echopro matches the key echo, while eq
// and eqpro do not match in either direction.
bool InstalledIndex::pluginInstalled(std::string_view name) const {
    if (name.empty()) return true;
    const bool longName = characterCount(name) >= 4;
    return std::any_of(productKeys.begin(), productKeys.end(), [&](const std::string& k) {
        return k == name || (longName && contains(k, name)) || (characterCount(k) >= 4 && contains(name, k));
    });
}

namespace LeftoverScanner {
namespace {

// A plug-in that exists only at its disabled counterpart still counts as present, so disabling one
// does not turn its package into an orphan.
bool bundlePresent(const std::string& bundle) {
    if (platform::fs::exists(bundle)) return true;
    std::optional<std::string> disabled = Paths::disabledCounterpart(bundle);
    return disabled && platform::fs::exists(*disabled);
}

// A name that some bundle of the package had, as its normalised tokens.
bool namedAfter(const std::string& path, const std::vector<std::string>& tokens) {
    const std::string n = lastToken(path);
    // Tokens under four characters must equal the whole name; longer ones may be part of it. For
    // the token echo, "Echo Samples" belongs to the package, while for the token eq only "EQ"
    // does.
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) {
        return !t.empty() && (n == t || (characterCount(t) >= 4 && contains(n, t)));
    });
}

// Up to three names are shown in full. Five names A to E become "A, B, C and 2 more", with the
// plural form chosen by the count of names left out.
std::string titleOf(const std::vector<std::string>& names) {
    if (names.size() <= 3) return joinList(names);
    const std::string first = names[0] + ", " + names[1] + ", " + names[2];
    return fill(
        trPlural(static_cast<long long>(names.size() - 3), {"{1} e un altro", "{1} e altri {n}"},
                 {"{1} and one more", "{1} and {n} more"}, {"{1} und ein weiteres", "{1} und {n} weitere"}),
        {first});
}

// Builds "format · state · package". The package has to stay last: offerOnce puts its note in
// front of the last separator.
std::string subtitleOf(const std::vector<PluginFormat>& formats, bool hasItems, const std::string& pkg) {
    std::string subtitle;
    for (PluginFormat f : formats) subtitle += PluginFormats::rawValue(f) + " · ";
    subtitle +=
        hasItems
            ? tr("plugin non più installato", "plugin no longer installed", "Plug-in nicht mehr installiert")
            : tr("resta solo la ricevuta", "only the receipt is left", "nur der Beleg ist übrig");
    return subtitle + " · " + pkg;
}

// A listed path whose whole content on disk is listed too: taking it takes nothing the package did
// not put there. What holds a licence written at activation, downloaded content or the user's own
// files is not, and only its listed files go.
class ListedWhole {
public:
    explicit ListedWhole(const std::vector<std::string>& files) {
        for (const std::string& file : files) listed_.insert(folded(file));
    }

    // Calls itself for each child, so one unlisted file deep down makes every folder above it not
    // whole, while its listed siblings stay whole. If "/S/Kiwi" and "/S/Kiwi/a" are listed and
    // "/S/Kiwi/licence" is also on the disk, the folder answers false and "a" answers true. A path
    // that is not listed answers false without touching the disk, and a symbolic link is not
    // followed.
    bool operator()(const std::string& path) {
        if (auto it = memo_.find(path); it != memo_.end()) return it->second;
        bool whole = listed_.count(folded(path)) > 0;
        if (whole && platform::fs::isSymbolicLink(path) != true && platform::fs::isDirectory(path) == true) {
            std::vector<std::string> inside;
            const bool opened = platform::fs::enumerate(path, {}, [&](const platform::fs::EnumEntry& entry) {
                // The Finder's own view settings belong to no one.
                if (entry.name != ".DS_Store") inside.push_back(entry.path);
                // Only direct children are collected; deeper levels come through the recursive
                // call, which remembers an answer for each folder on the way.
                return platform::fs::Visit::skipDescendants;
            });
            // A folder that cannot be opened counts as not whole, since its content is unknown. An
            // empty listed folder counts as whole.
            whole = opened && std::all_of(inside.begin(), inside.end(),
                                          [&](const std::string& child) { return (*this)(child); });
        }
        memo_.emplace(path, whole);
        return whole;
    }

private:
    // Listed paths are folded and the remembered answers are not: a path met in two spellings is
    // merely worked out twice, with the listing giving the same answer for both.
    std::unordered_set<std::string> listed_;
    std::unordered_map<std::string, bool> memo_;
};

// The topmost leftovers of an orphan package that nothing installed may still use.
std::vector<std::string> offeredPaths(const std::vector<std::string>& files,
                                      const std::vector<std::string>& ownTokens,
                                      const InstalledIndex& index) {
    // Bundles inside the plug-in roots are kept out, as are listed files that no longer exist. The
    // set also puts the paths in order and removes duplicates.
    std::set<std::string> remaining;
    for (const std::string& file : files)
        if (!Paths::isInsidePluginRoot(file) && platform::fs::exists(file)) remaining.insert(file);
    if (remaining.empty()) return {};

    // The files of one package form a tree: each folder above them is judged once.
    std::unordered_map<std::string, bool> sharedFolders;
    auto sharedFolder = [&](const std::string& folder) {
        auto [it, inserted] = sharedFolders.try_emplace(folder, false);
        if (inserted) it->second = isSharedFolder(index, folder);
        return it->second;
    };
    ListedWhole listedWhole(files);
    // Inside a folder something installed may use, only what is named after this package's own
    // bundles is surely its own; a sibling such as "Common" may serve the installed products.
    auto forbidden = [&](const std::string& path) {
        // The tests stop at the first that holds, and listedWhole comes last because it may have
        // to walk a whole folder tree. A path is refused when it is protected, in use by name or
        // claim, inside a shared folder without carrying this package's name, or holding something
        // the receipt does not list.
        return Paths::isForbidden(path) || index.isShared(path) ||
               (!namedAfter(path, ownTokens) && anyFolderAbove(path, sharedFolder)) || !listedWhole(path);
    };
    std::vector<std::string> offered = Paths::representatives(
        remaining, [](const std::string&) { return false; }, forbidden);
    // The cap is applied to the paths already chosen, so anything beyond it is simply not offered
    // in this scan.
    if (offered.size() > maxItemsPerGroup) offered.resize(maxItemsPerGroup);
    return offered;
}

// The names of what keeps an orphan package's receipt needed, for its subtitle.
std::string namesOf(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths)
        if (platform::fs::isPresent(path)) names.emplace_back(platform::path::lastComponent(path));
    return titleOf(names);
}

// What the first parallel pass of scan learns about one package. It is stored rather than claimed
// at once, because the index may only be changed after that pass has ended. anchorInstalled is
// looked up only when no plug-in is present, so false beside a true pluginInstalled says nothing
// about anchors.
struct Listing {
    std::string pkg;
    std::vector<std::string> files;
    bool pluginInstalled = false;
    bool anchorInstalled = false;
    // A package that installed no plug-in (content, a licence system, documentation): what of it is
    // still there, outside the preset folders, which the presets rule judges by name.
    std::vector<std::string> presentContent;
};

bool isPresetFile(const std::string& path) {
    return Paths::category(path) == LinkCategory::presets;
}

// The files of a listing, without the folders it lists above them.
std::vector<std::string> leavesOf(const std::vector<std::string>& files) {
    std::set<std::string> listed(files.begin(), files.end());
    std::vector<std::string> leaves;
    for (const std::string& file : listed) {
        // Looks for the first listed path that could lie inside this one. Taking the next element
        // of the set would not do: "/a-b" sorts between "/a" and "/a/c", because '-' comes before
        // '/', and "/a" would pass for a file. A listed folder with nothing listed inside it
        // counts as a leaf.
        auto next = listed.lower_bound(file + "/");
        if (next == listed.end() || next->compare(0, file.size() + 1, file + "/") != 0)
            leaves.push_back(file);
    }
    return leaves;
}

// The files that the receipts of two or more makers list (a licence system, a shared engine that
// several installers bring along): no single package's leftovers.
std::vector<std::string> sharedBetweenMakers(const std::vector<Listing>& listings) {
    // The flag tells that a second maker was already seen, so each file is reported once.
    std::unordered_map<std::string, std::pair<std::string, bool>> makers;  // folded file: a maker, more
    std::vector<std::string> shared;
    for (const Listing& listing : listings) {
        const std::string maker = Receipts::makerOf(listing.pkg);
        for (std::string& file : leavesOf(listing.files)) {
            if (Paths::isInsidePluginRoot(file)) continue;
            auto [it, first] = makers.try_emplace(folded(file), maker, false);
            // With makers A, B and C listing the same file, A is stored, B sets the flag and
            // reports the file, and C is skipped. Several packages of one maker do not make a file
            // shared.
            if (first || it->second.first == maker || it->second.second) continue;
            it->second.second = true;
            shared.push_back(std::move(file));
        }
    }
    return shared;
}

// Orders paths so that a folder comes right before everything inside it.
std::string treeOrderKey(const std::string& path) {
    // The separator becomes a character below the printable ones, so nothing can sort between a
    // folder and its content. With plain slashes "/a-b" would come between "/a" and "/a/c", and
    // the single sweep in offerOnce would lose track of "/a".
    std::string key = folded(path);
    std::replace(key.begin(), key.end(), '/', '\x01');
    return key;
}

// What several gone packages listed is offered once, under the first of them by title, naming
// every receipt that lists it; a group whose files went to another says under which.
void offerOnce(std::vector<LeftoverGroup>& groups) {
    struct Entry {
        std::string key;
        std::size_t group, item;
    };
    std::vector<Entry> entries;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t i = 0; i < groups[g].items.size(); ++i)
            entries.push_back({treeOrderKey(groups[g].items[i].path), g, i});
    // On equal paths the lower group index comes first. As the groups arrive sorted by title, that
    // is the one whose title comes first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.group < b.group;
    });
    std::vector<std::vector<bool>> dropped(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) dropped[g].assign(groups[g].items.size(), false);
    std::vector<std::vector<std::string>> movedTo(groups.size());
    const Entry* kept = nullptr;
    // One sweep is enough, since everything inside the kept path follows it directly. A folder
    // wins over its content even when its group comes later: if group 0 offers "/s/k/a" and group
    // 1 offers "/s/k", the folder stays in group 1 and the file leaves group 0.
    for (const Entry& e : entries) {
        // The separator after the kept key makes sure that "/s/Kiwi" covers "/s/Kiwi/a" but not
        // "/s/Kiwi Pro".
        const bool inside =
            kept && (e.key == kept->key || e.key.compare(0, kept->key.size() + 1, kept->key + '\x01') == 0);
        // A path inside the kept one but of the same group stays where it is, and the kept path
        // remains the outer one for the entries that follow.
        if (!inside || e.group == kept->group) {
            if (!inside) kept = &e;
            continue;
        }
        dropped[e.group][e.item] = true;
        // The item that stays takes over the receipts of the dropped one, so it names every
        // package that listed it. Receipts it already has are not added again.
        LinkedItem& holder = groups[kept->group].items[kept->item];
        for (const std::string& pkg : groups[e.group].items[e.item].receipts)
            if (std::find(holder.receipts.begin(), holder.receipts.end(), pkg) == holder.receipts.end())
                holder.receipts.push_back(pkg);
        std::vector<std::string>& titles = movedTo[e.group];
        if (std::find(titles.begin(), titles.end(), groups[kept->group].title) == titles.end())
            titles.push_back(groups[kept->group].title);
    }
    // Items are removed only after the sweep, because the entries point at them by index and an
    // earlier removal would shift those positions.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (movedTo[g].empty()) continue;
        std::vector<LinkedItem> items;
        for (std::size_t i = 0; i < groups[g].items.size(); ++i)
            if (!dropped[g][i]) items.push_back(std::move(groups[g].items[i]));
        groups[g].items = std::move(items);
        std::string where;
        for (const std::string& title : movedTo[g]) where += (where.empty() ? "" : ", ") + title;
        const std::string note =
            tr("file in comune elencati sotto «" + where + "»", "shared files listed under “" + where + "”",
               "gemeinsame Dateien unter „" + where + "“");
        // The note goes before the last separator, which leaves the package name at the end. A
        // subtitle without a separator gets it appended.
        std::string& subtitle = groups[g].subtitle;
        const std::size_t last = subtitle.rfind(" · ");
        subtitle.insert(last == std::string::npos ? subtitle.size() : last, " · " + note);
    }
}

// A string shorter than the prefix answers false, because the comparison covers only the
// characters that are there.
bool hasPrefix(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Answers false for a package that lists no bundle at all. Such a package still reaches
// orphanGroup, which gives no group for it.
bool pluginStillInstalled(const std::vector<std::string>& files) {
    const std::vector<std::string> bundles = Receipts::bundlesOf(files);
    return std::any_of(bundles.begin(), bundles.end(), bundlePresent);
}

// Ends in one of three ways. There is no value when the package lists no bundle or one is still
// present; a group with neither pkgID nor items when an anchor of the package is still there;
// otherwise a group with pkgID whose items may be empty, in which case only the receipt is left to
// remove. It only reads the index, so scan can run it for many packages at once.
std::optional<LeftoverGroup> orphanGroup(const std::string& pkg, const std::vector<std::string>& files,
                                         const InstalledIndex& index) {
    const std::vector<std::string> bundles = Receipts::bundlesOf(files);
    // The test for an empty list is needed on its own: any_of answers false for it, and a pure
    // content package would go on as an orphan plug-in.
    if (bundles.empty() || std::any_of(bundles.begin(), bundles.end(), bundlePresent)) return std::nullopt;

    std::vector<std::string> names;
    std::vector<PluginFormat> formats;
    for (const std::string& bundle : bundles) {
        names.emplace_back(platform::path::stem(bundle));
        // A bundle with an unknown extension adds no format, but its name still counts for the
        // title and the tokens.
        if (auto f = PluginFormats::from(platform::path::extension(bundle))) formats.push_back(*f);
    }
    // Sorting comes first because unique removes only neighbours. "Echo.vst3" and "Echo.component"
    // end up as one "Echo" in the title.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::sort(formats.begin(), formats.end(), [](PluginFormat a, PluginFormat b) {
        return PluginFormats::sortRank(a) < PluginFormats::sortRank(b);
    });
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());

    std::vector<std::string> tokens;
    // A name that normalises to nothing stays in as an empty token. pluginInstalled answers true
    // for it, so nothing of the package is offered.
    for (const std::string& name : names) tokens.push_back(normalizeToken(name));
    // A product still installed in another format may use every file this package left.
    const bool stillInUse = std::any_of(tokens.begin(), tokens.end(),
                                        [&](const std::string& t) { return index.pluginInstalled(t); });

    LeftoverGroup group;
    group.id = pkg;
    group.title = titleOf(names);
    // An application or a driver of the same package is still there: the receipt protects everything
    // it lists and stays, and the group only tells why.
    if (const std::vector<std::string> anchors = Receipts::anchorsOf(files);
        std::any_of(anchors.begin(), anchors.end(),
                    [](const std::string& a) { return platform::fs::isPresent(a); })) {
        // Only the anchors still on the disk are named, not all that the receipt lists.
        const std::string what = namesOf(anchors);
        std::string subtitle;
        for (PluginFormat f : formats) subtitle += PluginFormats::rawValue(f) + " · ";
        group.subtitle = subtitle +
                         tr("ancora installato dallo stesso pacchetto: " + what + " (niente da pulire)",
                            "still installed from the same package: " + what + " (nothing to clean up)",
                            "aus demselben Paket noch installiert: " + what + " (nichts aufzuräumen)") +
                         " · " + pkg;
        return group;
    }
    // Set only past the anchor check, so the group returned above carries no package whose receipt
    // could be removed.
    group.pkgID = pkg;
    if (!stillInUse)
        for (std::string& path : offeredPaths(files, tokens, index))
            group.items.push_back(LinkedItem::make(std::move(path), LinkMatch::receipt, {pkg}));
    // Has to follow the filling of the items, since the wording depends on whether there are any.
    group.subtitle = subtitleOf(formats, !group.items.empty(), pkg);
    return group;
}

std::optional<LeftoverGroup> orphanGroup(const std::string& pkg, const InstalledIndex& index) {
    return orphanGroup(pkg, Receipts::files(pkg), index);
}

// Judges preset folders by name alone, as no receipt speaks for them. For each maker's folder it
// offers either the whole folder or those of its children that match nothing installed. The
// offered paths come from the package groups and are never offered again, in whole or in part.
std::vector<LinkedItem> orphanPresets(const InstalledIndex& index, const std::vector<std::string>& offered) {
    std::vector<std::string> taken;
    for (const std::string& path : offered) taken.push_back(folded(path));
    // A Mac volume ignores letter case.
    auto overlaps = [&](const std::string& path) {
        // Checked in both directions: when "/P/Kiwi/Echo" is already offered, neither "/P/Kiwi"
        // nor "/P/Kiwi/Echo/Banks" may be.
        const std::string p = folded(path);
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return platform::path::isSameOrInside(p, t) || platform::path::isSameOrInside(t, p);
        });
    };
    auto offerable = [&](const std::string& path) {
        return !Paths::isForbidden(path) && !index.isShared(path) && !overlaps(path);
    };
    std::vector<LinkedItem> items;
    for (const std::string& root :
         {Paths::home() + "/Library/Audio/Presets", platform::systemPath("/Library/Audio/Presets")}) {
        for (const std::string& maker : Paths::children(root, true)) {
            // An installed maker's or application's preset folder holds its banks, whatever they
            // are called ("User Banks").
            if (platform::path::lastComponent(maker) == "Apple" || isSharedFolder(index, maker)) continue;
            const std::vector<std::string> subs = Paths::children(maker, true);
            // Without this, a maker's folder with no children would leave allOffered true and be
            // offered whole.
            if (subs.empty()) continue;
            std::vector<std::string> orphans;
            bool allOffered = true;
            for (const std::string& sub : subs) {
                // One child that has to stay is enough to keep the maker's folder. With Echo
                // installed and Verb gone, only Verb is collected.
                if (index.pluginInstalled(lastToken(sub)) || !offerable(sub))
                    allOffered = false;
                else
                    orphans.push_back(sub);
            }
            // The maker's folder goes whole only when everything in it would go anyway.
            if (allOffered && offerable(maker)) {
                items.push_back(LinkedItem::make(maker, LinkMatch::vendor, {}));
                continue;
            }
            for (const std::string& orphan : orphans)
                items.push_back(LinkedItem::make(orphan, LinkMatch::product, {}));
        }
    }
    return items;
}

// Looks in both application folders and one level below: "Kiwi/Echo.app" is found,
// "Kiwi/Tools/Echo.app" is not. The search does not go into an application itself, so helpers
// inside it are not listed.
std::vector<std::string> installedApplications() {
    std::vector<std::string> apps;
    auto isApp = [](const std::string& path) {
        return platform::text::toLower(platform::path::extension(path)) == "app";
    };
    for (const std::string& folder : {platform::systemPath("/Applications"), Paths::home() + "/Applications"})
        for (const std::string& child : Paths::children(folder, true)) {
            if (isApp(child)) {
                apps.push_back(child);
                continue;
            }
            for (const std::string& inner : Paths::children(child, true))
                if (isApp(inner)) apps.push_back(inner);
        }
    return apps;
}

// The index is changed only on this thread, between the two parallel passes, and merely read
// during the second. A stop request gives an empty result rather than a partial one.
std::vector<LeftoverGroup> scan(const std::vector<PluginProduct>& products, platform::StopToken stop) {
    InstalledIndex index(products);
    if (stop.stopRequested()) return {};
    index.addApplications(installedApplications());
    std::vector<std::string> packages = Receipts::allPackages();
    // Packages of the system are taken out before any receipt is read, so they neither form groups
    // nor claim files.
    std::erase_if(packages, [](const std::string& pkg) { return hasPrefix(pkg, "com.apple."); });

    // The package tool answers each package in turn: its runs are the slow part, spread out here.
    ResultBox<Listing> listed(packages.size());
    platform::parallelFor(packages.size(), [&](std::size_t i) {
        // Leaves this package's slot unset; the check after the loop then returns before any slot
        // is read.
        if (stop.stopRequested()) return;
        Listing listing{packages[i], Receipts::files(packages[i]), false, false, {}};
        listing.pluginInstalled = pluginStillInstalled(listing.files);
        // The anchor check is skipped when a plug-in is present, because either one is enough to
        // claim the files.
        listing.anchorInstalled = !listing.pluginInstalled && Receipts::anchorPresent(listing.files);
        if (Receipts::bundlesOf(listing.files).empty())
            for (const std::string& file : listing.files)
                if (!isPresetFile(file) && platform::fs::isPresent(file))
                    listing.presentContent.push_back(file);
        listed.set(i, std::move(listing));
    });
    if (stop.stopRequested()) return {};
    const std::vector<Listing> listings = listed.takeValues();
    // A receipt protects what it lists while anything it installed is there, not only a plug-in;
    // what another package put there too is not a gone plug-in's alone.
    for (const Listing& listing : listings) {
        // A package that is still in use claims its full list. One without any plug-in claims only
        // its content found on the disk, which also protects the folders above that content.
        if (listing.pluginInstalled || listing.anchorInstalled) index.claim(listing.files);
        index.claim(listing.presentContent);
    }
    // Needs the listings of all packages, and must come before the next pass: a claim made later
    // could miss a group already judged, and would change the index while other threads read it.
    index.claim(sharedBetweenMakers(listings));

    ResultBox<LeftoverGroup> found(listings.size());
    platform::parallelFor(listings.size(), [&](std::size_t i) {
        if (!listings[i].pluginInstalled && !stop.stopRequested())
            found.set(i, orphanGroup(listings[i].pkg, listings[i].files, index));
    });
    if (stop.stopRequested()) return {};
    std::vector<LeftoverGroup> groups = found.takeValues();
    const std::string lang = L10n::current();
    // The order matters beyond display, as offerOnce leaves a path listed by several groups with
    // the earliest. Equal titles keep the order they had.
    std::stable_sort(groups.begin(), groups.end(), [&](const LeftoverGroup& a, const LeftoverGroup& b) {
        return platform::text::localizedStandardCompare(a.title, b.title, lang) < 0;
    });
    // Must run after the sort and before the offered paths are collected for the presets.
    offerOnce(groups);

    // A folder that a receipt lists is its package's, whoever made it; it is never offered twice.
    std::vector<std::string> offered;
    for (const LeftoverGroup& group : groups)
        for (const LinkedItem& item : group.items) offered.push_back(item.path);
    std::vector<LinkedItem> presets = orphanPresets(index, offered);
    // Added after the sort, so the presets group comes last whatever its title, and only when it
    // has something to offer.
    if (!presets.empty()) {
        LeftoverGroup group;
        group.id = std::string(presetsGroupID);
        group.title = tr("Preset di plugin non installati", "Presets of plugins not installed",
                         "Presets nicht installierter Plug-ins");
        group.subtitle = tr("Cartelle in Audio/Presets senza un plugin corrispondente",
                            "Folders in Audio/Presets without a matching plugin",
                            "Ordner in Audio/Presets ohne passendes Plug-in");
        group.items = std::move(presets);
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace LeftoverScanner
}  // namespace sorvana
