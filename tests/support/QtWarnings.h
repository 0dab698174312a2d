#pragma once
// Qt reports many faults only as a line on the console: a model that breaks its contract, a
// connection to a signal that does not exist, a timer started from the wrong thread. With this
// handler each warning or critical message fails the test that is running; debug and info lines
// are only printed.
#include <string_view>

namespace sorvana::test {

// Installed by the test main before any test runs.
void failOnQtWarnings();

// Lines of the test platform itself, which say nothing about our code.
bool isPlatformNoise(std::string_view message);

}  // namespace sorvana::test
