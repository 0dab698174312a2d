/*
 * Looks up shared phrases in the current language and builds the sentences that combine a text
 * with a reason or with a list of names.
 */
#include "l10n/Phrases.h"

#include "l10n/L10n.h"

namespace sorvana {

std::string tr(const Phrase& phrase) {
    return tr(phrase.it, phrase.en, phrase.de);
}

const std::vector<Phrase>& phraseCatalogue() {
// Expands each entry to its constant's name, so the catalogue follows the list in Phrases.h.
#define SORVANA_PHRASE_LIST(id, it, en, de) phrase::id,
    static const std::vector<Phrase> all = {SORVANA_PHRASES(SORVANA_PHRASE_LIST)};
#undef SORVANA_PHRASE_LIST
    return all;
}

std::string withReason(const std::string& sentence, const std::string& reason) {
    if (reason.empty()) return sentence;
    std::string second = reason;
    // Raises ASCII letters only; a UTF-8 letter such as "ü" stays as it is.
    if (second.front() >= 'a' && second.front() <= 'z') second.front() = char(second.front() - 'a' + 'A');
    if (second.back() != '.') second += '.';
    return sentence + " " + second;
}

std::string stillOpen(const std::vector<std::string>& names) {
    const auto n = static_cast<long long>(names.size());
    // Names go in after the plural is chosen, so a "{n}" inside one stays untouched.
    return fill(trPlural(n, {"{1} è ancora aperto.", "{1} sono ancora aperti."},
                         {"{1} is still open.", "{1} are still open."},
                         {"{1} ist noch geöffnet.", "{1} sind noch geöffnet."}),
                {joinList(names)});
}

}  // namespace sorvana
