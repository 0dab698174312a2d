#include "ui/window/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QUrl>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "state/Store.h"
#include "ui/common/Banner.h"
#include "ui/common/Controls.h"
#include "ui/common/Palette.h"
#include "ui/common/Reveal.h"
#include "ui/common/Spinner.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowState.h"
#include "ui/leftovers/LeftoversModel.h"
#include "ui/sidebar/SidebarView.h"
#include "ui/table/ProductTableView.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/QtTranslations.h"
#include "ui/window/ReportContent.h"
#include "ui/window/ReportSheet.h"
#include "ui/window/UnlockBanner.h"
#include "ui/window/WorkingOverlay.h"

namespace sorvana::ui {

namespace {

WindowServices withDefaults(WindowServices services, QWidget* window) {
    if (!services.openFolder)
        services.openFolder = [](const std::string& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder)));
        };
    if (!services.reveal) services.reveal = &revealInFileManager;
    if (!services.chooseFile)
        services.chooseFile = [window](const std::string& proposed) -> std::optional<std::string> {
            QString start = QDir(qs(platform::homeDirectory())).filePath(qs(proposed));
            // The export never replaces a file, so the dialog must not offer to: a name that is taken
            // is asked for again.
            for (;;) {
                const QString chosen =
                    QFileDialog::getSaveFileName(window, {}, start, QStringLiteral("CSV (*.csv)"), nullptr,
                                                 QFileDialog::DontConfirmOverwrite);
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
                start = chosen;
            }
        };
    return services;
}

