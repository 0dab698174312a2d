#pragma once
// The right column: the detail of the one selected product, or the placeholder of the other cases
// (the leftovers explanation, the selected or ticked products, the hint to select one). Made anew
// on a change of language.
#include <QWidget>

namespace sorvana::ui {

struct DetailContent;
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

private:
    void update();
    void showPlaceholder(const DetailContent& content);

    WindowState& state_;
    Placeholder* placeholder_ = nullptr;
    ProductDetail* productDetail_ = nullptr;
};

}  // namespace sorvana::ui
