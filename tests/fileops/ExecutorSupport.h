#pragma once
// Shared by the executor tests: a route that really runs the administrator script with /bin/sh,
// snapshots of whole trees, fixed local times and tools that always fail.
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/PrivilegedRoute.h"
#include "platform/Process.h"
#include "related/Receipts.h"

namespace sorvana::test {

// Runs the script with /bin/sh, as the Linux route does when already root. With `fakeBin` the
// tools found there come first on the PATH.
class ShellScriptRoute final : public platform::PrivilegedRoute {
public:
    explicit ShellScriptRoute(std::string fakeBin = {}) : fakeBin_(std::move(fakeBin)) {}
    ProcessResult run(const std::string& script, const std::string& /*prompt*/) override {
        scripts.push_back(script);
        const std::string path = fakeBin_.empty() ? "" : "PATH=" + shellQuote(fakeBin_) + ":\"$PATH\"; ";
        return runProcess("/bin/sh", {"-c", path + script});
    }
    std::vector<std::string> scripts;

private:
    std::string fakeBin_;
};

// A tool named `name` in `folder` that does nothing and fails.
inline void writeFailingTool(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexit 1\n";
    chmod(path.c_str(), 0755);
}

// Where the user's Trash keeps its items in a test home, as the administrator script fills it.
#if defined(__APPLE__)
inline const std::string kUserTrash = ".Trash";
#else
inline const std::string kUserTrash = ".local/share/Trash/files";
#endif

inline Receipts::ForgetVerdict verdict(bool safe) {
    return safe ? Receipts::ForgetVerdict::safe : Receipts::ForgetVerdict::stillNeeded;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every item below `root`, by path relative to it: "dir", "file:<bytes>" or "link:<target>".
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const std::string& root) {
    namespace stdfs = std::filesystem;
    Snapshot items;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator();
         ++it) {
        const std::string relative = it->path().string().substr(root.size());
        const stdfs::file_status status = it->symlink_status();
        if (stdfs::is_symlink(status))
            items[relative] = "link:" + stdfs::read_symlink(it->path()).string();
        else if (stdfs::is_directory(status))
            items[relative] = "dir";
        else
            items[relative] = "file:" + readAll(it->path().string());
    }
    return items;
}

// The snapshot after the item at `from` (relative) became `to`.
inline Snapshot moved(const Snapshot& before, const std::string& from, const std::string& to) {
    Snapshot after;
    for (const auto& [path, what] : before) {
        const bool inside =
            path == from || (path.size() > from.size() && path.compare(0, from.size(), from) == 0 &&
                             path[from.size()] == '/');
        after[inside ? to + path.substr(from.size()) : path] = what;
    }
    return after;
}

// A local wall-clock time, as the user's clock shows it.
inline std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                       int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// How often the operation shows up in the report: as a success (also with the fallback suffix) or
// a failure. Notes are counted by the caller, which knows their text.
inline int appearances(const OpReport& report, const FileOp& op) {
    const std::string label = op.label();
    int n = 0;
    for (const std::string& line : report.succeeded)
        if (line == label || line.rfind(label + " (in «", 0) == 0) ++n;
    for (const OpFailure& failure : report.failed)
        if (failure.label == label) ++n;
    return n;
}

}  // namespace sorvana::test
