#pragma once
// The command-line front end, callable in-process so that tests can drive it.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "fileops/FileSteps.h"

namespace sorvana::platform {
class Workspace;
}

namespace sorvana::cli {

// What the commands need from the world; tests hand in fakes. Every hole is the real service but
// the administrator route: without one nothing runs as administrator.
struct Services {
    std::shared_ptr<platform::Workspace> workspace;  // running applications: `daws`, the DAW warning
    // The route of `authorise`, `revoke` and the executor's administrator step (unless the steps
    // bring their own), and the user the access rule is for.
    std::shared_ptr<platform::PrivilegedRoute> route;
    std::string user;
    FileSteps steps;  // the executor's steps on the disk
    // Whether the user may add and remove entries in a folder: a dry run's forecast of what goes to
    // the administrator pass.
    std::function<bool(const std::string& folder)> writable;

    // The platform's route and the user running the program, made once as the program starts.
    static Services system();
};

// Runs one command line (without the program name). Answers the process exit status:
// 0 success, 1 a command that failed or output that could not be written, 2 a usage error.
// Without services, Services::system().
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Services& services);

}  // namespace sorvana::cli
