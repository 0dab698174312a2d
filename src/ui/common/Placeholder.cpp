/*
 * Stacks a symbol, a title and a wrapped text in a centred column and keeps their colours in step
 * with the palette. The constructor builds the labels once and ends in restyle(), which
 * changeEvent() runs again on a palette change. The symbol's name is kept because its pixmap has
 * the colour painted in and must be drawn anew.
 */
#include "ui/common/Placeholder.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"

namespace sorvana::ui {

Placeholder::Placeholder(std::string symbol, const QString& title, const QString& text, QWidget* parent,
                         int textWidth)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      icon_(new QLabel(this)),
      title_(new QLabel(title, this)),
      text_(new QLabel(text, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // Equal stretches here and after the labels share the spare height, which holds the group in
    // the middle.
    layout->addStretch(1);
    for (QLabel* label : {icon_, title_, text_}) {
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    title_->setFont(fontOfSize(font(), kBodySize + 1, QFont::DemiBold));
    text_->setWordWrap(true);
    text_->setFixedWidth(textWidth);
    // A wrapped label placed with an alignment gets its one-line height: give it all its lines.
    text_->setMinimumHeight(std::max(0, text_->heightForWidth(textWidth)));
    text_->setVisible(!text.isEmpty());
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    restyle();
}

QString Placeholder::title() const {
    return title_->text();
}

QString Placeholder::text() const {
    return text_->text();
}

void Placeholder::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

void Placeholder::restyle() {
    icon_->setPixmap(symbolPixmap(symbol_, 40, tertiaryText(palette()), devicePixelRatioF()));
    // Only WindowText changes in the label's palette. Its colour comes from this widget's palette,
    // since the label's own already holds the fainter one after the first run.
    QPalette p = text_->palette();
    p.setColor(QPalette::WindowText, secondaryText(palette()));
    text_->setPalette(p);
}

}  // namespace sorvana::ui
