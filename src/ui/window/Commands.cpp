/*
 * Supplies the window's commands as plain data with their wording, and decides from the Store
 * which of them may run now. The lists are built anew on each call, with tr taking the Italian,
 * English and German wording in that order, so a caller has to fetch them again after a language
 * change. The two isEnabled overloads rule on menu and toolbar commands, while undoTitle and
 * undoHelp describe Undo from the Store's history. One piece of state lives here: the launch time
 * that undoTitle compares batches with.
 */
#include "ui/window/Commands.h"

#include "fileops/Undo.h"
#include "l10n/Phrases.h"
#include "state/Store.h"
#include "ui/common/Controls.h"
#include "ui/common/Quarantine.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

// An empty shortcut means the command has none; the last value, when given, asks for a separator
// above the entry.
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
        // Above Quit, as elsewhere; on a Mac the application menu takes it (the preferences role).
        {CommandId::settings, tr("Impostazioni…", "Settings…", "Einstellungen…"), "Ctrl+,", true},
    };
}

std::string editMenuTitle() {
    return tr("Composizione", "Edit", "Bearbeiten");
}

// Undo has to stay first: undoTitle takes the front entry's text as the plain title when there is
// nothing to put back.
std::vector<Command> editCommands() {
    return {{CommandId::undo, tr("Annulla", "Undo", "Widerrufen"), "Ctrl+Z"},
            {CommandId::copy, tr("Copia", "Copy", "Kopieren"), "Ctrl+C", true},
            {CommandId::find, tr("Trova", "Find", "Suchen"), "Ctrl+F", true}};
}

std::string windowMenuTitle() {
    return tr("Finestra", "Window", "Fenster");
}

std::vector<Command> windowCommands() {
    return {{CommandId::minimize, tr("Contrai", "Minimize", "Im Dock ablegen"), "Ctrl+M"},
            {CommandId::zoom, tr("Ridimensiona", "Zoom", "Zoomen"), ""}};
}

std::string helpMenuTitle() {
    return tr("Aiuto", "Help", "Hilfe");
}

// The guide's entry takes its text from guideTitle, so menu and guide cannot drift apart.
std::vector<Command> helpCommands() {
    return {
        {CommandId::guide, guideTitle(), ""},
        {CommandId::showLog,
         tr("Mostra il registro nel Finder", "Show Log in Finder", "Protokoll im Finder zeigen"), "", true}};
}

std::string guideTitle() {
    return tr("Aiuto di Sorvana", "Sorvana Help", "Sorvana-Hilfe");
}

// Menu names, commands and shortcuts are written out here as plain text. Renaming the Edit menu or
// its undo entry, or changing the keys of undo, find or rescan, means changing all three languages
// here too: "Edit › Undo (Command-Z)" mirrors editMenuTitle, the undo text and "Ctrl+Z".
std::string guideText() {
    return tr(
        "A sinistra scegli cosa vedere: tutti i plugin, quelli da sistemare, un tipo, un formato o un "
        "produttore. La tabella elenca i prodotti; il dettaglio a destra mostra il prodotto selezionato, "
        "i suoi file e i file collegati.\n\n"
        "Seleziona le righe con un clic o con le frecce; la barra spaziatrice spunta le righe selezionate. "
        "Le azioni valgono per le righe selezionate o, se non ne selezioni nessuna, per quelle spuntate. "
        "Il clic destro su una riga apre le sue azioni.\n\n"
        "Disattiva sposta i plugin in «Plug-Ins Disabled», dove i DAW non li vedono; Riattiva li rimette "
        "al loro posto. Sposta nel Cestino (Comando-Backspace) chiede sempre conferma e non cancella nulla "
        "per sempre. Composizione › Annulla (Comando-Z) rimette a posto l'ultima operazione, anche dopo "
        "una riapertura.\n\n"
        "Comando-F porta alla ricerca, Esc la svuota; Comando-R riesamina le cartelle dei plugin. «Resti e "
        "orfani» cerca file lasciati da plugin che non ci sono più.",
        "On the left, choose what to see: all plugins, those that need care, a kind, a format or a maker. "
        "The table lists the products; the detail on the right shows the selected product, its files and "
        "its related files.\n\n"
        "Select rows with a click or the arrow keys; Space ticks the selected rows. Actions apply to the "
        "selected rows or, when none is selected, to the ticked ones. A right click on a row opens its "
        "actions.\n\n"
        "Disable moves plugins to «Plug-Ins Disabled», where DAWs do not see them; Enable puts them back. "
        "Move to Trash (Command-Backspace) always asks first and deletes nothing for good. Edit › Undo "
        "(Command-Z) puts the last batch back, also after a relaunch.\n\n"
        "Command-F goes to the search field, Escape clears it; Command-R rescans the plugin folders. "
        "«Leftovers and orphans» looks for files left behind by plugins that are gone.",
        "Links wählst du, was du sehen willst: alle Plug-ins, die zu prüfenden, eine Art, ein Format oder "
        "einen Hersteller. Die Tabelle listet die Produkte; das Detail rechts zeigt das ausgewählte "
        "Produkt, seine Dateien und die zugehörigen Dateien.\n\n"
        "Wähle Zeilen mit einem Klick oder den Pfeiltasten aus; die Leertaste hakt die ausgewählten Zeilen "
        "ab. Aktionen gelten für die ausgewählten Zeilen oder, wenn keine ausgewählt ist, für die "
        "abgehakten. Ein Rechtsklick auf eine Zeile öffnet ihre Aktionen.\n\n"
        "Deaktivieren verschiebt Plug-ins nach «Plug-Ins Disabled», wo DAWs sie nicht sehen; Reaktivieren "
        "legt sie zurück. In den Papierkorb legen (Befehl-Rückschritt) fragt immer zuerst und löscht "
        "nichts endgültig. Bearbeiten › Widerrufen (Befehl-Z) legt den letzten Vorgang zurück, auch nach "
        "einem Neustart.\n\n"
        "Befehl-F führt zur Suche, Esc leert sie; Befehl-R liest die Plug-in-Ordner neu ein. «Reste und "
        "Waisen» sucht Dateien, die Plug-ins hinterlassen haben, die es nicht mehr gibt.");
}

