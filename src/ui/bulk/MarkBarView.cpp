#include "ui/bulk/MarkBarView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "state/Store.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/common/Palette.h"
#include "ui/common/Quarantine.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"

namespace sorvana::ui {

MarkBarView::MarkBarView(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      tickAll_(new QPushButton(this)),
      clear_(new QPushButton(this)),
      count_(textLabel({}, kSmallSize, this, false, QFont::DemiBold)),
      hint_(textLabel({}, kSmallSize, this, true)),
      disable_(new QPushButton(this)),
      enable_(new QPushButton(this)),
      release_(new QPushButton(this)),
      trash_(destructiveButton({}, true, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    count_->setWordWrap(false);
    hint_->setWordWrap(false);
    const QFont small = fontOfSize(font(), kSmallSize);
    for (QPushButton* b : {tickAll_, clear_, disable_, enable_, release_, trash_}) {
        b->setFont(small);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    trash_->setIconSize(QSize(12, 12));
    layout->addWidget(tickAll_);
    layout->addWidget(clear_);
    layout->addStretch(1);
    layout->addWidget(count_);
    layout->addWidget(disable_);
    layout->addWidget(enable_);
    layout->addWidget(release_);
    layout->addWidget(trash_);
    layout->addWidget(hint_);

    connect(tickAll_, &QPushButton::clicked, this, [this] { bar().tickAll(); });
    connect(clear_, &QPushButton::clicked, this, [this] { bar().clear(); });
    connect(disable_, &QPushButton::clicked, this, [this] { bar().disable(); });
    connect(enable_, &QPushButton::clicked, this, [this] { bar().enable(); });
    connect(release_, &QPushButton::clicked, this, [this] { bar().releaseQuarantine(); });
    connect(trash_, &QPushButton::clicked, this, &MarkBarView::askToTrash);
    Store& store = state_.store();
    for (auto signal : {&Store::markedChanged, &Store::productsChanged})
        connect(&store, signal, this, &MarkBarView::update);
    for (auto signal : {&WindowState::rowsChanged, &WindowState::entryChanged})
        connect(&state_, signal, this, &MarkBarView::update);
    update();
}

MarkBar MarkBarView::bar() const {
    return MarkBar(state_.store(), state_.rows(), state_.entryOrAll());
}

void MarkBarView::update() {
    const MarkBar b = bar();
    setButtonEnabled(tickAll_, qs(b.tickAllText()), b.canTickAll());
    setButtonEnabled(clear_, qs(b.clearText()), b.canClear());
    const bool marks = b.hasMarks();
    for (QWidget* w : std::initializer_list<QWidget*>{count_, disable_, enable_, trash_})
        w->setVisible(marks);
    hint_->setVisible(!marks);
    // The bar is narrow: the release is there only when something ticked is quarantined.
    release_->setVisible(marks && b.canReleaseQuarantine());
    hint_->setText(qs(b.hint()));
    if (!marks) return;
    count_->setText(qs(b.countText()));
    const BulkBundles bundles = b.bundles();
    setButtonEnabled(disable_, qs(b.disableText()), !bundles.active.empty());
    setButtonEnabled(enable_, qs(b.enableText()), !bundles.inactive.empty());
    setButtonEnabled(trash_, qs(b.trashText()), !bundles.all.empty());
    release_->setText(qs(releaseQuarantineText()));
    release_->setToolTip(qs(releaseQuarantineHelp()));
}

BulkTrashDialog* MarkBarView::sheet() const {
    return sheet_.data();
}

void MarkBarView::askToTrash() {
    if (sheet_) return;
    asking_.emplace(bar());
    asking_->requestTrash();
    if (!asking_->confirmTrash()) return;
    sheet_ = new BulkTrashDialog(
        BulkTrashSheet(state_.store(), asking_->products(), asking_->item()),
        [this](const std::string& path) { state_.reveal(path); }, window());
    connect(sheet_.data(), &QDialog::finished, this, [this] { asking_.reset(); });
    sheet_->open();
}

}  // namespace sorvana::ui
