/*
 * Paints a tinted strip with a lock, a sentence and a button, and turns a click on the button into
 * the authoriseAsked signal. It changes nothing itself and keeps no state, so whoever connects to
 * the signal decides what follows.
 */
#include "ui/window/UnlockBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/common/Notices.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

UnlockBanner::UnlockBanner(QWidget* parent)
    : QWidget(parent), button_(new QPushButton(qs(unlockBannerButton()), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap("lock.fill", 14, secondaryText(palette()), devicePixelRatioF()));
    auto* text = new QLabel(qs(unlockBannerText()), this);
    text->setFont(fontOfSize(font(), kCalloutSize));
    button_->setFont(fontOfSize(font(), kSmallSize));
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    layout->addWidget(button_);
    // Signal to signal: the click is passed straight on, with no slot between.
    connect(button_, &QPushButton::clicked, this, &UnlockBanner::authoriseAsked);
}

void UnlockBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A faint wash of the highlight colour follows the user's palette.
    p.fillRect(rect(), withAlpha(palette().color(QPalette::Highlight), 0.08));
}

}  // namespace sorvana::ui
