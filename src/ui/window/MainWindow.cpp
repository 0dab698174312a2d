/*
 * Builds the application's main window and joins its parts to the Store and to WindowState. Menu,
 * toolbar and banner commands run through trigger, which checks the rule for the command and then
 * calls the Store, raises a question or uses a service given in WindowServices. Changes come back
 * as signals, and the slots bring commands, banner, report sheet, overlay and splitter widths into
 * line. The constructor must build menus, toolbar and splitters before retranslate, which fills in
 * the texts and makes the table and detail columns. Since retranslate replaces both columns on a
 * change of language, pointers into them must be fetched afresh.
 */
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "state/EntryText.h"
#include "state/Store.h"
#include "ui/bulk/MultiDetailView.h"
#include "ui/common/Banner.h"
#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/Reveal.h"
#include "ui/common/Spinner.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"
#include "ui/detail/ProductDetail.h"
#include "ui/leftovers/LeftoversModel.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/sidebar/ProjectProgressLine.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/DetailState.h"
#include "ui/window/QtTranslations.h"
#include "ui/window/ReportContent.h"
#include "ui/window/ReportSheet.h"
#include "ui/window/UnlockBanner.h"
#include "ui/window/WorkingOverlay.h"

namespace sorvana::ui {

namespace {

// The split: the table needs about 420 points before its columns squeeze, a product's detail about
// 360; a detail that shows only a placeholder gives the table its share.
constexpr int kContentMinimum = 420;
// Set as the column's minimum by fitDetail while it shows products; a saved width below it is
// raised to it when the window is restored.
constexpr int kDetailMinimum = 360;
// The most the detail takes as its own share of the room; a width the user has dragged may exceed
// it.
constexpr int kDetailWidth = 490;
constexpr int kPlaceholderWidth = 250;
constexpr int kSidebarMinimum = 210;
constexpr int kSidebarWidth = 230;
constexpr int kHandleWidth = 5;

// The window's place in the preferences.
constexpr const char* kGeometryKey = "window/geometry";
// Renaming one of these keys leaves the value saved under the old name unread, so the window
// starts with its default for it.
constexpr const char* kSidebarWidthKey = "window/sidebarWidth";
constexpr const char* kDetailWidthKey = "window/detailWidth";
constexpr const char* kEntryKey = "window/entry";

// Reads a saved width. A missing key, a text that is no whole number, zero and a negative number
// all give nullopt, so the caller keeps the width it has: "300" gives 300, "abc" and "-5" give
// nothing.
std::optional<int> widthIn(const platform::Preferences& preferences, const char* key) {
    const std::optional<std::string> text = preferences.string(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const int width = qs(*text).toInt(&ok);
    return ok && width > 0 ? std::optional<int>(width) : std::nullopt;
}

// A button the view offers: enabled, and not hidden by the view (a detail made a moment ago is
// hidden only until its first show).
bool offered(const QPushButton* button, const QWidget* window) {
    // Null is an ordinary case: detailButtons hands out null buttons while the detail shows no
    // products.
    if (!button || !button->isEnabled()) return false;
    // The walk ends below the window, so a hidden ancestor inside it hides the button too, while
    // the window's own visibility does not count.
    for (const QWidget* w = button; w && w != window; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}

// Fills in each service the caller left empty, so the rest of the class can call them and
// dereference the preferences without a check. The dialogs' lambdas keep the window pointer as
// parent and must not outlive it; the constructor passes this before the window is complete, which
// works because the pointer is merely stored here.
WindowServices withDefaults(WindowServices services, QWidget* window) {
    if (!services.preferences) services.preferences = platform::memoryPreferences();
    if (!services.openFolder)
        services.openFolder = [](const std::string& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder)));
        };
    if (!services.reveal) services.reveal = &revealInFileManager;
    if (!services.chooseFolder)
        services.chooseFolder = [window]() -> std::optional<std::string> {
            const QString chosen =
                QFileDialog::getExistingDirectory(window, {}, qs(platform::homeDirectory()));
            // The dialog returns an empty string when it is cancelled.
            if (chosen.isEmpty()) return std::nullopt;
            return utf8(chosen);
        };
    if (!services.chooseFile)
        services.chooseFile = [window](const std::string& proposed) -> std::optional<std::string> {
            QString start = QDir(qs(platform::homeDirectory())).filePath(qs(proposed));
            // The export never replaces a file, so the dialog must not offer to: a name that is taken
            // is asked for again.
            for (;;) {
                const QString chosen =
                    QFileDialog::getSaveFileName(window, {}, start, QStringLiteral("CSV (*.csv)"), nullptr,
                                                 QFileDialog::DontConfirmOverwrite);
                // Cancelling is the way out without a file; exportCSV then announces nothing.
                if (chosen.isEmpty()) return std::nullopt;
                if (!platform::fs::exists(utf8(chosen))) return utf8(chosen);
                const std::string name = utf8(QFileInfo(chosen).fileName());
                QMessageBox::warning(
                    window, {},
                    qs(sorvana::tr(
                        "«" + name +
                            "» esiste già. Sorvana non sostituisce mai un file: scegli un altro nome.",
                        "«" + name + "» already exists. Sorvana never replaces a file: choose another name.",
                        "«" + name +
                            "» ist bereits vorhanden. Sorvana ersetzt nie eine Datei: Wähle einen anderen "
                            "Namen.")));
                // The next round opens at the refused name, so the user can alter it instead of
                // navigating there again.
                start = chosen;
            }
        };
    return services;
}

// The log file, or while nothing has been logged yet the nearest folder on its way that exists:
// the file manager cannot select what is not there.
std::string logToReveal() {
    // Climbs one parent at a time until something exists. The second test in the loop stops it
    // where a path is its own parent, as at the root, which would otherwise repeat forever. If
    // only /a exists, /a/b/c.log becomes /a/b and then /a.
    std::string place = platform::log::logFile();
    while (!platform::fs::exists(place) && platform::path::parent(place) != place)
        place = std::string(platform::path::parent(place));
    return place;
}

}  // namespace

