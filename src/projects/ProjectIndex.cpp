/*
 * Finds project files, reads the new or changed ones in parallel, and works out which products
 * they use and which plug-ins they lack. scanProjects drives the first half: it lists the files,
 * takes unchanged ones from the cache, reads the rest and rewrites the cache when something
 * changed. matchProjects then gives each reference a Match at the same index, and
 * projectsByProduct and missingPlugins group those matches. Both groupings handle one project at a
 * time, so a look at the last path listed is enough to keep its repeats out.
 */
#include "projects/ProjectIndex.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <unordered_map>

#include "inventory/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/Json5.h"
#include "platform/JsonWriter.h"
#include "platform/Log.h"
#include "platform/Parallel.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace sorvana::projects {

namespace fs = platform::fs;

namespace {

// scanProjects ignores the whole cache when its first line differs from this, so changing the text
// discards the caches written before.
constexpr std::string_view kCacheHeader = "sorvana-projects 1";
// Far more than the lines of the largest collection of projects; a larger file is not ours.
constexpr std::size_t kMaxCacheBytes = 256u << 20;

// No time becomes 0, and fromCacheLine turns 0 back into no time. A time 1.5 seconds after the
// epoch gives 1500000000.
std::int64_t ticks(const std::optional<std::chrono::system_clock::time_point>& t) {
    return t ? static_cast<std::int64_t>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count())
             : 0;
}

std::string referenceJson(const PluginReference& r) {
    platform::JsonObjectWriter w;
    w.field("format", PluginFormats::caseName(r.format)).field("name", r.name).field("maker", r.maker);
    // Keys from here on are left out when they hold nothing; fromCacheLine then leaves the field
    // at its default.
    if (!r.fileName.empty()) w.field("file", r.fileName);
    if (!r.classId.empty()) w.field("classId", r.classId);
    if (r.vst2Id) w.field("vst2Id", static_cast<std::int64_t>(*r.vst2Id));
    // The order is fixed: fromCacheLine reads the three codes back by position.
    if (r.au) w.field("au", std::vector<std::string>{r.au->type, r.au->subtype, r.au->manufacturer});
    if (!r.clapId.empty()) w.field("clapId", r.clapId);
    if (r.builtIn) w.field("builtIn", true);
    return w.str();
}

// A missing key and a value that isn't a string both answer "", so a caller can't tell them apart.
std::string text(const platform::JsonValue& v, const char* key) {
    const auto* f = v.find(key);
    return f && f->string() ? *f->string() : std::string();
}

// A Live project folder keeps earlier saves in Backup/ beside its "Ableton Project Info".
bool isLiveBackup(const fs::EnumEntry& e) {
    // The name alone isn't enough: a folder called Backup without that neighbour is still
    // searched.
    return e.name == "Backup" &&
           fs::exists(std::string(platform::path::parent(e.path)) + "/Ableton Project Info");
}

}  // namespace

std::vector<std::string> defaultFolders() {
    const std::string home = platform::homeDirectory();
    return {home + "/Music", home + "/Documents"};
}

std::string defaultCacheFile() {
    return platform::homeDirectory() + "/Library/Caches/Sorvana/projects.cache";
}

std::vector<std::string> findProjectFiles(const std::vector<std::string>& folders,
                                          const platform::StopToken& stop) {
    std::vector<std::string> found;
    // Shared by all the folders, so a file reached through two of them is recognised the second
    // time.
    std::set<fs::FileIdentity> seen;
    for (const auto& folder : folders) {
        if (stop.stopRequested()) break;
        const bool opened = fs::enumerate(folder, {.skipHidden = true}, [&](const fs::EnumEntry& e) {
            // A home's Music and Documents may hold hundreds of thousands of files.
            if (stop.stopRequested()) return fs::Visit::stop;
            // Without info the entry's type is unknown; it is passed over and the walk goes on.
            if (!e.info) return fs::Visit::proceed;
            if (e.info->type == fs::FileType::directory) {
                // When it can't be told whether a directory is a package, it is searched like a
                // plain folder.
                if (fs::isPackage(e.path).value_or(false) || isLiveBackup(e))
                    return fs::Visit::skipDescendants;
                return fs::Visit::proceed;
            }
            if (e.info->type != fs::FileType::regular) return fs::Visit::proceed;
            // Checked before the identity, which is then asked for project files alone.
            if (!Daws::fromExtension(platform::path::extension(e.name))) return fs::Visit::proceed;
            // Folders that overlap, or one given twice, still list a file once.
            if (auto id = fs::identity(e.path); id && !seen.insert(*id).second) return fs::Visit::proceed;
            found.push_back(e.path);
            return fs::Visit::proceed;
        });
        // A folder that doesn't exist is passed over silently; the warning is for one that is
        // there but couldn't be opened.
        if (!opened && fs::exists(folder))
            platform::log::warning(platform::log::Area::inventory,
                                   "a project folder could not be read: " + folder);
    }
    // Gives an order that doesn't depend on the walk; scanProjects keeps it in its result.
    std::sort(found.begin(), found.end());
    return found;
}

