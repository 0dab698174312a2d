#pragma once
// The product lists of the bulk views: in the detail, each product's name with a tick bound to its
// mark; in the trash sheet, the name with the product's format badges.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "inventory/Model.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

class BulkProductsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // With a Store, each row carries a tick that reads and writes the product's mark.
    BulkProductsModel(std::vector<PluginProduct> products, Store* marks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const PluginProduct* productAt(int row) const;
    // The marks changed elsewhere: the ticks are read again.
    void marksChanged();

private:
    std::vector<PluginProduct> products_;
    Store* marks_;
};

// A product's name, then its format badges at the trailing edge.
class ProductBadgesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace sorvana::ui
