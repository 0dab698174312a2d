#pragma once
// The projects found in the user's folders, read once and kept in a cache keyed by path, size and
// modification time, so that a later scan reads only the files that changed.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StopToken.h"
#include "projects/Matching.h"
#include "projects/ProjectFile.h"
#include "projects/Readers.h"

namespace sorvana::projects {

// ~/Music and ~/Documents of the configured home.
std::vector<std::string> defaultFolders();
// The cache in the configured home's Library/Caches/Sorvana.
std::string defaultCacheFile();

struct IndexOptions {
    std::vector<std::string> folders;
    std::string cacheFile;  // empty: no cache
    Limits limits;
    // Called from worker threads after each file, with how many are done and how many there are.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Once asked, no further file is read and the scan answers no project; the cache stays as it was.
    platform::StopToken stop;
};

struct IndexResult {
    std::vector<ProjectFile> projects;  // sorted by path
    std::size_t read = 0;               // files read this time
    std::size_t fromCache = 0;          // files taken from the cache unchanged
};

// Project files below the folders: hidden items, packages and Live's own backup folders are
// skipped, links are never followed below a folder, and a file met twice is listed once.
// Once `stop` is asked the walk ends where it is.
std::vector<std::string> findProjectFiles(const std::vector<std::string>& folders,
                                          const platform::StopToken& stop = {});

IndexResult scanProjects(const IndexOptions& options);

// One project as one line of the cache, and back.
std::string cacheLine(const ProjectFile& project);
std::optional<ProjectFile> fromCacheLine(std::string_view line);

// A project's references with the product each stands for.
struct MatchedProject {
    ProjectFile file;
    std::vector<Match> matches;  // one per reference
};

std::vector<MatchedProject> matchProjects(const std::vector<ProjectFile>& projects, const Matcher& matcher);

// Product id -> the paths of the projects that use it, each once, in project order.
std::map<std::string, std::vector<std::string>> projectsByProduct(
    const std::vector<MatchedProject>& projects);

struct MissingPlugin {
    PluginReference reference;          // as the first project names it
    std::vector<std::string> projects;  // paths, each once
};

// Plug-ins projects need that no installed bundle matches and the DAW does not bring, one entry
// per plug-in however many formats and projects name it, sorted by name.
std::vector<MissingPlugin> missingPlugins(const std::vector<MatchedProject>& projects);

}  // namespace sorvana::projects
