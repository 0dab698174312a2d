#include "inventory/Scanner.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "inventory/MachO.h"
#include "inventory/ResultBox.h"
#include "inventory/ScanMemoryImpl.h"
#include "inventory/SigningInfo.h"
#include "inventory/Sizes.h"
#include "platform/FileSystem.h"
#include "platform/Identity.h"
#include "platform/Json5.h"
#include "platform/Log.h"
#include "platform/Parallel.h"
#include "platform/PathText.h"
#include "platform/Plist.h"
#include "platform/Text.h"
#include "platform/Xattr.h"

namespace sorvana::Scanner {

namespace fs = platform::fs;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Bundles are found at most four folder levels below a root: deeper folders are not entered.
constexpr int kMaxSearchLevel = 5;
// A module description larger than this is not a module description (real ones, shells listing
// hundreds of classes included, stay below a few hundred kilobytes).
constexpr std::size_t kMaxModuleInfoBytes = 4u << 20;
constexpr const char* kInfoPlist = "Contents/Info.plist";
constexpr const char* kModuleInfo = "Contents/Resources/moduleinfo.json";
// The members of Info.plist that a scan reads.
constexpr std::array<std::string_view, 5> kInfoKeys = {"CFBundleIdentifier", "CFBundleShortVersionString",
                                                       "CFBundleVersion", "CFBundleExecutable",
                                                       "AudioComponents"};
// Where a bundle without executable keeps its signature.
constexpr const char* kDetachedSignature = "Contents/_CodeSignature/CodeSignature";
using Presence = fs::TreeFacts::Presence;

std::string trimBlanks(std::string_view s) {
    return std::string(platform::text::trimmed(s, " \t"));
}

std::optional<std::string> nonEmpty(std::string s) {
    if (s.empty()) return std::nullopt;
    return s;
}

const std::string* stringValue(const PlistDict& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : it->second.string();
}

AudioUnitInfo readAudioComponent(const PlistDict& info) {
    AudioUnitInfo result;
    auto it = info.find("AudioComponents");
    if (it == info.end()) return result;
    const auto* list = it->second.array();
    if (!list || list->empty()) return result;
    // A list holding anything but dictionaries is not a usable description.
    if (!std::all_of(list->begin(), list->end(), [](const PlistValue& v) { return v.dict() != nullptr; }))
        return result;
    const PlistDict& first = *list->front().dict();
    if (const std::string* name = stringValue(first, "name")) {
        auto colon = name->find(':');
        if (colon != std::string::npos) {
            result.vendor = nonEmpty(trimBlanks(std::string_view(*name).substr(0, colon)));
            result.name = nonEmpty(trimBlanks(std::string_view(*name).substr(colon + 1)));
        }
    }
    if (const std::string* type = stringValue(first, "type")) result.kind = kindForAUType(*type);
    return result;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return platform::text::toLower(a) == platform::text::toLower(b);
}

}  // namespace

namespace {

// The bundles below a plug-in folder held open, by their paths relative to it; a folder that could
// not be listed is logged.
std::vector<std::string> findBundlesIn(const fs::OpenFolder& folder, const std::string& ext) {
    std::vector<std::string> found;
    const bool listed =
        fs::enumerate(folder, kMaxSearchLevel, {.skipHidden = true}, [&](const fs::EnumEntry& e) {
            if (platform::text::toLower(platform::path::extension(e.name)) == ext) {
                found.push_back(e.relative);
                return fs::Visit::skipDescendants;
            }
            if (e.level >= kMaxSearchLevel) return fs::Visit::skipDescendants;
            // Only folders can be packages; files and links have nothing to enter anyway.
            if (e.info && e.info->type == fs::FileType::directory && fs::isPackage(e.path).value_or(false))
                return fs::Visit::skipDescendants;
            return fs::Visit::proceed;
        });
    if (!listed)
        platform::log::warning(platform::log::Area::inventory,
                               "a plug-in folder could not be read: " + folder.path());
    return found;
}

// A plug-in folder opened for the scan (a link to one is followed), or no value when there is
// none; one that is there but cannot be read is logged.
std::optional<fs::OpenFolder> openPluginFolder(const std::string& dir) {
    if (!fs::exists(dir)) return std::nullopt;
    std::optional<fs::OpenFolder> folder = fs::OpenFolder::open(dir, true);
    if (!folder)
        platform::log::warning(platform::log::Area::inventory, "a plug-in folder could not be read: " + dir);
    return folder;
}

}  // namespace