std::string cacheLine(const ProjectFile& p) {
    std::vector<std::string> refs;
    for (const auto& r : p.references) refs.push_back(referenceJson(r));
    platform::JsonObjectWriter w;
    // The time is written as text: a present-day count of nanoseconds, about 1.7e18, lies beyond
    // 2^53, up to which a double holds every whole number exactly.
    w.field("path", p.path)
        .field("daw", Daws::caseName(p.daw))
        .field("size", p.size)
        .field("saved", std::to_string(ticks(p.saved)));
    if (p.unreadable) w.field("unreadable", UnreadableReasons::caseName(*p.unreadable));
    // One line per project: the list is joined here, never broken over lines.
    std::string list = "[";
    // The comma goes before each item but the first: a and b grow the list to "[a", then "[a,b",
    // and the bracket is closed below.
    for (std::size_t i = 0; i < refs.size(); ++i) list += (i ? "," : "") + refs[i];
    w.rawField("references", list + "]");
    return w.str();
}

// Rejects the line when the path, DAW, size, time, reference list or a reference's format is
// missing or not understood. scanProjects then reads that project from disk as if it had never
// been cached.
std::optional<ProjectFile> fromCacheLine(std::string_view line) {
    auto json = platform::parseJson5(line, 8);
    if (!json || !json->object()) return std::nullopt;
    ProjectFile p;
    p.path = text(*json, "path");
    auto daw = Daws::fromCaseName(text(*json, "daw"));
    const auto* size = json->find("size");
    if (p.path.empty() || !daw || !size || !size->number()) return std::nullopt;
    p.daw = *daw;
    p.size = static_cast<std::int64_t>(*size->number());
    const std::string saved = text(*json, "saved");
    // stoll throws on text without digits, which includes the "" of a missing key, and on a number
    // out of range; either one rejects the line.
    try {
        const long long ns = std::stoll(saved);
        if (ns != 0)
            p.saved = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::nanoseconds(ns)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (const std::string reason = text(*json, "unreadable"); !reason.empty()) {
        p.unreadable = UnreadableReasons::fromCaseName(reason);
        // An unknown reason must not pass for a readable project, so the line is dropped.
        if (!p.unreadable) return std::nullopt;
    }
    const auto* refs = json->find("references");
    if (!refs || !refs->array()) return std::nullopt;
    for (const auto& r : *refs->array()) {
        PluginReference ref;
        // referenceJson writes caseName but this looks up the raw value, so the two may differ in
        // letter case and nothing else.
        auto format = PluginFormats::fromRawValue(platform::text::toUpper(text(r, "format")));
        if (!format) return std::nullopt;
        ref.format = *format;
        ref.name = text(r, "name");
        ref.maker = text(r, "maker");
        ref.fileName = text(r, "file");
        ref.classId = text(r, "classId");
        ref.clapId = text(r, "clapId");
        if (const auto* v = r.find("vst2Id"); v && v->number())
            ref.vst2Id = static_cast<std::uint32_t>(*v->number());
        // The codes are taken all three or not at all; otherwise au stays unset and the reference
        // is kept.
        if (const auto* au = r.find("au"); au && au->array() && au->array()->size() == 3) {
            const auto& a = *au->array();
            if (a[0].string() && a[1].string() && a[2].string())
                ref.au = AuCodes{*a[0].string(), *a[1].string(), *a[2].string()};
        }
        if (const auto* b = r.find("builtIn"); b && b->boolean()) ref.builtIn = *b->boolean();
        p.references.push_back(std::move(ref));
    }
    return p;
}

IndexResult scanProjects(const IndexOptions& options) {
    IndexResult result;
    const std::vector<std::string> files = findProjectFiles(options.folders, options.stop);
    // A stopped walk leaves a partial list; going on would drop the cached projects it hadn't
    // reached.
    if (options.stop.stopRequested()) return {};

    std::unordered_map<std::string, ProjectFile> cached;
    if (!options.cacheFile.empty()) {
        if (auto bytes = fs::readWholeFile(options.cacheFile, kMaxCacheBytes)) {
            const auto lines = platform::text::lines(*bytes);
            // Lines that don't parse are skipped one by one, and the first line for a path wins.
            if (!lines.empty() && lines.front() == kCacheHeader)
                for (std::size_t i = 1; i < lines.size(); ++i)
                    if (auto p = fromCacheLine(lines[i])) cached.emplace(p->path, std::move(*p));
        }
    }

    // Sized before the workers start, so each one writes to its own slot without a lock and the
    // order of files is kept.
    result.projects.resize(files.size());
    std::vector<std::size_t> toRead;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto st = fs::stat(files[i]);
        auto it = cached.find(files[i]);
        // Size and time must both agree; a file that can't be examined goes to the readers too.
        if (st && it != cached.end() && it->second.size == st->logicalBytes &&
            ticks(it->second.saved) == ticks(st->modified)) {
            // The moved-from entry stays in the map, so cached.size() still counts it when the
            // cache is checked below.
            result.projects[i] = std::move(it->second);
            ++result.fromCache;
        } else {
            toRead.push_back(i);
        }
    }
    // Starts at the cached count so that progress runs up to files.size(): with 100 files and 90
    // cached, the first file read counts as 91.
    std::atomic<std::size_t> done{result.fromCache};
    // Each worker holds one file's buffers at a time, whatever the files' sizes.
    platform::parallelFor(toRead.size(), [&](std::size_t k) {
        if (options.stop.stopRequested()) return;
        const std::size_t i = toRead[k];
        result.projects[i] = readProject(files[i], options.limits);
        // The count is taken atomically but reported afterwards, so calls from two workers may
        // arrive out of order.
        const std::size_t n = ++done;
        if (options.progress) options.progress(n, files.size());
    });
    // Must come before the loop below, which would mark the files skipped by the stop as
    // unreadable and let them into the cache.
    if (options.stop.stopRequested()) return {};
    result.read = toRead.size();
    // An iteration given up leaves an empty record; it is then a file that could not be read.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (result.projects[i].path.empty()) {
            result.projects[i].path = files[i];
            result.projects[i].unreadable = Unreadable::cannotOpen;
        }

    // Besides new reads, unused entries call for a rewrite: with 10 projects cached, 9 taken and
    // none read, one file is gone and its line has to go too.
    if (!options.cacheFile.empty() && (result.read > 0 || cached.size() != result.fromCache)) {
        std::string content(kCacheHeader);
        content += "\n";
        for (const auto& p : result.projects) content += cacheLine(p) + "\n";
        const std::string dir(platform::path::parent(options.cacheFile));
        // A failed write doesn't fail the scan, since the result is already complete.
        if (!fs::createDirectory(dir) || !fs::writeFileAtomically(options.cacheFile, content))
            platform::log::warning(platform::log::Area::inventory, "the project cache could not be written");
    }
    return result;
}

