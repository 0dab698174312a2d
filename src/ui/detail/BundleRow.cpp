/*
 * Draws one bundle of a product as a row and reports what the user does with it. bundlePills()
 * turns the bundle's state into coloured texts, and the small widgets above the row measure and
 * paint themselves with the same size functions, so layout, drawing and tooltips agree. The row
 * changes nothing outside itself: its tick and its button become the signals toggled and
 * revealRequested, and setOn() brings an outside state back in without a signal.
 */
#include "ui/detail/BundleRow.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "state/SidebarEntries.h"
#include "ui/common/Badges.h"
#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/TabularText.h"
#include "ui/common/Text.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/ProductDetailModel.h"

namespace sorvana::ui {

namespace {

constexpr int kBadgeBox = 44;
constexpr qreal kPillGap = 5;

// "secondary" is no fixed colour: it is looked up in the palette at each paint, so it follows a
// change of theme, while the other names go to namedColor().
QColor pillColor(const std::string& name, const QPalette& palette) {
    return name == "secondary" ? secondaryText(palette) : namedColor(name);
}

// The format's badge at the leading edge of a fixed box, so that the names of all rows line up.
class BadgeBox : public QWidget {
public:
    BadgeBox(PluginFormat format, bool dimmed, QWidget* parent)
        : QWidget(parent), format_(format), dimmed_(dimmed) {
        // The width is the same for each format, but the height is the badge's own, rounded up so
        // that no fraction of a pixel is cut off.
        setFixedSize(kBadgeBox, static_cast<int>(std::ceil(formatBadgeSize(format, font()).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintFormatBadge(p, QPointF(0, 0), format_, dimmed_, font(), palette());
    }

private:
    PluginFormat format_;
    bool dimmed_;
};

// The pills in their order, going on to another line when the column is too narrow for all.
class PillRow : public QWidget {
public:
    PillRow(std::vector<BundlePill> pills, QWidget* parent) : QWidget(parent), pills_(std::move(pills)) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The number of lines, and with it the height, depends on the width the row is given, so
        // the layout has to ask heightForWidth().
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return static_cast<int>(std::ceil(place(width).second)); }
    QSize sizeHint() const override {
        // The preferred width puts all pills on one line with gaps only between them: widths of
        // 40, 50 and 30 give 40 + 5 + 50 + 5 + 30 = 130. The height is then taken at Qt's largest
        // width, where nothing wraps.
        qreal width = 0;
        for (const BundlePill& pill : pills_)
            width += (width > 0 ? kPillGap : 0) + pillSize(pill.text, font()).width();
        return {static_cast<int>(std::ceil(width)), heightForWidth(QWIDGETSIZE_MAX)};
    }
    QSize minimumSizeHint() const override {
        // A pill is never split, so the widest one sets the least width; the height is the one the
        // pills need when wrapped at that width.
        qreal widest = 0;
        for (const BundlePill& pill : pills_) widest = std::max(widest, pillSize(pill.text, font()).width());
        return {static_cast<int>(std::ceil(widest)), heightForWidth(static_cast<int>(std::ceil(widest)))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The same place() call serves painting, measuring and tooltips, so a pill's help answers
        // where the pill is drawn.
        const std::vector<QPointF> at = place(width()).first;
        for (std::size_t i = 0; i < pills_.size(); ++i)
            paintPill(p, at[i], pills_[i].text, pillColor(pills_[i].color, palette()), font());
    }

private:
    static constexpr qreal kLineGap = 4;
    // Where each pill goes at this width, and the height they take.
    std::pair<std::vector<QPointF>, qreal> place(int width) const {
        std::vector<QPointF> at;
        qreal x = 0, y = 0, line = 0;
        for (const BundlePill& pill : pills_) {
            const QSizeF size = pillSize(pill.text, font());
            // x already counts the gap after the previous pill. At width 100, pills of 60, 30 and
            // 40 go to x 0 and 65; the third would run from 100 to 140, so it starts a new line.
            // The test for x > 0 lets a pill wider than the row stay first on its line instead of
            // leaving an empty line above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + kLineGap;
                line = 0;
            }
            at.emplace_back(x, y);
            x += size.width() + kPillGap;
            line = std::max(line, size.height());
        }
        // y is the top of the last line, so its height is still to be added; without pills the
        // result is 0.
        return {at, y + line};
    }

    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return QWidget::event(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const std::vector<QPointF> at = place(width()).first;
        for (std::size_t i = 0; i < pills_.size(); ++i) {
            if (pills_[i].help.empty()) continue;
            const QRectF box(at[i], pillSize(pills_[i].text, font()));
            // The target is a little larger than the pill. Sideways, 2 + 2 stays under the gap of
            // 5, so neighbours don't overlap; between lines, 3 + 3 exceeds the gap of 4, and there
            // the earlier pill with a help text wins.
            if (box.adjusted(-2, -3, 2, 3).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), qs(pills_[i].help), this, box.toRect());
                return true;
            }
        }
        QToolTip::hideText();
        // Off the pills, or on one without help, the ignored event goes on to the parent widget.
        e->ignore();
        return true;
    }

