/*
 * Provides a self-painted check box and a label that shortens its text to its width. The check box
 * leaves state and clicks to QAbstractButton and adds only size and drawing. The label keeps the
 * whole text apart from the shown one, and each change of text, help, width or font goes through
 * refit().
 */
#include "ui/detail/DetailControls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include "ui/common/Controls.h"
#include "ui/common/Palette.h"

namespace sorvana::ui {

namespace {
constexpr int kLabelGap = 6;
}

TickBox::TickBox(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setText(text);
    // Reached with the Tab key; a click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TickBox::sizeHint() const {
    const int box = static_cast<int>(kCheckBoxSize);
    if (text().isEmpty()) return {box, box};
    const QFontMetrics fm(font());
    return {box + kLabelGap + fm.horizontalAdvance(text()) + 1, std::max(box, fm.height())};
}

bool TickBox::hitButton(const QPoint& pos) const {
    // A bare box is a small target: a little room around it counts.
    return rect().adjusted(-4, -4, 4, 4).contains(pos);
}

void TickBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal box = kCheckBoxSize;
    const QRectF boxRect(0, (height() - box) / 2.0, box, box);
    if (!isEnabled()) p.setOpacity(0.45);
    paintCheckBox(p, boxRect, isChecked(), palette());
    if (!text().isEmpty()) {
        p.setPen(primaryText(palette()));
        p.setFont(font());
        p.drawText(QRectF(box + kLabelGap, 0, width() - box - kLabelGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), mode_(mode) {
    // The layout may make the label narrower than its text, which is what makes refit() shorten
    // it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    refit();
    updateGeometry();
}

void ElidedLabel::setHelp(const QString& help) {
    help_ = help;
    refit();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

QSize ElidedLabel::sizeHint() const {
    // Measured on the full text: a hint from the shortened one would keep the label from asking
    // for its room back.
    return {QFontMetrics(font()).horizontalAdvance(full_) + 1, QFontMetrics(font()).height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refit();
}

void ElidedLabel::refit() {
    const QString shown = QFontMetrics(font()).elidedText(full_, mode_, std::max(0, width()));
    // setText() can cause a new layout pass, so an unchanged text is left alone.
    if (shown != text()) QLabel::setText(shown);
    // A set help text wins; otherwise the tooltip appears only when the text is cut.
    setToolTip(!help_.isEmpty() ? help_ : shown == full_ ? QString() : full_);
}

}  // namespace sorvana::ui
