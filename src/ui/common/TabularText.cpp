/*
 * Measures and paints text character by character, with one slot width for digits and the natural
 * advance for the rest. Both functions take their steps from advance(), so a width from
 * tabularWidth is the width paintTabular uses.
 */
#include "ui/common/TabularText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace sorvana::ui {

namespace {

qreal digitSlot(const QFontMetricsF& fm) {
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

qreal advance(const QChar c, const QFontMetricsF& fm, qreal slot) {
    return c.isDigit() ? slot : fm.horizontalAdvance(c);
}

}  // namespace

qreal tabularWidth(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    const qreal slot = digitSlot(fm);
    qreal width = 0;
    for (const QChar c : text) width += advance(c, fm, slot);
    return width;
}

void paintTabular(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    const qreal slot = digitSlot(fm);
    const QString ellipsis(QChar(0x2026));
    const bool fits = tabularWidth(text, font) <= box.width();
    // Room for the ellipsis is held back before drawing: in a box 50 wide with an ellipsis of 10,
    // characters stop at 40.
    const qreal limit = fits ? box.right() : box.right() - fm.horizontalAdvance(ellipsis);
    painter.save();
    painter.setFont(font);
    // Centres ascent and descent together: with 12 and 4 around a centre of 10, the baseline is 14
    // and the text spans 2 to 18.
    const qreal baseline = box.center().y() + (fm.ascent() - fm.descent()) / 2;
    qreal x = box.left();
    for (const QChar c : text) {
        const qreal w = advance(c, fm, slot);
        if (x + w > limit) break;
        const qreal inset = c.isDigit() ? (slot - fm.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(QPointF(x + inset, baseline), QString(c));
        x += w;
    }
    if (!fits) painter.drawText(QPointF(x, baseline), ellipsis);
    painter.restore();
}

}  // namespace sorvana::ui
