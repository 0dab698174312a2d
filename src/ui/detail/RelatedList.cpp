/*
 * Presents the related files held by a ProductDetailModel as a list without an inner scroll bar.
 * RelatedItemsModel keeps no rows of its own: it reads the detail on demand and turns the detail's
 * signals into model signals. A tick enters through setData and is handed to the detail; setData
 * announces nothing itself and relies on linkedTicksChanged for the repaint. The detail is held by
 * reference, so it must outlive the model.
 */
#include "ui/detail/RelatedList.h"

#include <QPainter>
#include <QWheelEvent>

#include "ui/common/LinkedRows.h"
#include "ui/common/Palette.h"
#include "ui/detail/ProductDetailModel.h"

namespace sorvana::ui {

namespace {

// Each row is followed by a faint divider.
class DividedRowDelegate : public LinkedRowDelegate {
public:
    using LinkedRowDelegate::LinkedRowDelegate;

    // The base delegate gets the row without its last pixel line, which is kept for the divider.
    // sizeHint adds that line, and the mouse and help handlers take it off again, so that a click
    // is tested against the rectangle that was drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        row.rect.setBottom(row.rect.bottom() - 1);
        LinkedRowDelegate::paint(painter, row, index);
        painter->save();
        painter->setPen(withAlpha(tertiaryText(option.palette), 0.5));
        painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(),
                          option.rect.bottom());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return LinkedRowDelegate::sizeHint(option, index) + QSize(0, 1);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        QStyleOptionViewItem row = option;
        row.rect.setBottom(row.rect.bottom() - 1);
        return LinkedRowDelegate::editorEvent(event, model, row, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        QStyleOptionViewItem row = option;
        row.rect.setBottom(row.rect.bottom() - 1);
        return LinkedRowDelegate::helpEvent(event, view, row, index);
    }
};

}  // namespace

RelatedItemsModel::RelatedItemsModel(ProductDetailModel& detail, QObject* parent)
    : QAbstractListModel(parent), detail_(detail) {
    connect(&detail_, &ProductDetailModel::linkedChanged, this, [this] {
        // The rows live in the detail and are already new when the signal arrives, so nothing
        // stands between the two calls; they only make the views read again.
        beginResetModel();
        endResetModel();
    });
    connect(&detail_, &ProductDetailModel::linkedSizeChanged, this, [this](int row) {
        const QModelIndex at = index(row);
        // A new size changes what the item role returns, so that role alone is announced, for the
        // one row.
        emit dataChanged(at, at, {kLinkedItemRole});
    });
    connect(&detail_, &ProductDetailModel::linkedTicksChanged, this, [this] {
        // The signal does not say which tick changed, so the whole range is announced. In an empty
        // list index(0) would be invalid, hence the check.
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    });
}

int RelatedItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(detail_.linked().size());
}

QVariant RelatedItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LinkedItem& item = detail_.linked()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case kLinkedItemRole:
            return QVariant::fromValue(item);
        case Qt::CheckStateRole:
            return detail_.isLinkedChecked(item.id()) ? Qt::Checked : Qt::Unchecked;
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(item.path);
        default:
            return {};
    }
}

// True means that the request reached the detail, not that the tick is now different. A value
// other than Qt::Checked, Qt::PartiallyChecked included, asks for an untick.
bool RelatedItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount()) return false;
    const std::string id = detail_.linked()[static_cast<std::size_t>(index.row())].id();
    detail_.setLinkedChecked(id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

// An informational item is enabled but not offered as checkable.
Qt::ItemFlags RelatedItemsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.row() < rowCount() && detail_.linked()[static_cast<std::size_t>(index.row())].informational)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

RelatedList::RelatedList(ProductDetailModel& detail, QWidget* parent)
    : QListView(parent), model_(new RelatedItemsModel(detail, this)) {
    setModel(model_);
    auto* delegate = new DividedRowDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &LinkedRowDelegate::revealRequested, this, &RelatedList::revealRequested);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // The detail's background shows through; the palette stays, the boxes are drawn with it.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(model_, &QAbstractItemModel::modelReset, this, &RelatedList::fit);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &RelatedList::fit);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &RelatedList::fit);
    // The detail may hold its links already, and then no reset follows to set the height.
    fit();
}

// The extra 1 is the divider line that DividedRowDelegate::sizeHint adds: 5 rows with a base
// height of 30 need 155, not 150. Without rows only the frame is left.
void RelatedList::fit() {
    const int rows = model_->rowCount();
    const int row = LinkedRowDelegate::rowHeight(font()) + 1;
    setFixedHeight(rows * row + 2 * frameWidth());
}

void RelatedList::wheelEvent(QWheelEvent* event) {
    // Nothing to scroll here: the detail scrolls.
    event->ignore();
}

}  // namespace sorvana::ui
