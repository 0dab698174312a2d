/*
 * Shows one of four pages (leftovers, missing plugins, the scanning notice or the product table)
 * and keeps the choice in step with WindowState and the Store. Their signals lead to update, which
 * picks the page, shows or hides the unlock banner and ends in showEmptyTable; a change of rows
 * goes straight to showEmptyTable, which swaps the table for a placeholder and back. The pages are
 * built once and kept, while the placeholder is created and deleted as needed.
 */
#include "ui/window/ContentColumn.h"

#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "l10n/L10n.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/common/Palette.h"
#include "ui/common/Placeholder.h"
#include "ui/common/Spinner.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"
#include "ui/leftovers/LeftoversView.h"
#include "ui/missing/MissingView.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/Commands.h"
#include "ui/window/EmptyTable.h"
#include "ui/window/UnlockBanner.h"

namespace sorvana::ui {

namespace {

// The equal stretches above and below keep the spinner and its text in the middle of the page's
// height.
QWidget* scanningPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new Spinner(20, page), 0, Qt::AlignHCenter);
    auto* text = new QLabel(qs(scanningText()), page);
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, secondaryText(p));
    text->setPalette(p);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

}  // namespace

// Members are initialised in the order of their declaration in the class, not of this list, so
// tablePage_ has to be declared before the banner, divider, table and mark bar that take it as
// parent.
ContentColumn::ContentColumn(WindowState& state, LeftoversModel& leftovers, QWidget* parent)
    : QWidget(parent),
      state_(state),
      pages_(new QStackedLayout(this)),
      leftovers_(new LeftoversView(state, leftovers, this)),
      missing_(new MissingView(state, this)),
      scanning_(scanningPage(this)),
      tablePage_(new QWidget(this)),
      banner_(new UnlockBanner(tablePage_)),
      bannerLine_(divider(tablePage_)),
      table_(new ProductTableView(state, tablePage_)),
      tableOrEmpty_(new QStackedLayout),
      markBar_(new MarkBarView(state, tablePage_)) {
    setMinimumWidth(520);
    auto* column = new QVBoxLayout(tablePage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner_);
    column->addWidget(bannerLine_);
    tableOrEmpty_->addWidget(table_);
    // tableOrEmpty_ was created without a parent and gets one here. The stretch of 1 gives it the
    // height that the banner and mark bar leave.
    column->addLayout(tableOrEmpty_, 1);
    column->addWidget(divider(tablePage_));
    column->addWidget(markBar_);
    pages_->addWidget(leftovers_);
    pages_->addWidget(missing_);
    pages_->addWidget(scanning_);
    pages_->addWidget(tablePage_);

    Store& store = state.store();
    // The braced list compiles because these signals share one member-pointer type; a signal with
    // other parameters needs its own connect.
    for (auto signal : {&Store::productsChanged, &Store::isScanningChanged, &Store::systemUnlockedChanged,
                        &Store::hasSystemPluginsChanged})
        connect(&store, signal, this, &ContentColumn::update);
    connect(&state_, &WindowState::entryChanged, this, &ContentColumn::update);
    connect(&state_, &WindowState::rowsChanged, this, &ContentColumn::showEmptyTable);
    // Sets the first state, since the signals report later changes. This is the class's own
    // update, which hides the repaint request of the same name in QWidget.
    update();
}

QWidget* ContentColumn::currentPage() const {
    return pages_->currentWidget();
}

void ContentColumn::update() {
    switch (state_.content()) {
        case WindowState::Content::leftovers:
            pages_->setCurrentWidget(leftovers_);
            break;
        case WindowState::Content::missingPlugins:
            pages_->setCurrentWidget(missing_);
            break;
        case WindowState::Content::scanning:
            pages_->setCurrentWidget(scanning_);
            break;
        case WindowState::Content::table:
            pages_->setCurrentWidget(tablePage_);
            break;
    }
    const bool banner = state_.showsUnlockBanner();
    banner_->setVisible(banner);
    bannerLine_->setVisible(banner);
    showEmptyTable();
}

void ContentColumn::showEmptyTable() {
    const std::optional<EmptyTable> empty = ui::emptyTable(state_);
    if (!empty) {
        tableOrEmpty_->setCurrentWidget(table_);
        // The table is made current before the placeholder goes, and exchange clears empty_ so
        // that no dangling pointer is left. Deleting null does nothing, so this also works when
        // there was no placeholder.
        delete std::exchange(empty_, nullptr);
        return;
    }
    // Several signals lead here, so the placeholder is rebuilt when its title or text differs and
    // otherwise reused.
    if (!empty_ || empty_->title() != qs(empty->title) || empty_->text() != qs(empty->text)) {
        delete empty_;
        empty_ = new Placeholder(empty->symbol, qs(empty->title), qs(empty->text), tablePage_);
        tableOrEmpty_->addWidget(empty_);
    }
    tableOrEmpty_->setCurrentWidget(empty_);
}

}  // namespace sorvana::ui
