/*
 * Lays its items out in lines from left to right and reports the height that takes.
 * heightForWidth() and setGeometry() share arrange(), so the height promised is the height used.
 * Items belong to the layout until takeAt() hands them out.
 */
#include "ui/bulk/ButtonFlow.h"

#include <QWidget>
#include <algorithm>

namespace sorvana::ui {

ButtonFlow::ButtonFlow(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own items. The widgets they wrap belong to their parent.
ButtonFlow::~ButtonFlow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ButtonFlow::addItem(QLayoutItem* item) {
    items_.append(item);
}

int ButtonFlow::count() const {
    return static_cast<int>(items_.size());
}

// Qt walks a layout until it gets null, so an index past the end must be answered, not asserted.
QLayoutItem* ButtonFlow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ButtonFlow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int ButtonFlow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// The widest single item sets the width, since each can have a line to itself.
QSize ButtonFlow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ButtonFlow::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (shown++ ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void ButtonFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// With a width of 200, a gap of 8, no margins and items 120, 90 and 60 wide, all 24 high: the
// second would end at 128 + 90 = 218, so it starts a line at y = 32; the third fits at x = 98. The
// result is 32 + 24 = 56.
int ButtonFlow::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;  // a hidden button leaves no gap
        const QSize hint = item->sizeHint();
        const int width = std::min(hint.width(), std::max(0, area.width()));
        // The first test keeps an item at the start of a line from breaking again and leaving an
        // empty line.
        if (x > area.x() && x + width > area.x() + area.width()) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        x += width + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace sorvana::ui
