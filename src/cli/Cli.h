#pragma once
// The command-line front end, callable in-process so that tests can drive it.
#include <iosfwd>
#include <string>
#include <vector>

namespace sorvana::cli {

// Runs one command line (without the program name). Answers the process exit status:
// 0 success, 1 a command that failed or output that could not be written, 2 a usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sorvana::cli