    std::vector<BundlePill> pills_;
};

// Digits of equal width, at the trailing edge.
class TabularLabel : public QWidget {
public:
    TabularLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        // The font is set before the text is measured, as the fixed size below is computed from it
        // once and the text doesn't change later.
        setFont(fontOfSize(font(), kCalloutSize));
        setFixedSize(static_cast<int>(std::ceil(tabularWidth(text_, font()))) + 1,
                     QFontMetrics(font()).height());
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(secondaryText(palette()));
        paintTabular(p, QRectF(rect()), text_, font());
    }

private:
    QString text_;
};

}  // namespace

// The first two pills, state and scope, are always there; the others appear only when they apply.
// The order of the pushes is the order on screen. An enabled bundle of the system scope with
// version 1.2 and nothing else to tell gives a green, an indigo and a secondary "v1.2".
std::vector<BundlePill> bundlePills(const PluginBundle& b) {
    std::vector<BundlePill> pills;
    if (b.isDisabled)
        pills.push_back({tr(phrase::disabled), "gray"});
    else
        pills.push_back({tr(phrase::active), "green"});
    pills.push_back({PluginScopes::title(b.scope), b.scope == PluginScope::system ? "indigo" : "teal"});
    if (b.version && !b.version->empty()) pills.push_back({"v" + *b.version, "secondary"});
    using Case = SidebarItem::Case;
    // Only the Intel-only case carries a help text; for other architectures it stays empty, which
    // PillRow takes as no tooltip.
    if (!b.archs.empty())
        pills.push_back({b.archLabel(), b.isIntelOnly() ? "orange" : "secondary",
                         b.isIntelOnly() ? SidebarEntries::help(Case::intelOnly) : std::string()});
    if (b.isDamaged) {
        // The specific reason comes first in the tooltip, with the general help on the next line;
        // without a reason the help stands alone.
        const std::string reason = damageText(b);
        const std::string help = SidebarEntries::help(Case::damaged);
        pills.push_back({tr("Danneggiato", "Damaged", "Beschädigt"), "red",
                         reason.empty() ? help : reason + "\n" + help});
    }
    if (b.isQuarantined)
        pills.push_back({tr(phrase::quarantined), "orange", SidebarEntries::help(Case::quarantined)});
    if (b.isArmUnsigned)
        pills.push_back({tr("Non si carica su Apple Silicon", "Won't load on Apple Silicon",
                            "Wird auf Apple Silicon nicht geladen"),
                         "red", SidebarEntries::help(Case::armUnsigned)});
    return pills;
}

