#pragma once
// The tick box of the first column, drawn in the Mac's manner: a small rounded square, filled with
// the accent colour and a white tick when on.
#include "ui/table/CellDelegate.h"

namespace sorvana::ui {

class CheckDelegate : public CellDelegate {
    Q_OBJECT
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Ticks are toggled by the view, which keeps the click away from the selection.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }
};

}  // namespace sorvana::ui
