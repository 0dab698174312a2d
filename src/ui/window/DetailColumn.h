#pragma once
// The right column: the detail of the one selected product, the selected or ticked products
// together, or the placeholder of the leftovers explanation and of the hint to select a product.
// Made anew on a change of language.
#include <QWidget>

namespace sorvana::ui {

struct DetailContent;
class MultiDetailView;
class Placeholder;
class ProductDetail;
class WindowState;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    explicit DetailColumn(WindowState& state, QWidget* parent = nullptr);
    Placeholder* placeholder() const { return placeholder_; }
    // The one selected product's detail while it is shown.
    ProductDetail* productDetail() const { return productDetail_; }
    MultiDetailView* multiDetail() const { return multi_; }
    QString title() const;  // of whatever the column shows

signals:
    // Another kind of content took the column's place: how narrow it may stand has changed.
    void contentReplaced();

private:
    void update();
    void place(QWidget* content);
    bool showProduct(const DetailContent& content);
    bool showMulti(const DetailContent& content);

    WindowState& state_;
    Placeholder* placeholder_ = nullptr;
    ProductDetail* productDetail_ = nullptr;
    MultiDetailView* multi_ = nullptr;
};

}  // namespace sorvana::ui
