/*
 * Draws small controls from the values passed in and keeps no state between calls. The spinner's
 * step can be taken from the clock, so a caller only has to repaint to make it turn. The painted
 * reveal button and the RevealButton widget share their size, symbol, colour and help text, so
 * that rows drawn by a delegate and real widgets look alike.
 */
#include "ui/common/Controls.h"

#include <QDateTime>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "l10n/L10n.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {
constexpr int kSpinnerInterval = 80;  // milliseconds a spoke leads
constexpr int kRevealIcon = 13;
}  // namespace

void paintCheckBox(QPainter& painter, const QRectF& box, bool on, const QPalette& palette, bool onAccent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (on) {
        // On a highlighted row an outline in the text colour separates the blue box from the
        // highlight.
        painter.setPen(onAccent ? QPen(palette.color(QPalette::HighlightedText), 1) : Qt::NoPen);
        painter.setBrush(namedColor("blue"));
    } else {
        painter.setPen(QPen(withAlpha(primaryText(palette), 0.35), 1));
        painter.setBrush(palette.color(QPalette::Base));
    }
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    if (on) paintSymbol(painter, box.adjusted(2, 2, -2, -2), "checkmark", QColor(Qt::white));
    painter.restore();
}

void paintSpinner(QPainter& painter, QPointF center, qreal pixels, int step, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(center);
    const qreal r = pixels / 2.0;
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        // The newest spoke is the darkest; the ones behind it fade.
        const int age = (step - i + kSpinnerSpokes) % kSpinnerSpokes;
        // The opacity falls evenly from 0.75 at age 0 to 0.20 at age 11, which is the spoke that
        // leads next.
        QPen pen(withAlpha(color, 0.75 - 0.55 * age / (kSpinnerSpokes - 1)), std::max(1.5, pixels / 11.0));
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpinnerSpokes);
        painter.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        painter.restore();
    }
    painter.restore();
}

int spinnerStep() {
    // Twelve spokes of 80 ms make a turn of 960 ms; the remainder keeps the step between 0 and 11.
    return static_cast<int>((QDateTime::currentMSecsSinceEpoch() / kSpinnerInterval) % kSpinnerSpokes);
}

QSize revealButtonSize() {
    return {20, 20};
}

void paintRevealButton(QPainter& painter, const QRect& box, const QPalette& palette) {
    // QRect::center() rounds down: for a box of 20 at 0 it is 9, so the icon starts at 9 - 6.5 +
    // 0.5 = 3, on a whole pixel.
    const QRectF icon(box.center().x() - kRevealIcon / 2.0 + 0.5, box.center().y() - kRevealIcon / 2.0 + 0.5,
                      kRevealIcon, kRevealIcon);
    paintSymbol(painter, icon, "magnifyingglass", secondaryText(palette));
}

QString revealHelp() {
    return qs(tr("Mostra nel Finder", "Show in Finder", "Im Finder zeigen"));
}

RevealButton::RevealButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    // A click here leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(revealButtonSize());
    setIconSize(QSize(kRevealIcon, kRevealIcon));
    setIcon(symbolIcon("magnifyingglass", secondaryText(palette()), kRevealIcon));
    setToolTip(revealHelp());
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
}

}  // namespace sorvana::ui
