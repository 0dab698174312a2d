#include "ui/leftovers/LeftoversDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include "ui/common/Controls.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/Palette.h"
#include "ui/leftovers/LeftoversListModel.h"

namespace sorvana::ui {

namespace {

using Kind = LeftoversListModel::RowKind;

constexpr int kInset = 12;         // the list's leading and trailing margin
constexpr int kSectionGap = 10;    // above every section but the first
constexpr int kHeaderPadding = 4;  // above and below a section's header
constexpr int kReceiptHeight = 26;

QStyleOptionViewItem inset(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem o(option);
    o.rect = LeftoversDelegate::itemRect(option.rect);
    return o;
}

Kind kindOf(const QModelIndex& index) {
    return static_cast<Kind>(index.data(LeftoversListModel::KindRole).toInt());
}

QFont headlineFont(const QFont& base) {
    return fontOfSize(base, kBodySize, QFont::DemiBold);
}

QFont captionFont(const QFont& base) {
    return fontOfSize(base, kCaptionSize);
}

}  // namespace

LeftoversDelegate::LeftoversDelegate(QObject* parent)
    : QStyledItemDelegate(parent), rows_(new LinkedRowDelegate(this)) {
    connect(rows_, &LinkedRowDelegate::revealRequested, this, &LeftoversDelegate::revealRequested);
}

QRect LeftoversDelegate::itemRect(const QRect& row) {
    // The linked row starts its drawing 2 points in; its box lines up with the headers' text.
    return row.adjusted(kInset - 2, 0, -(kInset - 2), 0);
}

QRect LeftoversDelegate::receiptBox(const QRect& r) {
    const int box = static_cast<int>(kCheckBoxSize);
    return {r.left() + kInset, r.top() + (r.height() - box) / 2, box, box};
}

QSize LeftoversDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    switch (kindOf(index)) {
        case Kind::item:
            return rows_->sizeHint(option, index);
        case Kind::header: {
            const int gap = index.row() == 0 ? 0 : kSectionGap;
            const int height = gap + kHeaderPadding + QFontMetrics(headlineFont(option.font)).height() + 2 +
                               QFontMetrics(captionFont(option.font)).height() + kHeaderPadding;
            return {200, height};
        }
        case Kind::receipt:
            return {200, kReceiptHeight};
    }
    return {};
}

void LeftoversDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const Kind kind = kindOf(index);
    if (kind == Kind::item) {
        rows_->paint(painter, inset(option), index);
        return;
    }
    painter->save();
    const QRect r = option.rect.adjusted(kInset, 0, -kInset, 0);
    if (kind == Kind::header) {
        const int gap = index.row() == 0 ? 0 : kSectionGap;
        const QFont headline = headlineFont(option.font);
        const QFont caption = captionFont(option.font);
        const QFontMetrics hm(headline), cm(caption);
        int y = r.top() + gap + kHeaderPadding;
        painter->setFont(headline);
        painter->setPen(primaryText(option.palette));
        painter->drawText(QRect(r.left(), y, r.width(), hm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          hm.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        y += hm.height() + 2;
        painter->setFont(caption);
        painter->setPen(secondaryText(option.palette));
        painter->drawText(QRect(r.left(), y, r.width(), cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          cm.elidedText(index.data(LeftoversListModel::SubtitleRole).toString(),
                                        Qt::ElideMiddle, r.width()));
    } else {
        const QRect box = receiptBox(option.rect);
        paintCheckBox(*painter, QRectF(box),
                      index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, option.palette);
        const QFont caption = captionFont(option.font);
        const QFontMetrics cm(caption);
        const int textLeft = box.right() + 7;
        const QRect text(textLeft, r.top(), r.right() - textLeft, r.height());
        painter->setFont(caption);
        painter->setPen(primaryText(option.palette));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          cm.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    }
    painter->restore();
}

bool LeftoversDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Kind kind = kindOf(index);
    if (kind == Kind::item) return rows_->editorEvent(event, model, inset(option), index);
    if (kind != Kind::receipt) return false;
    // The box and its label toggle together, as a Mac check box does.
    const QFontMetrics cm(captionFont(option.font));
    const QRect box = receiptBox(option.rect);
    const QRect hit(box.left() - 2, option.rect.top(),
                    box.width() + 9 + cm.horizontalAdvance(index.data().toString()), option.rect.height());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return mouse->button() == Qt::LeftButton && hit.contains(mouse->position().toPoint());
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !hit.contains(mouse->position().toPoint())) return false;
            const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        default:
            return false;
    }
}

bool LeftoversDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (kindOf(index) == Kind::item) return rows_->helpEvent(event, view, inset(option), index);
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace sorvana::ui
