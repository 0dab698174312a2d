/*
 * Turns command-line text into sidebar entries and sort orders, and runs the commands that print
 * the sidebar or write the product list to a CSV file. Parsers answer with an empty optional and
 * put the reason into the caller's error string; productRows chains them before it filters and
 * sorts. Both commands start from a fresh scan grouped into products. Results go to the output
 * stream, messages to the error stream, and the returned number is the exit status.
 */
#include "cli/BrowseCommands.h"

#include <algorithm>
#include <ostream>

#include "cli/ProjectsCommands.h"
#include "cli/Table.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/JsonWriter.h"
#include "platform/Text.h"
#include "state/CsvExport.h"
#include "state/EntryText.h"

namespace sorvana::cli {

namespace {

using platform::JsonObjectWriter;

// Text from the command line echoed in a message may hold anything.
std::string shown(std::string_view text) {
    return terminalText(text, kPathWidth);
}

std::string_view trimmedSpaces(std::string_view s) {
    return platform::text::trimmed(s, " ");
}

// "name, vendor, … or arch"
std::string sortFieldList() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kSortFields); ++i)
        out += std::string(i == 0                            ? ""
                           : i + 1 == std::size(kSortFields) ? " or "
                                                             : ", ") +
               std::string(kSortFields[i].spelling);
    return out;
}

// An absent count becomes an empty cell, so it stays distinct from a real 0; sectionJson writes
// null for the same case.
std::string countText(const std::optional<int>& count) {
    return count ? std::to_string(*count) : std::string();
}

// The rows are joined as finished JSON objects and put in with rawField; a plain field would turn
// the array into a quoted string.
std::string sectionJson(const SidebarSection& section) {
    std::string rows;
    for (const SidebarRow& row : section.rows) {
        JsonObjectWriter w;
        w.field("entry", entryText(row.item)).field("title", row.title);
        if (row.count)
            w.field("count", static_cast<std::int64_t>(*row.count));
        else
            w.rawField("count", "null");
        rows += (rows.empty() ? "" : ", ") + w.str();
    }
    JsonObjectWriter w;
    w.field("section", section.id).field("title", section.title).rawField("entries", "[" + rows + "]");
    return w.str();
}

}  // namespace

// Passing shown along lets an error message echo the user's text only after terminalText has
// handled it.
std::optional<SidebarItem> parseEntry(std::string_view text, std::string& error) {
    return EntryText::parse(text, error, &shown);
}

std::string entryText(const SidebarItem& item) {
    return EntryText::of(item);
}

// Blank text gives the default order. Otherwise the pieces between commas become sort keys in the
// order written: "name-desc, vendor" sorts by name descending, then by vendor. One bad piece
// rejects the whole text.
std::optional<SortOrder> parseSortOrder(std::string_view text, std::string& error) {
    if (trimmedSpaces(text).empty()) return defaultSortOrder();
    SortOrder order;
    std::size_t start = 0;
    // The comparison includes the end, so a trailing comma yields one more, empty piece that goes
    // through the field lookup like the others. After the last piece start is size + 1, which ends
    // the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = trimmedSpaces(text.substr(start, end - start));
        start = end + 1;
        SortComparator c;
        std::string_view name = piece;
        for (const auto& [suffix, ascending] : {std::pair{"-desc", false}, std::pair{"-asc", true}}) {
            const std::string_view s = suffix;
            // The strict size comparison leaves a bare "-desc" whole instead of reducing it to an
            // empty name. At most one suffix comes off, so "name-asc-desc" is looked up as
            // "name-asc".
            if (name.size() > s.size() && name.substr(name.size() - s.size()) == s) {
                name.remove_suffix(s.size());
                c.ascending = ascending;
                break;
            }
        }
        const std::optional<SortField> field = SortFields::fromSpelling(name);
        if (!field) {
            error = "unknown sort field '" + shown(piece) + "': use " + sortFieldList() +
                    ", each optionally with -desc";
            return std::nullopt;
        }
        c.field = *field;
        // Only the field is compared, not the direction, so "name,name-desc" is refused as well.
        if (std::any_of(order.begin(), order.end(),
                        [&](const SortComparator& o) { return o.field == c.field; })) {
            error = "sort field '" + std::string(SortFields::spelling(c.field)) + "' given more than once";
            return std::nullopt;
        }
        order.push_back(c);
    }
    return order;
}

// An empty result can mean bad input or simply no matching product; the error string tells them
// apart. The entry is parsed first, so its error is the one reported when both texts are bad.
std::vector<PluginProduct> productRows(const std::vector<PluginProduct>& products, const std::string& entry,
                                       const std::string& search, const std::string& sort,
                                       std::string& error) {
    const std::optional<SidebarItem> item = parseEntry(entry, error);
    if (!item) return {};
    const std::optional<SortOrder> order = parseSortOrder(sort, error);
    if (!order) return {};
    return Sidebar::rows(products, item, search, *order);
}

int sidebarCommand(const Invocation& inv, std::ostream& out, std::ostream&) {
    std::vector<PluginProduct> products = Scanner::group(Scanner::scanAll());
    const ProjectUsage usage = readProjectUsage(inv, products);
    // The project entries once the folders hold a project: here nobody waits for a scan to end.
    const std::vector<SidebarSection> sections = Sidebar::sections(
        products, usage.projects.empty() ? std::nullopt : std::optional<int>(int(usage.missing.size())));
    if (inv.json) {
        std::vector<std::string> items;
        for (const SidebarSection& s : sections) items.push_back(sectionJson(s));
        out << platform::jsonArray(items);
        return 0;
    }
    TextTable table({tr("Sezione", "Section", "Abschnitt"), tr("Voce", "Entry", "Eintrag"),
                     tr("Prodotti", "Products", "Produkte"), "--entry"});
    table.setMaxWidth(3, kPathWidth);
    for (const SidebarSection& s : sections) {
        bool first = true;
        for (const SidebarRow& row : s.rows) {
            table.addRow(
                {first ? s.title : std::string(), row.title, countText(row.count), entryText(row.item)});
            first = false;
        }
        // A section without rows still gets a line with its title, which the loop above would
        // never print.
        if (s.rows.empty()) table.addRow({s.title, "", "", ""});
    }
    out << table.render();
    return 0;
}

// Returns 2 when the file name is missing, 1 when the file exists or the export reports a failure,
// and 0 once written. The name is checked before the scan, so a taken one is refused without
// waiting for it.
int csvCommand(const Invocation&, const std::string& file, std::ostream&, std::ostream& err) {
    if (file.empty()) {
        err << "sorvana-cli: csv needs the file to write\n";
        return 2;
    }
    // Nothing is overwritten: in the window the save dialog asks first, here nobody can be asked.
    if (platform::fs::exists(file)) {
        err << "sorvana-cli: " << shown(file) << " already exists; choose a new file name\n";
        return 1;
    }
    // The callback that chooses the destination ignores its argument and answers with the file
    // from the command line. An empty result means success; a report means failure, even if its
    // list is empty.
    const std::optional<OpReport> failed = CsvExport::exportStreaming(
        Scanner::group(Scanner::scanAll()),
        [&](const std::string&) { return std::optional<std::string>(file); },
        &platform::fs::writeFileExclusivelyFrom);
    if (!failed) return 0;
    for (const OpFailure& f : failed->failed)
        err << "sorvana-cli: " << shown(f.label + ": " + f.reason) << "\n";
    return 1;
}

}  // namespace sorvana::cli
