/*
 * Gives the program a Mac-like look on other platforms by laying a proxy over Qt's Fusion style;
 * whatever is not handled here falls through to Fusion. useMacLikeStyle installs the style, then
 * the palette, then a handler that moves a single focus ring along with the keyboard focus. Sizes
 * and drawing depend on each other: the scroll bar is painted and hit-tested from the same
 * rectangles, the button's size hint makes room for the gap its label is drawn with, and the
 * ring's zero margins match its inset stroke.
 */
#include "ui/common/MacStyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <algorithm>

#include "ui/common/Controls.h"
#include "ui/common/Palette.h"

namespace sorvana::ui {

namespace {

constexpr int kScrollBarExtent = 11;
// Used both for the thumb's computed length and for the metric reported to Qt, so the two cannot
// drift apart.
constexpr int kSliderMinimum = 28;
constexpr int kFocusRingWidth = 3;
// Qt's own room between a button's icon and its title, which its size hint already counts.
constexpr int kQtIconGap = 4;

const QColor kAccent(0, 100, 225);  // the Mac's selected-content blue

// A chevron in `box`, pointing up or down.
void paintChevron(QPainter& p, const QRectF& box, bool up, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // The chevron is at most 8 wide and half as high, centred in the box. With the centre at (5,
    // 5) and a width of 8, the one pointing up runs from (1, 7) through (5, 3) to (9, 7).
    const qreal w = std::min(box.width(), 8.0), h = w / 2;
    const QPointF c = box.center();
    const qreal tip = up ? c.y() - h / 2 : c.y() + h / 2;
    const qreal base = up ? c.y() + h / 2 : c.y() - h / 2;
    const QPointF points[] = {{c.x() - w / 2, base}, {c.x(), tip}, {c.x() + w / 2, base}};
    p.drawPolyline(points, 3);
    p.restore();
}

#ifndef Q_OS_MACOS
// The casts match subclasses too, so a QSpinBox is caught as a QAbstractSpinBox. Compiled only
// where the focus ring is installed, which is its one use.
bool takesTextFocus(const QWidget* w) {
    // Text fields draw their own focused border.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QComboBox*>(w);
}
#endif

}  // namespace

// Setting a role without a group sets it for all groups, so the Inactive and Disabled exceptions
// must come after the general colours or they would be overwritten. A selection in an inactive
// window turns grey with dark text, because white would not read on it.
QPalette macLikePalette() {
    QPalette p;
    const QColor window(236, 236, 236), base(Qt::white), text(0, 0, 0, 217), button(Qt::white);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(244, 245, 245));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(220, 220, 220));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, QColor(0, 104, 218));
    p.setColor(QPalette::ToolTipBase, QColor(250, 250, 250));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 63));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(245, 245, 245));
    p.setColor(QPalette::Mid, QColor(200, 200, 200));
    p.setColor(QPalette::Dark, QColor(170, 170, 170));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0, 0, 0, 64));
    return p;
}

