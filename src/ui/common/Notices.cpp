/*
 * Builds the window's notice sentences, each wording written out in Italian, English and German,
 * in that order, and handed to the l10n helpers. Nothing is kept between calls: every function
 * makes its string afresh, so a text already on show changes only when its owner asks again.
 */
#include "ui/common/Notices.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

std::string unlockBannerText() {
    return tr("I plugin di sistema chiedono la password a ogni modifica.",
              "System plugins ask for the password at every change.",
              "System-Plug-ins verlangen bei jeder Änderung das Passwort.");
}

std::string unlockBannerButton() {
    return tr("Autorizza una volta…", "Authorise once…", "Einmal erlauben…");
}

// The number of names chooses the wording but never appears in it. With two names, trPlural gets 2
// and fill gets a list of one entry, both names joined, which takes the place of {1}. A new
// wording therefore has {1} as its only placeholder, in both forms and all three languages.
std::string dawWarningText(const std::vector<std::string>& names) {
    // Without this the sentence would have no subject.
    if (names.empty()) return {};
    return fill(
        trPlural(static_cast<long long>(names.size()),
                 {"{1} è aperto. Chiudilo prima di disattivare o eliminare plugin: potrebbe tenerli in "
                  "uso o non accorgersi del cambiamento.",
                  "{1} sono aperti. Chiudili prima di disattivare o eliminare plugin: potrebbero "
                  "tenerli in uso o non accorgersi del cambiamento."},
                 {"{1} is open. Close it before disabling or removing plugins: it may keep them in use "
                  "or miss the change.",
                  "{1} are open. Close them before disabling or removing plugins: they may keep them "
                  "in use or miss the change."},
                 {"{1} ist geöffnet. Schließe es, bevor du Plug-ins deaktivierst oder entfernst: Es "
                  "könnte sie in Gebrauch halten oder die Änderung nicht bemerken.",
                  "{1} sind geöffnet. Schließe sie, bevor du Plug-ins deaktivierst oder entfernst: "
                  "Sie könnten sie in Gebrauch halten oder die Änderung nicht bemerken."}),
        {joinList(names)});
}

std::string workingText() {
    return tr("Operazione in corso…", "Working…", "Wird bearbeitet…");
}

std::string finishingText() {
    return tr("Sorvana termina le modifiche in corso ai file, poi si chiude…",
              "Sorvana is finishing the changes to your files, then it quits…",
              "Sorvana schließt die laufenden Änderungen an deinen Dateien ab und beendet sich dann…");
}

}  // namespace sorvana::ui
