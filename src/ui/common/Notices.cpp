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

std::string dawWarningText(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return joined +
           tr(" è aperto. Chiudilo prima di disattivare o eliminare plugin: potrebbe tenerli in uso o "
              "non accorgersi del cambiamento.",
              " is open. Close it before disabling or removing plugins: it may keep them in use or "
              "miss the change.",
              " ist geöffnet. Schließe es, bevor du Plug-ins deaktivierst oder entfernst: Es könnte sie "
              "in Gebrauch halten oder die Änderung nicht bemerken.");
}

std::string workingText() {
    return tr("Sto lavorando…", "Working…", "Wird bearbeitet…");
}

}  // namespace sorvana::ui
