/*
 * Lists linked items read-only and draws them without their tick. The model hands each whole item
 * to the delegate through kLinkedItemRole, and sizes can be filled in row by row later.
 * ListedRowDelegate passes the same shifted rectangle to painting, clicks and tooltips, so what is
 * hit matches what is drawn.
 */
#include "ui/bulk/LinkedItemsModel.h"

#include <QPainter>

#include "ui/common/Text.h"

namespace sorvana::ui {

void LinkedItemsModel::setItems(std::vector<LinkedItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void LinkedItemsModel::setSize(const std::string& path, std::int64_t size) {
    // Goes on after a match, so each row with this path is updated. A path no longer in the list
    // changes nothing.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].path != path) continue;
        items_[i].size = size;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

int LinkedItemsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant LinkedItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LinkedItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case kLinkedItemRole:
            return QVariant::fromValue(item);
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return qs(item.path);
        default:
            return {};
    }
}

Qt::ItemFlags LinkedItemsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QStyleOptionViewItem ListedRowDelegate::withoutTick(const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) {
    // The row drawn wider to the left, so that its icon stands where the tick would.
    const LinkedItem item = index.data(kLinkedItemRole).value<LinkedItem>();
    const LinkedRowLayout l = linkedRowLayout(option.rect, item, option.font);
    QStyleOptionViewItem shifted = option;
    // With the tick at 8 and the icon at 30, the left edge moves 22 to the left and the icon lands
    // at 8. setLeft() keeps the right edge, so the row gets wider.
    shifted.rect.setLeft(option.rect.left() - (l.icon.left() - l.check.left()));
    return shifted;
}

void ListedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    // Cuts off what the shifted row draws left of its real place. Intersecting keeps the view's
    // own clip, and restore() stops this one from reaching the next row.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    LinkedRowDelegate::paint(painter, withoutTick(option, index), index);
    painter->restore();
}

bool ListedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Uses the shifted row as paint() does; the plain rectangle would test clicks against places
    // 22 off in the example above.
    return LinkedRowDelegate::editorEvent(event, model, withoutTick(option, index), index);
}

bool ListedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    return LinkedRowDelegate::helpEvent(event, view, withoutTick(option, index), index);
}

}  // namespace sorvana::ui
