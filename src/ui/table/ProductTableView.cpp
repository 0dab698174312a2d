/*
 * Keeps the table and the WindowState in step in both directions: selections and header clicks go
 * to the state, and its signals bring the selected rows and the sort arrow back. Two flags keep
 * these paths from feeding themselves: showing_ silences selectionMade while the state's selection
 * is drawn, and fitting_ marks widths set by the code rather than by the user. Column widths
 * follow the viewport until the user drags one. A left press on a tick box is handled here and
 * kept from QTableView, so the selection stays as it is.
 */
#include "ui/table/ProductTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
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
    // Comes before the connections below: the selection model they use belongs to this model, and
    // on a reset Qt's own handlers, connected first, have cleared the old selection by the time
    // showSelection runs.
    setModel(model_);
    auto* cell = new CellDelegate(this);
    setItemDelegate(cell);
    // A column's own delegate wins over the general one set above.
    setItemDelegateForColumn(kCheckColumn, new CheckDelegate(this));
    setItemDelegateForColumn(kNameColumn, new NameCellDelegate(this));
    setItemDelegateForColumn(kFormatsColumn, new FormatBadgesDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab goes on to the next control, as in a Mac table; the arrows move between rows.
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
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
        // The last column is left out, so a change of its width alone does not end the fitting.
        if (!fitting_ && section != kColumnCount - 1) resizedByUser_ = true;
        const int minimum = minimumOf(section);
        // This calls the handler once more, with the minimum itself, and there it stops: dragged
        // to 40 with a minimum of 60, the column goes back to 60, which is no longer too small.
        if (size < minimum) header->resizeSection(section, minimum);
    });
    connect(header, &QHeaderView::sectionClicked, this, &ProductTableView::headerClicked);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ProductTableView::selectionMade);
    connect(model_, &QAbstractItemModel::modelReset, this, &ProductTableView::showSelection);
    connect(&state_, &WindowState::selectionChanged, this, &ProductTableView::showSelection);
    connect(&state_, &WindowState::sortOrderChanged, this, &ProductTableView::showSortOrder);
    // The signals tell of later changes; what the state holds already is drawn here.
    showSelection();
    showSortOrder();
}

void ProductTableView::fitColumns() {
    if (resizedByUser_ || fitting_) return;
    // Without the flag, sectionResized would take these widths for the user's and end the fitting
    // for good, and updateGeometries could come back in here.
    fitting_ = true;
    std::array<int, kColumnCount> widths = fittedWidths(viewport()->width());
    // A title is never covered by the sort arrow: a column narrower than its title takes the room
    // from the columns that can spare it, the name first.
    int owed = 0;
    // Raises narrow columns to their minimum and adds up the cost: exchange returns the old width,
    // so 48 with a minimum of 60 becomes 60 and owes 12.
    for (int c = 0; c < kColumnCount; ++c) {
        int& w = widths[static_cast<std::size_t>(c)];
        if (w < minimumOf(c)) owed += minimumOf(c) - std::exchange(w, minimumOf(c));
    }
    // With 12 owed, a name column 5 above its minimum gives 5 and the next columns are asked for
    // the other 7. If they can't spare it, the minimums stand and the columns run wider than the
    // viewport.
    for (int c = kNameColumn; c < kColumnCount && owed > 0; ++c) {
        int& w = widths[static_cast<std::size_t>(c)];
        const int spare = std::min(owed, w - minimumOf(c));
        w -= spare;
        owed -= spare;
    }
    int used = 0;
    for (int c = 0; c < kColumnCount - 1; ++c) {
        horizontalHeader()->resizeSection(c, widths[static_cast<std::size_t>(c)]);
        used += widths[static_cast<std::size_t>(c)];
    }
    // The last column takes what is left, as the Mac's tables do.
    horizontalHeader()->resizeSection(kColumnCount - 1,
                                      std::max(minimumOf(kColumnCount - 1), viewport()->width() - used));
    fitting_ = false;
}

int ProductTableView::headerMinimum(int column) const {
    const QHeaderView* header = horizontalHeader();
    const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty()) return 0;
    // The style's layout of a header section: the title between margins, then the arrow, half the
    // header's height wide, between margins of its own.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The size hint stands in while the header has not been laid out and its height is still too
    // small.
    const int arrow = std::max(header->height(), header->sizeHint().height()) / 2;
    // A title 50 wide, a margin of 4 and a header 24 high make 50 + 16 + 12 + 2 = 80.
    return header->fontMetrics().horizontalAdvance(title) + 4 * margin + arrow + 2;
}

