#pragma once
// The phrases said in more than one place (a column, a state, a button, a sentence of the window
// and of the command line): written once here, so the window, the command line and the CSV keep
// one term per concept.
#include <string>
#include <string_view>
#include <vector>

namespace sorvana {

struct Phrase {
    std::string_view it, en, de;
};

// The phrase in the current language.
std::string tr(const Phrase& phrase);

// name, Italian, English, German
#define SORVANA_PHRASES(X)                                                                              \
    X(name, "Nome", "Name", "Name")                                                                     \
    X(maker, "Produttore", "Maker", "Hersteller")                                                       \
    X(format, "Formato", "Format", "Format")                                                            \
    X(formats, "Formati", "Formats", "Formate")                                                         \
    X(type, "Tipo", "Type", "Typ")                                                                      \
    X(version, "Versione", "Version", "Version")                                                        \
    X(architecture, "Architettura", "Architecture", "Architektur")                                      \
    X(scope, "Ambito", "Scope", "Bereich")                                                              \
    X(size, "Dimensione", "Size", "Größe")                                                              \
    X(path, "Percorso", "Path", "Pfad")                                                                 \
    X(match, "Corrispondenza", "Match", "Zuordnung")                                                    \
    X(category, "Categoria", "Category", "Kategorie")                                                   \
    X(notes, "Note:", "Notes:", "Hinweise:")                                                            \
    X(active, "Attivo", "Active", "Aktiv")                                                              \
    X(disabled, "Disattivato", "Disabled", "Deaktiviert")                                               \
    X(disabledPlural, "Disattivati", "Disabled", "Deaktiviert")                                         \
    X(quarantined, "In quarantena", "Quarantined", "In Quarantäne")                                     \
    X(intelOnly, "Solo Intel", "Intel only", "Nur Intel")                                               \
    X(mixedVersions, "Versioni diverse", "Mixed versions", "Unterschiedliche Versionen")                \
    X(disabledWord, "disattivato", "disabled", "deaktiviert")                                           \
    X(damagedWord, "danneggiato", "damaged", "beschädigt")                                              \
    X(quarantinedWord, "in quarantena", "quarantined", "in Quarantäne")                                 \
    X(noAppleSiliconWord, "non si carica su Apple Silicon", "won't load on Apple Silicon",              \
      "wird auf Apple Silicon nicht geladen")                                                           \
    X(leftoversAndOrphans, "Resti e orfani", "Leftovers and orphans", "Reste und Waisen")               \
    X(findLeftovers, "Cerca resti", "Find leftovers", "Reste suchen")                                   \
    X(noLeftoversFound, "Nessun resto di plugin disinstallati trovato.",                                \
      "No leftovers from uninstalled plugins found.", "Keine Reste deinstallierter Plug-ins gefunden.") \
    X(cancel, "Annulla", "Cancel", "Abbrechen")                                                         \
    X(moveToTrash, "Sposta nel Cestino", "Move to Trash", "In den Papierkorb")                          \
    X(moveToTrashAsk, "Sposta nel Cestino…", "Move to Trash…", "In den Papierkorb…")                    \
    X(disable, "Disattiva", "Disable", "Deaktivieren")                                                  \
    X(enable, "Riattiva", "Enable", "Reaktivieren")                                                     \
    X(authorisationCancelled, "Autorizzazione annullata.", "Authorisation cancelled.",                  \
      "Autorisierung abgebrochen.")                                                                     \
    X(historyNotWritten, "Impossibile aggiornare la cronologia.", "The history could not be updated.",  \
      "Der Verlauf konnte nicht aktualisiert werden.")                                                  \
    X(historyNotWrittenInFull, "Impossibile scrivere per intero la cronologia.",                        \
      "The history could not be written in full.",                                                      \
      "Der Verlauf konnte nicht vollständig geschrieben werden.")                                       \
    X(anotherUndoRunning, "È già in corso un altro annullamento: riprova quando sarà finito.",          \
      "Another undo is running: try again when it has finished.",                                       \
      "Es läuft bereits ein anderer Widerruf: Versuche es erneut, wenn er abgeschlossen ist.")

namespace phrase {
#define SORVANA_PHRASE_DECLARE(id, it, en, de) inline constexpr Phrase id{it, en, de};
SORVANA_PHRASES(SORVANA_PHRASE_DECLARE)
#undef SORVANA_PHRASE_DECLARE
}  // namespace phrase

// Every phrase above, for the tests that read all texts in all languages.
const std::vector<Phrase>& phraseCatalogue();

// A sentence and its reason as two sentences: "The history could not be updated. Permission
// denied." The reason is a lower-case fragment ("permission denied") and gets its capital here.
std::string withReason(const std::string& sentence, const std::string& reason);

// "{names} is still open." with the verb in the number of the names.
std::string stillOpen(const std::vector<std::string>& names);

}  // namespace sorvana