// The log file, or while nothing has been logged yet the nearest folder on its way that exists:
// the file manager cannot select what is not there.
std::string logToReveal() {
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
      leftovers_(new LeftoversModel(store, LeftoverScanner::scan, {}, this)) {
    state_->setReveal(services_.reveal);
    setWindowTitle(QStringLiteral("Sorvana"));
    setMinimumSize(1200, 640);
    resize(1520, 880);
    setUnifiedTitleAndToolBarOnMac(true);
    buildMenus();
    buildToolbar();
    buildColumns();
    overlay_ = new WorkingOverlay(this);
    overlay_->hide();
    banner_ = new Banner(this);
    connect(banner_, &Banner::actionTriggered, this, [this] {
        if (auto act = std::exchange(bannerAction_, nullptr)) act();
    });
    // Gone, by a click, a fade or a newer report: the report it told is read.
    connect(banner_, &Banner::dismissed, this, [this] {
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
    connect(&store_, &Store::languageChanged, this, &MainWindow::retranslate);
    connect(&store_, &Store::reportChanged, this, &MainWindow::showReport);
    connect(asked_, &Questions::askedChanged, this, &MainWindow::showQuestion);
    retranslate();
    showWorking();
    showReport();
    for (Question q : kQuestions) showQuestion(q);
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::action(CommandId id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* MainWindow::toolbarAction(ToolbarButton id) const {
    auto it = toolbarActions_.find(id);
    return it == toolbarActions_.end() ? nullptr : it->second;
}

QMessageBox* MainWindow::confirmation(Question question) const {
    auto it = questions_.find(question);
    return it == questions_.end() ? nullptr : it->second;
}

void MainWindow::buildMenus() {
    fileMenu_ = menuBar()->addMenu(QString());
    for (const Command& c : fileCommands()) {
        if (c.separatorBefore) fileMenu_->addSeparator();
        QAction* a = fileMenu_->addAction(QString());
        if (!c.shortcut.empty()) a->setShortcut(QKeySequence(qs(c.shortcut)));
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }
    fileMenu_->addSeparator();
    quit_ = fileMenu_->addAction(QString(), QKeySequence::Quit, qApp, &QApplication::closeAllWindows);
    quit_->setMenuRole(QAction::QuitRole);

    editMenu_ = menuBar()->addMenu(QString());
    // The Undo entry says why it is disabled, or that the history outlives a relaunch.
    editMenu_->setToolTipsVisible(true);
    for (const Command& c : editCommands()) {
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
        languageActions_.push_back(a);
    }

    helpMenu_ = menuBar()->addMenu(QString());
    for (const Command& c : helpCommands()) {
        QAction* a = helpMenu_->addAction(QString());
        connect(a, &QAction::triggered, this, [this, id = c.id] { trigger(id); });
        actions_[c.id] = a;
    }
}

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Sorvana"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(18, 18));
    toolbar_->toggleViewAction()->setVisible(false);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    spinner_ = toolbar_->addWidget(new Spinner(16, toolbar_));
    for (const ToolbarCommand& c : toolbarCommands()) {
        QAction* a = toolbar_->addAction(QString());
        a->setIcon(symbolIcon(c.symbol, secondaryText(palette()).darker(150), 18));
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
    auto* gap = new QWidget(toolbar_);
    gap->setFixedWidth(8);
    toolbar_->addWidget(gap);
    toolbar_->addWidget(search_);
}

void MainWindow::buildColumns() {
    auto* outer = new QSplitter(Qt::Horizontal, this);
    outer->setChildrenCollapsible(false);
    outer->setHandleWidth(1);
    sidebar_ = new SidebarView(*state_, outer);
    panes_ = new QSplitter(Qt::Horizontal, outer);
    panes_->setChildrenCollapsible(false);
    panes_->setHandleWidth(1);
    outer->addWidget(sidebar_);
    outer->addWidget(panes_);
    outer->setStretchFactor(0, 0);
    outer->setStretchFactor(1, 1);
    outer->setSizes({252, 1200});
    setCentralWidget(outer);
}

void MainWindow::retranslate() {
    const std::vector<Command> commands = fileCommands();
    for (const Command& c : commands) actions_[c.id]->setText(qs(c.text));
    for (const Command& c : editCommands()) actions_[c.id]->setText(qs(c.text));
    for (const Command& c : helpCommands()) actions_[c.id]->setText(qs(c.text));
    fileMenu_->setTitle(qs(sorvana::tr("Archivio", "File", "Ablage")));
    editMenu_->setTitle(qs(editMenuTitle()));
    quit_->setText(qs(sorvana::tr("Esci da Sorvana", "Quit Sorvana", "Sorvana beenden")));
    languageMenu_->setTitle(qs(languageMenuTitle()));
    helpMenu_->setTitle(qs(helpMenuTitle()));
    for (std::size_t i = 0; i < languageActions_.size(); ++i) {
        languageActions_[i]->setText(qs(AppLanguages::label(AppLanguages::allCases[i])));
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
    delete content_;
    delete detail_;
    content_ = new ContentColumn(*state_, *leftovers_, panes_);
    detail_ = new DetailColumn(*state_, panes_);
    panes_->addWidget(content_);
    panes_->addWidget(detail_);
    connect(content_->banner(), &UnlockBanner::authoriseAsked, this,
            [this] { asked_->setAsked(Question::unlock, true); });
    // Room goes to the table first: its columns need about 800 points before they squeeze.
    panes_->setStretchFactor(0, 3);
    panes_->setStretchFactor(1, 1);
    panes_->setSizes(sizes.size() == 2 && sizes[0] > 0 ? sizes : QList<int>{790, 490});
    if (overlay_) overlay_->retranslate();
    updateCommands();
}

void MainWindow::updateCommands() {
    for (auto& [id, a] : actions_) a->setEnabled(ui::isEnabled(id, store_));
    for (auto& [id, a] : toolbarActions_) a->setEnabled(ui::isEnabled(id, store_));
    if (QAction* undo = action(CommandId::undo)) {
        undo->setText(qs(undoTitle(store_)));
        undo->setToolTip(qs(undoHelp(store_)));
        undo->setStatusTip(undo->toolTip());
    }
    if (bannerReport_ && bannerAction_)
        banner_->actionButton()->setEnabled(ui::isEnabled(CommandId::undo, store_));
    for (QAction* a : languageActions_) a->setEnabled(languagesEnabled(store_));
    spinner_->setVisible(store_.isScanning());
}

void MainWindow::trigger(CommandId id) {
    // A shortcut may fire while its entry is disabled on some platforms: the rule decides here too.
    if (!ui::isEnabled(id, store_)) return;
    switch (id) {
        case CommandId::rescan:
            store_.rescan();
            break;
        case CommandId::exportCSV:
            exportCSV();
            break;
        case CommandId::resetAUCache:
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
        case CommandId::showLog:
            services_.reveal(logToReveal());
            break;
    }
}

void MainWindow::showQuestion(Question question) {
    QMessageBox* open = confirmation(question);
    if (!asked_->isAsked(question)) {
        if (open) open->reject();
        return;
    }
    if (open) return;
    const Confirmation c = confirmationOf(question);
    questions_[question] = openAlert(this, qs(c.title), qs(c.message), qs(c.confirm), qs(c.cancel),
                                     c.destructive, [this, question](bool confirmed) {
                                         questions_.erase(question);
                                         answer(question, *asked_, store_, confirmed);
                                     });
}

void MainWindow::showReport() {
    const std::optional<OpReport>& report = store_.report();
    if (bannerReport_ && (!report || !(report->id == *bannerReport_))) banner_->dismiss();
    if (report && reportShowsAs(*report) == ReportShow::banner) {
        if (!bannerReport_) showBanner(*report);
        return;
    }
    if (sheet_ && (!report || !(report->id == sheet_->reportId()))) {
        // A different report, or none: this sheet is done, without touching the Store's report.
        ReportSheet* old = std::exchange(sheet_, nullptr);
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!report || sheet_) return;
    sheet_ = new ReportSheet(*report, this, store_.runningDAWs());
    connect(sheet_, &QDialog::finished, this, [this] {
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
    const std::optional<ReportId> before =
        store_.report() ? std::optional(store_.report()->id) : std::nullopt;
    store_.exportCSV([&](const std::string& proposed) { return chosen = choose(proposed); });
    const bool failed = store_.report() && !(before && store_.report()->id == *before);
    if (!chosen || failed) return;
    const std::string file = *chosen;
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
    bannerAction_ = nullptr;
    const bool undo = bannerOffersUndo(report);
    if (undo) bannerAction_ = [this] { trigger(CommandId::undo); };
    banner_->present(qs(bannerText(report)), qs(dawRescanNote(report, store_.runningDAWs())),
                     undo ? qs(undoButtonText()) : QString(), "checkmark.circle.fill", namedColor("green"));
    banner_->actionButton()->setEnabled(ui::isEnabled(CommandId::undo, store_));
}

void MainWindow::showWorking() {
    const bool working = store_.isWorking();
    overlay_->setVisible(working);
    if (working) {
        overlay_->raise();
        overlay_->setFocus();
    }
    updateCommands();
}

}  // namespace sorvana::ui
