/*
 * Shows the bar for ticked products as one row of buttons and moves what does not fit into a menu.
 * Signals from the store and the window state lead to update, which takes texts and offers from a
 * fresh MarkBar and then calls fit to share out the width; resizing and showing call fit alone.
 * Each button has a twin menu action that clicks it, so both ways run the same handler. The trash
 * goes through a dialog instead of acting at once.
 */
#include "ui/bulk/MarkBarView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <limits>

#include "l10n/L10n.h"
#include "state/Store.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/common/Palette.h"
#include "ui/common/Quarantine.h"
#include "ui/common/Text.h"
#include "ui/common/UsageWarning.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"

namespace sorvana::ui {

namespace {
constexpr int kMargin = 12, kSpacing = 8;

// The style draws a pop-up button's arrow inside its text's width; room for it keeps the last
// letter clear.
class MenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override {
        QSize size = QToolButton::sizeHint();
        size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        return size;
    }
};
}  // namespace

MarkBarView::MarkBarView(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      tickAll_(new QPushButton(this)),
      clear_(new QPushButton(this)),
      count_(textLabel({}, kSmallSize, this, false, QFont::DemiBold)),
      hint_(textLabel({}, kSmallSize, this, true)),
      usage_(new UsageWarning(kSmallSize, this)),
      disable_(new QPushButton(this)),
      enable_(new QPushButton(this)),
      release_(new QPushButton(this)),
      trash_(destructiveButton({}, true, this)),
      more_(new MenuButton(this)),
      menu_(new QMenu(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, 8, kMargin, 8);
    layout->setSpacing(kSpacing);
    count_->setWordWrap(false);
    hint_->setWordWrap(false);
    usage_->label()->setWordWrap(false);
    usage_->label()->setTextInteractionFlags(Qt::NoTextInteraction);
    const QFont small = fontOfSize(font(), kSmallSize);
    // Without auto-default, Return in a dialog does not press one of these by accident. Tab focus
    // alone means that a mouse click leaves the keyboard focus where it was.
    for (QPushButton* b : {tickAll_, clear_, disable_, enable_, release_, trash_}) {
        b->setFont(small);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    trash_->setIconSize(QSize(12, 12));
    more_->setFont(small);
    more_->setMenu(menu_);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    more_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(count_);
    layout->addWidget(usage_);
    layout->addWidget(hint_);
    layout->addWidget(tickAll_);
    layout->addWidget(clear_);
    layout->addStretch(1);
    layout->addWidget(disable_);
    layout->addWidget(enable_);
    layout->addWidget(release_);
    layout->addWidget(trash_);
    layout->addWidget(more_);

    // The trash and the changes to the ticked plug-ins are what the bar is for; ticking and
    // clearing are the first to go into the menu.
    for (QPushButton* b : {trash_, disable_, enable_, release_, tickAll_, clear_}) {
        // The order of offers_ is the order of priority in fit, unlike the layout, which sets the
        // place on screen. The trash must stay first, as fit places the warning and the count
        // right after index 0.
        QAction* action = menu_->addAction(QString());
        // click() works on a hidden button too, which is what lets the menu stand in for it.
        connect(action, &QAction::triggered, b, &QPushButton::click);
        offers_.push_back({b, action});
    }

    connect(tickAll_, &QPushButton::clicked, this, [this] { bar().tickAll(); });
    connect(clear_, &QPushButton::clicked, this, [this] { bar().clear(); });
    connect(disable_, &QPushButton::clicked, this, [this] { bar().disable(); });
    connect(enable_, &QPushButton::clicked, this, [this] { bar().enable(); });
    connect(release_, &QPushButton::clicked, this, [this] { bar().releaseQuarantine(); });
    connect(trash_, &QPushButton::clicked, this, &MarkBarView::askToTrash);
    Store& store = state_.store();
    for (auto signal : {&Store::markedChanged, &Store::productsChanged, &Store::projectUsageChanged})
        connect(&store, signal, this, &MarkBarView::update);
    for (auto signal : {&WindowState::rowsChanged, &WindowState::entryChanged})
        connect(&state_, signal, this, &MarkBarView::update);
    update();
}

// Built anew for each use, so a click acts on the rows, entry and ticks of that moment. Nothing
// set on the result lasts, which is why askToTrash keeps its own copy in asking_.
MarkBar MarkBarView::bar() const {
    return MarkBar(state_.store(), state_.rows(), state_.entryOrAll());
}

QAction* MarkBarView::menuAction(const QPushButton* button) const {
    for (const Offer& o : offers_)
        if (o.button == button) return o.action;
    return nullptr;
}

// Refreshes texts and offers; it hides QWidget::update, which only schedules a repaint. The
// count's text must be set before fit runs, since fit takes an empty one to mean that nothing is
// ticked. Without ticks the action buttons keep their old texts, but they are not offered.
void MarkBarView::update() {
    const MarkBar b = bar();
    const bool marks = b.hasMarks();
    hint_->setText(qs(b.hint()));
    more_->setText(qs(sorvana::tr("Altro", "More", "Mehr")));
    tickAll_->setText(qs(b.tickAllText()));
    clear_->setText(qs(b.clearText()));
    count_->setText(marks ? qs(b.countText()) : QString());
    usage_->setText(marks ? qs(b.projectsWarning()) : QString());
    usage_->setToolTip(marks ? qs(b.projectsWarningHelp()) : QString());
    if (marks) {
        disable_->setText(qs(b.disableText()));
        enable_->setText(qs(b.enableText()));
        release_->setText(qs(b.releaseText()));
        release_->setToolTip(qs(releaseQuarantineHelp()));
        trash_->setText(qs(b.trashText()));
    }
    // A button that would act on nothing is not there at all, rather than greyed out.
    for (Offer& o : offers_) {
        if (o.button == tickAll_)
            o.offered = b.canTickAll();
        else if (o.button == clear_)
            o.offered = b.canClear();
        else if (o.button == disable_)
            o.offered = marks && b.canDisable();
        else if (o.button == enable_)
            o.offered = marks && b.canEnable();
        else if (o.button == release_)
            o.offered = marks && b.canReleaseQuarantine();
        else if (o.button == trash_)
            o.offered = marks && b.canTrash();
        o.action->setText(o.button->text());
        o.action->setToolTip(o.button->toolTip());
    }
    fit();
}

void MarkBarView::fit() {
    // Showing and hiding widgets below can resize the bar and lead back here through resizeEvent;
    // the flag cuts that short.
    if (fitting_) return;
    fitting_ = true;
    // Until the bar is on screen it has no width of its own to fit in.
    const int room = isVisible() ? width() - 2 * kMargin : std::numeric_limits<int>::max() / 2;
    const bool marks = !count_->text().isEmpty();
    int wanted = 0;
    // The gap counts only between items: add(0, 100) is 100, add(100, 50) is 158.
    const auto add = [](int used, int w) { return used + (used ? kSpacing : 0) + w; };
    if (marks) wanted = add(wanted, count_->sizeHint().width());
    if (marks && !usage_->text().isEmpty()) wanted = add(wanted, usage_->sizeHint().width());
    for (const Offer& o : offers_)
        if (o.offered) wanted = add(wanted, o.button->sizeHint().width());
    // When not everything fits, the menu button's width is set aside first. Say room is 400, with
    // count 100, warning 80, trash 120, disable 110 and clear 60: wanted is 502, so a menu button
    // of 60 is reserved. The trash brings used to 188, the warning to 276, the count to 384;
    // disable would need 502, so it and clear go into the menu.
    const bool overflow = wanted > room;
    int used = overflow ? more_->sizeHint().width() : 0;
    bool full = false;
    for (std::size_t i = 0; i < offers_.size(); ++i) {
        Offer& o = offers_[i];
        bool shown = false;
        if (o.offered && !full) {
            const int w = o.button->sizeHint().width();
            // The order holds: once one does not fit, those after it go into the menu as well.
            if (add(used, w) <= room) {
                used = add(used, w);
                shown = true;
            } else {
                full = true;
            }
        }
        o.button->setVisible(shown);
        o.action->setVisible(o.offered && !shown);
        // The projects' warning and the count come right after the trash: the buttons repeat the
        // count, so it gives way first.
        if (i == 0) {
            const bool usage =
                marks && !usage_->text().isEmpty() && add(used, usage_->sizeHint().width()) <= room;
            if (usage) used = add(used, usage_->sizeHint().width());
            usage_->setVisible(usage);
            const bool count = marks && add(used, count_->sizeHint().width()) <= room;
            if (count) used = add(used, count_->sizeHint().width());
            count_->setVisible(count);
        }
    }
    more_->setVisible(overflow);
    // The hint fills what the buttons leave, or makes way for them.
    const bool hint = !marks && add(used, hint_->sizeHint().width()) <= room;
    hint_->setVisible(hint);
    // When the hint is not on the bar, for lack of room or because something is ticked, its text
    // is still reachable as this tooltip.
    tickAll_->setToolTip(hint ? QString() : hint_->text());
    fitting_ = false;
}

QSize MarkBarView::minimumSizeHint() const {
    // The menu takes whatever does not fit, so the bar never holds the column wide.
    return {2 * kMargin + more_->sizeHint().width(), QWidget::minimumSizeHint().height()};
}

void MarkBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void MarkBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A fit made while hidden assumed almost unlimited room, so it has to be redone with the real
    // width.
    fit();
}

BulkTrashDialog* MarkBarView::sheet() const {
    return sheet_.data();
}

void MarkBarView::askToTrash() {
    if (sheet_) return;
    // The bar is kept because the flag raised by requestTrash lives in it. The dialog gets its own
    // copy of the products, so ticks changed later do not alter what it lists.
    asking_.emplace(bar());
    asking_->requestTrash();
    if (!asking_->confirmTrash()) return;
    sheet_ = new BulkTrashDialog(
        BulkTrashSheet(state_.store(), asking_->products(), asking_->item()),
        [this](const std::string& path) { state_.reveal(path); }, window());
    // open() returns at once, so the kept bar is released when the dialog finishes, not at the end
    // of this method.
    connect(sheet_.data(), &QDialog::finished, this, [this] { asking_.reset(); });
    sheet_->open();
}

}  // namespace sorvana::ui
