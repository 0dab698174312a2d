/*
 * Builds the detail page of one product: a scrolling column with header, bundle rows, projects and
 * related files, above a fixed bar of actions. Clicks and ticks go to the ProductDetailModel; its
 * signals call the refresh methods, which read the model again and update or rebuild widgets. The
 * constructor creates all sections before it connects signals and loads the model, because the
 * refresh methods use widgets of several sections without checking for null. Moving to the Trash
 * takes a detour through an alert that follows the model's confirmTrash state.
 */
#include "ui/detail/ProductDetail.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "state/SidebarEntries.h"
#include "state/Store.h"
#include "ui/common/Badges.h"
#include "ui/common/DAWWarning.h"
#include "ui/common/Palette.h"
#include "ui/common/Quarantine.h"
#include "ui/common/Spinner.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/UsageWarning.h"
#include "ui/common/Widgets.h"
#include "ui/detail/BundleRow.h"
#include "ui/detail/DetailControls.h"
#include "ui/detail/ProjectsList.h"
#include "ui/detail/RelatedList.h"
#include "ui/detail/SectionTitle.h"

namespace sorvana::ui {

namespace {

constexpr int kTitle2Size = 17;

// Font and colour are taken from the parent, which therefore must not be null.
QLabel* secondaryLabel(const QString& text, int size, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setFont(fontOfSize(parent->font(), size, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, secondaryText(parent->palette()));
    label->setPalette(p);
    return label;
}

// The product's formats, one badge each, a disabled format faded; then, when its formats carry
// different versions, a pill that says so.
class FormatBadgesView : public QWidget {
public:
    // Measures once and fixes the size; the view keeps its own copy of the product, and a changed
    // product gets a new view through makeHeader(). Badges 90 wide with a pill of 60 give 90 + 8 +
    // 60 + 1 = 159, the last pixel being slack; the height is that of the tallest part.
    FormatBadgesView(PluginProduct product, QWidget* parent) : QWidget(parent), product_(std::move(product)) {
        qreal height = 0;
        for (PluginFormat f : product_.formats())
            height = std::max(height, formatBadgeSize(f, font()).height());
        badgesWidth_ = formatBadgesWidth(product_, font());
        qreal width = badgesWidth_;
        if (product_.hasMixedVersions()) {
            const QSizeF pill = pillSize(mixedVersions(), font());
            width += kPillGap + pill.width();
            height = std::max(height, pill.height());
        }
        setFixedSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintFormatBadges(p, QRectF(0, 0, badgesWidth_ + 1, height()), product_, font(), palette());
        if (product_.hasMixedVersions()) {
            // The same measure as in the constructor, so the pill ends inside the fixed width; it
            // is centred against the height of the view.
            const QSizeF pill = pillSize(mixedVersions(), font());
            paintPill(p, QPointF(badgesWidth_ + kPillGap, (height() - pill.height()) / 2), mixedVersions(),
                      namedColor("orange"), font());
        }
    }

    bool event(QEvent* e) override {
        // Without mixed versions no pill is drawn, so the event takes the usual way.
        if (e->type() != QEvent::ToolTip || !product_.hasMixedVersions()) return QWidget::event(e);
        auto* help = static_cast<QHelpEvent*>(e);
        // The pill is the last thing in the view, so everything from its left edge on counts as
        // the pill. Over the badges, an open tooltip is hidden and the ignored event goes on to
        // the parent.
        if (help->pos().x() >= badgesWidth_ + kPillGap) {
            QToolTip::showText(help->globalPos(), qs(SidebarEntries::help(SidebarItem::Case::mixedVersions)),
                               this);
            return true;
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }

private:
    static constexpr qreal kPillGap = 8;
    // Inside a QWidget class a bare tr() would find QObject's, so the program's own function is
    // named in full here and in the methods below.
    static std::string mixedVersions() { return sorvana::tr(phrase::mixedVersions); }
    qreal badgesWidth_ = 0;

private:
    PluginProduct product_;
};

}  // namespace

// Takes over the model. The reveal function may be empty; it is tested before each call.
ProductDetail::ProductDetail(std::unique_ptr<ProductDetailModel> model, Reveal reveal, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), reveal_(std::move(reveal)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content is always as wide as the viewport and there is no horizontal bar, so long texts
    // have to wrap or be shortened rather than scroll sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    // Qt sums the minimum heights of the wrapped texts and pill rows as if each were at its
    // narrowest, and the scroll area would keep that much room under the last line. An explicit
    // minimum leaves it to the height the column needs at its real width.
    content->setMinimumHeight(1);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(22);
    // The header and the bundles are kept in members because refreshProduct() later swaps them for
    // new ones in the same place of the column.
    header_ = makeHeader();
    column_->addWidget(header_);
    bundles_ = makeBundles();
    column_->addWidget(bundles_);
    column_->addWidget(makeProjects());
    column_->addWidget(makeRelated());
    column_->addStretch(1);
    scroll_->setWidget(content);

    outer->addWidget(scroll_, 1);
    outer->addWidget(divider(this));
    outer->addWidget(makeActionBar());

    ProductDetailModel* m = model_.get();
    // Slots run in the order they were connected: on productChanged, refreshProduct() has put in
    // the new release button before refreshActions(), connected further down, sets its state.
    connect(m, &ProductDetailModel::productChanged, this, &ProductDetail::refreshProduct);
    connect(m, &ProductDetailModel::bundleTicksChanged, this, &ProductDetail::refreshBundleTicks);
    connect(m, &ProductDetailModel::linkedChanged, this, &ProductDetail::refreshRelated);
    connect(m, &ProductDetailModel::forgetReceiptsChanged, this, &ProductDetail::refreshRelated);
    for (auto signal : {&ProductDetailModel::bundleTicksChanged, &ProductDetailModel::linkedTicksChanged,
                        &ProductDetailModel::linkedChanged, &ProductDetailModel::productChanged})
        connect(m, signal, this, &ProductDetail::refreshActions);
    connect(m, &ProductDetailModel::linkedSizeChanged, this, &ProductDetail::refreshActions);
    connect(m, &ProductDetailModel::confirmTrashChanged, this, &ProductDetail::showConfirmation);
    // This one comes from the Store rather than the model, as the running DAWs don't depend on the
    // product.
    connect(&m->store(), &Store::runningDAWsChanged, this, &ProductDetail::refreshDAWs);
    connect(m, &ProductDetailModel::projectsChanged, this, &ProductDetail::refreshProjects);

    refreshDAWs();
    // Called after the connections, so that no signal sent during loading is missed. The refreshes
    // that follow bring the widgets to the model's state whether or not load() signalled anything.
    m->load();
    refreshBundleTicks();
    refreshRelated();
    refreshActions();
    refreshProjects();
}

ProductDetail::~ProductDetail() {
    // The views read the model until they are gone.
    if (alert_) alert_->disconnect(this);
    // Members such as model_ are destroyed before the QWidget base deletes its children, so
    // without this loop the views would outlive the model they read. Only direct children are
    // listed: deeper widgets go with their parents, and a list that held them too would delete
    // them twice.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

QString ProductDetail::title() const {
    return name_->text();
}

// Collects the labels that makeHeader() marks with the object name: vendor, kind and size. The
// dots between them on screen are unmarked labels, so the separator is added here. A new part of
// the subtitle needs the same name to be included.
QString ProductDetail::subtitle() const {
    QStringList parts;
    for (QLabel* label : header_->findChildren<QLabel*>(QStringLiteral("subtitlePart")))
        parts << label->text();
    return parts.join(QStringLiteral(" · "));
}

QWidget* ProductDetail::makeHeader() {
    const PluginProduct& p = model_->product();
    // Starts as a child of the page; adding it to column_ moves it under the scrolled content. The
    // method also runs on each product change, so it sets name_ and subtitle_ anew, and the old
    // labels go with the old header.
    auto* header = new QWidget(this);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);

    name_ = new QLabel(qs(p.name), header);
    name_->setFont(fontOfSize(font(), kTitle2Size, QFont::DemiBold));
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name_->setWordWrap(true);
    lines->addWidget(name_);

    auto* subtitle = new QHBoxLayout;
    subtitle->setSpacing(6);
    subtitle_ = secondaryLabel(qs(p.vendor), kCalloutSize, header);
    subtitle_->setObjectName(QStringLiteral("subtitlePart"));
    subtitle->addWidget(subtitle_);
    // Left without an object name, so that subtitle() passes over it.
    const auto dot = [&] {
        auto* label = new QLabel(QStringLiteral("·"), header);
        label->setFont(fontOfSize(font(), kCalloutSize));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, tertiaryText(palette()));
        label->setPalette(pal);
        subtitle->addWidget(label);
    };
    dot();
    auto* kind = new QHBoxLayout;
    kind->setSpacing(4);
    auto* icon = new QLabel(header);
    // Drawn for the screen's pixel ratio, so that the icon stays sharp on a high-density display.
    icon->setPixmap(
        symbolPixmap(PluginKinds::symbol(p.kind()), 12, secondaryText(palette()), devicePixelRatioF()));
    QLabel* kindText = secondaryLabel(qs(PluginKinds::singular(p.kind())), kCalloutSize, header);
    kindText->setObjectName(QStringLiteral("subtitlePart"));
    kind->addWidget(icon);
    kind->addWidget(kindText);
    subtitle->addLayout(kind);
    dot();
    QLabel* size = secondaryLabel(qs(formatBytes(p.totalSize())), kCalloutSize, header);
    size->setObjectName(QStringLiteral("subtitlePart"));
    subtitle->addWidget(size);
    subtitle->addStretch(1);
    lines->addLayout(subtitle);

    lines->addWidget(new FormatBadgesView(p, header));
    return header;
}

QWidget* ProductDetail::makeBundles() {
    const PluginProduct& p = model_->product();
    auto* block = new QWidget(this);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    bundlesTitle_ = new SectionTitle(qs(sorvana::tr("File del plugin", "Plugin files", "Plug-in-Dateien")),
                                     QString::number(p.bundles.size()), block);
    lines->addWidget(bundlesTitle_);
    // On a rebuild the old rows still exist until refreshProduct() deletes their block. Emptying
    // the list now keeps refreshBundleTicks() from ever reaching them. The list doesn't own the
    // rows; the block does.
    bundleRows_.clear();
    // Every bundle, also those the sidebar entry leaves out.
    for (const PluginBundle& b : p.bundles) {
        auto* row = new BundleRow(b, model_->isBundleChecked(b.id()), block);
        // The id is captured by value: b refers into the model's product, and the handler runs
        // long after this loop.
        connect(row, &BundleRow::toggled, this,
                [this, id = b.id()](bool on) { model_->setBundleChecked(id, on); });
        connect(row, &BundleRow::revealRequested, this, [this](const QString& path) {
            if (reveal_) reveal_(utf8(path));
        });
        lines->addWidget(row);
        bundleRows_.push_back(row);
    }
    // Under the files it acts on, with the warning in plain sight rather than in a help tag.
    release_ = new QPushButton(qs(releaseQuarantineText()), block);
    release_->setToolTip(qs(releaseQuarantineHelp()));
    release_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Two separate questions: offersRelease() below decides whether the button is there at all,
    // canReleaseQuarantine() whether it can be pressed. refreshActions() updates only the second;
    // the first is asked again when the block is rebuilt.
    release_->setEnabled(model_->canReleaseQuarantine());
    connect(release_, &QPushButton::clicked, this, [this] { model_->releaseQuarantine(); });
    QLabel* warning = textLabel(qs(releaseQuarantineHelp()), kSmallSize, block, true);
    auto* release = new QHBoxLayout;
    release->setSpacing(10);
    release->addWidget(release_, 0, Qt::AlignTop);
    release->addWidget(warning, 1);
    lines->addLayout(release);
    // The warning explains the button, so the two appear and disappear together.
    for (QWidget* w : std::initializer_list<QWidget*>{release_, warning})
        w->setVisible(model_->offersRelease());
    return block;
}

// Creates the widgets for all outcomes at once, namely the search in progress, the list, the empty
// result and the receipts; refreshRelated() then shows the ones that fit.
QWidget* ProductDetail::makeRelated() {
    auto* block = new QWidget(this);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    relatedTitle_ = new SectionTitle(qs(sorvana::tr("File collegati", "Related files", "Zugehörige Dateien")),
                                     std::nullopt, block);
    lines->addWidget(relatedTitle_);

    loadingRow_ = new QWidget(block);
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new Spinner(14, loadingRow_));
    QLabel* looking = secondaryLabel(
        qs(sorvana::tr(
            "Ricerca di preset, supporto, preferenze, cache e ricevute d'installazione…",
            "Looking for presets, support files, preferences, caches and installation receipts…",
            "Suche nach Presets, Support-Dateien, Einstellungen, Caches und Installationsbelegen…")),
        kBodySize, loadingRow_);
    looking->setWordWrap(true);
    loading->addWidget(looking, 1);
    lines->addWidget(loadingRow_);

