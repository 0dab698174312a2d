/*
 * Measures, draws and handles clicks for a list that mixes group headers, linked items and
 * receipts. The row's kind, read from the model, picks the path: items go to an inner
 * LinkedRowDelegate with a narrower rectangle, while headers and receipts are handled here.
 * Painting and hit-testing take their boxes from the same static functions, so a change there
 * moves both. A click is written to the model as a check state, and the delegate keeps no tick of
 * its own.
 */
#include "ui/leftovers/LeftoversDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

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

// Only the sides move in, so the height that sizeHint gives for the full row still fits.
QStyleOptionViewItem inset(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem o(option);
    o.rect = LeftoversDelegate::itemRect(option.rect);
    return o;
}

// A model that does not answer KindRole yields 0 here, which would pass for a real kind, so the
// index must come from a model that does.
Kind kindOf(const QModelIndex& index) {
    return static_cast<Kind>(index.data(LeftoversListModel::KindRole).toInt());
}

QFont headlineFont(const QFont& base) {
    return fontOfSize(base, kBodySize, QFont::DemiBold);
}

QFont captionFont(const QFont& base) {
    return fontOfSize(base, kCaptionSize);
}

// A missing state and an unticked one look the same here; hasBox tells them apart.
Qt::CheckState checkStateOf(const QModelIndex& index) {
    const QVariant state = index.data(Qt::CheckStateRole);
    return state.isValid() ? state.value<Qt::CheckState>() : Qt::Unchecked;
}

bool hasBox(const QModelIndex& index) {
    return index.data(Qt::CheckStateRole).isValid();
}

// A partly ticked group's box, as a Mac draws a mixed check box: filled, with a dash.
void paintMixedBox(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor("blue"));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    painter.setPen(QPen(QColor(Qt::white), 2, Qt::SolidLine, Qt::RoundCap));
    const qreal y = box.center().y();
    painter.drawLine(QPointF(box.left() + 4, y), QPointF(box.right() - 4, y));
    painter.restore();
}

// A click on a check box or on its label toggles it, as on a Mac; a mixed box becomes ticked.
bool toggleOnClick(QEvent* event, QAbstractItemModel* model, const QModelIndex& index, const QRect& hit) {
    // Press and double click inside the hit area are claimed but change nothing; the release does
    // the toggling, and only if it too falls inside.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            return mouse->button() == Qt::LeftButton && hit.contains(mouse->position().toPoint());
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !hit.contains(mouse->position().toPoint())) return false;
            // Mixed is not Checked, so it takes the branch that ticks the box.
            const bool on = checkStateOf(index) == Qt::Checked;
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        default:
            return false;
    }
}

}  // namespace

LeftoversDelegate::LeftoversDelegate(QObject* parent)
    : QStyledItemDelegate(parent), rows_(new LinkedRowDelegate(this)) {
    connect(rows_, &LinkedRowDelegate::revealRequested, this, &LeftoversDelegate::revealRequested);
}

// A row covering x 0 to 299 gives an item covering 10 to 289; with the linked row's own 2 points
// its box starts at 12, which is kInset.
QRect LeftoversDelegate::itemRect(const QRect& row) {
    // The linked row starts its drawing 2 points in; its box lines up with the headers' text.
    return row.adjusted(kInset - 2, 0, -(kInset - 2), 0);
}

// Centred in the row's height: a box of 14 in a row of 26 starts 6 below the top.
QRect LeftoversDelegate::receiptBox(const QRect& r) {
    const int box = static_cast<int>(kCheckBoxSize);
    return {r.left() + kInset, r.top() + (r.height() - box) / 2, box, box};
}

// Centred on the title line, not on the whole header. `first` must be true exactly for row 0, as
// sizeHint and paint leave out the section gap there; otherwise the box would stand 10 away from
// its title.
QRect LeftoversDelegate::headerBox(const QRect& r, bool first, const QFont& font) {
    const int box = static_cast<int>(kCheckBoxSize);
    const int top = r.top() + (first ? 0 : kSectionGap) + kHeaderPadding;
    return {r.left() + kInset, top + (QFontMetrics(headlineFont(font)).height() - box) / 2, box, box};
}

