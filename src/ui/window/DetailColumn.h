#pragma once
// The right column: for now the placeholder of each case of the detail (the leftovers explanation,
// the selected or ticked products, the hint to select one). Made anew on a change of language.
#include <QWidget>

namespace sorvana::ui {

class Placeholder;
class WindowState;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    explicit DetailColumn(WindowState& state, QWidget* parent = nullptr);
    Placeholder* placeholder() const { return placeholder_; }

private:
    void update();

    WindowState& state_;
    Placeholder* placeholder_ = nullptr;
};

}  // namespace sorvana::ui