    explanation_ = secondaryLabel(
        qs(sorvana::tr(
            "«Specifico» porta il nome del plugin ed è preselezionato, tranne i tuoi documenti, contenuti "
            "e app. «Installer» viene dalla ricevuta d'installazione. «Produttore» è una cartella del "
            "marchio che può servire anche ad altri suoi plugin: lasciala, a meno che tu non stia togliendo "
            "tutto quel produttore.",
            "«Specific» carries the plugin's name and is preselected, except your own documents, content "
            "and apps. «Installer» comes from the installation receipt. «Maker» is the brand's folder and "
            "may be needed by its other plugins too: leave it, unless you are removing everything by that "
            "maker.",
            "«Spezifisch» trägt den Namen des Plug-ins und ist vorausgewählt, außer deinen eigenen "
            "Dokumenten, Inhalten und Apps. «Installer» stammt aus dem Installationsbeleg. «Hersteller» "
            "ist ein Ordner der Marke, den auch ihre anderen Plug-ins brauchen können: Lass ihn, außer du "
            "entfernst alles von diesem Hersteller.")),
        kSmallSize, block);
    explanation_->setWordWrap(true);
    lines->addWidget(explanation_);

    // The list works on the model directly, one of the reasons why the destructor deletes the
    // views first.
    related_ = new RelatedList(*model_, block);
    connect(related_, &RelatedList::revealRequested, this, [this](const QString& path) {
        if (reveal_) reveal_(utf8(path));
    });
    lines->addWidget(related_);

