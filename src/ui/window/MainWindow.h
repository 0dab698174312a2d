#pragma once
// The main window: menus, toolbar and search, the three columns, the confirmations, the report
// sheet and the working overlay. Its view state lives in WindowState; this class only lays out,
// draws and forwards.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "state/CsvExport.h"
#include "ui/window/Commands.h"
#include "ui/window/Confirmations.h"

class QAction;
class QActionGroup;
class QDialog;
class QPushButton;
class QLineEdit;
class QMenu;
class QMessageBox;
class QSplitter;
class QToolBar;

namespace sorvana {
class Store;
}

namespace sorvana::platform {
class Preferences;
}

namespace sorvana::ui {

class Banner;
class ContentColumn;
class DetailColumn;
class LeftoversModel;
class ReportSheet;
class SettingsWindow;
class SidebarView;
class WindowState;
class WorkingOverlay;

// What the window asks of the desktop; tests hand in their own.
struct WindowServices {
    std::function<void(const std::string& folder)> openFolder;  // default: the platform's file browser
    CsvExport::ChooseFile chooseFile;                           // default: the save dialog
    std::function<void(const std::string& path)> reveal;        // default: the file manager shows it
    // Where the window keeps its size, place, split and entry across launches, and the project
    // folders; default: nowhere.
    std::shared_ptr<platform::Preferences> preferences;
    // The folder to add to the project folders; none: cancelled. Default: the folder dialog.
    std::function<std::optional<std::string>()> chooseFolder;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Store& store, WindowServices services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowState& state() const { return *state_; }
    QAction* action(CommandId id) const;
    QAction* toolbarAction(ToolbarButton id) const;
    const std::vector<QAction*>& languageActions() const { return languageActions_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* languageMenu() const { return languageMenu_; }
    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    // The context menu of the table's rows, and its entries.
    QMenu* rowMenu() const { return rowMenu_; }
    QAction* rowAction(RowAction id) const;
    QDialog* guide() const;
    // The Settings window while it is open; showSettings opens it, or raises the open one.
    SettingsWindow* settings() const;
    void showSettings();
    QSplitter* sidebarSplit() const { return outer_; }
    QSplitter* detailSplit() const { return panes_; }
    // Keeps the window's size, place, split and entry in the preferences.
    void saveWindowPlace() const;
    QLineEdit* searchField() const { return search_; }
    SidebarView* sidebar() const { return sidebar_; }
    ContentColumn* content() const { return content_; }
    DetailColumn* detail() const { return detail_; }
    WorkingOverlay* overlay() const { return overlay_; }
    ReportSheet* reportSheet() const { return sheet_; }
    // The short confirmation of a change that went through, and of an export.
    Banner* banner() const { return banner_; }
    QMessageBox* confirmation(Question question) const;
    Questions& questions() const { return *asked_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DetailButtons {
        QPushButton* disable = nullptr;
        QPushButton* enable = nullptr;
        QPushButton* release = nullptr;
        QPushButton* trash = nullptr;
    };

    void buildMenus();
    void buildRowMenu();
    void buildToolbar();
    void buildColumns();
    void retranslate();
    void updateCommands();
    void trigger(CommandId id);
    void showQuestion(Question question);
    void showReport();
    void showWorking();
    void showBanner(const OpReport& report);
    void exportCSV();
    void connectTable();
    DetailButtons detailButtons() const;
    void updateRowMenu();
    void showRowMenu(const QPoint& at);
    void triggerRow(RowAction id);
    void requestTrash();
    void showGuide();
    void restoreWindowPlace();
    void fitSidebar();
    void fitDetail(bool force = false);
    void focusChanged(QWidget* old, QWidget* now);

    Store& store_;
    WindowServices services_;
    WindowState* state_;
    Questions* asked_;
    LeftoversModel* leftovers_;  // the leftover results outlast the columns made anew
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    std::map<RowAction, QAction*> rowActions_;
    std::map<CommandId, QAction*> actions_;
    std::map<ToolbarButton, QAction*> toolbarActions_;
    QAction* spinner_ = nullptr;
    QAction* quit_ = nullptr;
    std::vector<QAction*> languageActions_;
    QActionGroup* languages_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* search_ = nullptr;
    QSplitter* outer_ = nullptr;
    QSplitter* panes_ = nullptr;
    int sidebarWidth_;              // as the user left it; never below its longest title
    int detailWidth_;               // the detail's width while it shows something, as the user left it
    bool userDetailWidth_ = false;  // set by the handle, now or at an earlier launch
    bool detailNarrow_ = false;     // it shows only a placeholder, and the table has its share
    bool placed_ = false;           // the split was set once the window had its size
    // The focus is put back where it was once the work that took it is over: a working overlay's,
    // or a control that is disabled while it works and enabled again.
    QPointer<QWidget> focusBeforeWork_;
    QPointer<QWidget> parked_;
    QPointer<QWidget> parkedAt_;
    QPointer<QDialog> guide_;
    QPointer<SettingsWindow> settings_;
    SidebarView* sidebar_ = nullptr;
    ContentColumn* content_ = nullptr;
    DetailColumn* detail_ = nullptr;
    WorkingOverlay* overlay_ = nullptr;
    bool closeWhenDone_ = false;  // a close came while the Store worked
    ReportSheet* sheet_ = nullptr;
    Banner* banner_ = nullptr;
    std::optional<ReportId> bannerReport_;  // the Store's report the banner tells, while it does
    std::function<void()> bannerAction_;
    std::map<Question, QMessageBox*> questions_;
};

}  // namespace sorvana::ui
