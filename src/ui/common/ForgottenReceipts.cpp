/*
 * Supplies one sentence, worded in Italian, English and German for tr, saying that forgotten
 * receipts are kept for undo.
 */
#include "ui/common/ForgottenReceipts.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

std::string forgottenReceiptsWarning() {
    return sorvana::tr("Le ricevute dimenticate vengono conservate, così Annulla può ripristinarle.",
                       "Forgotten receipts are kept so that undo can bring them back.",
                       "Vergessene Belege werden aufbewahrt, damit Widerrufen sie zurückbringen kann.");
}

}  // namespace sorvana::ui