    empty_ = secondaryLabel(qs(sorvana::tr("Nessun file collegato trovato.", "No related files found.",
                                           "Keine zugehörigen Dateien gefunden.")),
                            kBodySize, block);
    lines->addWidget(empty_);

    receipts_ = new QWidget(block);
    auto* receiptLines = new QVBoxLayout(receipts_);
    receiptLines->setContentsMargins(0, 6, 0, 0);
    receiptLines->setSpacing(4);
    receiptLines->addWidget(secondaryLabel(
        qs(sorvana::tr("Ricevute d'installazione", "Installation receipts", "Installationsbelege")),
        kSmallSize, receipts_, QFont::DemiBold));
    // The receipt labels have a layout to themselves, so refreshRelated() can empty it and
    // receiptLabels() can count it without touching the heading above or the tick box below.
    receiptLines_ = new QVBoxLayout;
    receiptLines_->setContentsMargins(0, 0, 0, 0);
    receiptLines_->setSpacing(4);
    receiptLines->addLayout(receiptLines_);
    forget_ = new TickBox(qs(sorvana::tr("Dimentica le ricevute quando tutti i formati vanno nel Cestino",
                                         "Forget the receipts when all formats go to the Trash",
                                         "Belege vergessen, wenn alle Formate in den Papierkorb kommen")),
                          receipts_);
    forget_->setFont(fontOfSize(font(), kSmallSize));
    connect(forget_, &QAbstractButton::toggled, this, [this](bool on) { model_->setForgetReceipts(on); });
    receiptLines->addWidget(forget_);
    lines->addWidget(receipts_);
    return block;
}

// The section's own widget is kept in projects_, so that refreshProjects() can hide title, note
// and list in one step.
QWidget* ProductDetail::makeProjects() {
    projects_ = new QWidget(this);
    auto* lines = new QVBoxLayout(projects_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    projectsTitle_ =
        new SectionTitle(qs(sorvana::tr("Usato nei progetti", "Used in projects", "In Projekten verwendet")),
                         std::nullopt, projects_);
    lines->addWidget(projectsTitle_);
    projectsNote_ = secondaryLabel({}, kBodySize, projects_);
    projectsNote_->setWordWrap(true);
    lines->addWidget(projectsNote_);
    projectsList_ = new ProjectsList(projects_);
    connect(projectsList_, &ProjectsList::revealRequested, this, [this](const QString& path) {
        if (reveal_) reveal_(utf8(path));
    });
    lines->addWidget(projectsList_);
    return projects_;
}

// Shows one of the model's states: hidden takes away the whole section, used gives rows and their
// number, and the other three give a note in place of the list.
void ProductDetail::refreshProjects() {
    using State = ProductDetailModel::ProjectsState;
    const State state = model_->projectsState();
    projects_->setVisible(state != State::hidden);
    QString note;
    if (state == State::reading)
        note = qs(sorvana::tr("Lettura dei progetti…", "Reading projects…", "Projekte werden gelesen…"));
    else if (state == State::noneRead)
        note = qs(sorvana::tr("Nessun progetto leggibile nelle cartelle dei progetti.",
                              "No readable project in the project folders.",
                              "Kein lesbares Projekt in den Projektordnern."));
    else if (state == State::unused)
        note = qs(sorvana::tr("Non usato da nessun progetto", "Not used by any project",
                              "Von keinem Projekt verwendet"));
    projectsNote_->setText(note);
    projectsNote_->setVisible(!note.isEmpty());
    std::vector<ProjectRow> rows;
    // In any other state the rows stay empty, and handing the empty list over below clears what an
    // earlier state had shown.
    if (state == State::used)
        for (const projects::MatchedProject* p : model_->projects())
            rows.push_back(projectRow(*p, model_->product().id));
    projectsTitle_->setTrailing(state == State::used ? std::optional<QString>(QString::number(rows.size()))
                                                     : std::nullopt);
    // The rows are tested and counted before the move on the next line, which leaves the vector
    // without reliable content.
    projectsList_->setVisible(!rows.empty());
    projectsList_->setRows(std::move(rows));
    // The warning sits in the action bar, not in this section, so it is updated even while the
    // section is hidden. It also means that makeActionBar() must have run before the first call.
    usage_->setText(qs(model_->projectsWarning()));
}

QWidget* ProductDetail::makeActionBar() {
    auto* bar = new QWidget(this);
    auto* lines = new QVBoxLayout(bar);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(8);
    // Disabling or trashing is never refused: the user is told which projects would miss it.
    usage_ = new UsageWarning(kSmallSize, bar);
    lines->addWidget(usage_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    lines->addLayout(row);
    disable_ = new QPushButton(qs(sorvana::tr(phrase::disable)), bar);
    disable_->setToolTip(qs(sorvana::tr(
        "Sposta i formati selezionati in «Plug-Ins Disabled»: i DAW non li vedono più, ma puoi riattivarli "
        "quando vuoi",
        "Moves the selected formats to «Plug-Ins Disabled»: DAWs no longer see them, but you can enable "
        "them again whenever you like",
        "Verschiebt die ausgewählten Formate nach «Plug-Ins Disabled»: DAWs sehen sie nicht mehr, aber du "
        "kannst sie jederzeit reaktivieren")));
    enable_ = new QPushButton(qs(sorvana::tr(phrase::enable)), bar);
    status_ = new ElidedLabel({}, Qt::ElideRight, bar);
    status_->setFont(fontOfSize(font(), kSmallSize));
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // ElidedLabel ignores its width by default and would ask for no room beside the stretch.
    // Preferred makes it ask for its full text and still lets it shrink in a narrow window.
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPalette sp = status_->palette();
    sp.setColor(QPalette::WindowText, secondaryText(palette()));
    status_->setPalette(sp);
    trash_ = new QPushButton(qs(sorvana::tr(phrase::moveToTrashAsk)), bar);
    // The Mac draws a destructive button's title in red.
    const QColor red = namedColor("red");
    QPalette tp = trash_->palette();
    tp.setColor(QPalette::ButtonText, red);
    trash_->setPalette(tp);
    trash_->setIcon(symbolIcon("trash", red, 14));
    trash_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (QPushButton* b : {disable_, enable_}) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(disable_);
    row->addWidget(enable_);
    row->addStretch(1);
    row->addWidget(status_, 0);
    row->addWidget(trash_);
    connect(disable_, &QPushButton::clicked, this, [this] { model_->disable(); });
    connect(enable_, &QPushButton::clicked, this, [this] { model_->enable(); });
    // This click only asks. The model's trash() is called from the alert that showConfirmation()
    // opens, and only after a yes; the two buttons above act without a question.
    connect(trash_, &QPushButton::clicked, this, [this] { model_->askTrash(); });
    return bar;
}

// Reads the labels back from the layout, so there is no second list to keep in step. An item that
// holds no label gives null in the cast and is left out.
std::vector<QLabel*> ProductDetail::receiptLabels() const {
    std::vector<QLabel*> out;
    for (int i = 0; i < receiptLines_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(receiptLines_->itemAt(i)->widget())) out.push_back(label);
    return out;
}

void ProductDetail::refreshProduct() {
    // The same bundles, rescanned: sizes, versions or states may read differently; the ticks stay.
    QWidget* oldHeader = std::exchange(header_, makeHeader());
    delete column_->replaceWidget(oldHeader, header_);  // the layout's item of the old widget
    // Only after the swap: deleting the old header first would take its place in the column with
    // it, and replaceWidget() would find nothing to replace.
    delete oldHeader;
    // makeBundles() also points bundlesTitle_, bundleRows_ and release_ at the new block, so none
    // of them refers to the old one when it is deleted.
    QWidget* oldBundles = std::exchange(bundles_, makeBundles());
    delete column_->replaceWidget(oldBundles, bundles_);
    delete oldBundles;
    // The new rows already carry the model's ticks; this call also brings the receipts box up to
    // date, which stands outside the rebuilt blocks.
    refreshBundleTicks();
}

void ProductDetail::refreshDAWs() {
    const std::vector<std::string>& names = model_->store().runningDAWs();
    // The warning is made anew for each change of the list. Setting daw_ to null along with the
    // delete matters for the early return: with no DAW running, the next call would otherwise
    // delete the same widget again. A deleted widget leaves its layout by itself.
    delete std::exchange(daw_, nullptr);
    if (names.empty()) return;
    daw_ = new DAWWarning(names, column_->parentWidget());
    // Looked up from the header's position rather than a fixed number: with the header at 0, the
    // warning goes to 1 and pushes the bundles down.
    column_->insertWidget(column_->indexOf(header_) + 1, daw_);
}

void ProductDetail::refreshBundleTicks() {
    for (BundleRow* row : bundleRows_) row->setOn(model_->isBundleChecked(row->bundle().id()));
    // Repeated from refreshRelated(), because a change of the bundle ticks reaches this method but
    // not that one.
    forget_->setEnabled(model_->canForgetReceipts());
}

// Exactly one of three things is visible under the title: the loading row, the list with its
// explanation, or the line saying that nothing was found. The title has a number only once loading
// is over, so a 0 there means a finished search. The receipts depend on neither and show whenever
// there are some.
void ProductDetail::refreshRelated() {
    const bool loading = model_->loading();
    const bool any = !model_->linked().empty();
    relatedTitle_->setTrailing(loading ? std::nullopt
                                       : std::optional<QString>(QString::number(model_->linked().size())));
    loadingRow_->setVisible(loading);
    explanation_->setVisible(!loading && any);
    related_->setVisible(!loading && any);
    empty_->setVisible(!loading && !any);

    const std::vector<std::string>& receipts = model_->receipts();
    receipts_->setVisible(!receipts.empty());
    if (receiptLabels().size() != receipts.size()) {
        // takeAt() gives the item away and leaves the widget alone, so both have to be deleted
        // here; the loop ends when the layout returns null.
        while (QLayoutItem* item = receiptLines_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(kSmallSize);
        for (const std::string& id : receipts) {
            auto* label = new QLabel(qs(id), receipts_);
            label->setFont(mono);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            receiptLines_->addWidget(label);
        }
    }
    // Without the blocker, setChecked() would fire toggled and write the value back through
    // setForgetReceipts() while the model is only being read.
    const QSignalBlocker block(forget_);
    forget_->setChecked(model_->forgetReceipts());
    forget_->setEnabled(model_->canForgetReceipts());
}

// Depends on ticks, related files and product alike, which is why several model signals lead here.
// It only reads the model and sets widgets, so calling it more often than needed does no harm.
void ProductDetail::refreshActions() {
    disable_->setEnabled(model_->canDisable());
    enable_->setEnabled(model_->canEnable());
    release_->setEnabled(model_->canReleaseQuarantine());
    trash_->setEnabled(model_->canTrash());
    status_->setFullText(qs(model_->statusText()));
}

// Keeps the alert in step with the model in both directions: confirmTrash turning true opens it,
// turning false closes one that is still open.
void ProductDetail::showConfirmation() {
    if (!model_->confirmTrash()) {
        if (alert_) alert_->reject();
        return;
    }
    // A repeated signal while the question is on screen must not open a second alert.
    if (alert_) return;
    QStringList items;
    for (const std::string& line : model_->trashList()) items << qs(line);
    alert_ = openAlert(
        this, qs(sorvana::tr("Spostare nel Cestino?", "Move to Trash?", "In den Papierkorb legen?")),
        qs(model_->trashSummary()), qs(sorvana::tr(sorvana::phrase::moveToTrash)),
        qs(sorvana::tr(sorvana::phrase::cancel)), true,
        [this](bool confirmed) {
            // Cleared before the model is told, because trash() or cancelTrash() may change
            // confirmTrash and so lead back into showConfirmation(), which would otherwise reject
            // an alert that has already been answered.
            alert_ = nullptr;
            if (confirmed)
                model_->trash();
            else
                model_->cancelTrash();
        },
        items.join(QLatin1Char('\n')));
}

}  // namespace sorvana::ui
