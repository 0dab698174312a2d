/*
 * Returns a null image for every name and size.
 */
#include "ui/common/SystemSymbols.h"

namespace sorvana::ui {

QImage systemSymbolImage(const std::string&, int) {
    return {};
}

}  // namespace sorvana::ui
