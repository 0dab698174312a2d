#pragma once
// The Settings window: the folders where projects are looked for, what the last project scan
// found and the projects it could not read, with why. Non-modal; the window keeps one. A change of
// folders is stored in the preferences at once and read again.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace sorvana {
class Store;
}

namespace sorvana::platform {
class Preferences;
}

namespace sorvana::ui {

// The preference that holds the project folders; none stored: the defaults.
inline constexpr const char* kProjectFoldersKey = "projectFolders";

// The folders stored in the preferences; none when the user never changed them.
std::optional<std::vector<std::string>> storedProjectFolders(const platform::Preferences& preferences);

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    // Asks for a folder to add; none: cancelled.
    using ChooseFolder = std::function<std::optional<std::string>()>;

    SettingsWindow(Store& store, std::shared_ptr<platform::Preferences> preferences,
                   ChooseFolder chooseFolder, QWidget* parent = nullptr);

    QListWidget* folderList() const { return folders_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* defaultsButton() const { return defaults_; }
    QLabel* summary() const { return summary_; }
    QTreeWidget* unreadableList() const { return unreadable_; }

private:
    void showFolders();
    void showScan();
    void addFolder();
    void removeFolder();
    void useDefaults();
    void store(std::vector<std::string> folders);

    Store& store_;
    std::shared_ptr<platform::Preferences> preferences_;
    ChooseFolder chooseFolder_;
    QListWidget* folders_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* defaults_;
    QLabel* summary_;
    QLabel* unreadableTitle_;
    QTreeWidget* unreadable_;
};

}  // namespace sorvana::ui
