/*
 * Lays out a warning mark beside a wrapping, selectable sentence and ties its own visibility to
 * that sentence. It starts hidden, and setText shows or hides it according to whether the text is
 * empty.
 */
#include "ui/common/UsageWarning.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"

namespace sorvana::ui {

UsageWarning::UsageWarning(int pixels, QWidget* parent) : QWidget(parent), text_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        symbolPixmap("exclamationmark.triangle.fill", pixels, namedColor("orange"), devicePixelRatioF()));
    text_->setWordWrap(true);
    text_->setFont(fontOfSize(font(), pixels));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The label takes all spare width, and top alignment keeps the mark beside the first line when
    // the text wraps.
    layout->addWidget(text_, 1, Qt::AlignTop);
    setVisible(false);
}

QString UsageWarning::text() const {
    return text_->text();
}

void UsageWarning::setText(const QString& text) {
    text_->setText(text);
    setVisible(!text.isEmpty());
}

}  // namespace sorvana::ui
