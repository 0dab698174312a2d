/*
 * Builds the column once, in the constructor, from the MultiDetail it takes over: texts, figures
 * and the choice of buttons are fixed from then on. Two Store signals keep the rest current:
 * changed marks go to the list's model, and a change in the running DAWs rebuilds the notice near
 * the top. Clicks go to the MultiDetail, except that trashing first opens a dialog, whose end
 * lowers the confirmation flag again.
 */
#include "ui/bulk/MultiDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "state/Store.h"
#include "ui/bulk/BulkProducts.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/bulk/ButtonFlow.h"
#include "ui/common/DAWWarning.h"
#include "ui/common/Palette.h"
#include "ui/common/Quarantine.h"
#include "ui/common/Text.h"
#include "ui/common/UsageWarning.h"
#include "ui/common/Widgets.h"

namespace sorvana::ui {

namespace {

QWidget* figure(const MultiDetail::Figure& f, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* value = new TabularLabel(qs(f.value), fontOfSize(parent->font(), 17, QFont::DemiBold), box);
    value->setObjectName(QStringLiteral("value"));
    auto* caption = textLabel(qs(f.caption), kSmallSize, box, true);
    caption->setWordWrap(false);
    layout->addWidget(value);
    layout->addWidget(caption);
    return box;
}

}  // namespace

// The title, the model and the trash button read detail_, never the parameter it was moved from,
// so detail_ has to stay declared ahead of them in the header.
MultiDetailView::MultiDetailView(Store& store, MultiDetail detail, Reveal reveal, QWidget* parent)
    : QWidget(parent),
      store_(store),
      detail_(std::move(detail)),
      reveal_(std::move(reveal)),
      layout_(new QVBoxLayout(this)),
      title_(textLabel(qs(detail_.title()), 22, this, false, QFont::DemiBold)),
      model_(new BulkProductsModel(detail_.products(), &store, this)),
      list_(new QListView(this)),
      disable_(new QPushButton(this)),
      enable_(new QPushButton(this)),
      release_(new QPushButton(this)),
      trash_(destructiveButton(qs(detail_.trashText()), true, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);  // the column gives the margin
    layout_->setSpacing(16);
    layout_->addWidget(title_);
    layout_->addWidget(textLabel(qs(detail_.scopeNote()), kBodySize, this, true));

    // Side by side, or on two lines in a narrow column.
    auto* figures = new ButtonFlow(28);
    for (const MultiDetail::Figure& f : detail_.figures()) figures->addWidget(figure(f, this));
    layout_->addLayout(figures);

    // The list scrolls; the divider above and below belong to it.
    auto* products = new QVBoxLayout;
    products->setSpacing(8);
    products->addWidget(divider(this));
    list_->setModel(model_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(3);  // 6 between rows
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    // The view may measure one row and use its height for all, so the rows must keep the same
    // height.
    list_->setUniformItemSizes(true);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    products->addWidget(list_, 1);
    products->addWidget(divider(this));
    // The stretch of 1 gives the list the spare height, while the other parts keep their own.
    layout_->addLayout(products, 1);

    if (const std::string used = detail_.projectsWarning(); !used.empty()) {
        usage_ = new UsageWarning(kSmallSize, this);
        usage_->setText(qs(used));
        layout_->addWidget(usage_);
    }
    // Only what would act on something is offered: no "Enable" where nothing is disabled.
    auto* buttons = new ButtonFlow(10);
    disable_->setText(qs(detail_.disableText()));
    enable_->setText(qs(detail_.enableText()));
    const std::pair<QPushButton*, bool> offered[] = {
        {disable_, detail_.canDisable()}, {enable_, detail_.canEnable()}, {trash_, detail_.canTrash()}};
    // A button that is not offered is hidden explicitly, because it is a child of this widget and
    // would otherwise appear along with it.
    for (const auto& [b, can] : offered) {
        b->setAutoDefault(false);
        b->setVisible(can);
        buttons->addWidget(b);
    }
    layout_->addLayout(buttons);
    // A row of its own, with the warning in plain sight, only where something carries the mark.
    if (detail_.canReleaseQuarantine()) {
        auto* release = new QHBoxLayout;
        release->setSpacing(10);
        release_->setText(qs(detail_.releaseText()));
        release_->setAutoDefault(false);
        release_->setToolTip(qs(releaseQuarantineHelp()));
        release->addWidget(release_, 0, Qt::AlignTop);
        release->addWidget(textLabel(qs(releaseQuarantineHelp()), kSmallSize, this, true), 1);
        layout_->addLayout(release);
    } else {
        // In this branch the button is in no layout, so if left visible it would be drawn loose
        // over the column.
        release_->hide();
    }
    layout_->addWidget(textLabel(qs(detail_.footnote()), kSmallSize, this, true));

    connect(disable_, &QPushButton::clicked, this, [this] { detail_.disable(); });
    connect(enable_, &QPushButton::clicked, this, [this] { detail_.enable(); });
    connect(release_, &QPushButton::clicked, this, [this] { detail_.releaseQuarantine(); });
    connect(trash_, &QPushButton::clicked, this, &MultiDetailView::askToTrash);
    connect(&store_, &Store::markedChanged, model_, &BulkProductsModel::marksChanged);
    connect(&store_, &Store::runningDAWsChanged, this, &MultiDetailView::showDAWs);
    // The signal reports only later changes, so the first notice is made here, once the title and
    // the scope note hold their places in the layout.
    showDAWs();
}

MultiDetailView::~MultiDetailView() = default;

QString MultiDetailView::title() const {
    return title_->text();
}

// Replaces the notice instead of updating it. Deleting the old widget also takes it out of the
// layout, so index 2 is again the place after the title (0) and the scope note (1), ahead of the
// figures.
void MultiDetailView::showDAWs() {
    delete daws_;
    daws_ = nullptr;
    if (detail_.runningDAWs().empty()) return;
    daws_ = new DAWWarning(detail_.runningDAWs(), this);
    layout_->insertWidget(2, daws_);
}

BulkTrashDialog* MultiDetailView::sheet() const {
    return sheet_.data();
}

// requestTrash() goes first because it sets the flag tested next; with nothing to trash the flag
// is down and no dialog opens. A second request while sheet_ still points to a dialog stops here
// too.
void MultiDetailView::askToTrash() {
    detail_.requestTrash();
    if (!detail_.confirmTrash() || sheet_) return;
    sheet_ =
        new BulkTrashDialog(BulkTrashSheet(store_, detail_.products(), detail_.item()), reveal_, window());
    // finished comes after a confirmation as well as after a cancel, so the flag is lowered either
    // way. open() returns at once, so nothing after it may count on an answer.
    connect(sheet_.data(), &QDialog::finished, this, [this] { detail_.endConfirmation(); });
    sheet_->open();
}

}  // namespace sorvana::ui
