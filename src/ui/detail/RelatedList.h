#pragma once
// The related files of the detail as a list: an item model over the detail's state, and a list
// view as tall as its rows, so that the detail's own scroll area is the only one that scrolls.
#include <QAbstractListModel>
#include <QListView>

namespace sorvana::ui {

class ProductDetailModel;

class RelatedItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RelatedItemsModel(ProductDetailModel& detail, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ProductDetailModel& detail_;
};

class RelatedList : public QListView {
    Q_OBJECT
public:
    explicit RelatedList(ProductDetailModel& detail, QWidget* parent = nullptr);
    RelatedItemsModel& itemsModel() const { return *model_; }

signals:
    void revealRequested(const QString& path);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void fit();
    RelatedItemsModel* model_;
};

}  // namespace sorvana::ui
