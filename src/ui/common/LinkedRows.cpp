/*
 * Draws and operates the rows of linked files without a widget per row. The model supplies a
 * LinkedItem and a check state; linkedRowLayout turns the row's rectangle, the item and the font
 * into the place of each part. Painting, clicks and tooltips all ask that one function, so a part
 * is hit where it is drawn, provided they get the same rectangle and font. Ticks are written back
 * through the model, reveal clicks leave as a signal, and rows whose size is still unknown keep a
 * shared timer running that repaints their view.
 */
#include "ui/common/LinkedRows.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "ui/common/Badges.h"
#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/ShownPath.h"
#include "ui/common/Symbols.h"
#include "ui/common/TabularText.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

constexpr int kPadY = 3, kGap = 10, kIconBox = 18, kSizeBox = 62, kLineGap = 2, kLockIcon = 10;

QFont nameFont(const QFont& base) {
    return fontOfSize(base, kBodySize);
}
QFont captionFont(const QFont& base) {
    return fontOfSize(base, kSmallSize);
}

LinkedItem itemOf(const QModelIndex& index) {
    return index.data(kLinkedItemRole).value<LinkedItem>();
}

// The category before the folder; the folder as the Mac shows it, cut at the front when narrow.
QString captionText(const LinkedItem& item, const QFontMetrics& metrics, int width) {
    // The parts are joined by middle dots, giving "Information only · category · folder" for an
    // informational item and "category · folder" for the others.
    std::string lead = LinkCategories::title(item.category) + " · ";
    if (item.informational)
        lead = tr("Solo informativo", "Information only", "Nur zur Information") + " · " + lead;
    return fittedPath(qs(lead), shownPath(platform::path::parent(item.path)), metrics, width);
}

}  // namespace

QString outsideHomeHelp() {
    return qs(tr("Fuori dalla tua cartella Inizio: potrebbe servire la password di amministratore",
                 "Outside your home folder: the administrator password may be needed",
                 "Außerhalb deines Benutzerordners: Das Administratorpasswort könnte nötig sein"));
}

// The full path comes first, since the row itself may show name and folder shortened. The note for
// informational items and the receipts, separated by commas, follow on lines of their own.
QString linkedRowHelp(const LinkedItem& item) {
    std::string help = item.path;
    if (item.informational)
        help +=
            "\n" + tr("Appartiene a un altro programma o è condiviso: Sorvana non lo sposta mai.",
                      "It belongs to another program or is shared: Sorvana never moves it.",
                      "Es gehört zu einem anderen Programm oder wird geteilt: Sorvana verschiebt es nie.");
    if (!item.receipts.empty()) {
        help += "\nInstaller: ";
        for (std::size_t i = 0; i < item.receipts.size(); ++i) help += (i ? ", " : "") + item.receipts[i];
    }
    return qs(help);
}

// Must use the same fonts and line gap as linkedRowLayout, or the two text lines would no longer
// fit the row. With lines of 16 and 13 pixels it is 16 + 2 + 13 = 31, more than the 20 of the
// reveal button, so the row is 31 + 6 = 37 high.
int LinkedRowDelegate::rowHeight(const QFont& font) {
    const int lines =
        QFontMetrics(nameFont(font)).height() + kLineGap + QFontMetrics(captionFont(font)).height();
    return std::max(lines, revealButtonSize().height()) + 2 * kPadY;
}