MainWindow::MainWindow(Store& store, WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      services_(withDefaults(std::move(services), this)),
      state_(new WindowState(store, this)),
      asked_(new Questions(this)),
      leftovers_(new LeftoversModel(store, LeftoverScanner::scan, {}, this)),
      sidebarWidth_(kSidebarWidth),
      detailWidth_(kDetailWidth) {
    state_->setReveal(services_.reveal);
    setWindowTitle(QStringLiteral("Sorvana"));
    // The width holds the least the three columns need, 210 + 420 + 360 and two handles of 5,
    // which is 1000, and leaves 200 for longer sidebar titles or a wider detail.
    setMinimumSize(1200, 640);
    resize(1520, 880);
    setUnifiedTitleAndToolBarOnMac(true);
    buildMenus();
    buildRowMenu();
    buildToolbar();
    buildColumns();
    // Made hidden before the first showWorking, which finds out whether work has just begun by
    // comparing the overlay's visibility with the Store.
    overlay_ = new WorkingOverlay(this);
    overlay_->hide();
    banner_ = new Banner(this);
    connect(banner_, &Banner::actionTriggered, this, [this] {
        if (auto act = std::exchange(bannerAction_, nullptr)) act();
    });
    // Gone, by a click, a fade or a newer report: the report it told is read.
    connect(banner_, &Banner::dismissed, this, [this] {
        // Both members are emptied before the Store's report is. The showReport that follows this
        // change then finds no banner report to dismiss a second time. The comparison of ids keeps
        // a newer report, which nobody has read yet, from being cleared along with the old one.
        bannerAction_ = nullptr;
        const std::optional<ReportId> told = std::exchange(bannerReport_, std::nullopt);
        if (told && store_.report() && store_.report()->id == *told) store_.setReport(std::nullopt);
    });

    for (auto signal : {&Store::isWorkingChanged, &Store::isScanningChanged, &Store::systemUnlockedChanged,
                        &Store::canUndoChanged})
        connect(&store_, signal, this, &MainWindow::updateCommands);
    connect(&store_, &Store::isWorkingChanged, this, &MainWindow::showWorking);
    // Qt's own texts first, so that what retranslate makes anew is all in the new language.
    connect(&store_, &Store::languageChanged, this, [] { useQtTranslations(L10n::current()); });
    // Qt runs slots in the order they were connected, so this line has to stay below the one for
    // Qt's own texts.
    connect(&store_, &Store::languageChanged, this, &MainWindow::retranslate);
    connect(&store_, &Store::reportChanged, this, &MainWindow::showReport);
    connect(asked_, &Questions::askedChanged, this, &MainWindow::showQuestion);
    for (auto signal : {&WindowState::selectionChanged, &WindowState::entryChanged})
        connect(state_, signal, this, &MainWindow::updateCommands);
    connect(&store_, &Store::productsChanged, this, &MainWindow::fitSidebar);
    // The entry is saved at each change and not just on closing, so the last one chosen survives
    // even if closeEvent is never reached.
    connect(state_, &WindowState::entryChanged, this,
            [this] { services_.preferences->setString(kEntryKey, EntryText::of(state_->entryOrAll())); });
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::focusChanged);
    // The first call also creates the table and detail columns. It must come before
    // restoreWindowPlace, whose fitDetail returns at once while there are none.
    retranslate();
    restoreWindowPlace();
    // The signals connected above tell of later changes only; these calls pick up work, a report
    // or a question that is already there.
    showWorking();
    showReport();
    for (Question q : kQuestions) showQuestion(q);
}

// The children go after this body has run, moving the focus as they do: the application must not
// call back into what is by then only a QWidget.
MainWindow::~MainWindow() {
    disconnect(qApp, nullptr, this, nullptr);
    if (parked_) parked_->removeEventFilter(this);
    search_->removeEventFilter(this);
}

