/*
 * Measures and paints the sidebar's rows, branching on whether the model marks a row as a section.
 * Everything shown is read through the model's roles, so the delegate has no state. sizeHint()
 * adds up the same insets, gaps and fonts that paint() uses, so a change to a distance in one has
 * to be made in the other, or titles are cut although the row claims to fit.
 */
#include "ui/sidebar/SidebarDelegate.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/sidebar/SidebarModel.h"

namespace sorvana::ui {

namespace {
constexpr int kInset = 10;
constexpr int kIconBox = 18;
}  // namespace

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool section = index.data(SidebarModel::IsSectionRole).toBool();
    // Headings after the first are 8 pixels taller; as paint() aligns heading text to the bottom,
    // the extra height becomes a gap above the section.
    const int height = section ? (index.row() == 0 ? 26 : 34) : 26;
    if (section) return {160, height};
    // The whole title beside its icon and count, as paint() lays them out: its text ends a pixel
    // before the rectangle's right edge, and eliding counts the fractions of a pixel.
    const qreal title =
        QFontMetricsF(fontOfSize(option.font, kBodySize)).horizontalAdvance(index.data().toString());
    // For a title 150.2 pixels wide this gives 2 + 10 + 18 + 6 + 151 + 10 = 197; a badge text 15
    // wide then adds 33, making 230.
    int width = 2 + kInset + kIconBox + 6 + static_cast<int>(std::ceil(title)) + kInset;
    const QString badge = index.data(SidebarModel::BadgeRole).toString();
    if (!badge.isEmpty())
        width +=
            QFontMetrics(fontOfSize(option.font, kSmallSize, QFont::Medium)).horizontalAdvance(badge) + 18;
    return {std::max(160, width), height};
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = option.palette;
    const QRect r = option.rect;
    if (index.data(SidebarModel::IsSectionRole).toBool()) {
        painter->setFont(fontOfSize(option.font, kSmallSize, QFont::DemiBold));
        painter->setPen(withAlpha(primaryText(pal), 0.45));
        const QRect text = r.adjusted(kInset, 0, -kInset, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const bool active = option.state & QStyle::State_Active;
    if (selected) {
        // The Mac's sidebar selection: a rounded, inset highlight; grey when the window is inactive.
        const QColor fill =
            active ? withAlpha(pal.color(QPalette::Highlight), 0.9) : withAlpha(primaryText(pal), 0.1);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(r).adjusted(4, 1, -4, -1), 5, 5);
    }
    // The highlighted text colour goes only with the strong fill of an active window; on the faint
    // grey fill the ordinary ink stays readable.
    const QColor ink = selected && active ? pal.color(QPalette::HighlightedText) : primaryText(pal);
    const QColor iconColor = selected && active ? ink : namedColor("blue");
    const QRectF icon(r.left() + kInset, r.top() + (r.height() - kIconBox) / 2.0, kIconBox, kIconBox);
    paintSymbol(*painter, icon.adjusted(1, 1, -1, -1), utf8(index.data(SidebarModel::SymbolRole).toString()),
                iconColor);

    const QString badge = index.data(SidebarModel::BadgeRole).toString();
    int right = r.right() - kInset;
    if (!badge.isEmpty()) {
        const QFont badgeFont = fontOfSize(option.font, kSmallSize, QFont::Medium);
        const int w = QFontMetrics(badgeFont).horizontalAdvance(badge) + 12;
        // QRect::right() is the last pixel inside the rectangle, so one is added to make the pill
        // end just after that pixel.
        const QRectF pill(right - w + 1, r.top() + (r.height() - 17) / 2.0, w, 17);
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected && active ? withAlpha(ink, 0.25) : withAlpha(primaryText(pal), 0.08));
        painter->drawRoundedRect(pill, 8.5, 8.5);
        painter->setFont(badgeFont);
        painter->setPen(selected && active ? ink : secondaryText(pal));
        painter->drawText(pill, Qt::AlignCenter, badge);
        // The title gives way to the badge. In a row 200 wide starting at 0, right is 189; a 15
        // pixel badge text makes w 27, which leaves right at 156 and a title 156 - 28 - 6 = 122
        // pixels wide.
        right -= w + 6;
    }
    painter->setFont(fontOfSize(option.font, kBodySize));
    painter->setPen(ink);
    const QRect text(static_cast<int>(icon.right()) + 6, r.top(), right - static_cast<int>(icon.right()) - 6,
                     r.height());
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
}

}  // namespace sorvana::ui
