#pragma once
// The bar under the product table: tick every row shown, clear the ticks, and act on the ticked
// products. Draws a MarkBar made afresh from the window's state and forwards the clicks. In a
// narrow column the buttons that do not fit move into a "More" menu, the most used staying out.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/bulk/MarkBar.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace sorvana::ui {

class BulkTrashDialog;
class UsageWarning;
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
    // "2 used in projects", the projects named in its help; shown while that is so and it fits.
    UsageWarning* usageWarning() const { return usage_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* enableButton() const { return enable_; }
    QPushButton* releaseButton() const { return release_; }
    QPushButton* trashButton() const { return trash_; }
    QToolButton* moreButton() const { return more_; }
    // The menu entry that stands for `button` while it does not fit in the bar.
    QAction* menuAction(const QPushButton* button) const;
    // The confirmation while it is open.
    BulkTrashDialog* sheet() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Offer {
        QPushButton* button;
        QAction* action;
        bool offered = false;
    };
    void update();
    // Shows the offered buttons that fit, in the order of `offers_`, and puts the rest in the menu.
    void fit();
    void askToTrash();

    WindowState& state_;
    QPushButton* tickAll_;
    QPushButton* clear_;
    QLabel* count_;
    QLabel* hint_;
    UsageWarning* usage_;
    QPushButton* disable_;
    QPushButton* enable_;
    QPushButton* release_;
    QPushButton* trash_;
    QToolButton* more_;
    QMenu* menu_;
    std::vector<Offer> offers_;  // the most needed first
    bool fitting_ = false;
    QPointer<BulkTrashDialog> sheet_;
    std::optional<MarkBar> asking_;  // the bar whose confirmation is open
};

}  // namespace sorvana::ui
