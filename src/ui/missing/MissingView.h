#pragma once
// The middle column while the missing plug-ins entry is chosen: a header, then each plug-in the
// projects need that is not installed, opened onto the projects that need it, or an empty state
// that says why there is nothing; a footer with the sums and the button that shows a project in
// the Finder. Made anew on a change of language; reads the Store's project usage.
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace sorvana::ui {

class Placeholder;
class WindowState;

class MissingView : public QWidget {
    Q_OBJECT
public:
    explicit MissingView(WindowState& state, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    QLabel* summary() const { return summary_; }
    QPushButton* revealButton() const { return reveal_; }
    // The empty state shown instead of the list; null while the list is shown.
    Placeholder* placeholder() const { return placeholder_; }

private:
    void update();
    void revealSelected();
    QString selectedPath() const;

    WindowState& state_;
    QStackedWidget* pages_;
    QTreeWidget* tree_;
    Placeholder* placeholder_ = nullptr;
    QLabel* summary_;
    QPushButton* reveal_;
};

}  // namespace sorvana::ui
