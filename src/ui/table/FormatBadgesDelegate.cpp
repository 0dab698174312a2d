/*
 * Paints a product's format badges over the shared row background, taking the product itself from
 * the model instead of a role.
 */
#include "ui/table/FormatBadgesDelegate.h"

#include <QPainter>

#include "ui/common/Badges.h"
#include "ui/table/ProductTableModel.h"

namespace sorvana::ui {

void FormatBadgesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    paintBackground(painter, option, index);
    // The index must belong directly to a ProductTableModel; with another model, or a row without
    // a product, only the background is drawn.
    const auto* model = qobject_cast<const ProductTableModel*>(index.model());
    const PluginProduct* product = model ? model->productAt(index.row()) : nullptr;
    if (!product) return;
    paintFormatBadges(*painter, QRectF(option.rect).adjusted(kPadding, 0, -kPadding, 0), *product,
                      option.font, option.palette, highlighted(option));
}

}  // namespace sorvana::ui
