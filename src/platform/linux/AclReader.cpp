/*
 * Fixes the ACL dialect of a Linux build as POSIX.
 */
#include "platform/AclReader.h"

namespace sorvana::platform::acl {

AclDialect systemAclDialect() {
    return AclDialect::posix;
}

}  // namespace sorvana::platform::acl
