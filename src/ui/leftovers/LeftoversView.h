#pragma once
// The middle column while the leftovers entry is chosen: a header with the scan button, the
// scanning state, an empty state or the groups the search leaves with their check boxes, and a
// footer with the sums and the clean-up button behind a confirmation. The rules and the results
// live in LeftoversModel, which the window keeps while the view is made anew.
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
    LeftoversView(WindowState& state, LeftoversModel& model, QWidget* parent = nullptr);
    ~LeftoversView() override;

    LeftoversModel& model() const { return model_; }
    LeftoversListModel& listModel() const { return *list_; }
    QPushButton* scanButton() const { return scanButton_; }
    QPushButton* cleanUpButton() const { return cleanUpButton_; }
    QLabel* summary() const { return summary_; }
    QListView* listView() const { return listView_; }
    QWidget* currentContent() const;
    QWidget* scanningPage() const { return scanningPage_; }
    Placeholder* freshPlaceholder() const { return fresh_; }
    Placeholder* nothingPlaceholder() const { return nothing_; }
    Placeholder* noMatchPlaceholder() const { return noMatch_; }
    QMessageBox* confirmationBox() const { return box_; }

private:
    void updateContent();
    void updateFooter();
    void updateConfirmation();

    WindowState& state_;
    LeftoversModel& model_;
    LeftoversListModel* list_;
    LeftoversDelegate* delegate_;
    QPushButton* scanButton_;
    QStackedWidget* pages_;
    QWidget* scanningPage_;
    Placeholder* fresh_;
    Placeholder* nothing_;
    Placeholder* noMatch_;
    QListView* listView_;
    QLabel* summary_;
    QPushButton* cleanUpButton_;
    QMessageBox* box_ = nullptr;
};

}  // namespace sorvana::ui
