/*
 * Builds the small widgets and dialogs that views put together. The factory functions return
 * objects owned by the parent they are given and set colours through the palette, while the
 * classes paint or arrange themselves. openAlert combines several of these pieces: it reorders the
 * buttons through a proxy style, reddens the confirming one and reports the answer through a
 * callback after it has returned.
 */
#include "ui/common/Widgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <cmath>

#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/TabularText.h"

namespace sorvana::ui {

namespace {

// Forwards a click on the text to its box, as a Mac check box's title does.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the text is ignored, so a press can be called off by dragging away.
        // toggle() emits toggled but not clicked, so code that must notice clicks on the text has
        // to listen to toggled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            box_->isEnabled())
            box_->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

// The box drawn as the table's tick box is, whatever the style would draw.
class DrawnCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override {
        // Leaves one pixel around the drawn box on each side. The same size is the minimum, so a
        // tight layout cannot clip it.
        const int side = static_cast<int>(kCheckBoxSize) + 2;
        return {side, side};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!isEnabled()) p.setOpacity(0.45);
        const QRectF box((width() - kCheckBoxSize) / 2.0, (height() - kCheckBoxSize) / 2.0, kCheckBoxSize,
                         kCheckBoxSize);
        paintCheckBox(p, box, isChecked(), palette());
    }
    // Reaches 4 pixels beyond the widget, so a press that slides slightly off before the release
    // still counts.
    bool hitButton(const QPoint& pos) const override { return rect().adjusted(-4, -4, 4, 4).contains(pos); }
};

}  // namespace

QLabel* textLabel(const QString& text, int pixels, QWidget* parent, bool secondary, QFont::Weight weight) {
    auto* label = new QLabel(text, parent);
    // Reads the parent's font, so `parent` must not be null here.
    label->setFont(fontOfSize(parent->font(), pixels, weight));
    label->setWordWrap(true);
    // Markup in the text is shown as typed and not interpreted.
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, secondaryText(p));
        label->setPalette(p);
    }
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame line is drawn in the WindowText colour, which is why that role is the one
    // changed below.
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, withAlpha(primaryText(p), 0.12));
    line->setPalette(p);
    return line;
}

QPushButton* destructiveButton(const QString& text, bool icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    const QColor red = namedColor("red");
    QPalette p = button->palette();
    // The Disabled group is left alone, so a disabled button keeps its usual dimmed text instead
    // of staying red.
    p.setColor(QPalette::Active, QPalette::ButtonText, red);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, red);
    button->setPalette(p);
    if (icon) {
        QIcon trash;
        // Both states get a pixmap of their own; without the second, the style would derive a
        // disabled look from the red one.
        trash.addPixmap(symbolPixmap("trash", 14, red, button->devicePixelRatioF()), QIcon::Normal);
        trash.addPixmap(symbolPixmap("trash", 14, withAlpha(red, 0.4), button->devicePixelRatioF()),
                        QIcon::Disabled);
        button->setIcon(trash);
        button->setIconSize(QSize(14, 14));
    }
    return button;
}

void setButtonEnabled(QAbstractButton* button, const QString& text, bool enabled) {
    button->setText(text);
    button->setEnabled(enabled);
}

namespace {

class MacButtonOrder : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonLayout) return QDialogButtonBox::MacLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

void useMacButtonOrder(QWidget* buttonBox) {
    auto* style = new MacButtonOrder;
    // setStyle does not take ownership, so the style is made a child of the box and goes away with
    // it.
    style->setParent(buttonBox);
    buttonBox->setStyle(style);
}

void paintDestructive(QPushButton* button) {
    const QColor red = namedColor("red");
    QPalette p = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::ButtonText, red);
    button->setPalette(p);
}

QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message, const QString& confirm,
                       const QString& cancel, bool destructive, std::function<void(bool confirmed)> answered,
                       const QString& details) {
    auto* box = new QMessageBox(parent);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QStringLiteral("Sorvana"));
    box->setText(title);
    box->setInformativeText(message);
    // The title of an alert is bold on the Mac.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setFont(fontOfSize(label->font(), kBodySize, QFont::DemiBold));
    // The Mac puts a destructive role at the far left, apart from Cancel: the confirming button is
    // an accepting one drawn red, so that it stays at the right.
    QPushButton* yes = box->addButton(confirm, QMessageBox::AcceptRole);
    if (destructive) paintDestructive(yes);
    QPushButton* no = box->addButton(cancel, QMessageBox::RejectRole);
    if (!details.isEmpty()) box->setDetailedText(details);
    if (auto* buttons = box->findChild<QDialogButtonBox*>()) useMacButtonOrder(buttons);
    // Return cancels a destructive alert and confirms any other.
    box->setDefaultButton(destructive ? no : yes);
    box->setEscapeButton(no);
    // Closing by Escape counts as the cancel button and so reports false. deleteLater waits for
    // the event loop, which keeps the box valid while the clicked button is read and the callback
    // runs; an empty callback is allowed.
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, answered = std::move(answered)] {
        box->deleteLater();
        if (answered) answered(box->clickedButton() == yes);
    });
    // Returns at once, without waiting for the answer; the pointer handed back is good until the
    // alert has closed.
    box->open();
    return box;
}

TabularLabel::TabularLabel(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), text_(text) {
    setFont(font);
}

void TabularLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The size hint depends on the text, so the layout has to ask again; a repaint alone would
    // leave the old width.
    updateGeometry();
    update();
}

QSize TabularLabel::sizeHint() const {
    // Rounded up with a pixel to spare, 30.2 becoming 32, so that paintTabular does not cut the
    // text at its natural size.
    return {int(std::ceil(tabularWidth(text_, font()))) + 1, fontMetrics().height()};
}

void TabularLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(primaryText(palette()));
    paintTabular(p, QRectF(rect()), text_, font());
}

WrappingCheck::WrappingCheck(const QString& text, bool checked, QWidget* parent)
    : QWidget(parent), box_(new DrawnCheckBox(this)), label_(nullptr) {
    // Made after the box, whose pointer it keeps for passing on clicks.
    label_ = new ClickableLabel(text, box_, this);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    box_->setChecked(checked);
    // The box has no text of its own, so assistive tools would otherwise find it nameless.
    box_->setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(box_, 0, Qt::AlignTop);
    layout->addWidget(label_, 1, Qt::AlignTop);
}

DisclosureButton::DisclosureButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setArrowType(Qt::RightArrow);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(9, 9));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        // The state changes before the signal goes out, so a slot that calls isOpen() gets the
        // same value as the argument.
        open_ = !open_;
        setArrowType(open_ ? Qt::DownArrow : Qt::RightArrow);
        emit openChanged(open_);
    });
}

}  // namespace sorvana::ui
