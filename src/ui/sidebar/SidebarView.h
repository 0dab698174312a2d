#pragma once
// The sidebar column: draws the sidebar list and hands the picked entry to the window's state. It
// keeps no state of its own; after a rescan an entry that is no longer listed simply shows no row
// selected, while the window keeps it.
#include <QTreeView>

namespace sorvana::ui {

class SidebarModel;
class WindowState;

class SidebarView : public QTreeView {
    Q_OBJECT
public:
    SidebarView(WindowState& state, QWidget* parent = nullptr);

    SidebarModel& sidebarModel() const { return *model_; }
    // Reads the Store again: counts, makers and titles.
    void refresh();

private:
    void showEntry();
    void picked();

    WindowState& state_;
    SidebarModel* model_;
    bool showing_ = false;
};

}  // namespace sorvana::ui
