/*
 * Draws a text cell in two layers: first the style's row background, then the text in the colour
 * and alignment the model's roles ask for. The background and colour helpers are static and
 * protected so that the derived delegates build their cells on the same ground.
 */
#include "ui/table/CellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "ui/common/Palette.h"
#include "ui/common/TabularText.h"
#include "ui/table/Columns.h"

namespace sorvana::ui {

void CellDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // Works on a copy, so the caller's option keeps its text and icon for whatever is drawn next.
    QStyleOptionViewItem opt = option;
    opt.index = index;
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
}

bool CellDelegate::highlighted(const QStyleOptionViewItem& option) {
    // Whatever colour the style gives a selected row, active window or not, it is a strong one.
    return option.state & QStyle::State_Selected;
}

QColor CellDelegate::inkOf(const QStyleOptionViewItem& option, int tone) {
    // On a selected row the tone is ignored, since a grey or orange meant for the plain ground
    // could vanish on the selection colour. The colour group follows the window, active or not.
    if (highlighted(option))
        return option.palette.color(
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive,
            QPalette::HighlightedText);
    switch (static_cast<Tone>(tone)) {
        case Tone::secondary:
            return secondaryText(option.palette);
        case Tone::warning:
            return namedColor("orange");
        case Tone::primary:
            break;
    }
    return primaryText(option.palette);
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    paintBackground(painter, option, index);
    painter->save();
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFont font = fontOfSize(option.font, kBodySize);
    // A model without a tone gives an invalid variant, which toInt() turns into 0, that is
    // Tone::primary.
    painter->setPen(inkOf(option, index.data(kToneRole).toInt()));
    const QRect box = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const bool trailing = alignment.isValid() && (alignment.toInt() & Qt::AlignRight);
    if (index.data(kTabularRole).toBool()) {
        QRectF tabular(box);
        // Moves the left edge so that the text ends at the right padding. In a cell from 100 to
        // 200 the box runs from 106 to 194, so a text 40 wide starts at 154; one 120 wide stays at
        // 106 instead of running into the column before.
        if (trailing) tabular.setLeft(std::max(tabular.left(), tabular.right() - tabularWidth(text, font)));
        paintTabular(*painter, tabular, text, font);
    } else {
        painter->setFont(font);
        painter->drawText(box, (trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
    }
    painter->restore();
}

}  // namespace sorvana::ui
