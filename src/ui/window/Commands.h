#pragma once
// The application's commands as data: the File menu group, the toolbar's buttons and the language
// choice, with their texts, shortcuts and enabling rules. While the Store works, nothing that starts
// another action or a rescan is offered: its report would replace the running action's one.
#include <optional>
#include <string>
#include <vector>

#include "l10n/L10n.h"

namespace sorvana {
class Store;
}

namespace sorvana::ui {

enum class CommandId {
    settings,
    rescan,
    exportCSV,
    resetAUCache,
    authorise,
    revoke,
    openPluginFolder,
    undo,
    copy,
    find,
    minimize,
    zoom,
    guide,
    showLog
};

struct Command {
    CommandId id;
    std::string text;      // in the current language
    std::string shortcut;  // in the portable form of a key sequence ("Ctrl+R" is Command-R on a Mac)
    bool separatorBefore = false;
};

// The File menu group, in its order.
std::vector<Command> fileCommands();
// The Edit menu: putting back the last batch, copying the selected rows, finding.
std::string editMenuTitle();
std::vector<Command> editCommands();
// The Window menu.
std::string windowMenuTitle();
std::vector<Command> windowCommands();
// The Help menu: a short guide to the window, and the diagnostics log for a user who has
// something to report.
std::string helpMenuTitle();
std::vector<Command> helpCommands();
// The guide: what the window shows and how it is used, in the current language.
std::string guideTitle();
std::string guideText();  // paragraphs apart by blank lines
bool isEnabled(CommandId id, const Store& store);

// The actions of a row's context menu, on the selected rows.
enum class RowAction { reveal, disable, enable, release, trash, copyPath };
inline constexpr RowAction kRowActions[] = {RowAction::reveal,  RowAction::disable, RowAction::enable,
                                            RowAction::release, RowAction::trash,   RowAction::copyPath};
std::string rowActionText(RowAction action);

enum class ToolbarButton { rescan, exportCSV };
struct ToolbarCommand {
    ToolbarButton id;
    std::string symbol;
    std::string title;
    std::string tooltip;
};
std::vector<ToolbarCommand> toolbarCommands();
bool isEnabled(ToolbarButton id, const Store& store);

std::string languageMenuTitle();
// A language change rescans, so it waits for the action too.
bool languagesEnabled(const Store& store);

std::string searchPrompt();
std::string scanningText();

// The Undo command names what it puts back ("Undo Move to Trash of Glass Keys") and, for a batch
// from before this launch, says so; `undoHelp` is its help tag: why it is disabled, or that the
// history outlives a relaunch.
std::string undoTitle(const Store& store);
std::string undoHelp(const Store& store);

}  // namespace sorvana::ui
