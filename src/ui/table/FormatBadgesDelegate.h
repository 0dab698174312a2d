#pragma once
// The formats cell: one coloured badge per format of the product.
#include "ui/table/CellDelegate.h"

namespace sorvana::ui {

class FormatBadgesDelegate : public CellDelegate {
    Q_OBJECT
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace sorvana::ui
