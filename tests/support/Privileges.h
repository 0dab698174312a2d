#pragma once
// Permission-denied cases cannot be seen as root: this runs a check in a child process that has given
// up root first.
#include <functional>

namespace sorvana::test {

// Runs fn in a forked child; when the test runs as root the child first becomes nobody (65534).
// Answers fn's result, or false when the child could not drop its privileges or did not finish.
// fn must not rely on gtest assertions (they would be reported in the child only).
bool runAsUnprivileged(const std::function<bool()>& fn);

}  // namespace sorvana::test
