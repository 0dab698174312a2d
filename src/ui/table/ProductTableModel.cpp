/*
 * Finds a cell in two steps: the row number picks an entry of state_.rows(), and that entry is an
 * index into the Store's products. data and setData both go through productAt, so a row out of
 * range ends as an empty value or a refused change. New rows in the state reset the model, while a
 * change of marks announces the tick column alone. setData hands a tick to the Store and emits
 * nothing itself; the redraw is left to the markedChanged handler.
 */
#include "ui/table/ProductTableModel.h"

#include "inventory/Sizes.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/table/Columns.h"

namespace sorvana::ui {

namespace {
// Counts line up on their last digit, their title with them, as the Mac's tables have it; handed over
// as an int, which is what Qt 6.4's header reads.
Qt::Alignment alignmentOf(int column) {
    return (column == kProjectsColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}
}  // namespace

ProductTableModel::ProductTableModel(WindowState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    // A reset makes a view forget its selection and current index; ProductTableView selects the
    // state's products again on modelReset.
    connect(&state_, &WindowState::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&state_.store(), &Store::markedChanged, this, [this] {
        // An empty table has no last row: rowCount() - 1 would be -1 and give an invalid index.
        if (rowCount() > 0)
            emit dataChanged(index(0, kCheckColumn), index(rowCount() - 1, kCheckColumn),
                             {Qt::CheckStateRole});
    });
}

// With rows {4, 0, 2}, row 1 is products()[0] and row 3 gives null. The pointer leads into the
// Store's own list, so don't keep it past a change of the products.
const PluginProduct* ProductTableModel::productAt(int row) const {
    const auto& rows = state_.rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    return &state_.store().products()[rows[static_cast<std::size_t>(row)]];
}

// Searches from the top, so the cost grows with the rows shown.
int ProductTableModel::rowOf(const std::string& id) const {
    const auto& rows = state_.rows();
    const auto& products = state_.store().products();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (products[rows[r]].id == id) return static_cast<int>(r);
    return -1;
}

// Qt may ask with a cell as parent; a flat table has no children there, hence 0.
int ProductTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(state_.rows().size());
}

int ProductTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProductTableModel::text(const PluginProduct& p, int column) const {
    switch (column) {
        case kNameColumn:
            return qs(p.name);
        case kMakerColumn:
            return qs(p.vendor);
        case kFormatsColumn:
            return qs(p.formatsLabel());
        case kVersionColumn:
            return qs(p.version());
        case kSizeColumn:
            return qs(formatBytes(p.totalSize()));
        case kProjectsColumn:
            // Nothing until a project was read: "0" would claim no project uses it.
            return p.projectCount ? QString::number(*p.projectCount) : QString();
        case kArchColumn:
            return qs(p.archLabel());
        default:
            return {};
    }
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const {
    const PluginProduct* p = index.isValid() ? productAt(index.row()) : nullptr;
    if (!p) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return text(*p, column);
        case Qt::CheckStateRole:
            // An empty value elsewhere keeps Qt from drawing a check box in the other columns.
            if (column == kCheckColumn) return state_.store().isMarked(p->id) ? Qt::Checked : Qt::Unchecked;
            return {};
        case kProductIndexRole:
            // The place in the Store's list, not the row: with rows {4, 0, 2}, row 0 gives 4.
            // productAt has already checked the range.
            return static_cast<qulonglong>(state_.rows()[static_cast<std::size_t>(index.row())]);
        case kTabularRole:
            return column == kVersionColumn || column == kSizeColumn || column == kProjectsColumn;
        case Qt::TextAlignmentRole:
            return static_cast<int>(alignmentOf(column));
        case kToneRole: {
            Tone tone = Tone::primary;
            // Asked first, since the architecture column would otherwise take the secondary tone
            // below.
            if (column == kArchColumn && p->isIntelOnly())
                tone = Tone::warning;
            else if (column == kMakerColumn || column == kVersionColumn || column == kArchColumn ||
                     (column == kNameColumn && p->allDisabled()))
                tone = Tone::secondary;
            return static_cast<int>(tone);
        }
        case Qt::ToolTipRole:
            if (column == kNameColumn) return qs(p->name);
            return {};
        default:
            return {};
    }
}

bool ProductTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PluginProduct* p = index.isValid() ? productAt(index.row()) : nullptr;
    if (!p || index.column() != kCheckColumn || role != Qt::CheckStateRole) return false;
    // A value other than Checked, a partial tick included, clears the mark.
    state_.store().setMarked(p->id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return qs(columnTitle(static_cast<Column>(section)));
    if (role == Qt::TextAlignmentRole) return static_cast<int>(alignmentOf(section));
    return {};
}

Qt::ItemFlags ProductTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kCheckColumn) f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace sorvana::ui
