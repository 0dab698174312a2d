/*
 * Shows a turning indicator whose 80 ms timer runs between the show and hide events, so a hidden
 * spinner asks for no repaints. Each tick moves the step on, wrapping at kSpinnerSpokes, and the
 * paint event hands it to paintSpinner with the palette's text colour.
 */
#include "ui/common/Spinner.h"

#include <QPainter>
#include <QTimer>

#include "ui/common/Controls.h"
#include "ui/common/Palette.h"

namespace sorvana::ui {

Spinner::Spinner(int pixels, QWidget* parent) : QWidget(parent), pixels_(pixels), timer_(new QTimer(this)) {
    setFixedSize(pixels, pixels);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpinnerSpokes;
        update();
    });
}

QSize Spinner::sizeHint() const {
    return {pixels_, pixels_};
}

void Spinner::showEvent(QShowEvent* event) {
    timer_->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSpinner(p, QPointF(width() / 2.0, height() / 2.0), pixels_, step_, primaryText(palette()));
}

}  // namespace sorvana::ui
