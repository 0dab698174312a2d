#pragma once
// The name cell: the kind's symbol, the name (faded when every bundle is disabled), then a pause
// symbol when some format is disabled, an orange triangle when a bundle is damaged and an orange
// shield when one is quarantined, each with its help text.
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "ui/table/CellDelegate.h"

namespace sorvana {
struct PluginProduct;
}

namespace sorvana::ui {

struct NameCellPart {
    std::string symbol;  // empty for the name itself
    QRectF box;
    QString help;
};

// Where each part of the cell goes inside `cell`, in order: kind symbol, name, state symbols.
std::vector<NameCellPart> nameCellLayout(const PluginProduct& product, const QRectF& cell, const QFont& font);

class NameCellDelegate : public CellDelegate {
    Q_OBJECT
public:
    using CellDelegate::CellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace sorvana::ui
