#pragma once
// The bar under the product table: tick every row shown, clear the ticks, and act on the ticked
// products. Draws a MarkBar made afresh from the window's state and forwards the clicks.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "ui/bulk/MarkBar.h"

class QLabel;
class QPushButton;

namespace sorvana::ui {

class BulkTrashDialog;
class WindowState;

class MarkBarView : public QWidget {
    Q_OBJECT
public:
    explicit MarkBarView(WindowState& state, QWidget* parent = nullptr);

    MarkBar bar() const;
    QPushButton* tickAllButton() const { return tickAll_; }
    QPushButton* clearButton() const { return clear_; }
    QLabel* countLabel() const { return count_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* enableButton() const { return enable_; }
    QPushButton* releaseButton() const { return release_; }
    QPushButton* trashButton() const { return trash_; }
    // The confirmation while it is open.
    BulkTrashDialog* sheet() const;

private:
    void update();
    void askToTrash();

    WindowState& state_;
    QPushButton* tickAll_;
    QPushButton* clear_;
    QLabel* count_;
    QLabel* hint_;
    QPushButton* disable_;
    QPushButton* enable_;
    QPushButton* release_;
    QPushButton* trash_;
    QPointer<BulkTrashDialog> sheet_;
    std::optional<MarkBar> asking_;  // the bar whose confirmation is open
};

}  // namespace sorvana::ui
