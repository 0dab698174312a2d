#pragma once
// The sidebar list as a two-level item model: the sections, each with its rows.
#include <QAbstractItemModel>
#include <vector>

#include "ui/sidebar/SidebarList.h"

namespace sorvana::ui {

class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { SymbolRole = Qt::UserRole + 1, BadgeRole, IsSectionRole };

    explicit SidebarModel(QObject* parent = nullptr);

    void setList(std::vector<SidebarListSection> list);
    const std::vector<SidebarListSection>& list() const { return list_; }

    QModelIndex indexOf(const SidebarItem& item) const;  // invalid when the entry is not listed
    const SidebarListRow* rowAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SidebarListSection> list_;
};

}  // namespace sorvana::ui
