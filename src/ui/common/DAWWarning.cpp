/*
 * Sets a warning triangle beside a wrapping sentence on a tinted, rounded ground. The sentence is
 * made from the names once, in the constructor, so a different set of names needs a new widget.
 */
#include "ui/common/DAWWarning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/common/Notices.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

DAWWarning::DAWWarning(const std::vector<std::string>& names, QWidget* parent)
    : QWidget(parent), text_(new QLabel(qs(dawWarningText(names)), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        symbolPixmap("exclamationmark.triangle.fill", 16, namedColor("orange"), devicePixelRatioF()));
    text_->setWordWrap(true);
    text_->setFont(fontOfSize(font(), kCalloutSize));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text_, 1, Qt::AlignTop);
}

QString DAWWarning::text() const {
    return text_->text();
}

// Paints only the ground: the labels are child widgets and are drawn on top of it afterwards.
void DAWWarning::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(namedColor("orange"), 0.12));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace sorvana::ui