// Gives null for an id without an entry and, unlike operator[], does not add an empty one to the
// map.
QAction* MainWindow::action(CommandId id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* MainWindow::toolbarAction(ToolbarButton id) const {
    auto it = toolbarActions_.find(id);
    return it == toolbarActions_.end() ? nullptr : it->second;
}

QAction* MainWindow::rowAction(RowAction id) const {
    auto it = rowActions_.find(id);
    return it == rowActions_.end() ? nullptr : it->second;
}

QDialog* MainWindow::guide() const {
    return guide_.data();
}

SettingsWindow* MainWindow::settings() const {
    return settings_.data();
}

void MainWindow::showSettings() {
    // An existing settings window is brought to the front rather than doubled; retranslate closes
    // it when the language changes.
    if (!settings_)
        settings_ = new SettingsWindow(store_, services_.preferences, services_.chooseFolder, this);
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

// The box now open for this question, or null. showQuestion uses it to avoid a second box, and the
// entry is removed as soon as the box is answered.
QMessageBox* MainWindow::confirmation(Question question) const {
    auto it = questions_.find(question);
    return it == questions_.end() ? nullptr : it->second;
}

// Creates the actions with empty texts and files them by id; retranslate fills the texts in from
// the same command lists. A new command therefore needs an entry in its list and a case in
// trigger.
void MainWindow::buildMenus() {
    fileMenu_ = menuBar()->addMenu(QString());
    for (const Command& c : fileCommands()) {
        if (c.separatorBefore) fileMenu_->addSeparator();
        QAction* a = fileMenu_->addAction(QString());
        if (!c.shortcut.empty()) a->setShortcut(QKeySequence(qs(c.shortcut)));
        // The id is copied into the lambda, because c is gone by the time the action fires.
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }
    // An explicit role lets macOS put the entry in the application menu whatever its translated
    // text; without one Qt guesses the role from the wording. The file commands must include
    // settings, since operator[] would otherwise add a null action and the call would go through
    // it.
    actions_[CommandId::settings]->setMenuRole(QAction::PreferencesRole);
    fileMenu_->addSeparator();
    // Quit closes the windows instead of ending the application directly, so closeEvent can still
    // refuse while a batch is running and can save the window's place.
    quit_ = fileMenu_->addAction(QString(), QKeySequence::Quit, qApp, &QApplication::closeAllWindows);
    quit_->setMenuRole(QAction::QuitRole);

    editMenu_ = menuBar()->addMenu(QString());
    // The Undo entry says why it is disabled, or that the history outlives a relaunch.
    editMenu_->setToolTipsVisible(true);
    for (const Command& c : editCommands()) {
        if (c.separatorBefore) editMenu_->addSeparator();
        QAction* a = editMenu_->addAction(QString());
        a->setShortcut(QKeySequence(qs(c.shortcut)));
        // The search field keeps its own undo while it has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }

    languageMenu_ = menuBar()->addMenu(QString());
    languages_ = new QActionGroup(this);
    languages_->setExclusive(true);
    for (AppLanguage language : AppLanguages::allCases) {
        QAction* a = languageMenu_->addAction(QString());
        a->setCheckable(true);
        languages_->addAction(a);
        connect(a, &QAction::triggered, this, [this, language] { store_.setLanguage(language); });
        // Kept in the order of AppLanguages::allCases: retranslate pairs the two by index.
        languageActions_.push_back(a);
    }

    windowMenu_ = menuBar()->addMenu(QString());
    for (const Command& c : windowCommands()) {
        QAction* a = windowMenu_->addAction(QString());
        if (!c.shortcut.empty()) a->setShortcut(QKeySequence(qs(c.shortcut)));
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }

    helpMenu_ = menuBar()->addMenu(QString());
    for (const Command& c : helpCommands()) {
        if (c.separatorBefore) helpMenu_->addSeparator();
        QAction* a = helpMenu_->addAction(QString());
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }
}

void MainWindow::buildRowMenu() {
    rowMenu_ = new QMenu(this);
    for (RowAction id : kRowActions) {
        // The separators go before these three entries, so the groups they form depend on the
        // order of kRowActions.
        if (id == RowAction::disable || id == RowAction::trash || id == RowAction::copyPath)
            rowMenu_->addSeparator();
        QAction* a = rowMenu_->addAction(QString());
        connect(a, &QAction::triggered, this, [this, id] { triggerRow(id); });
        rowActions_[id] = a;
    }
}

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Sorvana"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(18, 18));
    // Hidden so that the main window's own context menu does not offer to put the toolbar away.
    toolbar_->toggleViewAction()->setVisible(false);
    auto* spacer = new QWidget(toolbar_);
    // The expanding spacer takes the free width and pushes all that follows to the right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    // The action returned by addWidget is kept rather than the widget, because in a toolbar a
    // widget is shown and hidden through its action, as updateCommands does.
    spinner_ = toolbar_->addWidget(new Spinner(16, toolbar_));
    for (const ToolbarCommand& c : toolbarCommands()) {
        QAction* a = toolbar_->addAction(QString());
        a->setIcon(symbolIcon(c.symbol, secondaryText(palette()).darker(150), 18));
        // Toolbar buttons go through the same trigger as the menus and so obey the same rule. Any
        // button other than rescan is taken as the export, so a third button needs its own mapping
        // here.
        connect(a, &QAction::triggered, this, [this, id = c.id] {
            trigger(id == ToolbarButton::rescan ? CommandId::rescan : CommandId::exportCSV);
        });
        toolbarActions_[c.id] = a;
    }
    search_ = new QLineEdit(toolbar_);
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(240);
    search_->addAction(symbolIcon("magnifyingglass", secondaryText(palette()), 14),
                       QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_->setSearch(utf8(text)); });
    search_->installEventFilter(this);  // Escape empties it
    auto* gap = new QWidget(toolbar_);
    gap->setFixedWidth(8);
    toolbar_->addWidget(gap);
    toolbar_->addWidget(search_);
}

void MainWindow::buildColumns() {
    outer_ = new QSplitter(Qt::Horizontal, this);
    // A dragged column stops at its minimum width and cannot be folded away to nothing.
    outer_->setChildrenCollapsible(false);
    outer_->setHandleWidth(kHandleWidth);
    // The sidebar with the project scan's progress at its foot.
    auto* sidebarColumn = new QWidget(outer_);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebar_ = new SidebarView(*state_, sidebarColumn);
    sidebarLayout->addWidget(sidebar_, 1);
    sidebarLayout->addWidget(new ProjectProgressLine(store_, sidebarColumn));
    panes_ = new QSplitter(Qt::Horizontal, outer_);
    panes_->setChildrenCollapsible(false);
    panes_->setHandleWidth(kHandleWidth);
    outer_->addWidget(sidebarColumn);
    outer_->addWidget(panes_);
    // When the window grows or shrinks, the panes take the difference and the sidebar keeps its
    // width.
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 1);
    outer_->setSizes({kSidebarWidth, 1200});
    setCentralWidget(outer_);
    connect(outer_, &QSplitter::splitterMoved, this, [this] { sidebarWidth_ = outer_->sizes().value(0); });
    connect(panes_, &QSplitter::splitterMoved, this, [this] {
        // While a placeholder stands there the column's width is the placeholder's, not one chosen
        // for a product. Storing it would bring the next product back too narrow. QSplitter emits
        // this signal for a moved handle and not for setSizes, so fitDetail does not pass for the
        // user.
        if (detailNarrow_) return;
        detailWidth_ = panes_->sizes().value(1, detailWidth_);
        userDetailWidth_ = true;
    });
}

