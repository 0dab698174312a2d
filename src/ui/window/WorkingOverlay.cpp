/*
 * Covers its parent with a translucent veil that swallows mouse, wheel and key presses, with a
 * plate holding a spinner and a label on top. It watches its parent through an event filter and so
 * follows each resize by itself. Keys reach it only while it has the focus, which its focus policy
 * allows.
 */
#include "ui/window/WorkingOverlay.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "ui/common/Notices.h"
#include "ui/common/Palette.h"
#include "ui/common/Spinner.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

// The rounded plate of the platform's regular material.
class Plate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(primaryText(palette()), 0.08), 1));
        p.setBrush(withAlpha(palette().color(QPalette::Window), 0.92));
        // The half-pixel inset keeps the one-pixel outline inside the widget: on a plate 100 wide
        // it runs from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}  // namespace

// The parent must not be null, as it is used below. The label is created inside box_, so box_ has
// to stay declared before label_.
WorkingOverlay::WorkingOverlay(QWidget* parent)
    : QWidget(parent), box_(new Plate(this)), label_(new QLabel(box_)) {
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addWidget(new Spinner(24, box_), 0, Qt::AlignHCenter);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    label_->setFont(fontOfSize(font(), kBodySize));
    retranslate();
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void WorkingOverlay::setFinishing(bool finishing) {
    // std::exchange stores the new value and hands back the old one, so repeating the same value
    // does no work.
    if (std::exchange(finishing_, finishing) != finishing) retranslate();
}

QString WorkingOverlay::text() const {
    return label_->text();
}

void WorkingOverlay::retranslate() {
    label_->setText(qs(finishing_ ? finishingText() : workingText()));
    // The plate must take its new size before it is centred, since the position is worked out from
    // it.
    box_->adjustSize();
    box_->move((width() - box_->width()) / 2, (height() - box_->height()) / 2);
}

bool WorkingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        box_->move((width() - box_->width()) / 2, (height() - box_->height()) / 2);
    }
    // The resize is only observed; the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void WorkingOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 31));
}

// Nothing underneath may be reached while the Store works.
void WorkingOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void WorkingOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void WorkingOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
// Qt offers an ignored key to the parent widget, and WA_NoMousePropagation holds back mouse events
// only, so accepting is what stops keys here.
void WorkingOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void WorkingOverlay::wheelEvent(QWheelEvent* event) {
    event->accept();
}

}  // namespace sorvana::ui
