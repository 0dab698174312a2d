/*
 * Keeps the tree's selection and the window state's entry in step, in both directions. A user's
 * selection goes through picked() to the state, while a change in the state comes back through
 * showEntry(). The flag showing_ is set while the code itself changes the list or selection, so
 * that picked() does not take this for a user's choice. Changes in the Store rebuild the whole
 * list through refresh().
 */
#include "ui/sidebar/SidebarView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "ui/common/Palette.h"
#include "ui/common/WindowState.h"
#include "ui/sidebar/SidebarDelegate.h"
#include "ui/sidebar/SidebarModel.h"

namespace sorvana::ui {

SidebarView::SidebarView(WindowState& state, QWidget* parent)
    : QTreeView(parent), state_(state), model_(new SidebarModel(this)) {
    setModel(model_);
    setItemDelegate(new SidebarDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(false);
    setFocusPolicy(Qt::StrongFocus);
    // The Mac's sidebar sits on a slightly darker ground than the content.
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window).darker(104));
    setPalette(p);
    setMinimumWidth(210);

    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarView::picked);
    connect(&state_, &WindowState::entryChanged, this, &SidebarView::showEntry);
    connect(&state_.store(), &Store::productsChanged, this, &SidebarView::refresh);
    connect(&state_.store(), &Store::projectUsageChanged, this, &SidebarView::refresh);
    refresh();
}

void SidebarView::refresh() {
    showing_ = true;
    const Store& store = state_.store();
    const std::optional<int> missing =
        store.readsProjects() ? std::optional<int>(int(store.projectUsage().missing.size())) : std::nullopt;
    model_->setList(sidebarList(store.products(), missing));
    // A model reset forgets which sections were open, and the user cannot open them by hand here.
    expandAll();
    // Cleared before showEntry(), which sets and clears the flag itself.
    showing_ = false;
    showEntry();
}

int SidebarView::neededWidth() const {
    constexpr int kWidest = 320;
    // Every row asked, not only those laid out so far; the scroll bar counted, as a long list has it.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (int s = 0; s < model_->rowCount(); ++s) {
        const QModelIndex section = model_->index(s, 0);
        // Only entries are measured, as headings ask for a fixed width. With a widest entry of
        // 250, no frame and a scroll bar of 15 the result is 265; anything above 320 is cut to
        // 320.
        for (int r = 0; r < model_->rowCount(section); ++r)
            widest = std::max(widest, itemDelegate()->sizeHint(option, model_->index(r, 0, section)).width());
    }
    return std::min(kWidest, widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width());
}

bool SidebarView::isHeading(const QModelIndex& index) const {
    return index.isValid() && index.data(SidebarModel::IsSectionRole).toBool();
}

QModelIndex SidebarView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const bool upward =
        action == MoveUp || action == MovePageUp || action == MovePrevious || action == MoveLeft;
    QModelIndex next = QTreeView::moveCursor(action, modifiers);
    // Going down from a section's last entry lands on the next heading, and one more step reaches
    // the entry below it. Home lands on the first heading and, not counting as upward, also steps
    // down.
    while (isHeading(next)) {
        const QModelIndex step = upward ? indexAbove(next) : indexBelow(next);
        // Above the first heading there is nothing to choose: stay.
        if (!step.isValid()) return currentIndex();
        next = step;
    }
    return next;
}

void SidebarView::showEntry() {
    showing_ = true;
    const QModelIndex at = model_->indexOf(state_.entryOrAll());
    if (at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
    showing_ = false;
}

void SidebarView::picked() {
    if (showing_) return;
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    // An emptied selection leaves the window's entry as it was.
    if (chosen.isEmpty()) return;
    if (const SidebarListRow* row = model_->rowAt(chosen.front())) state_.setEntry(row->item);
}

}  // namespace sorvana::ui