void MainWindow::retranslate() {
    const std::vector<Command> commands = fileCommands();
    for (const Command& c : commands) actions_[c.id]->setText(qs(c.text));
    for (const Command& c : editCommands()) actions_[c.id]->setText(qs(c.text));
    for (const Command& c : windowCommands()) actions_[c.id]->setText(qs(c.text));
    for (const Command& c : helpCommands()) actions_[c.id]->setText(qs(c.text));
    for (RowAction id : kRowActions) rowActions_[id]->setText(qs(rowActionText(id)));
    windowMenu_->setTitle(qs(windowMenuTitle()));
    // An open guide was built with texts in the former language; closing it lets the next one be
    // made in the new one.
    if (guide_) guide_->close();
    if (settings_) settings_->close();
    fileMenu_->setTitle(qs(sorvana::tr("Archivio", "File", "Ablage")));
    editMenu_->setTitle(qs(editMenuTitle()));
    quit_->setText(qs(sorvana::tr("Esci da Sorvana", "Quit Sorvana", "Sorvana beenden")));
    languageMenu_->setTitle(qs(languageMenuTitle()));
    helpMenu_->setTitle(qs(helpMenuTitle()));
    for (std::size_t i = 0; i < languageActions_.size(); ++i) {
        languageActions_[i]->setText(qs(AppLanguages::label(AppLanguages::allCases[i])));
        // setChecked does not emit triggered, so marking the current language does not call
        // setLanguage again.
        languageActions_[i]->setChecked(AppLanguages::allCases[i] == store_.language());
    }
    for (const ToolbarCommand& c : toolbarCommands()) {
        QAction* a = toolbarActions_[c.id];
        a->setText(qs(c.title));
        a->setToolTip(qs(c.tooltip));
    }
    search_->setPlaceholderText(qs(searchPrompt()));
    sidebar_->refresh();

    // Both panes are made anew, so that every text in them is produced in the new language; the
    // window's state (entry, selection, search, sort) lives on in WindowState.
    const QList<int> sizes = panes_->sizes();
    // Read before the old table is deleted, so that the focus can be given to its successor below;
    // on the first call there is no table yet.
    const bool tableHadFocus = content_ && content_->table()->hasFocus();
    delete content_;
    delete detail_;
    // The table must enter the splitter first and the detail second: the stretch factors, the
    // saved sizes and fitDetail all address them as 0 and 1.
    content_ = new ContentColumn(*state_, *leftovers_, panes_);
    detail_ = new DetailColumn(*state_, panes_);
    panes_->addWidget(content_);
    panes_->addWidget(detail_);
    // Once the detail shows what changed: the width it needs is its new content's.
    connect(detail_, &DetailColumn::contentReplaced, this, [this] { fitDetail(); });
    connect(content_->banner(), &UnlockBanner::authoriseAsked, this,
            [this] { asked_->setAsked(Question::unlock, true); });
    // Room goes to the table first: its columns need about 800 points before they squeeze.
    panes_->setStretchFactor(0, 3);
    panes_->setStretchFactor(1, 1);
    // The sizes taken before the deletion carry the user's split across the change of language. On
    // the first call the splitter was empty, so the default of 790 and 490 is used.
    panes_->setSizes(sizes.size() == 2 && sizes[0] > 0 ? sizes : QList<int>{790, kDetailWidth});
    connectTable();
    if (tableHadFocus) content_->table()->setFocus();
    // Forced, because the new detail may show the same kind of content as the old one and still
    // has no minimum width of its own.
    fitDetail(true);
    fitSidebar();
    if (overlay_) overlay_->retranslate();
    // The loop over the edit commands has overwritten the Undo entry's text; this sets it again
    // from undoTitle.
    updateCommands();
}

