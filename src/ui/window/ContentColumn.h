#pragma once
// The middle column: the leftovers, the missing plug-ins, the scanning state before the first products
// arrive, or the unlock banner over the product table with the mark bar under it; a sentence in the table's
// place while it has no row. Made anew on a change of language.
#include <QWidget>

class QStackedLayout;

namespace sorvana::ui {

class LeftoversModel;
class LeftoversView;
class MarkBarView;
class MissingView;
class Placeholder;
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
    MissingView* missingPlugins() const { return missing_; }
    QWidget* currentPage() const;
    // What stands in the table's place while it has no row; null while it has rows.
    Placeholder* emptyTable() const { return empty_; }

private:
    void update();
    void showEmptyTable();

    WindowState& state_;
    QStackedLayout* pages_;
    LeftoversView* leftovers_;
    MissingView* missing_;
    QWidget* scanning_;
    QWidget* tablePage_;
    UnlockBanner* banner_;
    QWidget* bannerLine_;
    ProductTableView* table_;
    Placeholder* empty_ = nullptr;
    QStackedLayout* tableOrEmpty_;
    MarkBarView* markBar_;
};

}  // namespace sorvana::ui
