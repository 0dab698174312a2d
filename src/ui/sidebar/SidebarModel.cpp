/*
 * Presents the list of sections as a tree of two levels for Qt's views. An index holds no pointer:
 * its internal id alone tells a section from an entry and names the entry's section, and index(),
 * parent() and rowAt() all depend on that one encoding. New content comes in only through
 * setList(), which replaces the whole list.
 */
#include "ui/sidebar/SidebarModel.h"

#include "state/SidebarEntries.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {
// Rows carry their section's number plus one in the internal id; sections carry 0.
constexpr quintptr kSection = 0;
}  // namespace

SidebarModel::SidebarModel(QObject* parent) : QAbstractItemModel(parent) {}

void SidebarModel::setList(std::vector<SidebarListSection> list) {
    // The reset makes views drop the indexes they hold, which would otherwise refer to rows of the
    // old list. Pointers from rowAt() point into list_ and must not be kept across this call
    // either.
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

QModelIndex SidebarModel::indexOf(const SidebarItem& item) const {
    const auto at = positionOf(list_, item);
    if (!at) return {};
    // The section's index is built first because the entry's id is derived from it: position {2,
    // 3} gives row 3 with id 3 under row 2 with id 0.
    return index(at->second, 0, index(at->first, 0));
}

const SidebarListRow* SidebarModel::rowAt(const QModelIndex& index) const {
    // Headings give null just as invalid indexes do, so a caller needs one test for both.
    if (!index.isValid() || index.internalId() == kSection) return nullptr;
    const auto& rows = list_[index.internalId() - 1].rows;
    return index.row() < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(index.row())]
                                                       : nullptr;
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid())
        return row < static_cast<int>(list_.size()) ? createIndex(row, 0, kSection) : QModelIndex();
    // Entries are leaves, so nothing can be placed under one.
    if (parent.internalId() != kSection) return {};
    const auto& rows = list_[static_cast<std::size_t>(parent.row())].rows;
    return row < static_cast<int>(rows.size()) ? createIndex(row, 0, static_cast<quintptr>(parent.row() + 1))
                                               : QModelIndex();
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kSection) return {};
    // Undoes the plus one from index(): an entry with id 3 belongs to the section in row 2.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kSection);
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(list_.size());
    if (parent.internalId() != kSection) return 0;
    return static_cast<int>(list_[static_cast<std::size_t>(parent.row())].rows.size());
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kSection) {
        if (role == Qt::DisplayRole) return qs(list_[static_cast<std::size_t>(index.row())].title);
        if (role == IsSectionRole) return true;
        return {};
    }
    const SidebarListRow* row = rowAt(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole:
            return qs(row->title);
        case Qt::ToolTipRole: {  // the whole title where a narrow sidebar cuts it, and why it flags
            const std::string help = SidebarEntries::help(row->item.which());
            return qs(help.empty() ? row->title : row->title + "\n" + help);
        }
        case SymbolRole:
            return qs(row->symbol);
        case BadgeRole:
            return qs(row->badge);
        case IsSectionRole:
            return false;
        default:
            return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headings stay enabled but cannot be selected, so a click on one does not pick an entry.
    if (index.internalId() == kSection) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace sorvana::ui
