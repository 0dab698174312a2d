#pragma once
// Text whose digits all take the same width, so that numbers in a column line up whatever the font:
// each digit is centred in a slot as wide as the widest digit.
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace sorvana::ui {

qreal tabularWidth(const QString& text, const QFont& font);
// Drawn at the leading edge of `box`, vertically centred, cut with "…" when it does not fit.
void paintTabular(QPainter& painter, const QRectF& box, const QString& text, const QFont& font);

}  // namespace sorvana::ui
