/*
 * Draws the tick box in the middle of its cell, over the shared row background. The state comes
 * from the model's check role, and any value other than Checked, partly checked included, is drawn
 * as off.
 */
#include "ui/table/CheckDelegate.h"

#include <QPainter>

#include "ui/common/Controls.h"

namespace sorvana::ui {

void CheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    paintBackground(painter, option, index);
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    const QRectF box(option.rect.center().x() - 6.5, option.rect.center().y() - 6.5, kCheckBoxSize,
                     kCheckBoxSize);
    paintCheckBox(*painter, box, on, option.palette, highlighted(option));
}

}  // namespace sorvana::ui
