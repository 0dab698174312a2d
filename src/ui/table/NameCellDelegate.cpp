/*
 * Lays out, paints and explains the name cell: the kind's symbol, the product's name, then an icon
 * for each state that applies. nameCellLayout() is the single source of positions, and both
 * paint() and helpEvent() call it with the same rectangle and font, so a tooltip appears where its
 * icon was drawn. Nothing is cached between the two.
 */
#include "ui/table/NameCellDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "l10n/L10n.h"
#include "state/SidebarEntries.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/table/Columns.h"
#include "ui/table/ProductTableModel.h"

namespace sorvana::ui {

namespace {

constexpr qreal kGap = 6, kKindBox = 16, kStateIcon = 13;

const PluginProduct* productOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const ProductTableModel*>(index.model());
    return model ? model->productAt(index.row()) : nullptr;
}

}  // namespace

std::vector<NameCellPart> nameCellLayout(const PluginProduct& product, const QRectF& cell,
                                         const QFont& font) {
    std::vector<NameCellPart> parts;
    const qreal mid = cell.center().y();
    qreal x = cell.left() + 6;
    parts.push_back({PluginKinds::symbol(product.kind()), QRectF(x, mid - 7, kKindBox, 14), {}});
    x += kKindBox + kGap;

    // Collected without boxes at first, because their number decides how much room the name gets
    // and the name's width decides where they start.
    std::vector<NameCellPart> states;
    if (product.hasDisabled())
        states.push_back({"pause.circle.fill",
                          {},
                          QString::fromStdString(tr("Uno o più formati sono disattivati",
                                                    "One or more formats are disabled",
                                                    "Ein oder mehrere Formate sind deaktiviert"))});
    if (product.isDamaged())
        states.push_back({"exclamationmark.triangle.fill",
                          {},
                          QString::fromStdString(SidebarEntries::help(SidebarItem::Case::damaged))});
    if (product.isQuarantined())
        states.push_back({"exclamationmark.shield.fill",
                          {},
                          QString::fromStdString(SidebarEntries::help(SidebarItem::Case::quarantined))});
    const qreal statesWidth = states.empty() ? 0 : states.size() * (kStateIcon + kGap);
    // The icons' space is set aside first, so a long name is cut before it pushes them out. In a
    // cell 230 wide from 0 with one state, x is 28 and the room is 230 - 6 - 28 - 19 = 177.
    const qreal room = std::max<qreal>(0, cell.right() - 6 - x - statesWidth);
    // A short name takes only its own width, so the icons follow it closely: 120.4 becomes 122 and
    // the icon starts at 156. A name 300 wide gets 177, and the icon ends at 224, at the right
    // padding. The extra pixel keeps rounding from cutting a name that fits.
    const qreal nameWidth =
        std::min(room, std::ceil(QFontMetricsF(font).horizontalAdvance(qs(product.name))) + 1);
    // The empty symbol is what marks this part as the name for paint().
    parts.push_back({{}, QRectF(x, cell.top(), nameWidth, cell.height()), {}});
    x += nameWidth;
    for (NameCellPart& s : states) {
        x += kGap;
        s.box = QRectF(x, mid - kStateIcon / 2, kStateIcon, kStateIcon);
        x += kStateIcon;
        parts.push_back(std::move(s));
    }
    return parts;
}

void NameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    paintBackground(painter, option, index);
    const PluginProduct* product = productOf(index);
    if (!product) return;
    const QFont font = fontOfSize(option.font, kBodySize);
    const QColor secondary = inkOf(option, static_cast<int>(Tone::secondary));
    painter->save();
    // In a very narrow cell the name shrinks to nothing but the symbols keep their size, so they
    // would run into the next column without the clip.
    painter->setClipRect(option.rect);
    for (const NameCellPart& part : nameCellLayout(*product, option.rect, font)) {
        if (part.symbol.empty()) {
            painter->setFont(font);
            painter->setPen(inkOf(option, index.data(kToneRole).toInt()));
            painter->drawText(part.box, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(qs(product->name), Qt::ElideRight,
                                                            static_cast<int>(std::ceil(part.box.width()))));
        } else {
            // Only these two states are orange; the pause and kind symbols stay secondary. On a
            // selected row the secondary colour is already the highlighted text colour, so all
            // symbols match the name there.
            const bool warning = part.symbol == "exclamationmark.triangle.fill" ||
                                 part.symbol == "exclamationmark.shield.fill";
            paintSymbol(*painter, part.box, part.symbol,
                        warning && !highlighted(option) ? namedColor("orange") : secondary);
        }
    }
    painter->restore();
}

bool NameCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const PluginProduct* product = productOf(index);
    if (!product || event->type() != QEvent::ToolTip)
        return CellDelegate::helpEvent(event, view, option, index);
    for (const NameCellPart& part :
         nameCellLayout(*product, option.rect, fontOfSize(option.font, kBodySize))) {
        // Widens a 13 pixel icon to a target 17 by 21. Two pixels on each side is less than half
        // the gap of 6, so neighbouring targets do not overlap. The kind symbol and the name have
        // no help and leave the tooltip to the base class.
        if (!part.help.isEmpty() && part.box.adjusted(-2, -4, 2, 4).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), part.help, view);
            return true;
        }
    }
    return CellDelegate::helpEvent(event, view, option, index);
}

}  // namespace sorvana::ui
