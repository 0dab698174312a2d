/*
 * Runs the commands that relate audio projects to the installed plug-ins, and counts projects per
 * product for other callers. The three commands go through scan(), which groups the installed
 * bundles into products, indexes the project files and matches the plug-ins they name; each then
 * prints either JSON or a table. In every matched project, matches[i] belongs to
 * file.references[i], and the loops here index both lists together. readProjectUsage takes another
 * path: it derives a ProjectUsage from the indexed projects and writes the counts into the
 * caller's products.
 */
#include "cli/ProjectsCommands.h"

#include <algorithm>
#include <ctime>
#include <ostream>
#include <set>

#include "cli/Table.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/JsonWriter.h"
#include "platform/PathText.h"
#include "projects/Matching.h"
#include "projects/ProjectIndex.h"

namespace sorvana::cli {

using platform::JsonObjectWriter;
using projects::MatchedProject;

namespace {

// Keeps the day of the ISO text: "2026-12-17T03:15:00Z" becomes "2026-12-17". The day is the UTC
// one, so late in the evening it can differ from the local date. No date shows as a dash.
std::string shortDate(const std::optional<std::chrono::system_clock::time_point>& t) {
    const std::string iso = isoDate(t);
    return iso.empty() ? "\u2014" : iso.substr(0, 10);
}

// Joins items that are already JSON text; it neither quotes nor escapes, so plain strings must be
// serialized first. No items give "[]".
std::string jsonList(const std::vector<std::string>& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
    return s + "]";
}

// What a command needs after scanning. Matches name products by id only, so the product list
// travels along for looking up display names.
struct Scan {
    std::vector<PluginProduct> products;
    std::vector<MatchedProject> projects;
};

// Takes the products by value, so that a caller who already holds them can move them in and spare
// a second scan of the plug-in folders.
Scan scan(const Invocation& inv, std::vector<PluginProduct> products) {
    projects::IndexOptions options;
    // Folders given on the command line replace the default ones; they are not added to them.
    options.folders = inv.folders.empty() ? projects::defaultFolders() : inv.folders;
    options.cacheFile = projects::defaultCacheFile();
    const projects::IndexResult index = projects::scanProjects(options);
    const projects::Matcher matcher(products);
    // Braced initialisers run left to right: the products move into the result before
    // matchProjects runs. The matcher therefore has to be built beforehand, while they are still
    // in the local vector.
    return {std::move(products), projects::matchProjects(index.projects, matcher)};
}

Scan scan(const Invocation& inv) {
    return scan(inv, Scanner::group(Scanner::scanAll()));
}

// One reference as a JSON object. vst2Id and au are written as null when the project gives none,
// so readers find both keys in every object. The product and the way it was matched come from m,
// which must be the match at the same index as r.
std::string referenceJson(const projects::PluginReference& r, const projects::Match& m) {
    JsonObjectWriter w;
    w.field("format", PluginFormats::caseName(r.format)).field("name", r.name).field("maker", r.maker);
    w.field("file", r.fileName).field("classId", r.classId);
    if (r.vst2Id)
        w.field("vst2Id", static_cast<std::int64_t>(*r.vst2Id));
    else
        w.rawField("vst2Id", "null");
    if (r.au) {
        JsonObjectWriter au;
        au.field("type", r.au->type)
            .field("subtype", r.au->subtype)
            .field("manufacturer", r.au->manufacturer);
        w.rawField("au", au.str());
    } else {
        w.rawField("au", "null");
    }
    w.field("clapId", r.clapId).field("builtIn", r.builtIn).field("product", m.productId);
    w.field("match", projects::MatchHows::caseName(m.how));
    return w.str();
}

// With withRefs the object lists every reference with its match; without it, the object carries
// the given formats instead, as usageCommand wants for a single product. The formats argument is
// ignored when withRefs is true.
std::string projectJson(const MatchedProject& p, const std::vector<std::string>& formats = {},
                        bool withRefs = true) {
    JsonObjectWriter w;
    w.field("path", p.file.path)
        .field("name", std::string(platform::path::stem(p.file.path)))
        .field("daw", projects::Daws::caseName(p.file.daw))
        .field("saved", isoDate(p.file.saved))
        .field("size", p.file.size);
    // An unreadable project is still listed, with the reason both as a stable case name and as
    // text for people.
    if (p.file.unreadable) {
        JsonObjectWriter why;
        why.field("reason", projects::UnreadableReasons::caseName(*p.file.unreadable))
            .field("text", projects::UnreadableReasons::text(*p.file.unreadable));
        w.rawField("unreadable", why.str());
    } else {
        w.rawField("unreadable", "null");
    }
    if (withRefs) {
        std::vector<std::string> refs;
        for (std::size_t i = 0; i < p.file.references.size(); ++i)
            refs.push_back(referenceJson(p.file.references[i], p.matches[i]));
        w.rawField("references", jsonList(refs));
    } else {
        w.field("formats", formats);
    }
    return w.str();
}

// Says in words how a reference was matched. The first switch returns for the two results that
// name no product, so the code after it may dereference productId; a new MatchHow value without a
// product has to be handled there too.
std::string matchText(const projects::Match& m, const std::vector<PluginProduct>& products) {
    switch (m.how) {
        case projects::MatchHow::builtIn:
            return tr("incluso nel programma", "part of the DAW", "im Programm enthalten");
        case projects::MatchHow::none:
            return tr("non installato", "not installed", "nicht installiert");
        default:
            break;
    }
    auto it = std::find_if(products.begin(), products.end(),
                           [&](const PluginProduct& p) { return p.id == *m.productId; });
    // Falls back to the bare id when the product is not in the list passed in.
    const std::string name = it == products.end() ? *m.productId : it->name;
    switch (m.how) {
        case projects::MatchHow::identity:
            return fill(tr("{1} (per identità)", "{1} (by identity)", "{1} (nach Kennung)"), {name});
        case projects::MatchHow::fileName:
            return fill(tr("{1} (per nome del file)", "{1} (by file name)", "{1} (nach Dateiname)"), {name});
        default:
            return fill(tr("{1} (per nome)", "{1} (by name)", "{1} (nach Name)"), {name});
    }
}

std::string projectsLine(std::size_t n) {
    return trPlural(static_cast<long long>(n), {"{n} progetto", "{n} progetti"},
                    {"{n} project", "{n} projects"}, {"{n} Projekt", "{n} Projekte"});
}

}  // namespace

// Prints a row for each plug-in reference, with the project's name, program and date on its first
// row only. The closing count is of projects, not rows, and includes unreadable ones.
int projectsCommand(const Invocation& inv, std::ostream& out, std::ostream&) {
    const Scan s = scan(inv);
    if (inv.json) {
        std::vector<std::string> items;
        for (const auto& p : s.projects) items.push_back(projectJson(p));
        out << jsonList(items) << "\n";
        return 0;
    }
    TextTable table({tr("Progetto", "Project", "Projekt"), tr("Programma", "DAW", "Programm"),
                     tr("Salvato", "Saved", "Gespeichert"), tr("Plug-in", "Plug-in", "Plug-in"),
                     tr(phrase::format), tr(phrase::maker),
                     tr("Prodotto installato", "Installed product", "Installiertes Produkt")});
    for (const auto& p : s.projects) {
        const std::string name(platform::path::lastComponent(p.file.path));
        const std::string daw = projects::Daws::title(p.file.daw), saved = shortDate(p.file.saved);
        // The reason takes the plug-in column, and the project gets this single row.
        if (p.file.unreadable) {
            table.addRow(
                {name, daw, saved, projects::UnreadableReasons::text(*p.file.unreadable), "", "", ""});
            continue;
        }
        // Without this row a project that uses no plug-ins would be absent from the table yet
        // counted below it, since the loop that follows would not run.
        if (p.file.references.empty())
            table.addRow(
                {name, daw, saved, tr("nessun plug-in", "no plug-ins", "keine Plug-ins"), "", "", ""});
        for (std::size_t i = 0; i < p.file.references.size(); ++i) {
            const auto& r = p.file.references[i];
            table.addRow({i == 0 ? name : "", i == 0 ? daw : "", i == 0 ? saved : "", r.name,
                          PluginFormats::rawValue(r.format), r.maker.empty() ? "\u2014" : r.maker,
                          matchText(p.matches[i], s.products)});
        }
    }
    out << table.render() << projectsLine(s.projects.size()) << "\n";
    return 0;
}

// Lists the projects that use one product. The caller must have made sure that positional[1]
// exists. The id is checked before the projects are read, so an unknown one ends with 1 without
// that work; a known product that no project uses is a success.
int usageCommand(const Invocation& inv, std::ostream& out, std::ostream& err) {
    const std::string& id = inv.positional[1];
    std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());
    if (std::none_of(products.begin(), products.end(), [&](const PluginProduct& p) { return p.id == id; })) {
        err << "sorvana-cli: no product with the id '" << terminalText(id) << "'\n";
        return 1;
    }
    const Scan s = scan(inv, std::move(products));
    // Points into s.projects, which is const and lives until the command returns, so the pointers
    // stay valid.
    struct Use {
        const MatchedProject* project;
        std::vector<std::string> formats;
    };
    std::vector<Use> uses;
    for (const auto& p : s.projects) {
        // The set sorts the formats and drops repeats: a project with the product twice as VST3
        // and once as an Audio Unit gives two entries. A reference without a product has no
        // productId and so equals no id.
        std::set<std::string> formats;
        for (std::size_t i = 0; i < p.matches.size(); ++i)
            if (p.matches[i].productId == id)
                formats.insert(PluginFormats::rawValue(p.file.references[i].format));
        if (!formats.empty()) uses.push_back({&p, {formats.begin(), formats.end()}});
    }
    // Comes before the check for no uses, so JSON readers get an object with an empty list, not a
    // sentence.
    if (inv.json) {
        std::vector<std::string> items;
        for (const auto& u : uses) items.push_back(projectJson(*u.project, u.formats, false));
        JsonObjectWriter w;
        w.field("product", id).rawField("projects", jsonList(items));
        out << w.str() << "\n";
        return 0;
    }
    if (uses.empty()) {
        out << tr("Nessun progetto usa questo prodotto.", "Not used by any project.",
                  "Von keinem Projekt verwendet.")
            << "\n";
        return 0;
    }
    TextTable table({tr("Progetto", "Project", "Projekt"), tr("Programma", "DAW", "Programm"),
                     tr("Salvato", "Saved", "Gespeichert"), tr(phrase::formats), tr(phrase::path)});
    // Column 4 is the path. The limit has to be set before the rows, because addRow cuts the
    // cells.
    table.setMaxWidth(4, kPathWidth);
    for (const auto& u : uses) {
        std::string formats;
        for (const auto& f : u.formats) formats += (formats.empty() ? "" : ", ") + f;
        table.addRow({std::string(platform::path::stem(u.project->file.path)),
                      projects::Daws::title(u.project->file.daw), shortDate(u.project->file.saved), formats,
                      u.project->file.path});
    }
    out << table.render()
        << trPlural(static_cast<long long>(uses.size()), {"Usato in {n} progetto.", "Usato in {n} progetti."},
                    {"Used in {n} project.", "Used in {n} projects."},
                    {"In {n} Projekt verwendet.", "In {n} Projekten verwendet."})
        << "\n";
    return 0;
}