std::vector<std::string> findBundles(const std::string& dir, const std::string& ext) {
    const std::optional<fs::OpenFolder> folder = openPluginFolder(dir);
    if (!folder) return {};
    std::vector<std::string> found = findBundlesIn(*folder, ext);
    for (std::string& relative : found) relative = platform::path::joined(dir, relative);
    return found;
}

PluginKind kindForAUType(std::string_view type) {
    const std::string t = platform::text::toLower(type);
    if (t == "aumu" || t == "augn") return PluginKind::instrument;
    if (t == "aufx" || t == "aumf") return PluginKind::effect;
    if (t == "aumi") return PluginKind::midi;
    return PluginKind::unknown;
}

namespace {

PluginKind moduleKind(const std::optional<std::string>& bytes) {
    if (!bytes) return PluginKind::unknown;
    auto json = platform::parseJson5(*bytes);
    if (!json || !json->object()) return PluginKind::unknown;
    const auto* classes = json->find("Classes");
    if (!classes || !classes->array()) return PluginKind::unknown;
    const auto& list = *classes->array();
    if (!std::all_of(list.begin(), list.end(), [](const auto& c) { return c.object() != nullptr; }))
        return PluginKind::unknown;
    for (const auto& cls : list) {
        const auto* category = cls.find("Category");
        if (!category || !category->string() || *category->string() != "Audio Module Class") continue;
        std::vector<std::string> subs;
        if (const auto* sc = cls.find("Sub Categories"); sc && sc->array()) {
            const auto& arr = *sc->array();
            // A list with anything but strings counts as no list at all.
            if (std::all_of(arr.begin(), arr.end(), [](const auto& v) { return v.string() != nullptr; }))
                for (const auto& v : arr) subs.push_back(*v.string());
        }
        auto has = [&](std::string_view word) {
            return std::any_of(subs.begin(), subs.end(),
                               [&](const auto& s) { return equalsIgnoringCase(s, word); });
        };
        if (has("Instrument")) return PluginKind::instrument;
        if (has("Fx")) return PluginKind::effect;
    }
    return PluginKind::unknown;
}

}  // namespace

PluginKind vst3Kind(const std::string& bundleURL) {
    return moduleKind(fs::readWholeFile(bundleURL + "/" + kModuleInfo, kMaxModuleInfoBytes));
}