// The switch has no default label, so a compiler can warn when a new CommandId lacks a case; the
// return after it covers values outside the enum.
bool isEnabled(CommandId id, const Store& store) {
    const bool free = !store.isWorking();
    switch (id) {
        case CommandId::rescan:
        case CommandId::exportCSV:
        case CommandId::resetAUCache:
            return free;
        // Authorise and revoke are opposites: while no action runs, exactly one of them is
        // offered, depending on systemUnlocked.
        case CommandId::authorise:
            return free && !store.systemUnlocked();
        case CommandId::revoke:
            return free && store.systemUnlocked();
        case CommandId::settings:
        case CommandId::openPluginFolder:
        case CommandId::find:
        case CommandId::minimize:
        case CommandId::zoom:
        case CommandId::guide:
        case CommandId::showLog:
            return true;
        case CommandId::copy:
            return true;  // and the window has rows selected
        case CommandId::undo:
            // What the history says is known again once the rescan after an action is over.
            return free && !store.isScanning() && store.canUndo();
    }
    return false;
}

// Most wording is borrowed from where it is shared (phrase, revealHelp, releaseQuarantineText);
// Copy Path is the one text written here. A value outside the enum gives an empty string.
std::string rowActionText(RowAction action) {
    switch (action) {
        case RowAction::reveal:
            return utf8(revealHelp());
        case RowAction::disable:
            return tr(phrase::disable);
        case RowAction::enable:
            return tr(phrase::enable);
        case RowAction::release:
            return releaseQuarantineText();
        case RowAction::trash:
            return tr(phrase::moveToTrashAsk);
        case RowAction::copyPath:
            return tr("Copia percorso", "Copy Path", "Pfad kopieren");
    }
    return {};
}

// Rows are filled by position in the order id, symbol, title, tooltip. The last three are all
// strings, so swapping two of them still compiles.
std::vector<ToolbarCommand> toolbarCommands() {
    return {
        {ToolbarButton::rescan, "arrow.clockwise", tr("Riesamina", "Rescan", "Neu einlesen"),
         tr("Riesamina le cartelle dei plugin", "Rescan the plugin folders", "Plug-in-Ordner neu einlesen")},
        {ToolbarButton::exportCSV, "square.and.arrow.up", tr("Esporta CSV", "Export CSV", "CSV exportieren"),
         tr("Esporta l'inventario in un file CSV", "Export the inventory to a CSV file",
            "Inventar in eine CSV-Datei exportieren")},
    };
}

// The toolbar's rescan also waits for a running scan, whereas the menu's rescan looks at isWorking
// alone. Exporting stays possible during a scan.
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

// A running scan alone does not block the choice; a running action does.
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
    // Initialised on the first call and kept from then on, so the value is the moment of that
    // call, which is why undoTitle makes it early.
    static const std::string launched = Journal::now();
    return launched;
}

}  // namespace

std::string undoTitle(const Store& store) {
    // Called for its side effect: the first title request fixes the launch time even when there is
    // nothing to undo. Without it the clock would first be read once a batch exists, and a batch
    // made in this run would carry an earlier time and be described as one from before the launch.
    // For this to hold, a title has to be requested before the run's first action.
    launchTime();
    const std::optional<JournalBatch>& batch = store.undoable();
    // The optional is tested as well as canUndo because the next line dereferences it.
    if (!store.canUndo() || !batch) return editCommands().front().text;
    // The comparison is strict: a batch stamped with the same time as the launch counts as made in
    // this run.
    return Undo::undoTitle(*batch, batch->time < launchTime());
}

// The order of the tests matters. An empty history is reported first, even while work goes on.
// Once canUndo holds, isEnabled can refuse only because of a running action or scan, so the second
// text fits, and the last one is left for a usable command.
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