// Lists each plug-in that projects need and that is not installed, once, with the projects that
// name it. Finding some is a result and not an error: the exit code is 0 either way.
int missingCommand(const Invocation& inv, std::ostream& out, std::ostream&) {
    const Scan s = scan(inv);
    const std::vector<projects::MissingPlugin> missing = projects::missingPlugins(s.projects);
    // Every format the projects name each missing plug-in in.
    auto formatsOf = [&](const projects::MissingPlugin& m) {
        // Walks all projects again and collects formats from references that are missing, share
        // the name key and sit in a project this entry lists. The last condition keeps out a
        // reference of the same name from a project that belongs to another entry.
        std::set<std::string> formats;
        const std::string key = Scanner::productKey(m.reference.name);
        for (const auto& p : s.projects)
            for (std::size_t i = 0; i < p.matches.size(); ++i)
                if (p.matches[i].missing() && Scanner::productKey(p.file.references[i].name) == key &&
                    std::find(m.projects.begin(), m.projects.end(), p.file.path) != m.projects.end())
                    formats.insert(PluginFormats::rawValue(p.file.references[i].format));
        return std::vector<std::string>(formats.begin(), formats.end());
    };
    if (inv.json) {
        std::vector<std::string> items;
        for (const auto& m : missing) {
            JsonObjectWriter w;
            w.field("name", m.reference.name)
                .field("maker", m.reference.maker)
                .field("formats", formatsOf(m))
                .field("projects", m.projects);
            items.push_back(w.str());
        }
        out << jsonList(items) << "\n";
        return 0;
    }
    if (missing.empty()) {
        out << tr("Ai progetti non manca nessun plug-in.", "No project needs a plug-in that is missing.",
                  "Keinem Projekt fehlt ein Plug-in.")
            << "\n";
        return 0;
    }
    TextTable table({tr("Plug-in", "Plug-in", "Plug-in"), tr(phrase::maker), tr(phrase::formats),
                     tr("Progetti", "Projects", "Projekte")});
    // Column 3 joins the names of all projects and would soon be cut at the usual cell width.
    table.setMaxWidth(3, kPathWidth);
    for (const auto& m : missing) {
        std::vector<std::string> names;
        for (const auto& p : m.projects) names.emplace_back(platform::path::stem(p));
        std::string formats;
        for (const auto& f : formatsOf(m)) formats += (formats.empty() ? "" : ", ") + f;
        table.addRow({m.reference.name, m.reference.maker.empty() ? "\u2014" : m.reference.maker, formats,
                      joinList(names)});
    }
    out << table.render()
        << trPlural(static_cast<long long>(missing.size()), {"Manca {n} plug-in.", "Mancano {n} plug-in."},
                    {"{n} plug-in is missing.", "{n} plug-ins are missing."},
                    {"{n} Plug-in fehlt.", "{n} Plug-ins fehlen."})
        << "\n";
    return 0;
}

// Changes the caller's products: the usage is worked out from them first, and only then are the
// counts written back into them.
ProjectUsage readProjectUsage(const Invocation& inv, std::vector<PluginProduct>& products) {
    projects::IndexOptions options;
    options.folders = inv.folders.empty() ? projects::defaultFolders() : inv.folders;
    options.cacheFile = projects::defaultCacheFile();
    ProjectUsage usage = makeProjectUsage(projects::scanProjects(options).projects, products);
    applyProjectCounts(products, usage);
    return usage;
}

// Hands scan() a copy, so the caller's products stay as they are. The map holds just the ids that
// projectsByProduct returns; look ids up with find and be ready for none.
std::map<std::string, std::size_t> projectCounts(const Invocation& inv,
                                                 const std::vector<PluginProduct>& products) {
    const Scan s = scan(inv, products);
    std::map<std::string, std::size_t> counts;
    for (const auto& [id, paths] : projects::projectsByProduct(s.projects)) counts[id] = paths.size();
    return counts;
}

}  // namespace sorvana::cli
