/*
 * Turns the projects matched to a product into rows of text and shows them in a list that grows
 * with its content. projectRow builds the texts, ProjectsList::setRows takes the finished rows,
 * and the model keeps them. The delegate reads the model's rows directly rather than through
 * data(), and paints, hit-tests and explains them from one shared layout. fit() has to follow a
 * change of the rows or of the expanded state, because it sets the hidden rows, the list's height
 * and the button together.
 */
#include "ui/detail/ProjectsList.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

#include "l10n/L10n.h"
#include "state/ProjectWarnings.h"
#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

constexpr int kPadY = 4, kGap = 10, kIconBox = 16, kLineGap = 2;

QFont nameFont(const QFont& base) {
    return fontOfSize(base, kBodySize);
}
QFont captionFont(const QFont& base) {
    return fontOfSize(base, kSmallSize);
}

struct RowLayout {
    QRect icon, name, caption, reveal;
};

// The one geometry for painting, clicks and tool tips, in the coordinates of `row`. In a row
// starting at x = 0 the icon covers 2 to 17 and the texts start at 28 (2 + 16 + 10). The reveal
// button leaves two pixels free at the right end, as the icon does at the left.
RowLayout rowLayout(const QRect& row, const QFont& font) {
    RowLayout l;
    const int cy = row.center().y();
    const int x = row.left() + 2 + kIconBox + kGap;
    l.icon = QRect(row.left() + 2, cy - kIconBox / 2, kIconBox, kIconBox);
    const QSize reveal = revealButtonSize();
    l.reveal =
        QRect(row.right() - 1 - reveal.width(), cy - reveal.height() / 2, reveal.width(), reveal.height());
    // In a very narrow row the subtraction goes below zero; stopping at 0 keeps a negative width
    // out of the eliding.
    const int width = std::max(0, l.reveal.left() - kGap - x);
    const QFontMetrics name(nameFont(font)), caption(captionFont(font));
    const int top = cy - (name.height() + kLineGap + caption.height()) / 2;
    l.name = QRect(x, top, width, name.height());
    l.caption = QRect(x, top + name.height() + kLineGap, width, caption.height());
    return l;
}

// Null for an index of another model, a proxy's included, or for a row out of range; the callers
// then do nothing. The pointer leads into the model's own vector, so it is good only until the
// next setRows.
const ProjectRow* rowOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const ProjectRowsModel*>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount()) return nullptr;
    return &model->rows()[static_cast<std::size_t>(index.row())];
}

// The list is as tall as its rows: the detail's own scroll area is the one that scrolls.
class FittedList : public QListView {
public:
    using QListView::QListView;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace

// A part that is not known is left out together with its separator: without a save date the
// caption reads "Ableton Live · VST3, AU".
ProjectRow projectRow(const projects::MatchedProject& project, const std::string& productId) {
    QStringList caption{qs(projects::Daws::title(project.file.daw))};
    if (project.file.saved) {
        // fromSecsSinceEpoch counts from 1970 UTC, so `saved` has to come from a clock with that
        // epoch. The date is then the local one.
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(project.file.saved->time_since_epoch()).count();
        caption << QLocale(qs(L10n::current()))
                       .toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
    }
    QStringList formats;
    for (PluginFormat f : ProjectUsage::formatsUsed(project, productId))
        formats << qs(PluginFormats::rawValue(f));
    if (!formats.isEmpty()) caption << formats.join(QStringLiteral(", "));
    return {qs(ProjectWarnings::projectName(project)), caption.join(QStringLiteral(" · ")),
            qs(project.file.path)};
}

// The reset makes an attached list view forget which rows were hidden, so ProjectsList::setRows
// has to call fit() after it.
void ProjectRowsModel::setRows(std::vector<ProjectRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ProjectRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProjectRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ProjectRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.name;
        case Qt::AccessibleTextRole:
            return row.name + QStringLiteral(", ") + row.caption;
        case Qt::ToolTipRole:
            return row.path;
        default:
            return {};
    }
}

// The taller of the two text lines and the button, plus 4 above and below: lines of 16 and 13 make
// 31 with their gap, so beside a button of 20 the row is 39 high.
int ProjectRowDelegate::rowHeight(const QFont& font) {
    const int lines =
        QFontMetrics(nameFont(font)).height() + kLineGap + QFontMetrics(captionFont(font)).height();
    return std::max(lines, revealButtonSize().height()) + 2 * kPadY;
}

QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {200, rowHeight(option.font)};
}

void ProjectRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const ProjectRow* row = rowOf(index);
    if (!row) return;
    const QPalette& pal = option.palette;
    const RowLayout l = rowLayout(option.rect, option.font);
    painter->save();
    paintSymbol(*painter, QRectF(l.icon), "music.note.list", secondaryText(pal));
    const QFont name = nameFont(option.font);
    painter->setFont(name);
    painter->setPen(primaryText(pal));
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(name).elidedText(row->name, Qt::ElideRight, l.name.width()));
    const QFont caption = captionFont(option.font);
    painter->setFont(caption);
    painter->setPen(secondaryText(pal));
    painter->drawText(l.caption, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(caption).elidedText(row->caption, Qt::ElideRight, l.caption.width()));
    paintRevealButton(*painter, l.reveal, pal);
    // A faint divider under each row, as the related files have.
    painter->setPen(withAlpha(tertiaryText(pal), 0.5));
    // bottom() is the last pixel line inside the row, so the divider does not spill into the next
    // one.
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

// Acts when the left button is released over the reveal button; false leaves the event to the
// view. The mouse position and option.rect are both in viewport coordinates, so they compare
// directly.
bool ProjectRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ProjectRow* row = rowOf(index);
    if (!row || mouse->button() != Qt::LeftButton) return false;
    if (!rowLayout(option.rect, option.font).reveal.contains(mouse->position().toPoint())) return false;
    emit revealRequested(row->path);
    return true;
}

bool ProjectRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const ProjectRow* row = rowOf(index);
    if (!event || !view || !row || event->type() != QEvent::ToolTip) return false;
    const bool onReveal = rowLayout(option.rect, option.font).reveal.contains(event->pos());
    QToolTip::showText(event->globalPos(), onReveal ? revealHelp() : row->path, view);
    return true;
}

ProjectsList::ProjectsList(QWidget* parent)
    : QWidget(parent),
      model_(new ProjectRowsModel(this)),
      list_(new FittedList(this)),
      more_(new QPushButton(this)) {
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    list_->setModel(model_);
    auto* delegate = new ProjectRowDelegate(list_);
    // A view does not take ownership of its delegate; having list_ as parent is what deletes it.
    list_->setItemDelegate(delegate);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lines->addWidget(list_);
    more_->setFlat(true);
    more_->setFont(fontOfSize(font(), kSmallSize));
    more_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lines->addWidget(more_, 0, Qt::AlignLeft);
    connect(delegate, &ProjectRowDelegate::revealRequested, this, &ProjectsList::revealRequested);
    // Nothing sets expanded_ back to false, so an opened list stays open through later setRows
    // calls.
    connect(more_, &QPushButton::clicked, this, [this] {
        expanded_ = true;
        fit();
    });
    fit();
}

void ProjectsList::setRows(std::vector<ProjectRow> rows) {
    model_->setRows(std::move(rows));
    fit();
}

// With kFirstRows at 8, a list of 9 shows all 9, while a list of 10 shows 8 and leaves 2 behind
// the button until it is clicked.
int ProjectsList::shownRows() const {
    const int rows = model_->rowCount();
    // Hiding a single row behind a button saves nothing.
    return expanded_ || rows <= kFirstRows + 1 ? rows : kFirstRows;
}

void ProjectsList::fit() {
    const int shown = shownRows();
    const int hidden = model_->rowCount() - shown;
    // Writes both states, since rows hidden by an earlier call must reappear once the list is
    // expanded.
    for (int r = 0; r < model_->rowCount(); ++r) list_->setRowHidden(r, r >= shown);
    // Must use the same row height as sizeHint: the scroll bars are off, so a smaller one would
    // cut off the last rows. Ten rows not yet expanded get the height of eight.
    list_->setFixedHeight(shown * ProjectRowDelegate::rowHeight(list_->font()) + 2 * list_->frameWidth());
    more_->setText(qs(trPlural(hidden, {"Mostra un altro progetto", "Mostra altri {n} progetti"},
                               {"Show one more project", "Show {n} more projects"},
                               {"Ein weiteres Projekt zeigen", "{n} weitere Projekte zeigen"})));
    more_->setVisible(hidden > 0);
}

}  // namespace sorvana::ui
