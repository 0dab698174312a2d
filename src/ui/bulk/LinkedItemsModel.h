#pragma once
// A read-only list of related items: what a bulk trash will move. Drawn as the related files are
// everywhere, without the tick, since nothing here is chosen one by one. Sizes arrive one by one
// after the list is shown.
#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <vector>

#include "related/Linker.h"
#include "ui/common/LinkedRows.h"

namespace sorvana::ui {

class LinkedItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LinkedItemsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setItems(std::vector<LinkedItem> items);
    const std::vector<LinkedItem>& items() const { return items_; }
    void setSize(const std::string& path, std::int64_t size);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<LinkedItem> items_;
};

// LinkedRowDelegate's row with the place of its tick given to the rest of the row.
class ListedRowDelegate : public LinkedRowDelegate {
    Q_OBJECT
public:
    using LinkedRowDelegate::LinkedRowDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    static QStyleOptionViewItem withoutTick(const QStyleOptionViewItem& option, const QModelIndex& index);
};

}  // namespace sorvana::ui
