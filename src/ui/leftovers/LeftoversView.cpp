/*
 * Lays out a header with the scan button, a stack of pages and a footer with the sums and the
 * clean-up button. The buttons call the model, and its signals come back to updateContent,
 * updateFooter and updateConfirmation, which read the model afresh instead of relying on what a
 * signal carries. The rows take a separate path, through the list model and the delegate. The
 * constructor makes its connections first and then runs the three updates once, so a view made
 * over existing results starts in step with them.
 */
#include "ui/leftovers/LeftoversView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "state/Store.h"
#include "ui/common/Palette.h"
#include "ui/common/Placeholder.h"
#include "ui/common/Spinner.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"
#include "ui/leftovers/LeftoversDelegate.h"
#include "ui/leftovers/LeftoversListModel.h"

namespace sorvana::ui {

namespace {

// Changes one role of the label's palette, WindowText, which a QLabel uses for its text; the rest
// stays as inherited.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, secondaryText(p));
    label->setPalette(p);
    return label;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list:
// model_ has to come before list_, and pages_ before the pages that take it as parent.
LeftoversView::LeftoversView(WindowState& state, LeftoversModel& model, QWidget* parent)
    : QWidget(parent),
      state_(state),
      model_(model),
      list_(new LeftoversListModel(model_, this)),
      delegate_(new LeftoversDelegate(this)),
      scanButton_(new QPushButton(this)),
      pages_(new QStackedWidget(this)),
      scanningPage_(new QWidget(pages_)),
      fresh_(new Placeholder(
          "leaf", qs(sorvana::tr(phrase::findLeftovers)),
          qs(sorvana::tr("Sorvana confronta le ricevute degli installer con i plugin presenti su disco.",
                         "Sorvana compares the installer receipts with the plugins on disk.",
                         "Sorvana vergleicht die Belege der Installationsprogramme mit den Plug-ins auf "
                         "der Festplatte.")),
          pages_)),
      nothing_(new Placeholder(
          "checkmark.seal", qs(sorvana::tr("Niente da pulire", "Nothing to clean up", "Nichts aufzuräumen")),
          qs(sorvana::tr(phrase::noLeftoversFound)), pages_)),
      noMatch_(new Placeholder(
          "magnifyingglass",
          qs(sorvana::tr("Nessun resto corrisponde", "No matching leftovers", "Keine passenden Reste")),
          qs(sorvana::tr("Nessun gruppo ha un nome che contiene il testo cercato.",
                         "No group's name contains the search text.",
                         "Kein Gruppenname enthält den Suchtext.")),
          pages_)),
      listView_(new QListView(pages_)),
      summary_(nullptr),
      cleanUpButton_(new QPushButton(this)) {
    auto* column = new QVBoxLayout(this);
    // No margins here, so the dividers run from edge to edge; header and footer bring their own
    // 12.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(qs(sorvana::tr(phrase::leftoversAndOrphans)), this);
    title->setFont(fontOfSize(font(), kBodySize, QFont::DemiBold));
    auto* subtitle =
        secondaryLabel(qs(sorvana::tr("Ricevute di plugin non più installati e preset rimasti senza plugin.",
                                      "Receipts of plugins no longer installed, and presets left without a "
                                      "plugin.",
                                      "Belege nicht mehr installierter Plug-ins und Presets ohne Plug-in.")),
                       this);
    subtitle->setFont(fontOfSize(font(), kCaptionSize));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // The stretch gives the titles all spare width, which keeps the button at the right edge and
    // leaves the subtitle room to wrap.
    header->addLayout(titles, 1);
    scanButton_->setIcon(symbolIcon("magnifyingglass", primaryText(palette()), 14));
    header->addWidget(scanButton_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(divider(this));

    // Content.
    auto* scanningColumn = new QVBoxLayout(scanningPage_);
    scanningColumn->setSpacing(12);
    // Equal stretches above and below keep the spinner and its text in the middle of the page.
    scanningColumn->addStretch(1);
    scanningColumn->addWidget(new Spinner(20, scanningPage_), 0, Qt::AlignHCenter);
    auto* reading = secondaryLabel(
        qs(sorvana::tr("Lettura delle ricevute d'installazione… può volerci qualche decina di secondi.",
                       "Reading the installation receipts… this may take a few tens of seconds.",
                       "Die Installationsbelege werden gelesen… das kann einige Dutzend Sekunden "
                       "dauern.")),
        scanningPage_);
    reading->setAlignment(Qt::AlignHCenter);
    reading->setWordWrap(true);
    scanningColumn->addWidget(reading);
    scanningColumn->addStretch(1);

    listView_->setModel(list_);
    // The view does not take ownership of a delegate; this one lives on as a child of the widget.
    listView_->setItemDelegate(delegate_);
    listView_->setSelectionMode(QAbstractItemView::NoSelection);
    listView_->setFocusPolicy(Qt::NoFocus);
    listView_->setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt reports mouse moves only while a button is held down.
    listView_->setMouseTracking(true);
    listView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Keeps editors from opening; mouse events still reach the delegate's editorEvent, so the
    // check boxes go on working.
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(delegate_, &LeftoversDelegate::revealRequested, this,
            [this](const QString& path) { state_.reveal(utf8(path)); });

    // The casts give the braced list one element type, which the loop needs. The order is free,
    // because pages are chosen by widget and not by position.
    for (QWidget* page : {scanningPage_, static_cast<QWidget*>(fresh_), static_cast<QWidget*>(nothing_),
                          static_cast<QWidget*>(noMatch_), static_cast<QWidget*>(listView_)})
        pages_->addWidget(page);
    column->addWidget(pages_, 1);
    column->addWidget(divider(this));

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    // Has to exist before updateFooter first runs, as that writes into it without a check.
    summary_ = secondaryLabel({}, this);
    summary_->setFont(fontOfSize(font(), kCaptionSize));
    footer->addWidget(summary_);
    footer->addStretch(1);
    cleanUpButton_->setText(qs(sorvana::tr("Pulisci…", "Clean up…", "Aufräumen…")));
    footer->addWidget(cleanUpButton_);
    column->addLayout(footer);

    connect(scanButton_, &QPushButton::clicked, &model_, &LeftoversModel::scan);
    connect(cleanUpButton_, &QPushButton::clicked, &model_, &LeftoversModel::askCleanUp);
    connect(&model_, &LeftoversModel::contentChanged, this, &LeftoversView::updateContent);
    // A finished scan sends contentChanged as well, so the page is worked out twice; choosing the
    // same page again changes nothing.
    connect(&model_, &LeftoversModel::groupsChanged, this, &LeftoversView::updateContent);
    // These two signals share one pointer type because neither has arguments. sizeMeasured carries
    // a path, so it needs its own connection.
    for (auto signal : {&LeftoversModel::ticksChanged, &LeftoversModel::groupsChanged})
        connect(&model_, signal, this, &LeftoversView::updateFooter);
    connect(&model_, &LeftoversModel::sizeMeasured, this, &LeftoversView::updateFooter);
    connect(&model_, &LeftoversModel::confirmChanged, this, &LeftoversView::updateConfirmation);
    // The search field filters the groups here, as it filters the table elsewhere.
    connect(&state_, &WindowState::searchChanged, this, [this] { model_.setFilter(state_.search()); });
    // The search text may be older than this view, so it is applied before the page is chosen. If
    // it is unchanged the model sends no signal, and the explicit updates below do the work.
    model_.setFilter(state_.search());
    updateContent();
    updateFooter();
    // A window made anew over an open question shows it again.
    updateConfirmation();
}

LeftoversView::~LeftoversView() = default;

QWidget* LeftoversView::currentContent() const {
    return pages_->currentWidget();
}

// Besides the page this sets the scan button, whose state can differ from the content: while the
// Store scans, the groups may stay in view with the button disabled.
void LeftoversView::updateContent() {
    switch (model_.content()) {
        case LeftoversModel::Content::scanning:
            pages_->setCurrentWidget(scanningPage_);
            break;
        case LeftoversModel::Content::fresh:
            pages_->setCurrentWidget(fresh_);
            break;
        case LeftoversModel::Content::nothing:
            pages_->setCurrentWidget(nothing_);
            break;
        case LeftoversModel::Content::noMatch:
            pages_->setCurrentWidget(noMatch_);
            break;
        case LeftoversModel::Content::groups:
            pages_->setCurrentWidget(listView_);
            break;
    }
    scanButton_->setText(qs(model_.scanButtonText()));
    scanButton_->setEnabled(model_.canScan());
}

void LeftoversView::updateFooter() {
    const std::string summary = model_.summary();
    summary_->setText(qs(summary));
    // Before the first scan the summary is empty and the label is hidden; the footer's stretch
    // still holds the button at the right.
    summary_->setVisible(!summary.empty());
    const bool enabled = model_.canCleanUp();
    cleanUpButton_->setEnabled(enabled);
    // A destructive button reads red while it can be pressed.
    const QColor tint = enabled ? namedColor("red") : tertiaryText(palette());
    QPalette p = cleanUpButton_->palette();
    // This form of setColor covers the disabled state too, so the button would not turn grey by
    // itself; that is why the tint is picked by hand above.
    p.setColor(QPalette::ButtonText, tint);
    cleanUpButton_->setPalette(p);
    // The icon is drawn in a fixed colour and does not follow the palette, so it is made again
    // with the same tint as the text.
    cleanUpButton_->setIcon(symbolIcon("trash", tint, 14));
}

// Brings the alert in line with the model's confirm(): opens one when a question is pending,
// closes it when the question is withdrawn, as happens when a new scan's result arrives.
void LeftoversView::updateConfirmation() {
    if (!model_.confirm()) {
        // Its answer, a cancel, changes nothing more.
        if (box_) box_->reject();
        return;
    }
    // One alert at a time; a repeated call while it is open leaves it alone.
    if (box_) return;
    // The wording and sums are taken once, on opening. A size measured later reaches the footer
    // but not the open alert.
    const LeftoversModel::Confirmation c = model_.confirmation();
    box_ = openAlert(this, qs(c.title), qs(c.message), qs(c.confirm), qs(c.cancel), true,
                     [this](bool confirmed) {
                         // Cleared before the answer, because answer() signals confirmChanged and
                         // so leads straight back into updateConfirmation, which would otherwise
                         // reject an alert that has already been answered.
                         box_ = nullptr;
                         model_.answer(confirmed);
                     });
}

}  // namespace sorvana::ui
