#include "ui/window/DetailColumn.h"

#include <QVBoxLayout>
#include <utility>

#include "ui/bulk/MultiDetailView.h"
#include "ui/common/Placeholder.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/detail/ProductDetail.h"
#include "ui/window/DetailState.h"

namespace sorvana::ui {

namespace {
constexpr int kMargin = 20;  // around the placeholder and the several products; the detail pads itself
constexpr int kHintTextWidth = 200;
}

DetailColumn::DetailColumn(WindowState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // The rows too: a search that hides the selected product takes it out of the detail.
    for (auto signal :
         {&WindowState::selectionChanged, &WindowState::entryChanged, &WindowState::rowsChanged})
        connect(&state_, signal, this, &DetailColumn::update);
    for (auto signal : {&Store::productsChanged, &Store::markedChanged})
        connect(&state_.store(), signal, this, &DetailColumn::update);
    update();
}

QString DetailColumn::title() const {
    if (productDetail_) return productDetail_->title();
    if (multi_) return multi_->title();
    return placeholder_ ? placeholder_->title() : QString();
}

void DetailColumn::update() {
    const DetailContent content = detailContent(state_);
    if (showProduct(content)) return;
    if (showMulti(content)) return;
    if (placeholder_ && placeholder_->title() == qs(content.title) &&
        placeholder_->text() == qs(content.text))
        return;
    delete placeholder_;
    // Narrow, so that the column can step back and leave the room to the table.
    placeholder_ = new Placeholder(content.symbol, qs(content.title), qs(content.text), this, kHintTextWidth);
    place(placeholder_);
}

// Shown at once rather than with the layout's next turn, so that its size counts from now on.
void DetailColumn::place(QWidget* content) {
    layout()->addWidget(content);
    content->show();
    emit contentReplaced();
}

// Kept while the product's bundles are the same ones, so a rescan does not undo the ticks; other
// bundles, or another product, start a new detail from scratch.
bool DetailColumn::showProduct(const DetailContent& content) {
    if (content.which != DetailContent::Case::product) {
        if (productDetail_) {
            delete std::exchange(productDetail_, nullptr);
            layout()->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        }
        return false;
    }
    const PluginProduct& product = content.products.front();
    if (productDetail_ && productDetail_->model().product().signature() == product.signature()) {
        productDetail_->model().updateProduct(product);
        return true;
    }
    delete std::exchange(placeholder_, nullptr);
    delete std::exchange(multi_, nullptr);
    delete std::exchange(productDetail_, nullptr);
    Store& store = state_.store();
    auto model = std::make_unique<ProductDetailModel>(store, product, state_.entryOrAll().bundleFilter());
    productDetail_ = new ProductDetail(
        std::move(model), [this](const std::string& path) { state_.reveal(path); }, this);
    layout()->setContentsMargins(0, 0, 0, 0);
    place(productDetail_);
    return true;
}

// Made anew when the products, the title or the entry change; a tick changed elsewhere only
// changes the ticks in the list.
bool DetailColumn::showMulti(const DetailContent& content) {
    if (content.which != DetailContent::Case::selected && content.which != DetailContent::Case::marked) {
        delete multi_;
        multi_ = nullptr;
        return false;
    }
    const SidebarItem item = state_.entryOrAll();
    const BulkSubject subject =
        content.which == DetailContent::Case::selected ? BulkSubject::selected : BulkSubject::ticked;
    if (multi_ && multi_->detail().title() == content.title && multi_->detail().subject() == subject &&
        multi_->detail().products() == content.products && multi_->detail().item() == item)
        return true;
    delete placeholder_;
    placeholder_ = nullptr;
    delete multi_;
    Store& store = state_.store();
    multi_ = new MultiDetailView(
        store, MultiDetail(store, subject, content.title, content.products, item),
        [this](const std::string& path) { state_.reveal(path); }, this);
    place(multi_);
    return true;
}

}  // namespace sorvana::ui
