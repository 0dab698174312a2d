#pragma once
// The table's plain text cell, and what every cell of the table shares: the row's background and
// the text colours of a selected row.
#include <QStyledItemDelegate>

namespace sorvana::ui {

class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    static constexpr int kPadding = 6;
    // The row's ground, without the item's own text or icon.
    static void paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index);
    static bool highlighted(const QStyleOptionViewItem& option);
    // The colour of a Tone in this cell, white on a highlighted row.
    static QColor inkOf(const QStyleOptionViewItem& option, int tone);
};

}  // namespace sorvana::ui
