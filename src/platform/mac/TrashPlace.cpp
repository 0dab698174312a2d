/*
 * Resolves the trash place by handing macPlace the home directory.
 */
#include "platform/TrashPlace.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform::trash {

Place systemPlace() {
    return macPlace(homeDirectory());
}

}  // namespace sorvana::platform::trash
