#pragma once
// The product table's column and role numbers, and what each column is: title, widths, sort field.
#include <Qt>
#include <array>
#include <optional>
#include <string>

#include "state/Sidebar.h"

namespace sorvana::ui {

enum Column : int {
    kCheckColumn,
    kNameColumn,
    kMakerColumn,
    kFormatsColumn,
    kVersionColumn,
    kSizeColumn,
    kProjectsColumn,
    kArchColumn,
    kColumnCount
};

enum TableRole : int {
    kProductIndexRole = Qt::UserRole + 1,  // the row's position in Store::products()
    kTabularRole,                          // the text is drawn with digits of equal width
    kToneRole,                             // a Tone: the colour the text is drawn in
};

enum class Tone : int { primary, secondary, warning };

struct ColumnSpec {
    Column column;
    int minimumWidth;
    int defaultWidth;
    std::optional<SortField> sortField;  // none: not sortable
};

inline constexpr std::array<ColumnSpec, kColumnCount> kColumns = {{
    {kCheckColumn, 22, 22, std::nullopt},
    {kNameColumn, 160, 230, SortField::name},
    {kMakerColumn, 90, 140, SortField::vendor},
    {kFormatsColumn, 100, 175, SortField::formats},  // four badges in this font
    {kVersionColumn, 55, 75, SortField::version},
    {kSizeColumn, 65, 85, SortField::size},
    {kProjectsColumn, 50, 70, SortField::projects},
    {kArchColumn, 70, 95, SortField::arch},
}};

// The widths that fit `available` pixels: the default widths while they fit, else each column gives
// up the same share of what it has above its minimum, never going below it.
std::array<int, kColumnCount> fittedWidths(int available);

std::string columnTitle(Column column);  // in the current language
std::optional<Column> columnOf(SortField field);

// A click on a sortable header: that column first, ascending; the column already first reverses.
SortOrder clickedHeader(const SortOrder& order, SortField field);

}  // namespace sorvana::ui
