/*
 * Finds what remains of software that is no longer installed and prints it group by group. The
 * installed products are scanned and grouped first, because the leftover scan is given them to
 * work from. Sizes are filled in on request, and the groups then go out as one JSON array or as a
 * text block each, followed by a count.
 */
#include "cli/LeftoversCommand.h"

#include <ostream>

#include "cli/Table.h"
#include "inventory/Scanner.h"
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/JsonWriter.h"
#include "related/LeftoverScanner.h"

namespace sorvana::cli {

using platform::jsonArray;
using platform::JsonObjectWriter;

namespace {

// Items are encoded first and inserted as raw JSON, since field would quote the array as text.
std::string groupJson(const LeftoverGroup& group, bool withSizes) {
    std::vector<std::string> items;
    items.reserve(group.items.size());
    for (const LinkedItem& item : group.items) items.push_back(linkedItemJson(item, withSizes));
    JsonObjectWriter w;
    w.field("id", group.id)
        .field("title", group.title)
        .field("subtitle", group.subtitle)
        .field("pkgID", group.pkgID)
        .rawField("items", jsonArray(items));
    return w.str();
}

void writeGroup(const LeftoverGroup& group, bool withSizes, std::ostream& out) {
    out << terminalText(group.title, kPathWidth) << "\n" << terminalText(group.subtitle, kPathWidth) << "\n";
    if (group.pkgID) out << tr("Ricevuta: ", "Receipt: ", "Beleg: ") << terminalText(*group.pkgID) << "\n";
    if (group.items.empty()) {
        // A group without a receipt to forget stands for files still in use: its subtitle says why.
        if (group.pkgID) out << tr("Nessun file rimasto.", "No files left.", "Keine Dateien übrig.") << "\n";
        return;
    }
    // The size header and the size cell below depend on the same flag, so rows keep as many cells
    // as there are headers.
    std::vector<std::string> headers = {tr(phrase::path), tr(phrase::match), tr(phrase::category)};
    if (withSizes) headers.push_back(tr(phrase::size));
    TextTable table(headers);
    table.setMaxWidth(0, kPathWidth);
    for (const LinkedItem& item : group.items) {
        std::vector<std::string> row = {item.path, LinkMatches::label(item.match),
                                        LinkCategories::title(item.category)};
        if (withSizes) row.push_back(formatBytes(item.size));
        table.addRow(row);
    }
    out << "\n" << table.render();
}

}  // namespace

int leftoversCommand(const Invocation& inv, std::ostream& out, std::ostream&) {
    std::vector<LeftoverGroup> groups = LeftoverScanner::scan(Scanner::group(Scanner::scanAll()));
    // Runs before the output form is chosen, so JSON and text both see measured sizes. The
    // references are non-const because the items are updated in place.
    if (inv.sizes)
        for (LeftoverGroup& group : groups)
            for (LinkedItem& item : group.items) item.size = allocatedSize(item.path);

    if (inv.json) {
        std::vector<std::string> encoded;
        encoded.reserve(groups.size());
        for (const LeftoverGroup& group : groups) encoded.push_back(groupJson(group, inv.sizes));
        out << jsonArray(encoded);
        return 0;
    }
    // Comes after the JSON branch, so this sentence never mixes with JSON output. Finding nothing
    // counts as success.
    if (groups.empty()) {
        out << tr(phrase::noLeftoversFound) << "\n";
        return 0;
    }
    for (const LeftoverGroup& group : groups) {
        writeGroup(group, inv.sizes, out);
        out << "\n";
    }
    out << trCount(static_cast<long long>(groups.size()), {"gruppo", "gruppi"}, {"group", "groups"},
                   {"Gruppe", "Gruppen"})
        << "\n";
    return 0;
}

}  // namespace sorvana::cli
