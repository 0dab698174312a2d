/*
 * Lists products for the bulk views, one row each, with an optional tick box and the format badges
 * beside the name. The model holds its own list of products but no ticks: it reads them from the
 * Store and writes them there, so `marksChanged` has to be called for the rows to show a new
 * state. The delegate paints from the model's product directly, not through the item roles.
 */
#include "ui/bulk/BulkProducts.h"

#include <QPainter>

#include "state/Store.h"
#include "ui/common/Badges.h"
#include "ui/common/Palette.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

// `marks` may be null, which gives a list without tick boxes; otherwise it is not owned and must
// outlive its use here.
BulkProductsModel::BulkProductsModel(std::vector<PluginProduct> products, Store* marks, QObject* parent)
    : QAbstractListModel(parent), products_(std::move(products)), marks_(marks) {}

int BulkProductsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(products_.size());
}

const PluginProduct* BulkProductsModel::productAt(int row) const {
    // An invalid index has row -1 and ends here too, so callers need only test for null. The
    // pointer leads into `products_`.
    if (row < 0 || row >= rowCount()) return nullptr;
    return &products_[static_cast<std::size_t>(row)];
}

QVariant BulkProductsModel::data(const QModelIndex& index, int role) const {
    const PluginProduct* p = productAt(index.row());
    if (!p) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return qs(p->name);
        case Qt::CheckStateRole:
            if (marks_) return marks_->isMarked(p->id) ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
    }
}

bool BulkProductsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PluginProduct* p = productAt(index.row());
    // Anything but `Qt::Checked`, a partial tick included, removes the mark.
    if (!p || !marks_ || role != Qt::CheckStateRole) return false;
    // The Store's signal brings the tick back to every view, this one included.
    marks_->setMarked(p->id, value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags BulkProductsModel::flags(const QModelIndex& index) const {
    if (!productAt(index.row())) return Qt::NoItemFlags;
    return marks_ ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
}

void BulkProductsModel::marksChanged() {
    // With no rows the last index would be row -1, hence the test.
    if (!products_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void ProductBadgesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Behind a proxy model the cast gives null and the row stays unpainted.
    const auto* model = qobject_cast<const BulkProductsModel*>(index.model());
    const PluginProduct* p = model ? model->productAt(index.row()) : nullptr;
    if (!p) return;
    painter->save();
    const QRectF box = QRectF(option.rect).adjusted(2, 0, -2, 0);
    const qreal badges = formatBadgesWidth(*p, option.font);
    const QRectF badgeBox(box.right() - badges, box.top(), badges, box.height());
    paintFormatBadges(*painter, badgeBox, *p, option.font, option.palette);
    // The name gets what the badges leave, less a gap of 8: a box 200 wide with 60 of badges
    // leaves 132. The lower bound of 0 keeps wide badges from making the width negative.
    const QRectF nameBox(box.left(), box.top(), std::max<qreal>(0, box.width() - badges - 8), box.height());
    painter->setFont(option.font);
    painter->setPen(primaryText(option.palette));
    const QString name = option.fontMetrics.elidedText(qs(p->name), Qt::ElideRight, int(nameBox.width()));
    painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->restore();
}

QSize ProductBadgesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), std::max(option.fontMetrics.height(), 16) + 6};
}

}  // namespace sorvana::ui
