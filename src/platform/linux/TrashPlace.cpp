/*
 * Makes the freedesktop Trash under homeDirectory() the system's, at every call.
 */
#include "platform/TrashPlace.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform::trash {

Place systemPlace() {
    return freedesktopPlace(homeDirectory());
}

}  // namespace sorvana::platform::trash
