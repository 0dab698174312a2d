/*
 * Turns a scan's project usage into display rows for the plug-ins it lists as missing. missingRows
 * looks up each project a missing plug-in names, then goes through that project's own references
 * again to collect the formats and identities under which it appears there. samePlugin decides
 * which references belong to the row, while identitiesOf and dayOf supply its texts.
 * missingSubtitle works on a finished row alone. Nothing is kept between calls.
 */
#include "ui/missing/MissingList.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <map>

#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

// Goes through milliseconds because Qt takes those. The day is the one in the local time zone, so
// a project saved at 23:30 UTC shows the next day where clocks are an hour ahead.
std::string dayOf(const std::optional<std::chrono::system_clock::time_point>& saved) {
    if (!saved) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(saved->time_since_epoch());
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms.count()).date();
    return utf8(QLocale(qs(L10n::current())).toString(day, QLocale::ShortFormat));
}

std::vector<std::string> identitiesOf(const projects::PluginReference& r) {
    std::vector<std::string> out;
    const std::string format = PluginFormats::rawValue(r.format);
    if (!r.classId.empty()) out.push_back(format + " " + r.classId);
    // When fourCharCode gives an empty text, the id is shown as a decimal number.
    if (r.vst2Id) {
        const std::string code = projects::fourCharCode(*r.vst2Id);
        out.push_back(format + " " + (code.empty() ? std::to_string(*r.vst2Id) : code));
    }
    if (r.au) out.push_back(format + " " + r.au->type + " " + r.au->subtype + " " + r.au->manufacturer);
    if (!r.clapId.empty()) out.push_back(format + " " + r.clapId);
    // The file name is a last resort, used only when no id was found.
    if (out.empty() && !r.fileName.empty()) out.push_back(format + " " + r.fileName);
    return out;
}

// The same plug-in as the grouping of missing plug-ins sees it: the name, and the maker where both
// name one.
bool samePlugin(const projects::PluginReference& ref, const projects::PluginReference& first) {
    if (Scanner::productKey(ref.name) != Scanner::productKey(first.name)) return false;
    const std::string a = normalizeToken(ref.maker), b = normalizeToken(first.maker);
    return a.empty() || b.empty() || a == b;
}

}  // namespace

std::vector<MissingRow> missingRows(const ProjectUsage& usage) {
    // The map holds pointers into usage, which stays unchanged for the whole call.
    std::map<std::string, const projects::MatchedProject*> byPath;
    for (const auto& p : usage.projects) byPath[p.file.path] = &p;
    std::vector<MissingRow> rows;
    rows.reserve(usage.missing.size());
    for (const projects::MissingPlugin& m : usage.missing) {
        MissingRow row{m.reference.name, m.reference.maker, {}, {}, {}};
        for (const std::string& path : m.projects) {
            auto it = byPath.find(path);
            if (it == byPath.end()) continue;
            const projects::MatchedProject& p = *it->second;
            row.projects.push_back({std::string(platform::path::stem(path)),
                                    projects::Daws::title(p.file.daw), dayOf(p.file.saved), path});
            // matches[i] is the result for references[i]; both sizes bound the loop, so surplus
            // entries on either side are ignored.
            for (std::size_t i = 0; i < p.matches.size() && i < p.file.references.size(); ++i) {
                const projects::PluginReference& ref = p.file.references[i];
                if (!p.matches[i].missing() || !samePlugin(ref, m.reference)) continue;
                if (std::find(row.formats.begin(), row.formats.end(), ref.format) == row.formats.end())
                    row.formats.push_back(ref.format);
                for (std::string& id : identitiesOf(ref))
                    if (std::find(row.identities.begin(), row.identities.end(), id) == row.identities.end())
                        row.identities.push_back(std::move(id));
            }
        }
        // Sorts by position in allCases, since the formats were gathered in the order the
        // references came.
        std::sort(row.formats.begin(), row.formats.end(), [](PluginFormat a, PluginFormat b) {
            const auto& all = PluginFormats::allCases;
            return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
        });
        std::sort(row.projects.begin(), row.projects.end(),
                  [](const MissingProject& a, const MissingProject& b) { return a.path < b.path; });
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string missingSubtitle(const MissingRow& row) {
    std::string formats;
    for (PluginFormat f : row.formats) formats += (formats.empty() ? "" : ", ") + PluginFormats::rawValue(f);
    if (row.maker.empty()) return formats;
    return formats.empty() ? row.maker : row.maker + " · " + formats;
}

}  // namespace sorvana::ui
