#pragma once
// The table's rows as an item model over the window's rows: no copy of the products, no widget per
// row. Ticking the first column marks the product in the Store.
#include <QAbstractTableModel>

namespace sorvana {
struct PluginProduct;
}

namespace sorvana::ui {

class WindowState;

class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProductTableModel(WindowState& state, QObject* parent = nullptr);

    const PluginProduct* productAt(int row) const;
    int rowOf(const std::string& id) const;  // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant text(const PluginProduct& product, int column) const;

    WindowState& state_;
};

}  // namespace sorvana::ui
