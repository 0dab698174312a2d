/*
 * Tries a fixed list of locale names and keeps the first whose decimal separator really is a
 * comma.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <string_view>

namespace sorvana::test {

// Copied into a string at once, because a later setlocale call may overwrite the text it returned.
CommaLocale::CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* candidate :
         {"de_DE.UTF-8", "de_DE.utf8", "it_IT.UTF-8", "it_IT.utf8", "de_DE", "it_IT"}) {
        if (!std::setlocale(LC_ALL, candidate)) continue;
        if (std::string_view(std::localeconv()->decimal_point) == ",") {
            name_ = candidate;
            return;
        }
    }
    std::setlocale(LC_ALL, previous_.c_str());
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace sorvana::test
