#pragma once
// Draws the leftovers list's three kinds of row: a group's header with the box that ticks its
// items, an item (the shared linked row) and the check box that forgets a package's receipt.
#include <QStyledItemDelegate>

namespace sorvana::ui {

class LinkedRowDelegate;

// The Mac's caption text style.
inline constexpr int kCaptionSize = 10;

class LeftoversDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LeftoversDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a receipt row's check box sits, for the clicks and the tests.
    static QRect receiptBox(const QRect& row);
    // Where a header row's check box sits, beside the title; `first`: the list's first row.
    static QRect headerBox(const QRect& row, bool first, const QFont& font);
    // The part of an item row that the linked row draws in.
    static QRect itemRect(const QRect& row);

signals:
    void revealRequested(const QString& path);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    LinkedRowDelegate* rows_;
};

}  // namespace sorvana::ui
