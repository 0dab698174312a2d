/*
 * Builds the sheet that confirms a bulk trash and keeps it in step with sheet_, which holds the
 * options, the found links and every text. The constructor lays out the fixed parts, then either
 * starts a background search for links or settles at once on an empty result. The search's answer
 * passes through linksFound() into sheet_, the related items' model and the size queue. Option
 * ticks, disclosure buttons and search results end in refresh(), which works out anew what is
 * visible and lets fit() resize the sheet. Confirming hands over to sheet_.trash() before the
 * dialog closes.
 */
#include "ui/bulk/BulkTrashDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bulk/BulkProducts.h"
#include "ui/bulk/LinkedItemsModel.h"
#include "ui/common/Background.h"
#include "ui/common/DAWWarning.h"
#include "ui/common/LinkedRows.h"
#include "ui/common/Palette.h"
#include "ui/common/SizeQueue.h"
#include "ui/common/Spinner.h"
#include "ui/common/Text.h"
#include "ui/common/UsageWarning.h"
#include "ui/common/Widgets.h"

namespace sorvana::ui {

namespace {

// The margins leave 540 - 2 * 20 = 500 pixels for the content.
constexpr int kWidth = 540, kMargin = 20;
constexpr int kListHeight = 200;

DisclosureButton* disclosure(QWidget* parent) {
    auto* button = new DisclosureButton(parent);
    button->setFont(fontOfSize(parent->font(), kCalloutSize));
    return button;
}

// As tall as its rows, up to the list's limit; beyond that it scrolls.
void fitList(QListView* list, int rows) {
    // A list that can't give a usable row height, such as one without rows, is measured with 22
    // pixels instead.
    const int row = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 22;
    // With rows of 22, no spacing and a frame of 1, three rows give 3 * 22 + 2 = 68 and ten would
    // give 222, cut to 200. No rows count as one, so the list never collapses.
    list->setFixedHeight(
        std::min(kListHeight, std::max(1, rows) * (row + 2 * list->spacing()) + 2 * list->frameWidth()));
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here: sheet_
// has to be declared before the widgets that take their texts from it, and searching_ before
// spinner_, whose parent it is. The parameter is moved from, so the body reads sheet_ only.
BulkTrashDialog::BulkTrashDialog(BulkTrashSheet sheet, Reveal reveal, QWidget* parent)
    : QDialog(parent, Qt::Sheet),
      sheet_(std::move(sheet)),
      reveal_(std::move(reveal)),
      heading_(textLabel(qs(sheet_.heading()), 15, this, false, QFont::DemiBold)),
      includeLinked_(new WrappingCheck(qs(sheet_.includeLinkedText()), sheet_.includeLinked(), this)),
      forgetReceipts_(new WrappingCheck(qs(sheet_.forgetReceiptsText()), sheet_.forgetReceipts(), this)),
      searching_(new QWidget(this)),
      spinner_(new Spinner(12, searching_)),
      relatedToggle_(disclosure(this)),
      noRelated_(textLabel(qs(sheet_.noRelatedText()), kSmallSize, this, true)),
      relatedModel_(new LinkedItemsModel(this)),
      related_(new QListView(this)),
      receiptsToggle_(disclosure(this)),
      noReceipts_(textLabel(qs(sheet_.noReceiptsText()), kSmallSize, this, true)),
      receipts_(textLabel({}, kSmallSize, this)),
      receiptsWarning_(textLabel({}, kSmallSize, this)),
      cancel_(new QPushButton(qs(sheet_.cancelText()), this)),
      trash_(new QPushButton(qs(sheet_.trashText()), this)),
      sizes_(new SizeQueue({}, this)) {
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so it has to be created with new and a plain pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sorvana"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A fixed-size layout sizes the sheet by its hint: every wrapping text gets the sheet's width.
    const int inner = kWidth - 2 * kMargin;
    heading_->setFixedWidth(inner);
    layout->addWidget(heading_);
    QLabel* summary = textLabel(qs(sheet_.summary()), kBodySize, this, true);
    summary->setFixedWidth(inner);
    layout->addWidget(summary);
    if (const std::string used = sheet_.projectsWarning(); !used.empty()) {
        usage_ = new UsageWarning(kCalloutSize, this);
        usage_->setText(qs(used));
        usage_->setFixedWidth(inner);
        layout->addWidget(usage_);
    }
    if (!sheet_.runningDAWs().empty()) {
        auto* daws = new DAWWarning(sheet_.runningDAWs(), this);
        daws->setFixedWidth(inner);
        layout->addWidget(daws);
    }

    auto* products = new QListView(this);
    // No Store is passed, so these rows carry no ticks and the marks can't be changed from here.
    auto* productModel = new BulkProductsModel(sheet_.products(), nullptr, products);
    products->setModel(productModel);
    products->setItemDelegate(new ProductBadgesDelegate(products));
    products->setFont(fontOfSize(font(), kCalloutSize));
    products->setSelectionMode(QAbstractItemView::NoSelection);
    products->setFocusPolicy(Qt::NoFocus);
    products->setUniformItemSizes(true);
    products->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    products->setFixedWidth(inner);
    // Comes after the model, delegate and font are set, because the row height is asked of them.
    fitList(products, productModel->rowCount());
    layout->addWidget(products);

    auto* options = new QVBoxLayout;
    options->setSpacing(6);
    for (WrappingCheck* check : {includeLinked_, forgetReceipts_}) {
        check->setFixedWidth(inner);
        options->addWidget(check);
    }
    QLabel* note = textLabel(qs(sheet_.optionsNote()), kSmallSize, this, true);
    note->setFixedWidth(inner);
    options->addWidget(note);
    if (!sheet_.optionsApply()) {
        // Off and greyed, with the reason beside them: a ticked option that does nothing misleads.
        for (WrappingCheck* check : {includeLinked_, forgetReceipts_}) {
            // Only the box changes: toggled is blocked, and the handlers that copy a box into
            // sheet_ are connected further down, so sheet_ keeps its own option values.
            const QSignalBlocker quiet(check->box());
            check->box()->setChecked(false);
            check->setEnabled(false);
            check->setToolTip(qs(sheet_.optionsNote()));
        }
    }
    layout->addLayout(options);

    // What goes with the products removed entirely, once known.
    auto* found = new QVBoxLayout;
    found->setSpacing(4);
    auto* searchingRow = new QHBoxLayout(searching_);
    searchingRow->setContentsMargins(0, 0, 0, 0);
    searchingRow->setSpacing(6);
    searchingRow->addWidget(spinner_);
    searchingRow->addWidget(textLabel(qs(sheet_.searchingText()), kSmallSize, searching_, true), 1);
    found->addWidget(searching_);
    found->addWidget(relatedToggle_);
    found->addWidget(noRelated_);
    related_->setModel(relatedModel_);
    auto* delegate = new ListedRowDelegate(related_);
    related_->setItemDelegate(delegate);
    related_->setUniformItemSizes(true);
    related_->setSelectionMode(QAbstractItemView::NoSelection);
    related_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    related_->setMouseTracking(true);
    related_->setFixedWidth(inner);
    related_->hide();
    found->addWidget(related_);
    found->addWidget(receiptsToggle_);
    found->addWidget(noReceipts_);
    receipts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    receipts_->setContentsMargins(18, 0, 0, 0);
    receipts_->setFixedWidth(inner);
    receipts_->hide();
    found->addWidget(receipts_);
    receiptsWarning_->setWordWrap(true);
    receiptsWarning_->setFixedWidth(inner);
    receiptsWarning_->hide();
    found->addWidget(receiptsWarning_);
    layout->addLayout(found);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->setSpacing(10);
    // Without autoDefault, Cancel doesn't become the default button when it gets the focus, so
    // Return stays with the trash button.
    cancel_->setAutoDefault(false);
    paintDestructive(trash_);
    trash_->setDefault(true);
    trash_->setAutoDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(trash_);
    layout->addLayout(buttons);

    connect(delegate, &LinkedRowDelegate::revealRequested, this, [this](const QString& path) {
        if (reveal_) reveal_(utf8(path));
    });
    connect(includeLinked_->box(), &QCheckBox::toggled, this, [this](bool on) {
        sheet_.setIncludeLinked(on);
        refresh();
    });
    connect(forgetReceipts_->box(), &QCheckBox::toggled, this, [this](bool on) {
        sheet_.setForgetReceipts(on);
        refresh();
    });
    connect(relatedToggle_, &DisclosureButton::openChanged, this, [this] { refresh(); });
    connect(receiptsToggle_, &DisclosureButton::openChanged, this, [this] { refresh(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The condition is checked again at the click, since the button's enabled state dates from the
    // last refresh(). The work is handed over before accept(), which closes the dialog and so
    // leads to its deletion, sheet_ included.
    connect(trash_, &QPushButton::clicked, this, [this] {
        if (!sheet_.canTrash()) return;
        sheet_.trash();
        accept();
    });

    // Without a product that goes entirely there is nothing to look up, so empty links are set
    // directly and no search is started.
    if (sheet_.wholeCount() > 0)
        runInBackground(this, sheet_.linkSearch(linkStop_.token()),
                        [this](BulkTrashSheet::Links links) { linksFound(std::move(links)); });
    else
        sheet_.setLinks({});
    refresh();
    trash_->setFocus();
}

// Only asks the search to stop; it doesn't wait here for it to end.
BulkTrashDialog::~BulkTrashDialog() {
    linkStop_.requestStop();
}

QString BulkTrashDialog::heading() const {
    return heading_->text();
}

// Not the same as the spinner showing: with both options off, refresh() hides that row while the
// links are still unknown.
bool BulkTrashDialog::isSearching() const {
    return !sheet_.linksKnown();
}

// The links go into sheet_ first, because foundItems() and refresh() read them from there.
void BulkTrashDialog::linksFound(BulkTrashSheet::Links links) {
    sheet_.setLinks(std::move(links));
    // Every item that could go, whatever the options say later; sizes come in as measured.
    std::vector<LinkedItem> items = sheet_.foundItems();
    std::vector<std::string> paths;
    // A negative size means not measured yet: of sizes 4096, -1 and 0, only the second item's path
    // is queued. The paths are copied out before the items are moved into the model.
    for (const LinkedItem& item : items)
        if (item.size < 0) paths.push_back(item.path);
    relatedModel_->setItems(std::move(items));
    // Started after setItems(), so that the rows exist when setSize() looks for a path.
    sizes_->start(std::move(paths),
                  [this](const std::string& path, std::int64_t size) { relatedModel_->setSize(path, size); });
    refresh();
}

// Safe to call repeatedly, as it derives everything from sheet_ and the two disclosure buttons;
// whoever changes one of those calls it afterwards.
void BulkTrashDialog::refresh() {
    const bool known = sheet_.linksKnown();
    const bool applies = sheet_.wholeCount() > 0;
    searching_->setVisible(!known && applies && (sheet_.includeLinked() || sheet_.forgetReceipts()));

    const std::vector<LinkedItem> items = sheet_.relatedItems();
    // Title and "none" text exclude each other: with the option on and links known, three items
    // show the toggle and zero show noRelated_. With the option off, neither appears.
    const bool showRelated = known && applies && sheet_.includeLinked();
    relatedToggle_->setText(qs(sheet_.relatedTitle()));
    relatedToggle_->setVisible(showRelated && !items.empty());
    noRelated_->setVisible(showRelated && items.empty());
    // isVisible() also requires the dialog itself to be on screen, so the constructor's call
    // leaves the list hidden.
    related_->setVisible(relatedToggle_->isVisible() && relatedToggle_->isOpen());
    if (related_->isVisible()) fitList(related_, relatedModel_->rowCount());

    const std::vector<std::string> ids = sheet_.receipts();
    const bool showReceipts = known && applies && sheet_.forgetReceipts();
    receiptsToggle_->setText(qs(sheet_.receiptsTitle()));
    receiptsToggle_->setVisible(showReceipts && !ids.empty());
    noReceipts_->setVisible(showReceipts && ids.empty());
    QStringList lines;
    for (const std::string& id : ids) lines << qs(id);
    receipts_->setText(lines.join(QLatin1Char('\n')));
    receipts_->setVisible(receiptsToggle_->isVisible() && receiptsToggle_->isOpen());
    const std::string warning = sheet_.receiptsWarning();
    receiptsWarning_->setText(qs(warning));
    // Doesn't depend on the disclosure button, so the warning is readable while the list of
    // receipts is closed.
    receiptsWarning_->setVisible(showReceipts && !warning.empty());

    trash_->setEnabled(sheet_.canTrash());
    // Last, since the height depends on everything shown or hidden above.
    fit();
}

// Showing or hiding a child only posts a layout request; activate() carries it out now, so
// adjustSize() works from the new size hint.
void BulkTrashDialog::fit() {
    if (layout()) layout()->activate();
    adjustSize();
}

}  // namespace sorvana::ui
