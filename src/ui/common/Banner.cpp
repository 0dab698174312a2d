/*
 * Shows one message at a time and takes it away through a chain: a single-shot timer, then an
 * opacity animation, then dismiss(). present() may come at any point of the chain and starts it
 * over; the close button, the action and the end of the fade all lead to dismiss(). The pointer
 * entering breaks the chain, and its leaving starts the wait again. The banner floats over its
 * parent and follows the parent's resizes through an event filter.
 */
#include "ui/common/Banner.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {
// Above the bars at the foot of the columns, so that their buttons stay in reach.
constexpr int kWidth = 460, kBottom = 60, kFadeMs = 400;
}  // namespace

Banner::Banner(QWidget* parent)
    : QWidget(parent),
      icon_(new QLabel(this)),
      text_(new QLabel(this)),
      detail_(new QLabel(this)),
      action_(new QPushButton(this)),
      close_(new QToolButton(this)),
      linger_(new QTimer(this)),
      opacity_(new QGraphicsOpacityEffect(this)),
      fading_(new QPropertyAnimation(opacity_, "opacity", this)) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    text_->setWordWrap(true);
    text_->setFont(fontOfSize(font(), kCalloutSize, QFont::Medium));
    detail_->setWordWrap(true);
    detail_->setFont(fontOfSize(font(), kSmallSize));
    QPalette secondary = detail_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText(palette()));
    detail_->setPalette(secondary);
    lines->addWidget(text_);
    lines->addWidget(detail_);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addWidget(action_, 0, Qt::AlignVCenter);
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon("xmark", secondaryText(palette()), 10));
    close_->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close_, 0, Qt::AlignTop);

    opacity_->setOpacity(1.0);
    setGraphicsEffect(opacity_);
    linger_->setSingleShot(true);
    linger_->setInterval(kLingerMs);
    fading_->setDuration(kFadeMs);
    fading_->setStartValue(1.0);
    fading_->setEndValue(0.0);
    connect(linger_, &QTimer::timeout, this, &Banner::fade);
    // finished comes only when the fade runs to its end, so the stop() inside dismiss() does not
    // lead back here.
    connect(fading_, &QPropertyAnimation::finished, this, &Banner::dismiss);
    connect(close_, &QToolButton::clicked, this, &Banner::dismiss);
    connect(action_, &QPushButton::clicked, this, [this] {
        emit actionTriggered();
        dismiss();
    });
    if (parent) parent->installEventFilter(this);
    // The explicit hide keeps the banner from appearing together with its parent before the first
    // present().
    hide();
}

void Banner::present(const QString& text, const QString& detail, const QString& action,
                     const std::string& symbol, const QColor& color) {
    fading_->stop();
    opacity_->setOpacity(1.0);
    icon_->setPixmap(symbolPixmap(symbol, 16, color, devicePixelRatioF()));
    text_->setText(text);
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    action_->setText(action);
    action_->setVisible(!action.isEmpty());
    // Placed once the texts and visibilities are set, since the height depends on which labels
    // show and how they wrap.
    place();
    show();
    raise();
    linger_->start();
}

void Banner::dismiss() {
    linger_->stop();
    fading_->stop();
    // A second call stops here and emits nothing. isHidden() stays false while only the window is
    // hidden, so the banner then still counts as showing and dismissed() is emitted.
    if (isHidden()) return;
    hide();
    emit dismissed();
}

QString Banner::text() const {
    return text_->text();
}

QString Banner::detail() const {
    return detail_->text();
}

bool Banner::isCountingDown() const {
    return linger_->isActive();
}

void Banner::fade() {
    if (isHidden()) return;
    fading_->start();
}

// At the bottom centre of the parent, as wide as the text needs up to its width.
void Banner::place() {
    QWidget* host = parentWidget();
    if (!host) return;
    // A parent 1000 wide gives a banner of 460 at x 270; one 400 wide gives 360 at x 20.
    const int width = std::min(kWidth, host->width() - 40);
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((host->width() - width) / 2, host->height() - height - kBottom, width, height);
}

bool Banner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen's width, so that the outline is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(primaryText(palette()), 0.15), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawRoundedRect(box, 10, 10);
}

// The pointer on it means the user is reading or reaching for Undo: it waits.
void Banner::enterEvent(QEnterEvent* event) {
    linger_->stop();
    fading_->stop();
    opacity_->setOpacity(1.0);
    QWidget::enterEvent(event);
}

void Banner::leaveEvent(QEvent* event) {
    // The full wait begins again. A banner hidden under the pointer can get a leave event too,
    // which must not start the timer.
    if (isVisible()) linger_->start();
    QWidget::leaveEvent(event);
}

}  // namespace sorvana::ui
