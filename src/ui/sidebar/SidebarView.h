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
    // Wide enough for every title in the current language with its icon and count, up to a limit
    // that a very long maker name does not pass.
    int neededWidth() const;

protected:
    // The arrows step over the section headings, which cannot be chosen.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool isHeading(const QModelIndex& index) const;
    void showEntry();
    void picked();

    WindowState& state_;
    SidebarModel* model_;
    bool showing_ = false;
};

}  // namespace sorvana::ui
