/*
 * Hands one sentence in three languages to tr at every call, so no translated text is cached here.
 */
#include "ui/common/ForgottenReceipts.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

std::string forgottenReceiptsWarning() {
    return sorvana::tr("Le ricevute dimenticate non si possono ripristinare.",
                       "Forgotten receipts cannot be restored.",
                       "Vergessene Belege lassen sich nicht wiederherstellen.");
}

}  // namespace sorvana::ui