void MainWindow::connectTable() {
    // Has to run after each rebuild: the connections of the former table went with it.
    ProductTableView* table = content_->table();
    connect(table, &ProductTableView::trashRequested, this, &MainWindow::requestTrash);
    connect(table, &QWidget::customContextMenuRequested, this, &MainWindow::showRowMenu);
}

// The sidebar is never narrower than its longest title in the current language.
void MainWindow::fitSidebar() {
    const int needed = std::max(kSidebarMinimum, sidebar_->neededWidth());
    sidebar_->setMinimumWidth(needed);
    const QList<int> sizes = outer_->sizes();
    // Widens a sidebar that has become too narrow and takes the difference from the panes, so the
    // total stays the same: with 260 needed, 230 and 1285 become 260 and 1255. One that is wide
    // enough is left as the user set it.
    if (sizes.size() == 2 && sizes[0] > 0 && sizes[0] < needed)
        outer_->setSizes({needed, std::max(0, sizes[0] + sizes[1] - needed)});
}

// A detail that shows only a placeholder steps back to a narrow column, and the table takes the
// room; once it shows something again it comes back at the width the user gave it.
void MainWindow::fitDetail(bool force) {
    // Sets the minimum widths and the split for what the detail now shows. Force applies them even
    // when the kind of content is unchanged, as after a rebuild or at the first show.
    if (!detail_ || !content_) return;
    const DetailContent::Case which = detailContent(*state_).which;
    const bool narrow = which == DetailContent::Case::hint || which == DetailContent::Case::leftovers ||
                        which == DetailContent::Case::missingPlugins;
    // Going from one product to another keeps the kind, so the handle stays where it is.
    if (narrow == detailNarrow_ && !force) return;
    // As narrow as the placeholder's text allows.
    const int narrowWidth = std::max(kPlaceholderWidth, detail_->minimumSizeHint().width());
    content_->setMinimumWidth(kContentMinimum);
    detail_->setMinimumWidth(narrow ? narrowWidth : kDetailMinimum);
    const QList<int> sizes = panes_->sizes();
    // Recorded before the early return below: without any room yet the minimums and the kind
    // already hold, and showEvent sets the sizes later with force.
    detailNarrow_ = narrow;
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (total <= 0) return;
    // Until the user moves the handle, the detail takes its share of the room, the table the rest.
    const int wide =
        userDetailWidth_ ? detailWidth_ : std::clamp(total * 2 / 5, kDetailMinimum, kDetailWidth);
    // The table's minimum comes before the detail's wish. With a total of 1280, two fifths are
    // 512, held to 490, and the table gets 790. With 700, the 280 is raised to 360 but capped at
    // 700 - 420, so the detail is asked to take 280. The inner max keeps the upper bound from
    // falling below zero, for which std::clamp has no defined result.
    const int detail = std::clamp(narrow ? narrowWidth : wide, 0, std::max(0, total - kContentMinimum));
    panes_->setSizes({total - detail, detail});
}

void MainWindow::updateCommands() {
    // The ui:: prefix is needed: inside a widget the bare name would find QWidget's own
    // isEnabled().
    for (auto& [id, a] : actions_) a->setEnabled(ui::isEnabled(id, store_));
    // Overrides the result of the loop above, because Copy depends on the selection and on the
    // table being shown, which WindowState knows and the Store does not.
    actions_[CommandId::copy]->setEnabled(!state_->selection().empty() &&
                                          state_->content() == WindowState::Content::table);
    for (auto& [id, a] : toolbarActions_) a->setEnabled(ui::isEnabled(id, store_));
    if (QAction* undo = action(CommandId::undo)) {
        undo->setText(qs(undoTitle(store_)));
        undo->setToolTip(qs(undoHelp(store_)));
        undo->setStatusTip(undo->toolTip());
    }
    // Both conditions together mean a report's banner with an Undo button. The export's banner has
    // no report, so its button stays enabled whatever the state of Undo.
    if (bannerReport_ && bannerAction_)
        banner_->actionButton()->setEnabled(ui::isEnabled(CommandId::undo, store_));
    for (QAction* a : languageActions_) a->setEnabled(languagesEnabled(store_));
    spinner_->setVisible(store_.isScanning());
}