std::optional<std::string> vendorFromBundleID(const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    const std::vector<std::string_view> parts = platform::text::splitNonEmpty(*id, '.');
    if (parts.size() < 3) return std::nullopt;
    auto isIn = [](const auto& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    std::string_view candidate =
        isIn(topLevelDomains, platform::text::toLower(parts[0])) ? parts[1] : parts[0];
    const std::string lower = platform::text::toLower(candidate);
    if (isIn(genericDomains, lower) || platform::text::characterCount(candidate) <= 1) return std::nullopt;
    if (lower == candidate) return platform::text::capitalizeFirst(candidate);
    return std::string(candidate);
}

namespace {

InfoFacts infoFacts(const PlistDict& info, bool hasMembers) {
    InfoFacts facts;
    if (const auto* id = stringValue(info, "CFBundleIdentifier")) facts.bundleID = *id;
    if (const auto* v = stringValue(info, "CFBundleShortVersionString"))
        facts.version = *v;
    else if (const auto* bv = stringValue(info, "CFBundleVersion"))
        facts.version = *bv;
    if (const auto* exe = stringValue(info, "CFBundleExecutable")) facts.executable = *exe;
    facts.au = readAudioComponent(info);
    facts.hasMembers = hasMembers;
    return facts;
}

std::int64_t nanoseconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A bundle as read, and the identity of the item its path leads to (links followed), when known.
struct ReadBundle {
    PluginBundle bundle;
    std::optional<fs::FileIdentity> identity;
};

std::optional<fs::FileStat> regularOnly(std::optional<fs::FileStat> stat) {
    if (stat && stat->type != fs::FileType::regular) stat.reset();
    return stat;
}

// A file below a bundle folder held open, told by `read` (which reads it and fills `seen` with what
// it opened) or, when its stamp is known there, by the memory's `part`; `slot` takes what this
// reading learns of it.
template <class T, class Read>
T throughMemory(const fs::OpenFolder& folder, const char* relative, const ScanMemory::Impl* memory,
                ByStamp<T> ScanMemory::Impl::*part, BundleLearnt* learnt,
                std::optional<Learnt<T>> BundleLearnt::*slot, std::optional<fs::FileStat>& seen, Read read) {
    // A first scan asks nothing it would not ask anyway.
    if (memory && !(memory->*part).empty()) {
        seen = regularOnly(folder.statIn(relative));
        if (seen)
            if (const T* known = memory->find(memory->*part, seen->stamp)) {
                learnt->*slot = Learnt<T>{seen->stamp, std::nullopt};
                return *known;
            }
    }
    seen.reset();
    T facts = read(seen);
    if (memory && seen && memory->settled(seen->stamp)) learnt->*slot = Learnt<T>{seen->stamp, facts};
    return facts;
}

// An executable the walk saw as a regular file in a bundle folder held open, with `walked` what it saw.
ExecutableFacts readExecutable(const fs::OpenFolder& folder, const std::string& inBundle,
                               const fs::FileStat& walked, const ScanMemory::Impl* memory,
                               BundleLearnt* learnt, std::optional<std::vector<std::uint8_t>>& signature) {
    if (memory)
        if (const ExecutableFacts* known = memory->find(memory->executables, walked.stamp)) {
            learnt->executable = Learnt<ExecutableFacts>{walked.stamp, std::nullopt};
            return *known;
        }
    ExecutableFacts facts;
    // What the walk saw as a file is opened where it saw it, its size not asked again, and its mark
    // read from the open file.
    const fs::Descriptor file = folder.openFile(inBundle);
    if (!file.ok()) {
        facts.quarantined = platform::xattr::has(platform::path::joined(folder.path(), inBundle),
                                                 platform::xattr::kQuarantine);
        return facts;
    }
    MachO::Summary summary = MachO::inspectOpen(file.get(), true, std::uint64_t(walked.logicalBytes));
    facts.archs = std::move(summary.archs);
    facts.armUnsigned = summary.armUnsigned;
    facts.quarantined = platform::xattr::has(file.get(), platform::xattr::kQuarantine);
    signature = std::move(summary.signature);
    facts.signedInside = signature.has_value();
    if (facts.signedInside) facts.signer = SigningInfo::organizationFromSignature(folder.path(), signature);
    // Remembered only when the file opened is the one the walk saw: one put in its place between the
    // two would otherwise be told under the stamp of the one it replaced.
    if (memory && memory->settled(walked.stamp))
        if (auto opened = fs::statOpen(file.get()); opened && opened->stamp == walked.stamp)
            learnt->executable = Learnt<ExecutableFacts>{walked.stamp, facts};
    return facts;
}

// `parent`, when given, is the plug-in folder held open and `relative` the bundle's path in it.
// `memory` and `learnt`, when given, are what earlier scans learnt and what this reading learns.
ReadBundle read(const std::string& url, const fs::OpenFolder* parent, const std::string& relative,
                const PluginRoot& root, bool disabled, const ScanMemory::Impl* memory = nullptr,
                BundleLearnt* learnt = nullptr) {
    PluginBundle b;
    if (!learnt) memory = nullptr;
    // A bundle folder is opened once, from its plug-in folder's handle, and everything in it is
    // reached from there; a link to a bundle, or a file posing as one, is read by its path.
    const std::optional<fs::OpenFolder> folder =
        parent ? fs::OpenFolder::openIn(*parent, relative) : fs::OpenFolder::open(url);
    // The files read here are not stat'ed again by the walk below.
    std::vector<std::pair<std::string, fs::FileStat>> filesRead;
    auto keep = [&filesRead](const char* inBundle, const std::optional<fs::FileStat>& opened) {
        if (opened) filesRead.emplace_back(inBundle, *opened);
    };
    std::optional<fs::FileStat> seen;
    // Only the members read below are converted; whether the file holds any at all tells a
    // damaged bundle.
    InfoFacts info;
    if (folder) {
        info = throughMemory(
            *folder, kInfoPlist, memory, &ScanMemory::Impl::infos, learnt, &BundleLearnt::info, seen,
            [&](std::optional<fs::FileStat>& opened) {
                InfoFacts facts;
                if (auto selection = platform::readPlistMembers(*folder, kInfoPlist, kInfoKeys, &opened))
                    facts = infoFacts(selection->members, selection->memberCount > 0);
                return facts;
            });
    } else {
        const PlistDict dict = platform::readPlistDictionary(url + "/" + kInfoPlist).value_or(PlistDict{});
        info = infoFacts(dict, !dict.empty());
    }
    keep(kInfoPlist, seen);

    b.url = url;
    b.name = std::string(platform::path::stem(url));
    b.bundleID = std::move(info.bundleID);
    b.version = std::move(info.version);
    b.vendorAU = std::move(info.au.vendor);
    b.auName = std::move(info.au.name);
    b.kind = info.au.kind;
    if (b.kind == PluginKind::unknown && root.format == PluginFormat::vst3) {
        seen.reset();
        b.kind = folder ? throughMemory(*folder, kModuleInfo, memory, &ScanMemory::Impl::modules, learnt,
                                        &BundleLearnt::module, seen,
                                        [&](std::optional<fs::FileStat>& opened) {
                                            return moduleKind(folder->readWholeFile(
                                                kModuleInfo, kMaxModuleInfoBytes, &opened));
                                        })
                        : vst3Kind(url);
        keep(kModuleInfo, seen);
    }

    // One walk answers the size, the dates and which of the files read next are there at all.
    const std::optional<std::string>& exe = info.executable;
    // An executable name that climbs out of the bundle names nothing inside it.
    const bool inside =
        exe && exe->find('/') == std::string::npos && *exe != "." && *exe != ".." && !exe->empty();
    const std::vector<std::string> asked = {inside ? "Contents/MacOS/" + *exe : std::string(),
                                            kDetachedSignature};
    const std::optional<fs::TreeFacts> facts =
        folder ? folder->walk(asked, filesRead) : fs::walkTree(url, asked);
    auto presence = [&](std::size_t i) { return facts ? facts->answers[i].presence : Presence::unknown; };

    // Two look-ups, never a walk: what an archive tool marks, it marks all through.
    using platform::xattr::kQuarantine;
    b.isQuarantined = folder ? platform::xattr::has(folder->descriptor(), kQuarantine)
                             : platform::xattr::has(url, kQuarantine);
    std::optional<std::vector<std::uint8_t>> signature;
    bool signerKnown = false;
    if (exe) {
        const std::string exeInBundle = "Contents/MacOS/" + *exe;
        const std::string exePath = url + "/" + exeInBundle;
        const bool seenRegular =
            presence(0) == Presence::found && facts->answers[0].info.type == fs::FileType::regular;
        // A link counts only when it leads somewhere, as in the Finder's existence test.
        const bool present =
            inside &&
            (presence(0) == Presence::found && facts->answers[0].info.type != fs::FileType::symlink ? true
             : presence(0) == Presence::missing                                                     ? false
                                                : fs::existsFollowingLinks(exePath));
        if (present && folder && seenRegular) {
            ExecutableFacts executable =
                readExecutable(*folder, exeInBundle, facts->answers[0].info, memory, learnt, signature);
            b.archs = std::move(executable.archs);
            b.isArmUnsigned = executable.armUnsigned;
            b.isQuarantined = b.isQuarantined || executable.quarantined;
            if (executable.signedInside) {
                b.vendorSigner = std::move(executable.signer);
                signerKnown = true;
            }
        } else if (present) {
            MachO::Summary summary = MachO::inspect(exePath, true);
            b.archs = std::move(summary.archs);
            b.isArmUnsigned = summary.armUnsigned;
            signature = std::move(summary.signature);
            b.isQuarantined = b.isQuarantined || platform::xattr::has(exePath, kQuarantine);
        } else {
            b.isDamaged = true;
            b.damage = inside ? BundleDamage::executableMissing : BundleDamage::executableOutside;
            b.damagedFile = "Contents/MacOS/" + *exe;
        }
    } else if (!info.hasMembers) {
        b.isDamaged = true;
        b.damage = BundleDamage::infoUnreadable;
        b.damagedFile = kInfoPlist;
    }

    b.modified = facts ? facts->item.modified : std::nullopt;
    std::optional<fs::FileIdentity> identity;
    // A folder's identity is its device and inode; anything else keeps the whole description.
    if (facts && facts->item.type == fs::FileType::directory) {
        b.identity = fs::ItemIdentity{facts->device, facts->inode, fs::ItemIdentity::Type::folder, 0, 0};
        identity = fs::FileIdentity{facts->device, facts->inode};
    } else {
        b.identity = fs::identify(url);
        identity = fs::identity(url);
    }
    b.format = root.format;
    b.scope = root.scope;
    b.activeRoot = root.active;
    b.disabledRoot = root.disabled;
    b.isDisabled = disabled;
    // Most bundles have no detached signature: what the walk did not find is not opened.
    if (!signerKnown && (signature || presence(1) != Presence::missing))
        b.vendorSigner = SigningInfo::organizationFromSignature(url, signature);
    b.size = facts ? facts->allocatedBytes : 0;
    b.vendorDomain = vendorFromBundleID(b.bundleID);
    return {std::move(b), identity};
}

}  // namespace

PluginBundle readBundle(const std::string& url, const PluginRoot& root, bool disabled) {
    return read(url, nullptr, std::string(), root, disabled).bundle;
}

std::vector<PluginBundle> scan(const std::vector<PluginRoot>& roots, ScanMemory* memory,
                               platform::StopToken stop) {
    // Taken for the whole scan, folders listed included: what changes after the scan began must
    // count as unsettled.
    std::unique_lock<std::mutex> inUse;
    ScanMemory::Impl* remembered = nullptr;
    if (memory) {
        inUse = std::unique_lock(memory->impl_->use, std::try_to_lock);
        if (inUse.owns_lock()) {
            remembered = memory->impl_.get();
            remembered->readFileOnce();
            remembered->settledBefore = nanoseconds(remembered->now()) - remembered->settle.count();
        }
    }
    struct Job {
        std::string relative;
        std::size_t folder;  // in `folders`
        const PluginRoot* root;
        bool disabled;
    };
    // Each plug-in folder is held open while its bundles are read, so that no bundle's path is
    // resolved from the root again.
    std::vector<fs::OpenFolder> folders;
    std::vector<Job> jobs;
    for (const PluginRoot& root : roots) {
        if (stop.stopRequested()) return {};
        const std::string ext = PluginFormats::fileExtension(root.format);
        for (const auto& [dir, disabled] :
             {std::pair{&root.active, false}, std::pair{&root.disabled, true}}) {
            std::optional<fs::OpenFolder> folder = openPluginFolder(*dir);
            if (!folder) continue;
            std::vector<std::string> found = findBundlesIn(*folder, ext);
            if (found.empty()) continue;
            folders.push_back(std::move(*folder));
            for (std::string& relative : found)
                jobs.push_back({std::move(relative), folders.size() - 1, &root, disabled});
        }
    }
    ResultBox<PluginBundle> box(jobs.size());
    std::vector<std::optional<fs::FileIdentity>> identities(jobs.size());  // each slot its own thread's
    std::vector<BundleLearnt> learnt(remembered ? jobs.size() : 0);
    platform::parallelFor(
        jobs.size(),
        [&](std::size_t i) {
            if (stop.stopRequested()) return;
            const fs::OpenFolder& folder = folders[jobs[i].folder];
            ReadBundle r =
                read(platform::path::joined(folder.path(), jobs[i].relative), &folder, jobs[i].relative,
                     *jobs[i].root, jobs[i].disabled, remembered, remembered ? &learnt[i] : nullptr);
            identities[i] = r.identity;
            box.set(i, std::move(r.bundle));
        },
        kScanThreads);
    if (stop.stopRequested()) return {};
    if (remembered) remembered->keep(learnt);
    // A bundle reached twice (a plug-in folder that is a link to another, a link to a bundle in a
    // scanned folder) is listed once, where the scan meets it first. Told by what the reading
    // learnt, so no bundle is stat'ed again for it; the rare second reading is dropped.
    std::vector<PluginBundle> bundles = box.takeValues();
    std::set<fs::FileIdentity> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bundles.size(); ++i)
        if (!identities[i] || seen.insert(*identities[i]).second) {
            if (kept != i) bundles[kept] = std::move(bundles[i]);
            ++kept;
        }
    bundles.erase(bundles.begin() + std::ptrdiff_t(kept), bundles.end());
    return bundles;
}

std::vector<PluginBundle> scanAll(ScanMemory* memory, platform::StopToken stop) {
    return scan(PluginRoots::all(), memory, std::move(stop));
}

}  // namespace sorvana::Scanner
