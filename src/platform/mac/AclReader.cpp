/*
 * Fixes the ACL dialect of a Mac build as `mac`.
 */
#include "platform/AclReader.h"

namespace sorvana::platform::acl {

AclDialect systemAclDialect() {
    return AclDialect::mac;
}

}  // namespace sorvana::platform::acl