void MainWindow::trigger(CommandId id) {
    // A shortcut may fire while its entry is disabled on some platforms: the rule decides here too.
    if (!ui::isEnabled(id, store_)) return;
    switch (id) {
        case CommandId::settings:
            showSettings();
            break;
        case CommandId::rescan:
            store_.rescan();
            break;
        case CommandId::exportCSV:
            exportCSV();
            break;
        case CommandId::resetAUCache:
            // This raises the question and nothing more: showQuestion opens the box, and answer
            // acts on the reply.
            asked_->setAsked(Question::resetAUCache, true);
            break;
        case CommandId::authorise:
            asked_->setAsked(Question::unlock, true);
            break;
        case CommandId::revoke:
            asked_->setAsked(Question::lock, true);
            break;
        case CommandId::openPluginFolder:
            services_.openFolder(platform::systemPath("/Library/Audio/Plug-Ins"));
            break;
        case CommandId::undo:
            store_.undoLast();
            break;
        case CommandId::copy:
            // Checked again because the rule above sees just the Store; with nothing selected the
            // clipboard keeps what it held.
            if (!state_->selection().empty())
                QGuiApplication::clipboard()->setText(content_->table()->selectedRowsText());
            break;
        case CommandId::find:
            search_->setFocus(Qt::ShortcutFocusReason);
            // The old search is selected, so typing replaces it at once.
            search_->selectAll();
            break;
        case CommandId::minimize:
            showMinimized();
            break;
        case CommandId::zoom:
            if (isMaximized())
                showNormal();
            else
                showMaximized();
            break;
        case CommandId::guide:
            showGuide();
            break;
        case CommandId::showLog:
            services_.reveal(logToReveal());
            break;
    }
}

void MainWindow::showQuestion(Question question) {
    QMessageBox* open = confirmation(question);
    // The flag in Questions decides whether a box is open. One that has been withdrawn elsewhere
    // closes its box as if it had been refused.
    if (!asked_->isAsked(question)) {
        if (open) open->reject();
        return;
    }
    if (open) return;
    const Confirmation c = confirmationOf(question);
    questions_[question] = openAlert(this, qs(c.title), qs(c.message), qs(c.confirm), qs(c.cancel),
                                     c.destructive, [this, question](bool confirmed) {
                                         // The box leaves the map before answer runs. Should
                                         // answer change the flag and so bring showQuestion back,
                                         // it finds no finished box to reject, and a question
                                         // asked again can open a new one.
                                         questions_.erase(question);
                                         answer(question, *asked_, store_, confirmed);
                                     });
}

