#include "ui/window/DetailColumn.h"

#include <QVBoxLayout>

#include "ui/common/Placeholder.h"
#include "ui/common/Text.h"
#include "ui/window/DetailState.h"
#include "ui/window/WindowState.h"

namespace sorvana::ui {

DetailColumn::DetailColumn(WindowState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    for (auto signal : {&WindowState::selectionChanged, &WindowState::entryChanged})
        connect(&state_, signal, this, &DetailColumn::update);
    for (auto signal : {&Store::productsChanged, &Store::markedChanged})
        connect(&state_.store(), signal, this, &DetailColumn::update);
    update();
}

void DetailColumn::update() {
    const DetailContent content = detailContent(state_);
    if (placeholder_ && placeholder_->title() == qs(content.title) &&
        placeholder_->text() == qs(content.text))
        return;
    delete placeholder_;
    placeholder_ = new Placeholder(content.symbol, qs(content.title), qs(content.text), this);
    layout()->addWidget(placeholder_);
}

}  // namespace sorvana::ui
