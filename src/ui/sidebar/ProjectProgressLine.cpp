/*
 * Shows a spinner and a count while projects are scanned. It holds no numbers of its own: each of
 * three Store signals leads to update(), which reads the Store again. The constructor also calls
 * update() once at the end, so visibility and text are right before the first signal.
 */
#include "ui/sidebar/ProjectProgressLine.h"

#include <QHBoxLayout>
#include <QLabel>

#include "state/Store.h"
#include "ui/common/Palette.h"
#include "ui/common/ProjectTexts.h"
#include "ui/common/Spinner.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"

namespace sorvana::ui {

ProjectProgressLine::ProjectProgressLine(Store& store, QWidget* parent)
    : QWidget(parent), store_(store), label_(textLabel({}, kSmallSize, this, true)) {
    // The sidebar's own ground, as if the line were its last row.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Window).darker(104));
    setPalette(p);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 8);
    row->setSpacing(6);
    row->addWidget(new Spinner(12, this), 0, Qt::AlignVCenter);
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(label_, 1);
    for (auto signal :
         {&Store::isScanningProjectsChanged, &Store::projectProgressChanged, &Store::languageChanged})
        connect(&store_, signal, this, &ProjectProgressLine::update);
    update();
}

// Hides QWidget::update() under the same name: a call on this class refreshes the content, not
// just the pixels.
void ProjectProgressLine::update() {
    setVisible(store_.isScanningProjects());
    const auto [done, total] = store_.projectProgress();
    label_->setText(qs(readingProjectsText(done, total)));
}

}  // namespace sorvana::ui