int ProductTableView::minimumOf(int column) const {
    return std::max(kColumns[static_cast<std::size_t>(column)].minimumWidth, headerMinimum(column));
}

QString ProductTableView::selectedRowsText() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows() promises no table order, so the rows are sorted before they become lines.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int c = kNameColumn; c < kColumnCount; ++c)
            cells << model_->index(row.row(), c).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void ProductTableView::tickSelected() {
    // As a Mac list does with several check boxes: all on unless all are on already.
    std::vector<std::string> ids;
    // One unmarked product is enough to turn this off: with two of three marked, the first Space
    // marks the third and the next clears all three.
    bool allOn = true;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        if (const PluginProduct* p = model_->productAt(row.row())) {
            ids.push_back(p->id);
            allOn = allOn && state_.store().isMarked(p->id);
        }
    if (ids.empty()) return;
    // Works on a copy of the whole set, so marks outside the selection stay, and hands it back in
    // one call.
    std::set<std::string> marked = state_.store().marked();
    for (const std::string& id : ids)
        if (allOn)
            marked.erase(id);
        else
            marked.insert(id);
    state_.store().setMarked(std::move(marked));
}

void ProductTableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Qt can report arrow keys with the keypad modifier, on a Mac above all; dropped here so that
    // they still count as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool anySelected = selectionModel()->hasSelection();
    if (key == Qt::Key_Space && mods == Qt::NoModifier) {
        tickSelected();
        return event->accept();
    }
    // Command-Backspace on a Mac (Qt calls Command Control there), and the forward Delete.
    if ((key == Qt::Key_Backspace && mods == Qt::ControlModifier) ||
        (key == Qt::Key_Delete && mods == Qt::NoModifier)) {
        // The key is accepted even with nothing selected, so QTableView doesn't get it.
        if (anySelected) emit trashRequested();
        return event->accept();
    }
    // With nothing selected the first arrow picks the first (or last) row itself, not the one
    // after the row that merely holds the current index.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && mods == Qt::NoModifier && !anySelected &&
        model_->rowCount() > 0) {
        setCurrentIndex(model_->index(key == Qt::Key_Down ? 0 : model_->rowCount() - 1, kNameColumn));
        return event->accept();
    }
    QTableView::keyPressEvent(event);
}

void ProductTableView::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that the fitting measures the viewport as it now is.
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
    // The arrow isn't moved here; it follows when the state reports sortOrderChanged.
    if (field)
        state_.setSortOrder(clickedHeader(state_.sortOrder(), *field));
    else
        showSortOrder();  // the header moved its arrow to the tick column: put it back
}

void ProductTableView::showSortOrder() {
    const SortOrder& order = state_.sortOrder();
    // An order may hold several fields; the arrow shows the first, or is hidden when that has no
    // column.
    const auto column = order.empty() ? std::nullopt : columnOf(order.front().field);
    QHeaderView* header = horizontalHeader();
    // Moving the arrow makes the header emit sortIndicatorChanged; listeners are spared it, as the
    // order comes from the state.
    const QSignalBlocker block(header);
    if (column)
        header->setSortIndicator(*column, order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}

void ProductTableView::showSelection() {
    showing_ = true;
    QItemSelection selection;
    // A selected product without a row gets no highlight but stays in the state's selection,
    // because selectionMade is silent meanwhile.
    for (const std::string& id : state_.selection()) {
        const int row = model_->rowOf(id);
        if (row >= 0) selection.select(model_->index(row, 0), model_->index(row, kColumnCount - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showing_ = false;
}

void ProductTableView::selectionMade() {
    if (showing_) return;
    // Kept by id, since row numbers change with sorting. The set replaces the state's, so selected
    // products without a row drop out once the user selects something.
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
        // Stays set until the button is released, so the moves and the release of this press are
        // kept from QTableView too.
        ticking_ = true;
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ProductTableView::mouseReleaseEvent(QMouseEvent* event) {
    // Reads and clears the flag in one step; QTableView saw no press, so it gets no release
    // either.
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
        // Qt sends press, release, double click, release: without this call the second tick would
        // be lost, and an unmarked product would end marked instead of unmarked.
        mousePressEvent(event);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

}  // namespace sorvana::ui
