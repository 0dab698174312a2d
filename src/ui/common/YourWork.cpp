/*
 * Decides which related items count as the user's own work and builds the translated sentence that
 * names them before they go to the Trash.
 */
#include "ui/common/YourWork.h"

#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "related/Paths.h"

namespace sorvana::ui {

bool holdsUserWork(const LinkedItem& item) {
    // One match is enough. An item of some other category with userWork false still counts when
    // the path test accepts it.
    return item.category == LinkCategory::documents || item.category == LinkCategory::content ||
           item.category == LinkCategory::application || item.userWork || Paths::isUsersOwnWork(item.path);
}

std::string yourWorkParagraph(const std::vector<LinkedItem>& items) {
    std::vector<std::string> yours;
    for (const LinkedItem& item : items)
        if (holdsUserWork(item))
            yours.push_back("«" + std::string(platform::path::lastComponent(item.path)) + "»");
    if (yours.empty()) return {};
    const std::string names = joinList(yours);
    // Noun, verb and pronoun change with the count in these languages, so one name and several
    // need separate sentences. A single path ending in Song.als puts «Song.als» in the singular
    // one.
    return yours.size() == 1
               ? sorvana::tr(
                     "Il tuo file: " + names + ". Contiene il tuo lavoro e andrà anch'esso nel Cestino.",
                     "Your file: " + names + ". It holds your own work and will go to the Trash too.",
                     "Deine Datei: " + names +
                         ". Sie enthält deine eigene Arbeit und kommt ebenfalls in den Papierkorb.")
               : sorvana::tr(
                     "I tuoi file: " + names + ". Contengono il tuo lavoro e andranno anch'essi nel Cestino.",
                     "Your files: " + names + ". They hold your own work and will go to the Trash too.",
                     "Deine Dateien: " + names +
                         ". Sie enthalten deine eigene Arbeit und kommen ebenfalls in den Papierkorb.");
}

}  // namespace sorvana::ui
