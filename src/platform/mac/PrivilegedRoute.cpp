/*
 * Makes the route from makeOsascriptRoute() the Mac's way to administrator rights.
 */
#include "platform/PrivilegedRoute.h"

namespace sorvana::platform {

std::shared_ptr<PrivilegedRoute> systemPrivilegedRoute() {
    return makeOsascriptRoute();
}

}  // namespace sorvana::platform
