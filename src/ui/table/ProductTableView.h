#pragma once
// The product table: draws the window's rows, hands row selections and header clicks to the
// window's state, and ticks marks without touching the selection. Rows are selected whole; Tab
// leaves the table, Space ticks the selected rows, Delete and Command-Backspace ask for the Trash.
#include <QTableView>

namespace sorvana::ui {

class ProductTableModel;
class WindowState;

class ProductTableView : public QTableView {
    Q_OBJECT
public:
    explicit ProductTableView(WindowState& state, QWidget* parent = nullptr);

    ProductTableModel& productModel() const { return *model_; }
    // The rectangle of a cell, in viewport coordinates (for tests and screenshots).
    QRect cellRect(int row, int column) const;
    // The selected rows in their order, one line each, the columns apart by tabs.
    QString selectedRowsText() const;
    // The narrowest a column can be with its title and the sort arrow beside it.
    int headerMinimum(int column) const;

signals:
    void trashRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    bool onCheckColumn(const QMouseEvent* event) const;
    void showSelection();
    void showSortOrder();
    void selectionMade();
    void headerClicked(int section);
    void fitColumns();
    void tickSelected();
    int minimumOf(int column) const;

    WindowState& state_;
    ProductTableModel* model_;
    bool showing_ = false;
    bool ticking_ = false;  // a press on a tick box: the drag that may follow selects nothing
    bool fitting_ = false;
    bool resizedByUser_ = false;  // then the widths are the user's, and a resize keeps them
};

}  // namespace sorvana::ui