std::vector<MatchedProject> matchProjects(const std::vector<ProjectFile>& projects, const Matcher& matcher) {
    std::vector<MatchedProject> out;
    out.reserve(projects.size());
    for (const auto& p : projects) {
        MatchedProject m{p, {}};
        // Exactly one match per reference, in order: missingPlugins uses one index for both lists.
        for (const auto& r : p.references) m.matches.push_back(matcher.match(r));
        out.push_back(std::move(m));
    }
    return out;
}

std::map<std::string, std::vector<std::string>> projectsByProduct(
    const std::vector<MatchedProject>& projects) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& p : projects)
        for (const auto& m : p.matches)
            if (m.productId) {
                auto& list = out[*m.productId];
                // Two references of a project may stand for one product; the second finds the path
                // at the back and adds nothing. This needs each project to appear once in the
                // input.
                if (list.empty() || list.back() != p.file.path) list.push_back(p.file.path);
            }
    return out;
}

std::vector<MissingPlugin> missingPlugins(const std::vector<MatchedProject>& projects) {
    std::vector<MissingPlugin> out;
    // By name; a maker tells two apart only when both references name one (Live records none for
    // a VST3).
    std::map<std::string, std::vector<std::size_t>> byName;
    for (const auto& p : projects)
        for (std::size_t i = 0; i < p.matches.size(); ++i) {
            if (!p.matches[i].missing()) continue;
            const PluginReference& ref = p.file.references[i];
            const std::string maker = normalizeToken(ref.maker);
            // References whose names give the same product key share a list of positions in out,
            // whatever their format.
            auto& candidates = byName[Scanner::productKey(ref.name)];
            auto it = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t k) {
                const std::string other = normalizeToken(out[k].reference.maker);
                // An empty maker fits any other. For one name with makers "", "a" and "b" in turn,
                // the second joins the first entry, which takes over "a", and the third then opens
                // its own.
                return maker.empty() || other.empty() || maker == other;
            });
            std::size_t k;
            if (it == candidates.end()) {
                k = out.size();
                // A position is kept and not a pointer, because out may move its elements as it
                // grows.
                candidates.push_back(k);
                out.push_back({ref, {}});
            } else {
                k = *it;
                if (out[k].reference.maker.empty()) out[k].reference.maker = ref.maker;
            }
            auto& list = out[k].projects;
            if (list.empty() || list.back() != p.file.path) list.push_back(p.file.path);
        }
    // Sorting has to come last, as it makes the positions in byName meaningless. Entries whose
    // names differ in case alone have no set order.
    std::sort(out.begin(), out.end(), [](const MissingPlugin& a, const MissingPlugin& b) {
        return platform::text::toLower(a.reference.name) < platform::text::toLower(b.reference.name);
    });
    return out;
}

}  // namespace sorvana::projects