BundleRow::BundleRow(const PluginBundle& bundle, bool on, QWidget* parent)
    : QWidget(parent),
      bundle_(bundle),
      tick_(new TickBox({}, this)),
      name_(new QLabel(this)),
      folder_(new ElidedLabel({}, Qt::ElideLeft, this)),
      size_(new TabularLabel(qs(formatBytes(bundle.size)), this)),
      reveal_(new RevealButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    // Set before the signal is connected below, so building a row never reports a toggle.
    tick_->setChecked(on);
    // The tick has no text of its own, so assistive technology gets the file name.
    tick_->setAccessibleName(qs(platform::path::lastComponent(bundle.url)));
    auto* badge = new BadgeBox(bundle.format, bundle.isDisabled, this);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->setContentsMargins(0, 0, 0, 0);
    name_->setText(qs(platform::path::lastComponent(bundle.url)));
    name_->setFont(fontOfSize(font(), kBodySize, QFont::Medium));
    // With an ignored width, a long file name can't force the column wider.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Cut at the front: the end of a folder is what tells two copies of a plug-in apart.
    folder_->setFullText(qs(platform::shownPath(platform::path::parent(bundle.url))));
    // The tooltip gives the folder as it stands in the bundle's path, where the label has the form
    // shownPath() makes of it.
    folder_->setHelp(qs(std::string(platform::path::parent(bundle.url))));
    folder_->setFont(fontOfSize(font(), kSmallSize));
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = folder_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText(palette()));
    folder_->setPalette(secondary);
    lines->addWidget(name_);
    lines->addWidget(folder_);
    lines->addWidget(new PillRow(bundlePills(bundle), this));
    if (const std::string reason = damageText(bundle); !reason.empty()) {
        // Which file is at fault, in plain sight: the pill's help tag says what to do.
        auto* damage = new QLabel(qs(reason), this);
        damage->setObjectName(QStringLiteral("damageReason"));
        damage->setWordWrap(true);
        damage->setFont(fontOfSize(font(), kSmallSize));
        damage->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette red = damage->palette();
        red.setColor(QPalette::WindowText, namedColor("red"));
        damage->setPalette(red);
        lines->addWidget(damage);
    }

    // The box, the badge, the size and the button sit on the first line's centre.
    const int firstLine = QFontMetrics(name_->font()).height();
    const auto onFirstLine = [firstLine](QWidget* w) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, std::max(0, (firstLine - w->sizeHint().height()) / 2), 0, 0);
        column->setSpacing(0);
        column->addWidget(w);
        // Wrapped pills or a damage text make the row taller; the stretch takes that extra height,
        // so the widget stays near the top.
        column->addStretch(1);
        return column;
    };
    layout->addLayout(onFirstLine(tick_));
    layout->addLayout(onFirstLine(badge));
    layout->addLayout(lines, 1);
    // The text takes the flexible space; the layout's spacing keeps it 10 points from the size.
    layout->addLayout(onFirstLine(size_));
    layout->addLayout(onFirstLine(reveal_));

    connect(tick_, &QAbstractButton::toggled, this, &BundleRow::toggled);
    // Reads the row's own copy of the bundle, as the constructor's argument may be gone by the
    // time of a click.
    connect(reveal_, &QToolButton::clicked, this, [this] { emit revealRequested(qs(bundle_.url)); });
}

QString BundleRow::fileName() const {
    return name_->text();
}

QString BundleRow::folder() const {
    return folder_->fullText();
}

QString BundleRow::sizeText() const {
    // The header knows size_ only as a QWidget, because TabularLabel is local to this source file.
    // The cast holds as long as the constructor creates it as a TabularLabel.
    return static_cast<TabularLabel*>(size_)->text();
}

void BundleRow::setOn(bool on) {
    // The tick's toggled signal is passed on as the row's; blocked here, a refresh from outside is
    // not reported back as a user's choice. The box still repaints.
    const QSignalBlocker block(tick_);
    tick_->setChecked(on);
}

void BundleRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(primaryText(palette()), 0.04));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace sorvana::ui
