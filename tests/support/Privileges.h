#pragma once
// Permission-denied cases cannot be seen as root: this runs a check in a child process that has given
// up root first.
#include <functional>

namespace sorvana::test {

// Runs fn in a forked child; when the test runs as root the child first becomes nobody (65534).
// Answers fn's result, or false when the child could not drop its privileges or did not finish.
// fn must not rely on gtest assertions (they would be reported in the child only). The child can
// reach only what others may enter: TempRoot's folder is created 0700, so open it (chmod 0755) first.
bool runAsUnprivileged(const std::function<bool()>& fn);

}  // namespace sorvana::test
