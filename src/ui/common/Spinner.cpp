#include "ui/common/Spinner.h"

#include <QPainter>
#include <QTimer>

#include "ui/common/Palette.h"

namespace sorvana::ui {

namespace {
constexpr int kSpokes = 12;
}

Spinner::Spinner(int pixels, QWidget* parent) : QWidget(parent), pixels_(pixels), timer_(new QTimer(this)) {
    setFixedSize(pixels, pixels);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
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
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const qreal r = pixels_ / 2.0;
    const QColor base = primaryText(palette());
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke is the darkest; the ones behind it fade.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QPen pen(withAlpha(base, 0.75 - 0.55 * age / (kSpokes - 1)), std::max(1.5, pixels_ / 11.0));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}

}  // namespace sorvana::ui
