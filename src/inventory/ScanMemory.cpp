/*
 * Saves what a scan learnt about plug-in files as text and reads it back, so that facts can be
 * found again by a file's stamp. The text opens with a header line, and each line after it is one
 * JSON object with a stamp and the facts for that stamp. readFileOnce fills three maps from it,
 * and keep later swaps them for the entries the finished scan met, writing the text again only if
 * something changed. Those two take no lock themselves and rely on the caller holding `use`, while
 * size and reusedLastScan lock it on their own.
 */
#include <charconv>

#include "inventory/ScanMemoryImpl.h"
#include "platform/Json5.h"
#include "platform/JsonWriter.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana::Scanner {

namespace fs = platform::fs;

namespace {

// The number goes up whenever what a scan takes from these files changes: an older file is then
// read as no file at all.
constexpr std::string_view kHeader = "sorvana-bundles 1";
// Far above the 10,000 bundles of a large studio (about 5 MB).
constexpr std::size_t kMaxFileBytes = 64u << 20;

// The fields carry no names, so their order must stay the one stampFrom reads. Device 1, inode 42,
// size 100 and times 7 and 8 give "1 42 100 7 8".
std::string stampText(const fs::FileStamp& s) {
    return std::to_string(s.device) + " " + std::to_string(s.inode) + " " + std::to_string(s.size) + " " +
           std::to_string(s.modifiedNs) + " " + std::to_string(s.changedNs);
}

// Takes one number off the front of `text`, so that calls can be chained over a row of numbers.
// The spaces are skipped by hand because from_chars accepts none. A number too large for T fails
// like a missing one, and `value` then keeps what it had.
template <class T>
bool number(std::string_view& text, T& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

// Needs exactly five numbers: "1 42 100 7" fails at the last one, and "1 42 100 7 8 9" fails
// because text is left over.
std::optional<fs::FileStamp> stampFrom(std::string_view text) {
    fs::FileStamp s;
    if (!number(text, s.device) || !number(text, s.inode) || !number(text, s.size) ||
        !number(text, s.modifiedNs) || !number(text, s.changedNs) || !text.empty())
        return std::nullopt;
    return s;
}

// An unrecognised name gives no value instead of PluginKind::unknown, so the caller refuses the
// line and does not remember a wrong kind.
std::optional<PluginKind> kindFrom(const platform::JsonValue* value) {
    if (!value || !value->string()) return std::nullopt;
    for (PluginKind k : PluginKinds::allCases)
        if (PluginKinds::caseName(k) == *value->string()) return k;
    return std::nullopt;
}

// A member that may be missing or null; false when it is there as anything but text.
bool optionalText(const platform::JsonValue& object, const std::string& key,
                  std::optional<std::string>& out) {
    const platform::JsonValue* value = object.find(key);
    if (!value || value->isNull()) return true;
    if (!value->string()) return false;
    out = *value->string();
    return true;
}

// Unlike optionalText, a missing or null member fails here, so a line without the flag is refused
// and does not pass with the default false.
bool flag(const platform::JsonValue& object, const std::string& key, bool& out) {
    const platform::JsonValue* value = object.find(key);
    if (!value || !value->boolean()) return false;
    out = *value->boolean();
    return true;
}

// Every line opens with the kind of file and its stamp, which readMemoryLine reads first.
platform::JsonObjectWriter lineOf(std::string_view file, const fs::FileStamp& stamp) {
    platform::JsonObjectWriter w;
    w.field("file", file).field("stamp", stampText(stamp));
    return w;
}

}  // namespace

// The member names must match those readMemoryLine looks up; note that hasMembers is stored as
// "members".
std::string memoryLine(const fs::FileStamp& stamp, const InfoFacts& facts) {
    platform::JsonObjectWriter w = lineOf("info", stamp);
    w.field("id", facts.bundleID)
        .field("version", facts.version)
        .field("executable", facts.executable)
        .field("auVendor", facts.au.vendor)
        .field("auName", facts.au.name)
        .field("auKind", PluginKinds::caseName(facts.au.kind))
        .field("members", facts.hasMembers);
    return w.str();
}

std::string memoryLine(const fs::FileStamp& stamp, PluginKind kind) {
    return lineOf("module", stamp).field("kind", PluginKinds::caseName(kind)).str();
}

std::string memoryLine(const fs::FileStamp& stamp, const ExecutableFacts& facts) {
    platform::JsonObjectWriter w = lineOf("executable", stamp);
    w.field("archs", facts.archs)
        .field("armUnsigned", facts.armUnsigned)
        .field("quarantined", facts.quarantined)
        .field("signedInside", facts.signedInside)
        .field("signer", facts.signer);
    return w.str();
}

// Each branch checks all its members before it touches a map, so a refused line leaves `into` as
// it was. If two lines carry the same stamp and kind of file, the later one wins.
bool readMemoryLine(std::string_view line, ScanMemory::Impl& into) {
    const auto json = platform::parseJson5(line, 4);
    if (!json || !json->object()) return false;
    const platform::JsonValue* file = json->find("file");
    const platform::JsonValue* stampValue = json->find("stamp");
    if (!file || !file->string() || !stampValue || !stampValue->string()) return false;
    const std::optional<fs::FileStamp> stamp = stampFrom(*stampValue->string());
    if (!stamp) return false;
    const std::string& kind = *file->string();
    if (kind == "info") {
        InfoFacts facts;
        const std::optional<PluginKind> auKind = kindFrom(json->find("auKind"));
        if (!auKind || !optionalText(*json, "id", facts.bundleID) ||
            !optionalText(*json, "version", facts.version) ||
            !optionalText(*json, "executable", facts.executable) ||
            !optionalText(*json, "auVendor", facts.au.vendor) ||
            !optionalText(*json, "auName", facts.au.name) || !flag(*json, "members", facts.hasMembers))
            return false;
        facts.au.kind = *auKind;
        into.infos.insert_or_assign(*stamp, std::move(facts));
        return true;
    }
    if (kind == "module") {
        const std::optional<PluginKind> moduleKind = kindFrom(json->find("kind"));
        if (!moduleKind) return false;
        into.modules.insert_or_assign(*stamp, *moduleKind);
        return true;
    }
    if (kind == "executable") {
        ExecutableFacts facts;
        const platform::JsonValue* archs = json->find("archs");
        if (!archs || !archs->array()) return false;
        // An empty list is accepted, but a single item that is not text refuses the whole line.
        for (const auto& arch : *archs->array()) {
            if (!arch.string()) return false;
            facts.archs.push_back(*arch.string());
        }
        if (!flag(*json, "armUnsigned", facts.armUnsigned) ||
            !flag(*json, "quarantined", facts.quarantined) ||
            !flag(*json, "signedInside", facts.signedInside) || !optionalText(*json, "signer", facts.signer))
            return false;
        into.executables.insert_or_assign(*stamp, std::move(facts));
        return true;
    }
    return false;
}

void ScanMemory::Impl::readFileOnce() {
    // The mark is set before the read is tried, so a missing or unreadable file is not tried again
    // by later scans with this object.
    if (std::exchange(fileRead, true) || file.empty()) return;
    const std::optional<std::string> bytes = fs::readWholeFile(file, kMaxFileBytes);
    if (!bytes) return;
    const std::vector<std::string_view> lines = platform::text::splitNonEmpty(*bytes, '\n');
    if (lines.empty() || lines.front() != kHeader) return;
    std::size_t unreadable = 0;
    // Starts at 1 to pass over the header. Each refused line adds one to the count, and the good
    // lines around it are still kept.
    for (std::size_t i = 1; i < lines.size(); ++i) unreadable += !readMemoryLine(lines[i], *this);
    if (unreadable)
        platform::log::warning(platform::log::Area::inventory,
                               "lines of the scan memory could not be read: " + std::to_string(unreadable));
}

namespace {

// Moves one entry into the next memory. Fresh facts always count as a change; otherwise the node
// is taken out of `old` without copying it. If two bundles share a stamp, the first extracts the
// node and the second finds it in `next`, which makes `reused` 2 for one entry. A stamp found in
// neither map is dropped uncounted.
template <class T>
void carry(ByStamp<T>& old, ByStamp<T>& next, std::optional<Learnt<T>>& learnt, std::size_t& reused,
           bool& changed) {
    if (!learnt) return;
    if (learnt->fresh) {
        changed = true;
        next.insert_or_assign(learnt->stamp, std::move(*learnt->fresh));
    } else if (auto node = old.extract(learnt->stamp)) {  // a bundle reached twice is carried once
        ++reused;
        next.insert(std::move(node));
    } else if (next.count(learnt->stamp)) {
        ++reused;
    }
}

}  // namespace

// Consumes `learnt`, whose fresh facts are moved out. Since carry takes reused entries out of the
// old maps, whatever remains there shows that the memory changed. With three remembered infos and
// two met again, one remains and the file is rewritten with two; with all three met and nothing
// fresh, it is left alone.
void ScanMemory::Impl::keep(std::vector<BundleLearnt>& learnt) {
    ByStamp<InfoFacts> nextInfos;
    ByStamp<PluginKind> nextModules;
    ByStamp<ExecutableFacts> nextExecutables;
    reused = 0;
    bool changed = false;
    for (BundleLearnt& l : learnt) {
        carry(infos, nextInfos, l.info, reused, changed);
        carry(modules, nextModules, l.module, reused, changed);
        carry(executables, nextExecutables, l.executable, reused, changed);
    }
    // Left behind: what this scan no longer met.
    changed = changed || !infos.empty() || !modules.empty() || !executables.empty();
    infos = std::move(nextInfos);
    modules = std::move(nextModules);
    executables = std::move(nextExecutables);
    if (!changed || file.empty()) return;

    std::string content(kHeader);
    content += '\n';
    for (const auto& [stamp, facts] : infos) content += memoryLine(stamp, facts) + '\n';
    for (const auto& [stamp, kind] : modules) content += memoryLine(stamp, kind) + '\n';
    for (const auto& [stamp, facts] : executables) content += memoryLine(stamp, facts) + '\n';
    const std::string folder(platform::path::parent(file));
    // A failed write is only logged, and the new maps stay in use for this run.
    if (!fs::createDirectory(folder) || !fs::writeFileAtomically(file, content))
        platform::log::warning(platform::log::Area::inventory,
                               "the scan memory could not be written: " + file);
}

std::string defaultMemoryFile() {
    return platform::homeDirectory() + "/Library/Caches/Sorvana/bundles.cache";
}

// Reads nothing yet; the file is opened by readFileOnce. An empty clock is replaced by the system
// clock, so `now` can be called without a check.
ScanMemory::ScanMemory(std::string file, std::chrono::nanoseconds settle, Clock now)
    : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->settle = settle;
    impl_->now = now ? std::move(now) : Clock([] { return std::chrono::system_clock::now(); });
}

// Defined here because deleting the Impl needs its complete type.
ScanMemory::~ScanMemory() = default;

// Counts remembered files, not bundles: one bundle can add an info, a module and an executable.
// The call waits while a scan holds `use`.
std::size_t ScanMemory::size() const {
    std::lock_guard lock(impl_->use);
    return impl_->infos.size() + impl_->modules.size() + impl_->executables.size();
}

std::size_t ScanMemory::reusedLastScan() const {
    std::lock_guard lock(impl_->use);
    return impl_->reused;
}

}  // namespace sorvana::Scanner
