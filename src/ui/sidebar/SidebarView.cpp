#include "ui/sidebar/SidebarView.h"

#include <QHeaderView>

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

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &SidebarView::picked);
    connect(&state_, &WindowState::entryChanged, this, &SidebarView::showEntry);
    connect(&state_.store(), &Store::productsChanged, this, &SidebarView::refresh);
    refresh();
}

void SidebarView::refresh() {
    showing_ = true;
    model_->setList(sidebarList(state_.store().products()));
    expandAll();
    showing_ = false;
    showEntry();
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
    if (chosen.isEmpty()) return;
    if (const SidebarListRow* row = model_->rowAt(chosen.front())) state_.setEntry(row->item);
}

}  // namespace sorvana::ui
