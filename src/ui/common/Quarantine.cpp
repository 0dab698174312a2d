/*
 * Supplies the label and the help for taking the download mark off a plug-in, each worded in
 * Italian, English and German.
 */
#include "ui/common/Quarantine.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

std::string releaseQuarantineText() {
    return tr("Togli dalla quarantena", "Release from quarantine", "Aus der Quarantäne nehmen");
}

// Names the effect first and then the condition, so the user reads both before acting.
std::string releaseQuarantineHelp() {
    return tr(
        "Rimuove il contrassegno di download che impedisce a macOS di caricare il plugin. Fallo solo con "
        "plugin di cui ti fidi.",
        "Removes the download mark that makes macOS refuse to load the plugin. Do it only for plugins you "
        "trust.",
        "Entfernt die Download-Markierung, wegen der macOS das Plug-in nicht lädt. Tu das nur bei Plug-ins, "
        "denen du vertraust.");
}

}  // namespace sorvana::ui
