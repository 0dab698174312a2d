#include "ui/table/CheckDelegate.h"

#include <QPainter>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"

namespace sorvana::ui {

void CheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    paintBackground(painter, option, index);
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    const QRectF box(option.rect.center().x() - 6.5, option.rect.center().y() - 6.5, 14, 14);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = option.palette;
    if (on) {
        painter->setPen(highlighted(option) ? QPen(pal.color(QPalette::HighlightedText), 1) : Qt::NoPen);
        painter->setBrush(namedColor("blue"));
    } else {
        painter->setPen(QPen(withAlpha(primaryText(pal), 0.35), 1));
        painter->setBrush(pal.color(QPalette::Base));
    }
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    if (on) paintSymbol(*painter, box.adjusted(2, 2, -2, -2), "checkmark", QColor(Qt::white));
    painter->restore();
}

}  // namespace sorvana::ui
