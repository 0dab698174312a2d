/*
 * Fills the Settings window from the Store and writes the user's folder changes back. The
 * constructor lays out the controls and connects them; showFolders and showScan then redraw the
 * two halves, each bound to its own Store signals. addFolder and removeFolder copy the Store's
 * list, change the copy and pass it to store, which saves it in the preferences before setting it
 * in the Store. useDefaults goes the other way and removes the saved key. The Store's list is the
 * source; the widgets only mirror it.
 */
#include "ui/settings/SettingsWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "platform/Preferences.h"
#include "projects/ProjectIndex.h"
#include "state/Store.h"
#include "ui/common/Palette.h"
#include "ui/common/ProjectTexts.h"
#include "ui/common/ShownPath.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"

namespace sorvana::ui {

namespace {

// The folder's path as the Store holds it, kept beside the shown text, which shownPath may word
// differently.
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

std::optional<std::vector<std::string>> storedProjectFolders(const platform::Preferences& preferences) {
    return preferences.stringList(kProjectFoldersKey);
}

// preferences may be null, in which case folder changes reach only the Store. The Store is held by
// reference and must outlive the window. chooseFolder may be empty too; the add button then does
// nothing.
SettingsWindow::SettingsWindow(Store& store, std::shared_ptr<platform::Preferences> preferences,
                               ChooseFolder chooseFolder, QWidget* parent)
    : QDialog(parent),
      store_(store),
      preferences_(std::move(preferences)),
      chooseFolder_(std::move(chooseFolder)),
      folders_(new QListWidget(this)),
      add_(new QPushButton(qs(sorvana::tr("Aggiungi…", "Add…", "Hinzufügen…")), this)),
      remove_(new QPushButton(qs(sorvana::tr("Rimuovi", "Remove", "Entfernen")), this)),
      defaults_(new QPushButton(
          qs(sorvana::tr("Usa le cartelle predefinite", "Use Default Folders", "Standardordner verwenden")),
          this)),
      summary_(textLabel({}, kSmallSize, this, true)),
      unreadableTitle_(textLabel({}, kSmallSize, this, false, QFont::DemiBold)),
      unreadable_(new QTreeWidget(this)) {
    setWindowTitle(qs(sorvana::tr("Impostazioni", "Settings", "Einstellungen")));
    setModal(false);
    // Closing deletes the window, so a plain pointer held to it elsewhere goes stale.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);

    column->addWidget(textLabel(qs(sorvana::tr("Cartelle dei progetti", "Project folders", "Projektordner")),
                                kBodySize, this, false, QFont::DemiBold));
    auto* intro = textLabel(
        qs(sorvana::tr(
            "Sorvana legge i progetti di Ableton Live, REAPER, Cubase e DAWproject in queste cartelle e "
            "nelle loro sottocartelle, senza mai modificarli, per sapere quali plugin usano.",
            "Sorvana reads the Ableton Live, REAPER, Cubase and DAWproject projects in these folders and "
            "their subfolders, never changing them, to learn which plugins they use.",
            "Sorvana liest die Projekte von Ableton Live, REAPER, Cubase und DAWproject in diesen Ordnern "
            "und ihren Unterordnern, ohne sie je zu ändern, um zu erfahren, welche Plug-ins sie "
            "verwenden.")),
        kSmallSize, this, true);
    intro->setWordWrap(true);
    column->addWidget(intro);
    folders_->setSelectionMode(QAbstractItemView::SingleSelection);
    folders_->setMinimumHeight(110);
    column->addWidget(folders_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(defaults_);
    column->addLayout(buttons);

    column->addSpacing(8);
    summary_->setWordWrap(true);
    column->addWidget(summary_);
    column->addWidget(unreadableTitle_);
    unreadable_->setColumnCount(2);
    unreadable_->setHeaderLabels(
        {qs(sorvana::tr("Progetto", "Project", "Projekt")), qs(sorvana::tr("Motivo", "Reason", "Grund"))});
    unreadable_->setRootIsDecorated(false);
    unreadable_->setSelectionMode(QAbstractItemView::NoSelection);
    unreadable_->setWordWrap(true);
    // Room for a long file name, with a gap before its reason.
    unreadable_->setColumnWidth(0, 220);
    unreadable_->header()->setStretchLastSection(true);
    unreadable_->setMinimumHeight(90);
    column->addWidget(unreadable_, 1);

    // Escape closes it as a dialog does; Command-W as any window.
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QDialog::close);

    connect(add_, &QPushButton::clicked, this, &SettingsWindow::addFolder);
    connect(remove_, &QPushButton::clicked, this, &SettingsWindow::removeFolder);
    connect(defaults_, &QPushButton::clicked, this, &SettingsWindow::useDefaults);
    connect(folders_, &QListWidget::itemSelectionChanged, this,
            [this] { remove_->setEnabled(!folders_->selectedItems().isEmpty()); });
    connect(&store_, &Store::projectFoldersChanged, this, &SettingsWindow::showFolders);
    // All three signals lead to showScan: the usage for the result, the scanning flag for the
    // choice of text, the progress for its numbers.
    for (auto signal :
         {&Store::projectUsageChanged, &Store::isScanningProjectsChanged, &Store::projectProgressChanged})
        connect(&store_, signal, this, &SettingsWindow::showScan);
    // Signals report only later changes, so the present state is shown here once.
    showFolders();
    showScan();
    resize(560, 460);
}

void SettingsWindow::showFolders() {
    folders_->clear();
    const QColor faint = secondaryText(palette());
    for (const std::string& folder : store_.projectFolders()) {
        auto* item = new QListWidgetItem(symbolIcon("folder", faint, 16), shownPath(folder), folders_);
        item->setToolTip(qs(folder));
        item->setData(kPathRole, qs(folder));
    }
    // Clearing dropped the selection, so the button goes off after each refill.
    remove_->setEnabled(!folders_->selectedItems().isEmpty());
    // Only a stored list can be undone, so the button is off while no key is stored or there are
    // no preferences.
    defaults_->setEnabled(preferences_ && preferences_->contains(kProjectFoldersKey));
}

void SettingsWindow::showScan() {
    const ProjectUsage& usage = store_.projectUsage();
    // Only the summary depends on a running scan; the list below shows the usage the Store holds
    // at that moment in both cases.
    if (store_.isScanningProjects()) {
        const auto [done, total] = store_.projectProgress();
        summary_->setText(qs(readingProjectsText(done, total)));
    } else {
        summary_->setText(qs(projectScanSummary(usage)));
    }
    unreadable_->clear();
    for (const auto& p : usage.projects) {
        if (!p.file.unreadable) continue;
        auto* item = new QTreeWidgetItem(unreadable_);
        item->setText(0, qs(platform::path::lastComponent(p.file.path)));
        item->setToolTip(0, shownPath(p.file.path));
        item->setText(1, qs(projects::UnreadableReasons::text(*p.file.unreadable)));
        item->setToolTip(1, item->text(1));
    }
    // Title and list vanish together when no project carries a reason.
    const bool any = unreadable_->topLevelItemCount() > 0;
    unreadableTitle_->setText(
        qs(sorvana::tr("Progetti che non si sono potuti leggere", "Projects that could not be read",
                       "Projekte, die nicht gelesen werden konnten")));
    unreadableTitle_->setVisible(any);
    unreadable_->setVisible(any);
}

// The preference is written first: the list is moved away by the next call, and showFolders reads
// the key to set the defaults button. Removing the last folder saves an empty list, not the
// absence of one.
void SettingsWindow::store(std::vector<std::string> folders) {
    if (preferences_) preferences_->setStringList(kProjectFoldersKey, folders);
    store_.setProjectFolders(std::move(folders));
    showFolders();
}

// Does nothing without a chooser, on cancel or on an empty path.
void SettingsWindow::addFolder() {
    if (!chooseFolder_) return;
    const std::optional<std::string> chosen = chooseFolder_();
    if (!chosen || chosen->empty()) return;
    std::vector<std::string> folders = store_.projectFolders();
    // Compares the exact text, so a path already listed is not added twice.
    if (std::find(folders.begin(), folders.end(), *chosen) != folders.end()) return;
    folders.push_back(*chosen);
    store(std::move(folders));
}

void SettingsWindow::removeFolder() {
    const QList<QListWidgetItem*> chosen = folders_->selectedItems();
    if (chosen.isEmpty()) return;
    // The path comes from the item's data, since the shown text may differ from the Store's entry
    // and would then match nothing to erase.
    const std::string path = utf8(chosen.front()->data(kPathRole).toString());
    std::vector<std::string> folders = store_.projectFolders();
    folders.erase(std::remove(folders.begin(), folders.end(), path), folders.end());
    store(std::move(folders));
}

// Removes the key instead of saving the defaults, so that a later read finds nothing stored. This
// comes before showFolders, which then turns the defaults button off.
void SettingsWindow::useDefaults() {
    if (preferences_) preferences_->remove(kProjectFoldersKey);
    store_.setProjectFolders(projects::defaultFolders());
    showFolders();
}

}  // namespace sorvana::ui
