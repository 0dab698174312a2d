#include "ui/table/ProductTableView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <utility>

#include "ui/common/Palette.h"
#include "ui/common/WindowState.h"
#include "ui/table/CellDelegate.h"
#include "ui/table/CheckDelegate.h"
#include "ui/table/Columns.h"
#include "ui/table/FormatBadgesDelegate.h"
#include "ui/table/NameCellDelegate.h"
#include "ui/table/ProductTableModel.h"

namespace sorvana::ui {

ProductTableView::ProductTableView(WindowState& state, QWidget* parent)
    : QTableView(parent), state_(state), model_(new ProductTableModel(state, this)) {
    setModel(model_);
    auto* cell = new CellDelegate(this);
    setItemDelegate(cell);
    setItemDelegateForColumn(kCheckColumn, new CheckDelegate(this));
    setItemDelegateForColumn(kNameColumn, new NameCellDelegate(this));
    setItemDelegateForColumn(kFormatsColumn, new FormatBadgesDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);

    QHeaderView* header = horizontalHeader();
    header->setFont(fontOfSize(font(), kCalloutSize));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(22);
    fitColumns();
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    // Qt knows one minimum for every section; each column keeps its own.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int section, int, int size) {
        if (section < 0 || section >= kColumnCount) return;
        if (!fitting_ && section != kColumnCount - 1) resizedByUser_ = true;
        const int minimum = kColumns[static_cast<std::size_t>(section)].minimumWidth;
        if (size < minimum) header->resizeSection(section, minimum);
    });
    connect(header, &QHeaderView::sectionClicked, this, &ProductTableView::headerClicked);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ProductTableView::selectionMade);
    connect(model_, &QAbstractItemModel::modelReset, this, &ProductTableView::showSelection);
    connect(&state_, &WindowState::selectionChanged, this, &ProductTableView::showSelection);
    connect(&state_, &WindowState::sortOrderChanged, this, &ProductTableView::showSortOrder);
    showSelection();
    showSortOrder();
}

void ProductTableView::fitColumns() {
    if (resizedByUser_ || fitting_) return;
    fitting_ = true;
    const std::array<int, kColumnCount> widths = fittedWidths(viewport()->width());
    int used = 0;
    for (int c = 0; c < kColumnCount - 1; ++c) {
        horizontalHeader()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
        used += widths[static_cast<std::size_t>(c)];
    }
    // The last column takes what is left, as the Mac's tables do.
    horizontalHeader()->resizeSection(kColumnCount - 1,
                                      std::max(kColumns.back().minimumWidth, viewport()->width() - used));
    fitting_ = false;
}

void ProductTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

// The viewport narrows when the vertical scroll bar appears, without a resize of the view.
void ProductTableView::updateGeometries() {
    QTableView::updateGeometries();
    if (!fitting_) fitColumns();
}

QRect ProductTableView::cellRect(int row, int column) const {
    return visualRect(model_->index(row, column));
}

void ProductTableView::headerClicked(int section) {
    if (section < 0 || section >= kColumnCount) return;
    const auto field = kColumns[static_cast<std::size_t>(section)].sortField;
    if (field)
        state_.setSortOrder(clickedHeader(state_.sortOrder(), *field));
    else
        showSortOrder();  // the header moved its arrow to the tick column: put it back
}

void ProductTableView::showSortOrder() {
    const SortOrder& order = state_.sortOrder();
    const auto column = order.empty() ? std::nullopt : columnOf(order.front().field);
    QHeaderView* header = horizontalHeader();
    const QSignalBlocker block(header);
    if (column)
        header->setSortIndicator(*column, order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}

void ProductTableView::showSelection() {
    showing_ = true;
    QItemSelection selection;
    for (const std::string& id : state_.selection()) {
        const int row = model_->rowOf(id);
        if (row >= 0) selection.select(model_->index(row, 0), model_->index(row, kColumnCount - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showing_ = false;
}

void ProductTableView::selectionMade() {
    if (showing_) return;
    std::set<std::string> ids;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        if (const PluginProduct* p = model_->productAt(row.row())) ids.insert(p->id);
    state_.setSelection(std::move(ids));
}

bool ProductTableView::onCheckColumn(const QMouseEvent* event) const {
    const QModelIndex at = indexAt(event->position().toPoint());
    return at.isValid() && at.column() == kCheckColumn;
}

void ProductTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onCheckColumn(event)) {
        const QModelIndex at = indexAt(event->position().toPoint());
        const bool on = at.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model_->setData(at, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        ticking_ = true;
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ProductTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (std::exchange(ticking_, false)) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ProductTableView::mouseMoveEvent(QMouseEvent* event) {
    if (ticking_) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ProductTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a quick double tick is a tick of its own.
    if (event->button() == Qt::LeftButton && onCheckColumn(event)) {
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

}  // namespace sorvana::ui
