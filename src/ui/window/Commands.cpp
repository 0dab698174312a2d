#include "ui/window/Commands.h"

#include "fileops/Undo.h"
#include "state/Store.h"

namespace sorvana::ui {

std::vector<Command> fileCommands() {
    return {
        {CommandId::rescan, tr("Riesamina i plugin", "Rescan plugins", "Plug-ins neu einlesen"), "Ctrl+R"},
        {CommandId::exportCSV,
         tr("Esporta inventario CSV…", "Export inventory as CSV…", "Inventar als CSV exportieren…"),
         "Ctrl+E"},
        {CommandId::resetAUCache,
         tr("Azzera cache Audio Unit…", "Reset Audio Unit cache…", "Audio-Unit-Cache zurücksetzen…"), "",
         true},
        {CommandId::authorise,
         tr("Autorizza modifiche ai plugin di sistema…", "Authorise changes to system plugins…",
            "Änderungen an System-Plug-ins erlauben…"),
         "", true},
        {CommandId::revoke, tr("Revoca autorizzazione…", "Revoke authorisation…", "Erlaubnis widerrufen…"),
         ""},
        {CommandId::openPluginFolder,
         tr("Apri la cartella dei plugin", "Open the plugin folder", "Plug-in-Ordner öffnen"), ""},
    };
}

std::string editMenuTitle() {
    return tr("Composizione", "Edit", "Bearbeiten");
}

std::vector<Command> editCommands() {
    return {{CommandId::undo, tr("Annulla", "Undo", "Widerrufen"), "Ctrl+Z"}};
}

std::string helpMenuTitle() {
    return tr("Aiuto", "Help", "Hilfe");
}

std::vector<Command> helpCommands() {
    return {{CommandId::showLog,
             tr("Mostra il registro nel Finder", "Show Log in Finder", "Protokoll im Finder zeigen"), ""}};
}

bool isEnabled(CommandId id, const Store& store) {
    const bool free = !store.isWorking();
    switch (id) {
        case CommandId::rescan:
        case CommandId::exportCSV:
        case CommandId::resetAUCache:
            return free;
        case CommandId::authorise:
            return free && !store.systemUnlocked();
        case CommandId::revoke:
            return free && store.systemUnlocked();
        case CommandId::openPluginFolder:
        case CommandId::showLog:
            return true;
        case CommandId::undo:
            // What the history says is known again once the rescan after an action is over.
            return free && !store.isScanning() && store.canUndo();
    }
    return false;
}

std::vector<ToolbarCommand> toolbarCommands() {
    return {
        {ToolbarButton::rescan, "arrow.clockwise", tr("Riesamina", "Rescan", "Neu einlesen"),
         tr("Riesamina le cartelle dei plugin", "Rescan the plugin folders", "Plug-in-Ordner neu einlesen")},
        {ToolbarButton::exportCSV, "square.and.arrow.up", tr("Esporta CSV", "Export CSV", "CSV exportieren"),
         tr("Esporta l'inventario in un file CSV", "Export the inventory to a CSV file",
            "Inventar in eine CSV-Datei exportieren")},
    };
}

bool isEnabled(ToolbarButton id, const Store& store) {
    switch (id) {
        case ToolbarButton::rescan:
            return !store.isScanning() && !store.isWorking();
        case ToolbarButton::exportCSV:
            return !store.isWorking();
    }
    return false;
}

std::string languageMenuTitle() {
    return tr("Lingua", "Language", "Sprache");
}

bool languagesEnabled(const Store& store) {
    return !store.isWorking();
}

std::string searchPrompt() {
    return tr("Cerca plugin o produttore", "Search plugins or makers", "Plug-ins oder Hersteller suchen");
}

std::string scanningText() {
    return tr("Esamino le cartelle dei plugin…", "Reading the plugin folders…",
              "Plug-in-Ordner werden gelesen…");
}

namespace {

// When this run began, in the journal's own form, so that batch times compare as text.
const std::string& launchTime() {
    static const std::string launched = Journal::now();
    return launched;
}

}  // namespace

std::string undoTitle(const Store& store) {
    launchTime();
    const std::optional<JournalBatch>& batch = store.undoable();
    if (!store.canUndo() || !batch) return editCommands().front().text;
    return Undo::undoTitle(*batch, batch->time < launchTime());
}

std::string undoHelp(const Store& store) {
    if (!store.canUndo())
        return tr(
            "Niente da annullare: la cronologia non contiene modifiche che si possano ancora ripristinare.",
            "Nothing to undo: the history holds no change that can still be put back.",
            "Nichts zu widerrufen: Der Verlauf enthält keine Änderung, die sich noch zurücknehmen lässt.");
    if (!isEnabled(CommandId::undo, store))
        return tr("Disponibile quando Sorvana ha finito il lavoro in corso.",
                  "Available once Sorvana has finished its current work.",
                  "Verfügbar, sobald Sorvana die laufende Arbeit beendet hat.");
    return tr("Sorvana conserva la cronologia: l'annullamento funziona anche dopo un riavvio.",
              "Sorvana keeps the history: undo works after a relaunch too.",
              "Sorvana bewahrt den Verlauf auf: Widerrufen geht auch nach einem Neustart.");
}

}  // namespace sorvana::ui