// QProxyStyle takes ownership of the Fusion style it is given.
MacLikeStyle::MacLikeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void MacLikeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    switch (element) {
        case PE_IndicatorHeaderArrow: {
            // Qt names the arrow after the order of the rows below it; the Mac points the chevron up
            // for ascending.
            bool ascending = false;
            // The header itself is asked first; the option is used only when the widget is not a
            // QHeaderView. With neither, the chevron points down.
            if (const auto* header = qobject_cast<const QHeaderView*>(widget))
                ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
            else if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option))
                ascending = h->sortIndicator == QStyleOptionHeader::SortDown;
            paintChevron(*painter, QRectF(option->rect), ascending, secondaryText(option->palette));
            return;
        }
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck: {
            // QRect::center() rounds down to a whole pixel, and the half pixel lets a one-pixel
            // outline fill whole pixels. In an indicator 16 wide starting at 0 the centre is 7, so
            // the box runs from 7 - 7 + 0.5 = 0.5 to 14.5.
            const QRectF box(option->rect.center().x() - kCheckBoxSize / 2 + 0.5,
                             option->rect.center().y() - kCheckBoxSize / 2 + 0.5, kCheckBoxSize,
                             kCheckBoxSize);
            painter->save();
            if (!(option->state & State_Enabled)) painter->setOpacity(0.45);
            paintCheckBox(*painter, box, option->state & State_On, option->palette);
            painter->restore();
            return;
        }
        case PE_FrameFocusRect:
            // The focus ring stands for it.
            if (qobject_cast<const QAbstractButton*>(widget)) return;
            // Other widgets, such as item views, keep Fusion's focus rectangle.
            break;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MacLikeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    switch (element) {
        case CE_FocusFrame: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPen pen(withAlpha(kAccent, 0.55), kFocusRingWidth);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so the path moves in by half the pen to keep the
            // whole ring inside the rectangle. For 100 by 24 it starts at 1.5 and measures 97 by
            // 21, and its outer edge lands exactly on the border.
            const qreal inset = kFocusRingWidth / 2.0;
            painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 4, 4);
            painter->restore();
            return;
        }
        case CE_Splitter: {
            // One hairline in the middle of a handle that is wider than it, to be easy to grab.
            painter->fillRect(option->rect, option->palette.color(QPalette::Window));
            const QRect r = option->rect;
            const QColor line(0, 0, 0, 40);
            // State_Horizontal means that the panes lie side by side, so the line between them is
            // a vertical one.
            if (option->state & State_Horizontal)
                painter->fillRect(QRect(r.center().x(), r.top(), 1, r.height()), line);
            else
                painter->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), line);
            return;
        }
        case CE_PushButtonLabel: {
            const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
            // Only a button with both an icon and a title, and no menu, is laid out here; the
            // others leave the switch and go to Fusion.
            if (!b || b->icon.isNull() || b->text.isEmpty() || (b->features & QStyleOptionButton::HasMenu))
                break;
            const bool enabled = b->state & State_Enabled;
            const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
            const QPixmap icon = b->icon.pixmap(b->iconSize, painter->device()->devicePixelRatio(), mode,
                                                b->state & State_On ? QIcon::On : QIcon::Off);
            const QSize iconSize = icon.deviceIndependentSize().toSize();
            // The mnemonic flag keeps the ampersand of a shortcut out of the measured width.
            const int textWidth = b->fontMetrics.boundingRect(b->rect, Qt::TextShowMnemonic, b->text).width();
            const QRect r = b->rect;
            // Icon, gap and title are centred as one group. In a button too narrow for them the
            // bound of 0 keeps the icon at the left edge, and the title loses the room instead.
            const int x = r.x() + std::max(0, (r.width() - iconSize.width() - kIconTitleGap - textWidth) / 2);
            painter->drawPixmap(QPoint(x, r.y() + (r.height() - iconSize.height()) / 2), icon);
            // The title is left to Fusion through a copy of the option without the icon, which
            // would otherwise be drawn twice.
            QStyleOptionButton title = *b;
            title.icon = QIcon();
            const int textLeft = x + iconSize.width() + kIconTitleGap;
            title.rect = QRect(textLeft, r.y(), std::max(0, r.right() + 1 - textLeft), r.height());
            // Fusion centres the title within its rectangle. Shrinking that to the text, with one
            // pixel to spare, keeps the title next to the icon instead of in the middle of the
            // remaining space.
            if (title.rect.width() > textWidth) title.rect.setWidth(textWidth + 1);
            QProxyStyle::drawControl(element, &title, painter, widget);
            return;
        }
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void MacLikeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        // Thin and without arrows, the thumb a rounded grey bar over the content's own ground.
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar) return;
        // The ground is filled even when there is nothing to scroll, since only the thumb is left
        // out then.
        painter->fillRect(option->rect, option->palette.color(QPalette::Base));
        if (bar->maximum == bar->minimum) return;
        // Taken from the same function as the hit test, so the thumb drawn is the one that can be
        // grabbed. The insets apply to the drawing only: a bar 11 wide shows a thumb 11 - 5 = 6
        // wide with ends of radius 3, yet its full width reacts to the mouse.
        QRectF thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        thumb = bar->orientation == Qt::Vertical ? thumb.adjusted(2.5, 2, -2.5, -2)
                                                 : thumb.adjusted(2, 2.5, -2, -2.5);
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, active ? 128 : 90));
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        painter->drawRoundedRect(thumb, radius, radius);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect MacLikeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? r.height() : r.width();
    const int range = bar->maximum - bar->minimum;
    int thumb = length;
    // The thumb takes the share of the bar that one page takes of the whole content. With a length
    // of 300, a page of 100 and a range of 900 it is 300 * 100 / 1000 = 30; with a range of 2900
    // it would be 10 and is raised to 28. Without a range it fills the bar.
    if (range > 0) {
        // At least 1, so that the divisor is never zero, and 64 bits wide, so that length times
        // page does not overflow.
        const qint64 page = std::max(1, bar->pageStep);
        thumb = static_cast<int>(qint64(length) * page / (range + page));
        // The lower bound gives way in a bar shorter than the minimum, because std::clamp requires
        // its low limit not to exceed the high one.
        thumb = std::clamp(thumb, std::min(kSliderMinimum, length), length);
    }
    // The position is spread over the travel left beside the thumb, not over the full length. With
    // a length of 300 and a thumb of 28 the last value starts at 272, so the thumb ends exactly at
    // the bar's end.
    const int start = range > 0 ? sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          length - thumb, bar->upsideDown)
                                : 0;
    const auto along = [&](int from, int size) {
        return vertical ? QRect(r.x(), r.y() + from, r.width(), size)
                        : QRect(r.x() + from, r.y(), size, r.height());
    };
    // The two page areas and the thumb cover the bar without gaps or overlaps: a thumb of 28 at
    // 100 in a bar of 300 gives 0 to 100, 100 to 128 and 128 to 300.
    switch (sub) {
        case SC_ScrollBarSlider:
            return along(start, thumb);
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + thumb, length - start - thumb);
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
            // Empty rectangles leave the arrows no room, which lets the page areas reach both
            // ends.
            return {};
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QStyle::SubControl MacLikeStyle::hitTestComplexControl(ComplexControl control,
                                                       const QStyleOptionComplex* option, const QPoint& pos,
                                                       const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        // These three areas do not overlap, so the order of the tests does not affect the result.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

int MacLikeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent:
            return kScrollBarExtent;
        case PM_ScrollBarSliderMin:
            return kSliderMinimum;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            // 14 + 2 = 16, which leaves a little air around the box drawn in drawPrimitive.
            return static_cast<int>(kCheckBoxSize) + 2;
        case PM_FocusFrameHMargin:
        case PM_FocusFrameVMargin:
            // Without margins the focus frame has exactly its widget's size, which is why the ring
            // is drawn inset and above the widget.
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

// Fusion's width already counts Qt's gap of 4 between icon and title, so only the difference from
// the gap used in drawControl is added. A button with just one of the two keeps its width.
QSize MacLikeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton)
        if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
            b && !b->icon.isNull() && !b->text.isEmpty())
            s.rwidth() += kIconTitleGap - kQtIconGap;
    return s;
}

int MacLikeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_FocusFrame_AboveWidget:
            // The ring is drawn inside the widget, over it: a view that fills its column leaves no
            // room around itself.
            return 1;
        case SH_ScrollBar_Transient:
        case SH_ScrollBar_ContextMenu:
            // Scroll bars thus keep their own strip beside the content instead of fading in over
            // it, and a right click opens no scrolling menu.
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// On macOS this does nothing, and the native style stays. Elsewhere the application takes
// ownership of the style, and passing the app as the connection's context ends the handler with
// it.
void useMacLikeStyle(QApplication& app) {
#ifndef Q_OS_MACOS
    auto* style = new MacLikeStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(macLikePalette());
    // One ring, handed from widget to widget as the focus moves; none on a text field. It lives
    // beside its widget, so it goes when that widget's parent goes, and is made again.
    QObject::connect(&app, &QApplication::focusChanged, &app, [](QWidget*, QWidget* now) {
        static QPointer<QFocusFrame> ring;
        // now is null when the focus leaves the program's windows. A window is left out because
        // the ring needs a parent beside the focused widget.
        const bool ringed =
            now && !now->isWindow() && !takesTextFocus(now) && now->focusPolicy() != Qt::NoFocus;
        if (!ringed) {
            // Detaching hides the ring but keeps it for the next widget.
            if (ring) ring->setWidget(nullptr);
            return;
        }
        // The QPointer turns null when the ring is destroyed along with its parent, so a dangling
        // ring is never reused.
        if (!ring) ring = new QFocusFrame(now);
        ring->setWidget(now);
    });
#else
    (void)app;
#endif
}

}  // namespace sorvana::ui
