/*
 * Builds the modal sheet that lists what an action did. The constructor asks reportContent for the
 * finished texts, symbols and colour names, lays them out from top to bottom and wires the button
 * to close the dialog; entry makes one row per line. Nothing is updated later, so a new report
 * needs a new sheet. The accessors hand back what was put on show, read from the labels or from
 * the texts gathered while the rows were made.
 */
#include "ui/window/ReportSheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/window/ReportContent.h"

namespace sorvana::ui {

namespace {

// The new row belongs to `parent`, whose palette, font and pixel ratio it takes. A failure is red
// in both symbol and text and gets its reason below; other kinds use the primary ink with a paler
// symbol.
QWidget* entry(const ReportLine& line, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const bool failed = line.kind == ReportLine::Kind::failed;
    const QColor ink = failed ? namedColor("red") : primaryText(parent->palette());
    auto* icon = new QLabel(row);
    icon->setPixmap(symbolPixmap(line.symbol, 13, failed ? ink : secondaryText(parent->palette()),
                                 parent->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* text = new QLabel(qs(line.text), row);
    text->setFont(fontOfSize(parent->font(), kCalloutSize));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, ink);
    text->setPalette(pal);
    texts->addWidget(text);
    if (failed) {
        auto* reason = new QLabel(qs(line.reason), row);
        reason->setFont(fontOfSize(parent->font(), kSmallSize));
        reason->setWordWrap(true);
        reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette rp = reason->palette();
        rp.setColor(QPalette::WindowText, secondaryText(parent->palette()));
        reason->setPalette(rp);
        texts->addWidget(reason);
    }
    // The stretch gives the texts all the width the symbol leaves, which is what their wrapping
    // works against.
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

ReportSheet::ReportSheet(const OpReport& report, QWidget* parent, const std::vector<std::string>& runningDAWs)
    : QDialog(parent, Qt::Sheet), id_(report.id), heading_(new QLabel(this)) {
    const ReportContent content = reportContent(report, runningDAWs);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Sorvana"));
    // The list's height below is worked out from this width, so the two figures of 540 must change
    // together.
    setFixedWidth(540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    const QColor color = namedColor(content.headingColor);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap(content.headingSymbol, 18, color, devicePixelRatioF()));
    heading_->setText(qs(content.heading));
    heading_->setFont(fontOfSize(font(), 15, QFont::DemiBold));
    QPalette hp = heading_->palette();
    hp.setColor(QPalette::WindowText, color);
    heading_->setPalette(hp);
    head->addWidget(icon);
    head->addWidget(heading_, 1);
    layout->addLayout(head);

    // Made without a parent, since setWidget hands it to the scroll area, which then deletes it.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(5);
    for (const ReportLine& line : content.lines) {
        listLayout->addWidget(entry(line, list));
        // Keeps the text alone; a failure's reason is on screen but not in lines().
        lines_ << qs(line.text);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->adjustSize();
    // As tall as the list, up to 320; beyond that it scrolls.
    const int listWidth = 540 - 2 * 20;
    // Wrapped labels grow taller as they get narrower, so the height is asked for at 540 - 40 =
    // 500 wide. A list needing 180 gets 180, one needing 900 gets 320 and scrolls.
    const int listHeight =
        listLayout->hasHeightForWidth() ? listLayout->heightForWidth(listWidth) : list->sizeHint().height();
    scroll->setFixedHeight(std::min(320, listHeight));
    scroll->setVisible(!content.lines.empty());
    layout->addWidget(scroll);

    auto* note = new QLabel(qs(content.footnote), this);
    note->setWordWrap(true);
    note->setFont(fontOfSize(font(), kSmallSize));
    QPalette np = note->palette();
    np.setColor(QPalette::WindowText, secondaryText(palette()));
    note->setPalette(np);
    // The label exists even when hidden, so footnote() can return an empty text.
    note->setVisible(!content.footnote.empty());
    layout->addWidget(note);
    footnote_ = note;

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(qs(content.button), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    ok->setFocus();
}

QString ReportSheet::heading() const {
    return heading_->text();
}

QString ReportSheet::footnote() const {
    return footnote_->text();
}

QStringList ReportSheet::lines() const {
    return lines_;
}

}  // namespace sorvana::ui