// Fixed parts are placed from both ends and the text takes what is left. In a row 600 wide
// starting at 0, the check box is at 2, the icon at 26 and the text at 54; from the right, the
// reveal button starts at 578 and the size box at 507. A pill 50 wide then starts at 448, which
// leaves 440 - 54 = 386 for the text.
LinkedRowLayout linkedRowLayout(const QRect& row, const LinkedItem& item, const QFont& font) {
    LinkedRowLayout l;
    const int cy = row.center().y();
    int x = row.left() + 2;
    const int box = static_cast<int>(kCheckBoxSize);
    l.check = QRect(x, cy - box / 2, box, box);
    x += box + kGap;
    l.icon = QRect(x, cy - kIconBox / 2, kIconBox, kIconBox);
    x += kIconBox + kGap;

    int right = row.right() - 2;
    const QSize reveal = revealButtonSize();
    // QRect's right edge is the last pixel inside it, so a box that ends at `right` starts at
    // right - width + 1.
    l.reveal = QRect(right - reveal.width() + 1, cy - reveal.height() / 2, reveal.width(), reveal.height());
    right = l.reveal.left() - kGap;
    l.size = QRect(right - kSizeBox + 1, row.top(), kSizeBox, row.height());
    right = l.size.left() - kGap;
    const QSizeF pill = pillSize(LinkMatches::label(item.match), font);
    // The pill's measured size is fractional; rounding up keeps its text from losing a part of a
    // pixel.
    l.pill = QRect(right - static_cast<int>(std::ceil(pill.width())) + 1,
                   cy - static_cast<int>(std::ceil(pill.height())) / 2,
                   static_cast<int>(std::ceil(pill.width())), static_cast<int>(std::ceil(pill.height())));
    right = l.pill.left() - 8;

    const QFontMetrics nameMetrics(nameFont(font)), captionMetrics(captionFont(font));
    const int textHeight = nameMetrics.height() + kLineGap + captionMetrics.height();
    const int top = cy - textHeight / 2;
    // In a very narrow row the right-hand parts can pass the start of the text; the width then
    // stays at zero instead of going negative.
    const int width = std::max(0, right - x);
    // The lock follows directly after the name, so its 10 pixels and the gap of 5 are taken from
    // the name alone. With 386 for the text, a long name stops at 371 and the lock still fits; the
    // caption keeps the full width.
    const int lockRoom = item.requiresAdmin() ? kLockIcon + 5 : 0;
    const QString name = qs(platform::path::lastComponent(item.path));
    // Whole pixels rounded down would elide a name that fits.
    const int advance = static_cast<int>(std::ceil(QFontMetricsF(nameFont(font)).horizontalAdvance(name)));
    const int nameWidth = std::min(advance, std::max(0, width - lockRoom));
    l.name = QRect(x, top, nameWidth, nameMetrics.height());
    // Without the lock its rectangle stays null, which painting and tooltips test for.
    if (lockRoom)
        l.lock = QRect(x + nameWidth + 5, top + (nameMetrics.height() - kLockIcon) / 2, kLockIcon, kLockIcon);
    l.caption = QRect(x, top + nameMetrics.height() + kLineGap, width, captionMetrics.height());
    return l;
}

LinkedRowDelegate::LinkedRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), ticker_(new QTimer(this)) {
    // The interval equals the time a spoke leads in spinnerStep(), so each tick brings a new
    // frame.
    ticker_->setInterval(80);
    connect(ticker_, &QTimer::timeout, this, [this] {
        // Each paint that still shows a spinner asks for the next turn.
        std::set<QPointer<QWidget>> surfaces;
        // The set is emptied before the repaints are asked for, so that it afterwards holds only
        // surfaces that painted a spinner since this tick. Once the last size is known, the next
        // tick still repaints, the one after it finds the set empty, and the timer stops.
        surfaces.swap(spinning_);
        for (const QPointer<QWidget>& w : surfaces)
            if (w) w->update();
        if (surfaces.empty()) ticker_->stop();
    });
}

void LinkedRowDelegate::animate(const QWidget* surface) const {
    if (!surface) return;
    // update() is not const while painting hands over a const widget, hence the cast. The QPointer
    // turns null if the view is destroyed before the next tick, and the set keeps a surface with
    // many spinners to one entry.
    spinning_.insert(QPointer<QWidget>(const_cast<QWidget*>(surface)));
    if (!ticker_->isActive()) ticker_->start();
}

QSize LinkedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {200, rowHeight(option.font)};
}

void LinkedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const LinkedItem item = itemOf(index);
    const QPalette& pal = option.palette;
    const LinkedRowLayout l = linkedRowLayout(option.rect, item, option.font);
    painter->save();
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // Nothing to tick on information-only rows: an information mark stands where the box would.
    if (item.informational)
        paintSymbol(*painter, QRectF(l.check), "info.circle", secondaryText(pal));
    else
        paintCheckBox(*painter, QRectF(l.check), on, pal);
    paintSymbol(*painter, QRectF(l.icon).adjusted(1, 1, -1, -1), LinkCategories::symbol(item.category),
                secondaryText(pal));

    const QFont name = nameFont(option.font);
    painter->setFont(name);
    painter->setPen(primaryText(pal));
    // Elided with the font and width the layout used; the middle is cut, so the start of the name
    // and its extension stay readable.
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(name).elidedText(qs(platform::path::lastComponent(item.path)),
                                                    Qt::ElideMiddle, l.name.width()));
    if (!l.lock.isNull()) paintSymbol(*painter, QRectF(l.lock), "lock.fill", secondaryText(pal));

    const QFont caption = captionFont(option.font);
    painter->setFont(caption);
    painter->setPen(secondaryText(pal));
    painter->drawText(l.caption, Qt::AlignLeft | Qt::AlignVCenter,
                      captionText(item, QFontMetrics(caption), l.caption.width()));

    paintPill(*painter, l.pill.topLeft(), LinkMatches::label(item.match),
              namedColor(LinkMatches::color(item.match)), option.font);

    // A negative size means that it is not known yet and draws the spinner; zero is a known size
    // and is written out.
    if (item.size >= 0) {
        const QString size = qs(formatBytes(item.size));
        const qreal width = tabularWidth(size, caption);
        painter->setPen(secondaryText(pal));
        // Aligned to the right by hand: the text starts its own width before the edge of the size
        // box, so the figures of all rows end in one column.
        paintTabular(*painter, QRectF(l.size.right() + 1 - width, l.size.top(), width, l.size.height()), size,
                     caption);
    } else {
        paintSpinner(*painter, QPointF(l.size.right() - 6, l.size.center().y() + 0.5), 11, spinnerStep(),
                     primaryText(pal));
        // Item views paint through their viewport, which is what must be drawn again.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            animate(view->viewport());
        else
            animate(option.widget);
    }
    paintRevealButton(*painter, l.reveal, pal);
    painter->restore();
}

bool LinkedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (itemOf(index).informational) return false;
    // The state is read from the model at the moment of the click and the model decides on the
    // change; the result tells the view whether it was accepted.
    auto toggle = [&] {
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    // The keyboard reaches the tick only; other keys are left to the view.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) return toggle();
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const LinkedRowLayout l = linkedRowLayout(option.rect, itemOf(index), option.font);
    const QPoint at = mouse->position().toPoint();
    // A tick is a small target: the box counts with a margin around it.
    const bool onCheck = l.check.adjusted(-4, -6, 4, 6).contains(at);
    const bool onReveal = l.reveal.contains(at);
    if (!onCheck && !onReveal) return false;
    // Presses and double clicks on either target are consumed without effect, so each click acts
    // once, on its release.
    if (event->type() != QEvent::MouseButtonRelease) return true;  // the release acts
    if (onReveal) {
        emit revealRequested(qs(itemOf(index).path));
        return true;
    }
    return toggle();
}

bool LinkedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip) return false;
    const LinkedItem item = itemOf(index);
    const LinkedRowLayout l = linkedRowLayout(option.rect, item, option.font);
    const QPoint at = event->pos();
    QString help;
    if (l.reveal.contains(at))
        help = revealHelp();
    else if (!l.lock.isNull() && l.lock.adjusted(-2, -2, 2, 2).contains(at))
        help = outsideHomeHelp();
    else if (l.caption.contains(at) || l.name.contains(at))
        help = linkedRowHelp(item);
    // Over the gaps, the pill or the size an earlier tip is taken down; returning true keeps the
    // default tooltip from being shown instead.
    if (help.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip stays until the pointer leaves the row's rectangle, given in the viewport's
    // coordinates.
    QToolTip::showText(event->globalPos(), help, view->viewport(), option.rect);
    return true;
}

}  // namespace sorvana::ui
