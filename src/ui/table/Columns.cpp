/*
 * Works out titles, widths and sort orders for the table's columns as pure functions: widths and
 * sort fields come from kColumns, and nothing is stored between calls.
 */
#include "ui/table/Columns.h"

#include <algorithm>
#include <cmath>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"

namespace sorvana::ui {

std::string columnTitle(Column column) {
    switch (column) {
        case kNameColumn:
            return tr(phrase::name);
        case kMakerColumn:
            return tr(phrase::maker);
        case kFormatsColumn:
            return tr(phrase::formats);
        case kVersionColumn:
            return tr(phrase::version);
        case kSizeColumn:
            return tr(phrase::size);
        case kProjectsColumn:
            return tr("Progetti", "Projects", "Projekte");
        case kArchColumn:
            return "Arch.";
        default:
            return {};
    }
}

std::array<int, kColumnCount> fittedWidths(int available) {
    int total = 0, slack = 0;
    for (const ColumnSpec& c : kColumns) {
        total += c.defaultWidth;
        slack += c.defaultWidth - c.minimumWidth;
    }
    // The defaults add up to 892 and the slack to 280. With 752 available the share is 0.5, so the
    // name column goes from 230 to 195. Rounding the cut up keeps the sum within the space; below
    // 612 the share stops at 1 and the columns no longer fit.
    const double share =
        total <= available || slack == 0 ? 0.0 : std::min(1.0, double(total - available) / slack);
    std::array<int, kColumnCount> widths{};
    for (const ColumnSpec& c : kColumns)
        widths[c.column] =
            c.defaultWidth - static_cast<int>(std::ceil((c.defaultWidth - c.minimumWidth) * share));
    return widths;
}

std::optional<Column> columnOf(SortField field) {
    for (const ColumnSpec& c : kColumns)
        if (c.sortField == field) return c.column;
    return std::nullopt;
}

SortOrder clickedHeader(const SortOrder& order, SortField field) {
    if (!order.empty() && order.front().field == field) {
        SortOrder flipped = order;
        flipped.front().ascending = !flipped.front().ascending;
        return flipped;
    }
    // The older fields stay behind as tie-breakers, without a duplicate: clicking size on {name,
    // size descending} gives {size ascending, name}.
    SortOrder out{{field, true}};
    std::copy_if(order.begin(), order.end(), std::back_inserter(out),
                 [field](const SortComparator& c) { return c.field != field; });
    return out;
}

}  // namespace sorvana::ui
