/*
 * Lays out a title with an optional quieter text after it, and renews that text's colour when the
 * palette changes.
 */
#include "ui/detail/SectionTitle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/common/Palette.h"

namespace sorvana::ui {

SectionTitle::SectionTitle(const QString& title, std::optional<QString> trailing, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), trailing_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(title_, 0, Qt::AlignBaseline);
    layout->addWidget(trailing_, 0, Qt::AlignBaseline);
    layout->addStretch(1);
    title_->setFont(fontOfSize(font(), kBodySize, QFont::DemiBold));
    trailing_->setFont(fontOfSize(font(), kSmallSize));
    setTrailing(std::move(trailing));
    restyle();
}

QString SectionTitle::title() const {
    return title_->text();
}

// isHidden reflects what setTrailing asked for; isVisible would also be false while the window is
// not shown. A given but empty text comes back as an empty string, not as nullopt.
std::optional<QString> SectionTitle::trailing() const {
    if (trailing_->isHidden()) return std::nullopt;
    return trailing_->text();
}

void SectionTitle::setTrailing(std::optional<QString> trailing) {
    trailing_->setText(trailing.value_or(QString()));
    trailing_->setHidden(!trailing);
}

void SectionTitle::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

// The colour set on the label does not follow the theme by itself, so it is taken afresh from this
// widget's palette. Only the label's palette is written, which does not trigger changeEvent here
// again.
void SectionTitle::restyle() {
    QPalette p = trailing_->palette();
    p.setColor(QPalette::WindowText, secondaryText(palette()));
    trailing_->setPalette(p);
}

}  // namespace sorvana::ui