QSize LeftoversDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    switch (kindOf(index)) {
        case Kind::item:
            return rows_->sizeHint(option, index);
        case Kind::header: {
            const int gap = index.row() == 0 ? 0 : kSectionGap;
            // Mirrors the steps of paint: with a title line of 16 and a subtitle of 13, the first
            // header is 4 + 16 + 2 + 13 + 4 = 39 high and a later one 49.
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
    if (kind == Kind::header) {
        const int gap = index.row() == 0 ? 0 : kSectionGap;
        const QFont headline = headlineFont(option.font);
        const QFont caption = captionFont(option.font);
        const QFontMetrics hm(headline), cm(caption);
        // The title is the box's label, the subtitle lines up under it; a group without items has
        // no box, and its texts keep their place in the column all the same.
        const QRect box = headerBox(option.rect, index.row() == 0, option.font);
        QRect r = option.rect.adjusted(kInset, 0, -kInset, 0);
        // The text starts 7 after the box's last pixel; editorEvent repeats this 7 when it works
        // out how far the label can be clicked.
        r.setLeft(box.right() + 7);
        if (hasBox(index)) {
            const Qt::CheckState state = checkStateOf(index);
            if (state == Qt::PartiallyChecked)
                paintMixedBox(*painter, QRectF(box));
            else
                paintCheckBox(*painter, QRectF(box), state == Qt::Checked, option.palette);
        }
        // The same top as in headerBox, so the title and its box share a line.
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
        const QRect r = option.rect.adjusted(kInset, 0, -kInset, 0);
        const QRect box = receiptBox(option.rect);
        paintCheckBox(*painter, QRectF(box),
                      index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, option.palette);
        const QFont caption = captionFont(option.font);
        const QFontMetrics cm(caption);
        const int textLeft = box.right() + 7;
        const QRect text(textLeft, r.top(), r.right() - textLeft, r.height());
        painter->setFont(caption);
        painter->setPen(primaryText(option.palette));
        // Eliding in the middle keeps both the start and the end of a long receipt name readable.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          cm.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    }
    painter->restore();
}

bool LeftoversDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Kind kind = kindOf(index);
    if (kind == Kind::item) return rows_->editorEvent(event, model, inset(option), index);
    if (kind == Kind::header) {
        // A header without a check state has nothing to toggle, so clicks on it are left to the
        // view.
        if (!hasBox(index)) return false;
        const QRect box = headerBox(option.rect, index.row() == 0, option.font);
        const int label = QFontMetrics(headlineFont(option.font)).horizontalAdvance(index.data().toString());
        // The label counts at its full length but stops where the drawn title must: a label of 100
        // after a box ending at 25 reaches 132, unless the row's inner margin comes first.
        const int right = std::min(option.rect.right() - kInset, box.right() + 7 + label);
        // Two pixels of slack around the box. The + 3 makes up for the 2 on the left and for QRect
        // counting its last pixel, so the area ends exactly at `right`. The subtitle's line is not
        // part of it.
        return toggleOnClick(event, model, index,
                             QRect(box.left() - 2, box.top() - 2, right - box.left() + 3, box.height() + 4));
    }
    const QFontMetrics cm(captionFont(option.font));
    const QRect box = receiptBox(option.rect);
    // Takes the full row height. The 9 is the 2 of slack on the left plus the 7 up to the text, so
    // a box from 12 to 25 with a text of 100 gives an area from 10 to 132.
    const QRect hit(box.left() - 2, option.rect.top(),
                    box.width() + 9 + cm.horizontalAdvance(index.data().toString()), option.rect.height());
    return toggleOnClick(event, model, index, hit);
}

// Items need the same inset rectangle as in paint, so that the inner delegate finds its parts
// where they were drawn. For the other kinds the base class shows the index's ToolTipRole, if it
// has one.
bool LeftoversDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (kindOf(index) == Kind::item) return rows_->helpEvent(event, view, inset(option), index);
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace sorvana::ui
