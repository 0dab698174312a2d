/*
 * Measures and paints the small labels with a bare QPainter, so a delegate can use them without
 * creating widgets. The painters size their boxes through the measuring functions, so the room a
 * caller reserves agrees with what is drawn as long as both get the same base font. A row of
 * badges is made of single badges laid from left to right. The painters save and restore the
 * QPainter, so the caller's pen, brush, font and clip survive a call.
 */
#include "ui/common/Badges.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "ui/common/Palette.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

constexpr qreal kBadgePadX = 5, kBadgePadY = 1.5, kBadgeRadius = 4;
constexpr qreal kPillPadX = 6, kPillPadY = 2;

}  // namespace

QFont badgeFont(const QFont& base) {
    return fontOfSize(base, 10, QFont::DemiBold);
}

QSizeF formatBadgeSize(PluginFormat format, const QFont& base) {
    const QFontMetricsF fm(badgeFont(base));
    return {fm.horizontalAdvance(qs(PluginFormats::rawValue(format))) + 2 * kBadgePadX,
            fm.height() + 2 * kBadgePadY};
}

void paintFormatBadge(QPainter& painter, QPointF at, PluginFormat format, bool dimmed, const QFont& base,
                      const QPalette& palette, bool onAccent) {
    const QColor color = namedColor(PluginFormats::color(format));
    const QRectF box(at, formatBadgeSize(format, base));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The white plate goes down first: the tint painted over it is mostly transparent and would
    // otherwise mix with the highlight colour.
    if (onAccent) {
        painter.setBrush(QColor(255, 255, 255, dimmed ? 150 : 235));
        painter.drawRoundedRect(box, kBadgeRadius, kBadgeRadius);
    }
    painter.setBrush(withAlpha(color, dimmed ? 0.06 : 0.18));
    painter.drawRoundedRect(box, kBadgeRadius, kBadgeRadius);
    QFont font = badgeFont(base);
    font.setStrikeOut(dimmed);
    painter.setFont(font);
    painter.setPen(dimmed ? secondaryText(palette) : color);
    painter.drawText(box, Qt::AlignCenter, qs(PluginFormats::rawValue(format)));
    painter.restore();
}

// The gap is added before each badge but the first, which is known by the width still being zero.
// Three badges of 30 units give 30 + 33 + 33 = 96.
qreal formatBadgesWidth(const PluginProduct& product, const QFont& base) {
    qreal width = 0;
    for (PluginFormat f : product.formats())
        width += (width > 0 ? kBadgeSpacing : 0) + formatBadgeSize(f, base).width();
    return width;
}

void paintFormatBadges(QPainter& painter, const QRectF& box, const PluginProduct& product, const QFont& base,
                       const QPalette& palette, bool onAccent) {
    painter.save();
    painter.setClipRect(box);
    qreal x = box.left();
    const std::vector<PluginFormat> formats = product.formats();
    const QFontMetricsF fm(base);
    const qreal more = fm.horizontalAdvance(QStringLiteral("\u2026"));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const PluginFormat f = formats[i];
        const QSizeF size = formatBadgeSize(f, base);
        // A badge cut in half reads as a different word: only whole ones are drawn, and an ellipsis
        // says that more formats did not fit.
        const bool last = i + 1 == formats.size();
        // A badge with others after it must leave room for the gap and an ellipsis; the last one
        // needs only its own width. In a box from 0 to 60 with two badges of 30 and an ellipsis of
        // 8, the first needs 41 and is drawn, while the second would end at 63 and gives way to
        // the ellipsis. The half unit allows for rounding.
        if (x + size.width() + (last ? 0 : kBadgeSpacing + more) > box.right() + 0.5 &&
            (!last || x + size.width() > box.right() + 0.5)) {
            painter.setFont(base);
            painter.setPen(palette.color(onAccent ? QPalette::HighlightedText : QPalette::PlaceholderText));
            painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("\u2026"));
            break;
        }
        paintFormatBadge(painter, QPointF(x, box.center().y() - size.height() / 2), f,
                         product.isFormatDisabled(f), base, palette, onAccent);
        x += size.width() + kBadgeSpacing;
    }
    painter.restore();
}

QFont pillFont(const QFont& base) {
    return fontOfSize(base, 10, QFont::Medium);
}

QSizeF pillSize(const std::string& text, const QFont& base) {
    const QFontMetricsF fm(pillFont(base));
    return {fm.horizontalAdvance(qs(text)) + 2 * kPillPadX, fm.height() + 2 * kPillPadY};
}

void paintPill(QPainter& painter, QPointF at, const std::string& text, const QColor& color,
               const QFont& base) {
    const QRectF box(at, pillSize(text, base));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.15));
    // Half the height as the radius turns both ends into semicircles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(pillFont(base));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, qs(text));
    painter.restore();
}

}  // namespace sorvana::ui
