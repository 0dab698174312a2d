#pragma once
// The right column: the placeholder of the leftovers explanation and of the hint to select a
// product, and the selected or ticked products together. Made anew on a change of language.
#include <QWidget>

namespace sorvana::ui {

struct DetailContent;
class MultiDetailView;
class Placeholder;
class WindowState;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    explicit DetailColumn(WindowState& state, QWidget* parent = nullptr);
    Placeholder* placeholder() const { return placeholder_; }
    MultiDetailView* multiDetail() const { return multi_; }
    QString title() const;  // of whatever the column shows

private:
    void update();
    bool showMulti(const DetailContent& content);

    WindowState& state_;
    Placeholder* placeholder_ = nullptr;
    MultiDetailView* multi_ = nullptr;
};

}  // namespace sorvana::ui
