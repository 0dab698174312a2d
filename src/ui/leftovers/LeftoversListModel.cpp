/*
 * Turns the grouped leftovers into flat rows that hold just a kind and two positions, and answers
 * the view by looking those positions up in the view-model's groups. The positions mean something
 * only for the groups they were built from, so new groups or a new search rebuild the rows in a
 * full reset. A click goes the other way: setData hands the tick to the view-model, whose
 * ticksChanged signal comes back here and turns into a dataChanged for the view.
 */
#include "ui/leftovers/LeftoversListModel.h"

#include "l10n/L10n.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/Text.h"
#include "ui/leftovers/LeftoversModel.h"

namespace sorvana::ui {

namespace {

Qt::CheckState checkState(LeftoversModel::GroupTicks ticks) {
    switch (ticks) {
        case LeftoversModel::GroupTicks::none:
            return Qt::Unchecked;
        case LeftoversModel::GroupTicks::some:
            return Qt::PartiallyChecked;
        case LeftoversModel::GroupTicks::all:
            return Qt::Checked;
    }
    return Qt::Unchecked;
}

}  // namespace

// The last step fills the rows at once, since the view-model may already hold a scan's groups when
// this list is made.
LeftoversListModel::LeftoversListModel(LeftoversModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    connect(&model_, &LeftoversModel::groupsChanged, this, &LeftoversListModel::rebuild);
    connect(&model_, &LeftoversModel::shownChanged, this, &LeftoversListModel::rebuild);
    connect(&model_, &LeftoversModel::sizeMeasured, this, &LeftoversListModel::sizeMeasured);
    connect(&model_, &LeftoversModel::ticksChanged, this, &LeftoversListModel::ticksChanged);
    rebuild();
}

std::string LeftoversListModel::forgetLabel(const std::string& pkg) {
    return sorvana::fill(
        sorvana::tr("Dimentica la ricevuta {1}", "Forget the receipt {1}", "Beleg {1} vergessen"), {pkg});
}

int LeftoversListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LeftoversListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const LeftoverGroup& group = model_.groups()[row.group];
    if (role == KindRole) return static_cast<int>(row.kind);
    switch (row.kind) {
        case RowKind::header:
            if (role == Qt::DisplayRole) return qs(group.title);
            if (role == SubtitleRole) return qs(group.subtitle);
            // A header without items answers no check state at all, which matches flags(), where
            // it cannot be ticked either.
            if (role == Qt::CheckStateRole && !group.items.empty())
                return checkState(model_.groupTicks(row.group));
            break;
        case RowKind::item: {
            const LinkedItem& item = group.items[row.item];
            if (role == kLinkedItemRole) return QVariant::fromValue(item);
            if (role == Qt::CheckStateRole)
                return model_.checked().count(item.id()) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return qs(item.path);
            break;
        }
        case RowKind::receipt:
            // The dereference relies on rebuild(), which makes a receipt row only for a group that
            // has a pkgID.
            if (role == Qt::DisplayRole) return qs(forgetLabel(*group.pkgID));
            if (role == Qt::CheckStateRole)
                return model_.forget().count(*group.pkgID) ? Qt::Checked : Qt::Unchecked;
            break;
    }
    return {};
}

bool LeftoversListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const LeftoverGroup& group = model_.groups()[row.group];
    // Just a full tick counts as on; a partly ticked value unticks, like an empty one.
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    switch (row.kind) {
        case RowKind::header:
            if (group.items.empty()) return false;
            // No dataChanged here: the view-model signals the change itself, and stays silent when
            // the ticks were already so.
            model_.setGroupChecked(row.group, on);
            return true;
        case RowKind::item:
            model_.setChecked(group.items[row.item].id(), on);
            return true;
        case RowKind::receipt:
            model_.setForget(*group.pkgID, on);
            return true;
    }
    return false;
}

Qt::ItemFlags LeftoversListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (row.kind == RowKind::header && model_.groups()[row.group].items.empty()) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

// A group at position 2 with two items and a pkgID gives four rows: header, item (2, 0), item (2,
// 1), receipt. The 0 in header and receipt rows is a filler.
void LeftoversListModel::rebuild() {
    beginResetModel();
    rows_.clear();
    const std::vector<LeftoverGroup>& groups = model_.groups();
    for (std::size_t g : model_.shownGroups()) {
        rows_.push_back({RowKind::header, g, 0});
        for (std::size_t i = 0; i < groups[g].items.size(); ++i) rows_.push_back({RowKind::item, g, i});
        if (groups[g].pkgID) rows_.push_back({RowKind::receipt, g, 0});
    }
    endResetModel();
}

// Goes on after a match, because one path may stand in several groups. The size travels inside the
// linked item, so that role is the one to refresh.
void LeftoversListModel::sizeMeasured(const std::string& path) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        if (row.kind == RowKind::item && model_.groups()[row.group].items[row.item].path == path) {
            const QModelIndex at = index(static_cast<int>(r));
            emit dataChanged(at, at, {kLinkedItemRole});
        }
    }
}

// Covers the whole list, as one tick can alter an item, its header and the same item in another
// group. Without the check an empty list would signal invalid indexes.
void LeftoversListModel::ticksChanged() {
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

}  // namespace sorvana::ui
