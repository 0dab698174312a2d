/*
 * Words the three questions about system changes, records which are being asked and starts the
 * confirmed actions. setAsked raises a question and signals the change, confirmationOf gives the
 * texts to show, and answer takes the question back and, if confirmed, calls the matching Store
 * method. Questions holds the shared state as a set, so several questions can be marked as asked
 * at once.
 */
#include "ui/window/Confirmations.h"

#include "l10n/L10n.h"
#include "state/Store.h"

namespace sorvana::ui {

// Values follow the order of Confirmation's members and end with destructive, which is true for
// lock alone. The texts are copies made at the call, so a language change needs a new call.
Confirmation confirmationOf(Question question) {
    const std::string cancel = tr("Annulla", "Cancel", "Abbrechen");
    switch (question) {
        case Question::resetAUCache:
            return {
                tr("Azzerare la cache delle Audio Unit?", "Reset the Audio Unit cache?",
                   "Audio-Unit-Cache zurücksetzen?"),
                tr("La cache AudioUnitCache e le preferenze di InfoHelper vanno nel Cestino e il registro "
                   "degli AU viene riavviato. Serve quando un DAW vede plugin che non esistono più o non "
                   "vede quelli nuovi. Chiudi prima i DAW.",
                   "The AudioUnitCache and the InfoHelper preferences go to the Trash and the AU registry "
                   "is restarted. Useful when a DAW sees plugins that no longer exist or misses new ones. "
                   "Close your DAWs first.",
                   "Der AudioUnitCache und die InfoHelper-Einstellungen kommen in den Papierkorb, und die "
                   "AU-Registrierung wird neu gestartet. Hilft, wenn ein DAW Plug-ins sieht, die es nicht "
                   "mehr gibt, oder neue nicht sieht. Schließe vorher die DAWs."),
                tr("Azzera", "Reset", "Zurücksetzen"), cancel, false};
        // The message is two paragraphs joined by a blank line. The second spells out the menu
        // path to the revoke command, so it has to follow the wording of CommandId::revoke in
        // fileCommands.
        case Question::unlock:
            return {
                tr("Autorizzare Sorvana una volta sola?", "Authorise Sorvana once?",
                   "Sorvana einmalig erlauben?"),
                tr("macOS chiede la password un'ultima volta e Sorvana aggiunge alle cartelle dei plugin "
                   "di sistema (/Library/Audio/Plug-Ins e simili) una regola che permette al tuo utente di "
                   "spostarvi ed eliminarvi plugin. Da lì in poi disattivare, riattivare e cestinare non "
                   "chiede più la password, anche per i plugin installati in futuro.",
                   "macOS asks for your password one last time, and Sorvana adds a rule to the system "
                   "plugin folders (/Library/Audio/Plug-Ins and the like) that lets your user move and "
                   "remove plugins there. From then on disabling, enabling and trashing no longer ask for "
                   "the password, also for plugins installed in the future.",
                   "macOS fragt ein letztes Mal nach deinem Passwort, und Sorvana fügt den "
                   "System-Plug-in-Ordnern (/Library/Audio/Plug-Ins und ähnliche) eine Regel hinzu, die "
                   "deinem Benutzer erlaubt, dort Plug-ins zu verschieben und zu entfernen. Danach "
                   "verlangen Deaktivieren, Reaktivieren und Löschen kein Passwort mehr, auch nicht für "
                   "künftig installierte Plug-ins.") +
                    "\n\n" +
                    tr("È lo stesso livello di accesso che hai già sulla cartella dei plugin del tuo utente. "
                       "Puoi annullarlo quando vuoi dal menu Archivio › Revoca autorizzazione.",
                       "It is the same level of access you already have on your user's own plugin folder. "
                       "You can undo it at any time from File › Revoke authorisation.",
                       "Es ist dieselbe Zugriffsstufe, die du schon auf den Plug-in-Ordner deines Benutzers "
                       "hast. Du kannst sie jederzeit über Ablage › Erlaubnis widerrufen aufheben."),
                tr("Autorizza", "Authorise", "Erlauben"), cancel, false};
        case Question::lock:
            return {
                tr("Revocare l'autorizzazione?", "Revoke the authorisation?", "Erlaubnis widerrufen?"),
                tr("Sorvana toglie la regola dalle cartelle dei plugin di sistema: ogni modifica tornerà "
                   "a chiedere la password.",
                   "Sorvana removes the rule from the system plugin folders: every change will ask for the "
                   "password again.",
                   "Sorvana entfernt die Regel aus den System-Plug-in-Ordnern: Jede Änderung verlangt dann "
                   "wieder das Passwort."),
                tr("Revoca", "Revoke", "Widerrufen"), cancel, true};
    }
    // Reached for a value outside the enum, which gets empty texts.
    return {};
}

void Questions::setAsked(Question question, bool asked) {
    // insert and erase both change the set and report whether anything changed, so repeats leave
    // without a signal: setAsked(Question::unlock, true) called twice emits once, and taking back
    // a question that is not asked emits nothing.
    if (asked ? !asked_.insert(question).second : asked_.erase(question) == 0) return;
    // Emitted after the set has changed, so a slot that calls isAsked sees the new state.
    emit askedChanged(question);
}

// Does not look at whether the question was still asked, so a second confirmed call starts the
// action again: call it once per closed alert.
void answer(Question question, Questions& questions, Store& store, bool confirmed) {
    // Comes before the confirmed check, so that cancelling clears the question too, and before the
    // Store call, so that directly connected slots hear of it before the action begins.
    questions.setAsked(question, false);
    if (!confirmed) return;
    switch (question) {
        case Question::resetAUCache:
            store.resetAUCache();
            break;
        case Question::unlock:
            store.unlockSystemFolders();
            break;
        case Question::lock:
            store.lockSystemFolders();
            break;
    }
}

}  // namespace sorvana::ui
