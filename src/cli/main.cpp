#include <csignal>
#include <iostream>

#include "cli/Cli.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    // A reader that went away (`| head`) is a failed write that run() reports, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // The file is resolved when a line is written, so it follows --root and --home.
    sorvana::platform::log::setSinks({.toFile = true});
    std::vector<std::string> args(argv + 1, argv + argc);
    return sorvana::cli::run(args, std::cout, std::cerr);
}
