#pragma once
// The middle column while the leftovers entry is chosen: a header with the scan button, the
// scanning state, an empty state or the groups with their check boxes, and a footer with the sums
// and the clean-up button behind a confirmation. The rules live in LeftoversModel.
#include <QWidget>

#include "ui/leftovers/LeftoversModel.h"

class QLabel;
class QListView;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace sorvana::ui {

class LeftoversDelegate;
class LeftoversListModel;
class Placeholder;
class WindowState;

class LeftoversView : public QWidget {
    Q_OBJECT
public:
    explicit LeftoversView(WindowState& state, LeftoversModel::Scan scan = LeftoverScanner::scan,
                           LeftoversModel::Measure measure = {}, QWidget* parent = nullptr);
    ~LeftoversView() override;

    LeftoversModel& model() const { return *model_; }
    LeftoversListModel& listModel() const { return *list_; }
    QPushButton* scanButton() const { return scanButton_; }
    QPushButton* cleanUpButton() const { return cleanUpButton_; }
    QLabel* summary() const { return summary_; }
    QListView* listView() const { return listView_; }
    QWidget* currentContent() const;
    QWidget* scanningPage() const { return scanningPage_; }
    Placeholder* freshPlaceholder() const { return fresh_; }
    Placeholder* nothingPlaceholder() const { return nothing_; }
    QMessageBox* confirmationBox() const { return box_; }

private:
    void updateContent();
    void updateFooter();
    void updateConfirmation();

    WindowState& state_;
    LeftoversModel* model_;
    LeftoversListModel* list_;
    LeftoversDelegate* delegate_;
    QPushButton* scanButton_;
    QStackedWidget* pages_;
    QWidget* scanningPage_;
    Placeholder* fresh_;
    Placeholder* nothing_;
    QListView* listView_;
    QLabel* summary_;
    QPushButton* cleanUpButton_;
    QMessageBox* box_ = nullptr;
};

}  // namespace sorvana::ui
