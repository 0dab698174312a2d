#pragma once
// A related file or folder as a list row: its check box, its category's icon, its name (with a lock
// when it lies outside the home folder), its category and folder, how sure the match is, its size
// (a small spinner until it is measured) and a button that shows it in the file manager.
// Drawn by a delegate: a list of hundreds of leftovers keeps no widget per row.
#include <QPointer>
#include <QStyledItemDelegate>
#include <set>

#include "related/Linker.h"

class QTimer;

Q_DECLARE_METATYPE(sorvana::LinkedItem)

namespace sorvana::ui {

// The row's item, as QVariant::fromValue(LinkedItem). Qt::CheckStateRole holds its tick.
inline constexpr int kLinkedItemRole = Qt::UserRole + 64;

struct LinkedRowLayout {
    QRect check, icon, name, lock, caption, pill, size, reveal;
};
LinkedRowLayout linkedRowLayout(const QRect& row, const LinkedItem& item, const QFont& font);
// The caption's help: the path and, when receipts list it, the installers.
QString linkedRowHelp(const LinkedItem& item);
QString outsideHomeHelp();

class LinkedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LinkedRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static int rowHeight(const QFont& font);

signals:
    void revealRequested(const QString& path);

private:
    // Rows still waiting for their size are drawn again while their spinner turns.
    void animate(const QWidget* surface) const;

    QTimer* ticker_;
    mutable std::set<QPointer<QWidget>> spinning_;
};

}  // namespace sorvana::ui
