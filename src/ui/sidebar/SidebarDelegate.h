#pragma once
// One sidebar row: the section's small grey heading, or an entry's symbol, title and count badge.
#include <QStyledItemDelegate>

namespace sorvana::ui {

class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace sorvana::ui
