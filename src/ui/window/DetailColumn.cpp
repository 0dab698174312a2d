#include "ui/window/DetailColumn.h"

#include <QVBoxLayout>
#include <utility>

#include "ui/common/Placeholder.h"
#include "ui/common/Text.h"
#include "ui/detail/ProductDetail.h"
#include "ui/window/DetailState.h"
#include "ui/window/WindowState.h"

namespace sorvana::ui {

DetailColumn::DetailColumn(WindowState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&WindowState::selectionChanged, &WindowState::entryChanged})
        connect(&state_, signal, this, &DetailColumn::update);
    for (auto signal : {&Store::productsChanged, &Store::markedChanged})
        connect(&state_.store(), signal, this, &DetailColumn::update);
    update();
}

void DetailColumn::update() {
    const DetailContent content = detailContent(state_);
    if (content.which != DetailContent::Case::product) {
        delete std::exchange(productDetail_, nullptr);
        showPlaceholder(content);
        return;
    }
    const PluginProduct& product = content.products.front();
    // Kept while the product's bundles are the same ones, so a rescan does not undo the ticks;
    // other bundles, or another product, start a new detail from scratch.
    if (productDetail_ && productDetail_->model().product().signature() == product.signature()) {
        productDetail_->model().updateProduct(product);
        return;
    }
    delete std::exchange(placeholder_, nullptr);
    delete std::exchange(productDetail_, nullptr);
    Store& store = state_.store();
    auto model = std::make_unique<ProductDetailModel>(store, product, state_.entryOrAll().bundleFilter());
    productDetail_ = new ProductDetail(
        std::move(model), [this](const std::string& path) { state_.reveal(path); }, this);
    layout()->addWidget(productDetail_);
}

void DetailColumn::showPlaceholder(const DetailContent& content) {
    if (placeholder_ && placeholder_->title() == qs(content.title) &&
        placeholder_->text() == qs(content.text))
        return;
    delete placeholder_;
    placeholder_ = new Placeholder(content.symbol, qs(content.title), qs(content.text), this);
    // The placeholder keeps its distance from the column's edges.
    placeholder_->setContentsMargins(20, 20, 20, 20);
    layout()->addWidget(placeholder_);
}

}  // namespace sorvana::ui
