/*
 * Builds the missing plug-ins page and keeps it in step with the Store. The constructor lays out
 * header, pages and footer once, then calls update, which runs again on the Store's usage and
 * scanning signals. update derives the rows with missingRows, lets emptyState choose between the
 * tree and a placeholder, and refills tree, footer sums and button. selectedPath reads the project
 * path back from the chosen item, and both the button and the activation of an item reveal it
 * through WindowState.
 */
#include "ui/missing/MissingView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>
#include <utility>

#include "l10n/L10n.h"
#include "state/SidebarEntries.h"
#include "state/Store.h"
#include "ui/common/Palette.h"
#include "ui/common/Placeholder.h"
#include "ui/common/ShownPath.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"
#include "ui/missing/MissingList.h"

namespace sorvana::ui {

namespace {

// Set on column 0 of project items only. A plug-in item has no value there, which reads back as an
// empty string and so counts as nothing to reveal.
constexpr int kPathRole = Qt::UserRole + 1;

struct EmptyState {
    std::string symbol, title, text;
};

std::string projectsRead(const ProjectUsage& usage) {
    long long read = 0;
    for (const auto& p : usage.projects)
        if (!p.file.unreadable) ++read;
    return trPlural(read, {"{n} progetto letto.", "{n} progetti letti."},
                    {"{n} project read.", "{n} projects read."},
                    {"{n} Projekt gelesen.", "{n} Projekte gelesen."});
}

// Why the list is empty, or nothing while it has rows.
std::optional<EmptyState> emptyState(const Store& store) {
    // The order of the checks matters: rows win over every empty state, a running scan is named
    // before the lack of projects, and the message that everything is installed is reached only
    // when anyRead is set.
    const ProjectUsage& usage = store.projectUsage();
    if (!usage.missing.empty()) return std::nullopt;
    if (!usage.anyRead && store.isScanningProjects())
        return EmptyState{"doc.text",
                          sorvana::tr("Nessun progetto ancora letto", "No project was read yet",
                                      "Noch kein Projekt gelesen"),
                          sorvana::tr("Sorvana sta leggendo i progetti nelle cartelle dei progetti.",
                                      "Sorvana is reading the projects in your project folders.",
                                      "Sorvana liest die Projekte in deinen Projektordnern.")};
    if (!usage.anyRead)
        return EmptyState{
            "doc.text",
            sorvana::tr("Nessun progetto ancora letto", "No project was read yet",
                        "Noch kein Projekt gelesen"),
            usage.projects.empty()
                ? sorvana::tr(
                      "Nelle cartelle dei progetti non c'è nessun progetto di Ableton Live, REAPER, Cubase o "
                      "DAWproject. Aggiungi nelle Impostazioni le cartelle in cui tieni i tuoi progetti.",
                      "The project folders hold no Ableton Live, REAPER, Cubase or DAWproject project. Add "
                      "the "
                      "folders that hold your projects in Settings.",
                      "In den Projektordnern liegt kein Projekt von Ableton Live, REAPER, Cubase oder "
                      "DAWproject. Füge in den Einstellungen die Ordner hinzu, in denen deine Projekte "
                      "liegen.")
                : sorvana::tr(
                      "Nessuno dei progetti trovati si è potuto leggere: le Impostazioni dicono perché.",
                      "None of the projects found could be read: Settings tells why.",
                      "Keines der gefundenen Projekte ließ sich lesen: Die Einstellungen sagen, warum.")};
    return EmptyState{"checkmark.circle.fill",
                      sorvana::tr("Ogni plugin usato dai tuoi progetti è installato.",
                                  "Every plugin your projects use is installed.",
                                  "Jedes Plug-in, das deine Projekte verwenden, ist installiert."),
                      projectsRead(usage)};
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = textLabel(text, kSmallSize, parent, true);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// pages_ is the parent of tree_, so it must stay declared before it in the class: members are
// initialised in declaration order. summary_ starts null and gets its label with the footer,
// before update first uses it.
MissingView::MissingView(WindowState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      pages_(new QStackedWidget(this)),
      tree_(new QTreeWidget(pages_)),
      summary_(nullptr),
      reveal_(
          new QPushButton(qs(sorvana::tr("Mostra nel Finder", "Show in Finder", "Im Finder zeigen")), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(2);
    header->addWidget(textLabel(qs(SidebarEntries::title(SidebarItem::missingPlugins())), kBodySize, this,
                                false, QFont::DemiBold));
    header->addWidget(secondary(
        qs(sorvana::tr(
            "Plugin che i tuoi progetti usano ma che nessun bundle installato fornisce, con i progetti che "
            "ne hanno bisogno.",
            "Plugins your projects use that no installed bundle provides, with the projects that need them.",
            "Plug-ins, die deine Projekte verwenden, die aber kein installiertes Bundle bereitstellt, mit "
            "den "
            "Projekten, die sie brauchen.")),
        this));
    column->addLayout(header);
    column->addWidget(divider(this));

    tree_->setColumnCount(3);
    tree_->setHeaderLabels(
        {qs(sorvana::tr("Plugin e progetti", "Plugin and projects", "Plug-in und Projekte")),
         qs(sorvana::tr("DAW", "DAW", "DAW")), qs(sorvana::tr("Salvato", "Saved", "Gespeichert"))});
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setUniformRowHeights(false);
    tree_->setAlternatingRowColors(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Column 0 takes the spare width. The other two are Fixed, so the user cannot drag them and
    // update sets their width from their content.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree_->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    pages_->addWidget(tree_);
    column->addWidget(pages_, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 10, 12, 10);
    summary_ = textLabel({}, kSmallSize, this, true);
    footer->addWidget(summary_, 1);
    footer->addWidget(reveal_);
    column->addLayout(footer);

    connect(reveal_, &QPushButton::clicked, this, &MissingView::revealSelected);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this,
            [this] { reveal_->setEnabled(!selectedPath().isEmpty()); });
    // revealSelected works on the selection, not on the activated item; the check keeps a plug-in
    // row, which has no path, from revealing anything.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (!item->data(0, kPathRole).toString().isEmpty()) revealSelected();
    });
    Store& store = state_.store();
    // The scanning signal counts too, since emptyState words an unread list differently while a
    // scan runs.
    for (auto signal : {&Store::projectUsageChanged, &Store::isScanningProjectsChanged})
        connect(&store, signal, this, &MissingView::update);
    update();
}

QString MissingView::selectedPath() const {
    const QList<QTreeWidgetItem*> chosen = tree_->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.front()->data(0, kPathRole).toString();
}

void MissingView::revealSelected() {
    const QString path = selectedPath();
    if (!path.isEmpty()) state_.reveal(utf8(path));
}

// Rebuilds the content from the Store's current state rather than patching it. The name hides
// QWidget::update, so calling update() in this class refills the view instead of scheduling a
// repaint.
void MissingView::update() {
    const Store& store = state_.store();
    const std::vector<MissingRow> rows = missingRows(store.projectUsage());
    long long projects = 0;
    for (const auto& p : store.projectUsage().projects)
        if (!p.file.unreadable) ++projects;
    long long needing = 0;
    // A set, because one project may lack several plug-ins: with one missing in projects A and B
    // and another in B, the rows hold three project entries but the sum says 2.
    std::set<std::string> paths;
    for (const MissingRow& row : rows)
        for (const MissingProject& p : row.projects) paths.insert(p.path);
    needing = static_cast<long long>(paths.size());

    if (const std::optional<EmptyState> empty = emptyState(store)) {
        // Reuses the placeholder while its words still fit, so repeated signals do not recreate
        // it. A changed count changes the text, and with it the widget; deleting the old one also
        // takes it out of pages_.
        if (!placeholder_ || placeholder_->title() != qs(empty->title) ||
            placeholder_->text() != qs(empty->text)) {
            delete placeholder_;
            placeholder_ = new Placeholder(empty->symbol, qs(empty->title), qs(empty->text), pages_);
            pages_->addWidget(placeholder_);
        }
        pages_->setCurrentWidget(placeholder_);
    } else {
        pages_->setCurrentWidget(tree_);
        // Set to null along with the deletion, as placeholder() promises null while the list is
        // shown.
        delete std::exchange(placeholder_, nullptr);
    }

    // Deletes the old items along with the selection and their expanded state, so no item pointer
    // may be kept across an update.
    tree_->clear();
    const QColor faint = secondaryText(palette());
    for (const MissingRow& row : rows) {
        auto* top = new QTreeWidgetItem(tree_);
        // One line across the columns: the plug-in, who makes it, how the projects name it.
        const std::string count =
            trPlural(static_cast<long long>(row.projects.size()), {"{n} progetto", "{n} progetti"},
                     {"{n} project", "{n} projects"}, {"{n} Projekt", "{n} Projekte"});
        const std::string subtitle = missingSubtitle(row);
        // Reads for example "Name — Maker · VST3, AU · 2 projects", or without the middle part
        // when neither maker nor format is known.
        top->setText(0, qs(row.name + " \u2014 " + (subtitle.empty() ? count : subtitle + " · " + count)));
        top->setIcon(0, symbolIcon("square.dashed", faint, 14));
        QFont bold = top->font(0);
        bold.setWeight(QFont::DemiBold);
        top->setFont(0, bold);
        std::string ids;
        for (const std::string& id : row.identities) ids += (ids.empty() ? "" : "\n") + id;
        top->setToolTip(0, qs(ids));
        for (const MissingProject& p : row.projects) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, qs(p.name));
            child->setIcon(0, symbolIcon("doc", faint, 14));
            child->setText(1, qs(p.daw));
            child->setText(2, qs(p.date.empty() ? std::string("\u2014") : p.date));
            child->setToolTip(0, shownPath(p.path));
            child->setData(0, kPathRole, qs(p.path));
        }
        top->setExpanded(true);
        top->setFirstColumnSpanned(true);
    }
    // Fitted to their text, plus a gap: the style draws cells edge to edge.
    for (int c : {1, 2}) {
        // Fitting first starts from the content again, so the gap does not add up over updates: a
        // content width of 70 gives 86 each time.
        tree_->resizeColumnToContents(c);
        tree_->setColumnWidth(c, tree_->columnWidth(c) + 16);
    }
    // The rebuilt tree has no selection, so this turns the button off until a project is chosen.
    reveal_->setEnabled(!selectedPath().isEmpty());
    reveal_->setVisible(!rows.empty());

    if (rows.empty()) {
        summary_->setText(store.projectUsage().anyRead ? qs(projectsRead(store.projectUsage())) : QString());
        return;
    }
    // The texts fill {1} to {3} in list order: missing plug-ins, distinct projects that need one,
    // readable projects. German uses "Projekten" here, unlike in the rows, because the word
    // follows "in".
    summary_->setText(
        qs(fill(sorvana::tr("{1} in {2} su {3}.", "{1} in {2} of {3}.", "{1} in {2} von {3}."),
                {trPlural(static_cast<long long>(rows.size()), {"{n} plugin mancante", "{n} plugin mancanti"},
                          {"{n} missing plugin", "{n} missing plugins"},
                          {"{n} fehlendes Plug-in", "{n} fehlende Plug-ins"}),
                 trPlural(needing, {"{n} progetto", "{n} progetti"}, {"{n} project", "{n} projects"},
                          {"{n} Projekt", "{n} Projekten"}),
                 trCount(projects, {"letto", "letti"}, {"read", "read"}, {"gelesenen", "gelesenen"})})));
}

}  // namespace sorvana::ui
