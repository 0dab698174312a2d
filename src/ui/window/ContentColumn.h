#pragma once
// The middle column: the leftovers, the scanning state before the first products arrive, or the
// unlock banner over the product table with the mark bar under it. Made anew on a change of
// language.
#include <QWidget>

class QStackedLayout;

namespace sorvana::ui {

class LeftoversModel;
class LeftoversView;
class MarkBarView;
class ProductTableView;
class UnlockBanner;
class WindowState;

class ContentColumn : public QWidget {
    Q_OBJECT
public:
    // `leftovers` holds the leftover results, which outlast the column.
    ContentColumn(WindowState& state, LeftoversModel& leftovers, QWidget* parent = nullptr);

    ProductTableView* table() const { return table_; }
    UnlockBanner* banner() const { return banner_; }
    MarkBarView* markBar() const { return markBar_; }
    LeftoversView* leftovers() const { return leftovers_; }
    QWidget* currentPage() const;

private:
    void update();

    WindowState& state_;
    QStackedLayout* pages_;
    LeftoversView* leftovers_;
    QWidget* scanning_;
    QWidget* tablePage_;
    UnlockBanner* banner_;
    QWidget* bannerLine_;
    ProductTableView* table_;
    MarkBarView* markBar_;
};

}  // namespace sorvana::ui