void MainWindow::showReport() {
    const std::optional<OpReport>& report = store_.report();
    // A banner goes when the Store's report has been cleared or replaced. The ids are compared, so
    // a repeated signal for the same report leaves the banner standing.
    if (bannerReport_ && (!report || !(report->id == *bannerReport_))) banner_->dismiss();
    if (report && reportShowsAs(*report) == ReportShow::banner) {
        if (!bannerReport_) showBanner(*report);
        return;
    }
    if (sheet_ && (!report || !(report->id == sheet_->reportId()))) {
        // A different report, or none: this sheet is done, without touching the Store's report.
        ReportSheet* old = std::exchange(sheet_, nullptr);
        // Without this, closing the old sheet would run the finished handler below and clear the
        // report that has just arrived.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!report || sheet_) return;
    sheet_ = new ReportSheet(*report, this, store_.runningDAWs());
    connect(sheet_, &QDialog::finished, this, [this] {
        // sheet_ is emptied before the Store's report, so the showReport that follows finds
        // nothing to close. The sheet is deleted later because its own signal is still being
        // delivered.
        ReportSheet* done = std::exchange(sheet_, nullptr);
        if (done) done->deleteLater();
        store_.setReport(std::nullopt);
    });
    sheet_->open();
}

// Tells where the file went; a failed write is the Store's report, shown in the sheet.
void MainWindow::exportCSV() {
    std::optional<std::string> chosen;
    const CsvExport::ChooseFile choose = services_.chooseFile;
    // Remembers the report that was there before the export, so that an old one still waiting to
    // be read is not taken for a failure of this one.
    const std::optional<ReportId> before =
        store_.report() ? std::optional(store_.report()->id) : std::nullopt;
    // The wrapper keeps a copy of the path on its way to the Store. It stays empty when the user
    // cancels or the Store never asks.
    store_.exportCSV([&](const std::string& proposed) { return chosen = choose(proposed); });
    const bool failed = store_.report() && !(before && store_.report()->id == *before);
    if (!chosen || failed) return;
    const std::string file = *chosen;
    // This banner tells no report, so its going must not clear one from the Store.
    bannerReport_.reset();
    bannerAction_ = [this, file] { services_.reveal(file); };
    banner_->present(qs(exportedText(file)), qs(file), revealHelp(), "checkmark.circle.fill",
                     namedColor("green"));
    banner_->actionButton()->setEnabled(true);
}

void MainWindow::showBanner(const OpReport& report) {
    if (sheet_) {
        ReportSheet* old = std::exchange(sheet_, nullptr);
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // A banner already telling another report lets it go first: that one is read.
    if (bannerReport_ && !(*bannerReport_ == report.id)) banner_->dismiss();
    bannerReport_ = report.id;
    // Cleared first, so that an action left from an earlier banner, such as revealing an exported
    // file, cannot stay behind when this report offers no undo.
    bannerAction_ = nullptr;
    const bool undo = bannerOffersUndo(report);
    if (undo) bannerAction_ = [this] { trigger(CommandId::undo); };
    banner_->present(qs(bannerText(report)), qs(dawRescanNote(report, store_.runningDAWs())),
                     undo ? qs(undoButtonText()) : QString(), "checkmark.circle.fill", namedColor("green"));
    banner_->actionButton()->setEnabled(ui::isEnabled(CommandId::undo, store_));
}

void MainWindow::showWorking() {
    const bool working = store_.isWorking();
    // Asks whether the overlay would be visible if the window were, which also gives the right
    // answer before the window's first show.
    const bool was = overlay_->isVisibleTo(this);
    overlay_->setVisible(working);
    if (working && !was) {
        QWidget* focused = QApplication::focusWidget();
        // Focus held outside this window is not remembered, so the end of the work does not pull
        // it over here.
        focusBeforeWork_ = focused && isAncestorOf(focused) ? focused : nullptr;
        overlay_->raise();
        // Keys typed during the work go to the overlay and not to the control that had the focus.
        overlay_->setFocus();
    } else if (!working && was) {
        if (QWidget* back = focusBeforeWork_.data(); back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        focusBeforeWork_ = nullptr;
    }
    updateCommands();
    // closeEvent sets this flag when it turns a request down. Taking and clearing it in one step
    // makes one refused close lead to one later close.
    if (!working && std::exchange(closeWhenDone_, false)) {
        overlay_->setFinishing(false);
        // After the Store has published the batch's outcome: the history is written by then.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// A control disabled while it has the focus hands the focus on; once it is enabled again, and the
// focus has not been moved by the user since, it takes the focus back.
void MainWindow::focusChanged(QWidget* old, QWidget* now) {
    // If the old widget is still enabled, the focus was moved in the ordinary way and there is
    // nothing to give back.
    if (!old || old->isEnabled() || !isAncestorOf(old)) return;
    if (parked_) parked_->removeEventFilter(this);
    parked_ = old;
    // Where the focus landed: eventFilter returns it only if it is still there, as a sign that the
    // user has not moved on.
    parkedAt_ = now;
    old->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Escape is consumed only when there is text to clear; in an empty field it passes on as
    // usual. Clearing emits textChanged, which empties the search in WindowState too.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
        search_->clear();
        return true;
    }
    if (parked_ && watched == parked_.data() && event->type() == QEvent::EnabledChange &&
        parked_->isEnabled()) {
        QWidget* back = parked_.data();
        back->removeEventFilter(this);
        // Let go before the focus is set, so that one disabling gives the focus back at most once.
        parked_ = nullptr;
        if (QApplication::focusWidget() == parkedAt_.data() && back->isVisible())
            back->setFocus(Qt::OtherFocusReason);
    }
    return QMainWindow::eventFilter(watched, event);
}

// The buttons of whichever detail is shown, or null ones for a placeholder. They belong to widgets
// that get replaced, so callers ask for them each time and do not store them.
MainWindow::DetailButtons MainWindow::detailButtons() const {
    if (const ProductDetail* d = detail_ ? detail_->productDetail() : nullptr)
        return {d->disableButton(), d->enableButton(), d->releaseButton(), d->trashButton()};
    if (const MultiDetailView* m = detail_ ? detail_->multiDetail() : nullptr)
        return {m->disableButton(), m->enableButton(), m->releaseButton(), m->trashButton()};
    return {};
}

// The row menu offers what the detail offers for the same rows, through its own buttons.
void MainWindow::updateRowMenu() {
    const bool any = !state_->selection().empty();
    const DetailButtons b = detailButtons();
    rowActions_[RowAction::reveal]->setEnabled(any);
    rowActions_[RowAction::copyPath]->setEnabled(any);
    rowActions_[RowAction::disable]->setEnabled(any && offered(b.disable, this));
    rowActions_[RowAction::enable]->setEnabled(any && offered(b.enable, this));
    // Release disappears from the menu when it is not on offer, whereas the other entries stay in
    // their places and turn grey.
    rowActions_[RowAction::release]->setVisible(any && offered(b.release, this));
    rowActions_[RowAction::trash]->setEnabled(any && offered(b.trash, this));
}

void MainWindow::showRowMenu(const QPoint& at) {
    ProductTableView* table = content_->table();
    // A click below the last row or beside the columns opens no menu.
    if (!table->indexAt(at).isValid()) return;
    updateRowMenu();
    rowMenu_->popup(table->viewport()->mapToGlobal(at));
}

void MainWindow::triggerRow(RowAction id) {
    // The state may have changed since the menu opened, so the rule is worked out afresh. Having
    // passed it, the four button cases below can use their pointer, because offered refuses a null
    // one.
    updateRowMenu();
    if (!rowActions_[id]->isEnabled() || !rowActions_[id]->isVisible()) return;
    const DetailButtons b = detailButtons();
    switch (id) {
        case RowAction::reveal:
            // Shows one place for each product, that of its first bundle; a product without
            // bundles is skipped.
            for (const PluginProduct& p : state_->selectedProducts())
                if (!p.bundles.empty()) services_.reveal(p.bundles.front().url);
            break;
        case RowAction::disable:
            b.disable->click();
            break;
        case RowAction::enable:
            b.enable->click();
            break;
        case RowAction::release:
            b.release->click();
            break;
        case RowAction::trash:
            b.trash->click();
            break;
        case RowAction::copyPath: {
            // Unlike reveal, this takes all bundles of the selected products, one path to a line:
            // two products with two bundles each give four lines.
            QStringList paths;
            for (const PluginProduct& p : state_->selectedProducts())
                for (const PluginBundle& bundle : p.bundles) paths << qs(bundle.url);
            QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
            break;
        }
    }
}

void MainWindow::requestTrash() {
    // The table's request passes the same test as the row menu and does nothing when the detail
    // offers no trash button.
    if (QPushButton* trash = detailButtons().trash; offered(trash, this)) trash->click();
}

void MainWindow::showGuide() {
    if (guide_) {
        guide_->raise();
        guide_->activateWindow();
        return;
    }
    auto* dialog = new QDialog(this);
    // A closed guide is deleted rather than hidden, so the next one is built with the texts of the
    // language then in use.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(qs(guideTitle()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(textLabel(qs(guideTitle()), kBodySize + 4, dialog, false, QFont::DemiBold));
    // Each paragraph becomes a label of its own, so the layout's spacing of 10 separates them
    // instead of blank lines.
    for (const QString& paragraph : qs(guideText()).split(QStringLiteral("\n\n")))
        column->addWidget(textLabel(paragraph, kBodySize, dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    column->addSpacing(6);
    column->addWidget(buttons);
    dialog->setFixedWidth(520);
    guide_ = dialog;
    dialog->show();
}

void MainWindow::restoreWindowPlace() {
    // Each value is restored by itself: one that is missing or unreadable leaves the constructor's
    // default and does not hinder the others. The geometry is binary and is kept as Base64 because
    // preferences hold text.
    const platform::Preferences& prefs = *services_.preferences;
    if (const std::optional<std::string> geometry = prefs.string(kGeometryKey))
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
    if (const std::optional<int> width = widthIn(prefs, kSidebarWidthKey)) sidebarWidth_ = *width;
    if (const std::optional<int> width = widthIn(prefs, kDetailWidthKey)) {
        // A saved 300 becomes 360. The width then counts as the user's own, so fitDetail stops
        // working out a share.
        detailWidth_ = std::max(kDetailMinimum, *width);
        userDetailWidth_ = true;
        fitDetail(true);
    }
    if (const std::optional<std::string> text = prefs.string(kEntryKey)) {
        std::string error;
        // An entry that cannot be parsed is passed over and its error text dropped; the window
        // keeps the entry it has.
        if (const std::optional<SidebarItem> entry = EntryText::parse(*text, error)) state_->setEntry(*entry);
    }
}

void MainWindow::saveWindowPlace() const {
    platform::Preferences& prefs = *services_.preferences;
    prefs.setString(kGeometryKey, saveGeometry().toBase64().toStdString());
    prefs.setString(kSidebarWidthKey, std::to_string(outer_->sizes().value(0)));
    // Saved only if the user chose it; otherwise the next start works out the share again from the
    // window's width.
    if (userDetailWidth_) prefs.setString(kDetailWidthKey, std::to_string(detailWidth_));
    prefs.setString(kEntryKey, EntryText::of(state_->entryOrAll()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A batch of moves stopped half-way would leave a plug-in in two places: the window stays,
    // says so, and closes when the batch has ended. Scans are stopped when the Store goes.
    if (store_.isWorking()) {
        event->ignore();
        // showWorking looks at this when the batch ends and closes the window then.
        closeWhenDone_ = true;
        overlay_->setFinishing(true);
        return;
    }
    // Saved before the base class handles the event, while the window is still open at its final
    // size.
    saveWindowPlace();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows, as after the window was hidden, keep the split the user has made since.
    if (std::exchange(placed_, true)) return;
    // Only now are the columns as wide as the window makes them: the split is set here, the
    // sidebar's width once its longest title is measured.
    fitSidebar();
    const QList<int> sizes = outer_->sizes();
    // A saved 230 gives way to a minimum of 260 when the language has longer titles; the panes get
    // the rest of the total.
    const int sidebar = std::max(sidebarWidth_, sidebar_->minimumWidth());
    outer_->setSizes({sidebar, std::max(0, sizes.value(0) + sizes.value(1) - sidebar)});
    // Forced, because the constructor has already recorded the kind of content, and without force
    // the call would return before setting the sizes.
    fitDetail(true);
}

}  // namespace sorvana::ui
