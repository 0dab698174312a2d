// Project index speed on generated projects: the first scan's time per MB against zcat (Live sets)
// and cat (the others) of the same files, the scan's peak memory, and the second, cached scan.
//   SORVANA_BENCH_PROJECTS  how many projects (default 40; the full measure is 1000)
//   SORVANA_BENCH_PROJECT_MB  the largest Live set in MB; sets range from a tenth of it up (default 2;
//                             the full measure is 20, which makes sets of 2-20 MB)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "demo/ProjectWriter.h"
#include "platform/Parallel.h"
#include "projects/ProjectIndex.h"

namespace {

namespace stdfs = std::filesystem;
using sorvana::demo::ProjectPlugin;
using Clock = std::chrono::steady_clock;

std::size_t envSize(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

ProjectPlugin plugin(std::size_t i) {
    ProjectPlugin p;
    static const ProjectPlugin::Kind kinds[] = {ProjectPlugin::Kind::vst3, ProjectPlugin::Kind::au,
                                                ProjectPlugin::Kind::vst2, ProjectPlugin::Kind::clap};
    p.kind = kinds[i % 4];
    p.name = "Plugin " + std::to_string(i % 97);
    p.maker = "Maker " + std::to_string(i % 13);
    p.file = p.name + ".vst3";
    char id[33];
    std::snprintf(id, sizeof id, "%08zX0000000000000000%08zX", i % 97, i % 13);
    p.classId = id;
    p.vst2Id = static_cast<std::uint32_t>(0x41000000 + i % 97);
    p.auType = "aufx";
    p.auSubtype = "P" + std::to_string(100 + i % 97);
    p.auManufacturer = "Mk" + std::to_string(10 + i % 13);
    p.clapId = "com.maker" + std::to_string(i % 13) + ".plugin" + std::to_string(i % 97);
    return p;
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the projects; answers the Live sets and the other files apart.
void generate(const std::string& folder, std::size_t count, std::size_t maxMB,
              std::vector<std::string>& liveSets, std::vector<std::string>& others) {
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<ProjectPlugin> plugins;
        for (std::size_t k = 0; k < 4 + i % 12; ++k) plugins.push_back(plugin(i * 7 + k));
        const std::string sub = folder + "/Set " + std::to_string(i / 50);
        stdfs::create_directories(sub);
        const std::string base = sub + "/Project " + std::to_string(i);
        switch (i % 10) {
            case 0:
            case 1:
            case 2: {
                std::string path = base + ".rpp";
                // Plug-in states of up to a few MB each, as synthesizers save them.
                write(path, sorvana::demo::reaperProject(plugins, (64u << 10) + (i % 5) * (256u << 10)));
                others.push_back(path);
                break;
            }
            case 3: {
                std::string path = base + ".dawproject";
                write(path, sorvana::demo::dawprojectArchive(plugins));
                others.push_back(path);
                break;
            }
            case 4: {
                std::string path = base + ".cpr";
                write(path, sorvana::demo::cubaseProject(plugins, 64));
                others.push_back(path);
                break;
            }
            default: {
                // A tenth of the largest up to the largest; state hex compresses to about a third.
                const double mb = double(maxMB) * (0.1 + 0.9 * double(i % 7) / 6.0);
                sorvana::demo::LiveSetOptions options;
                options.rackDepth = static_cast<int>(i % 3);
                options.stateBytes =
                    static_cast<std::size_t>(mb * 1024 * 1024 * 1.4 / double(plugins.size()));
                options.extraTracks = 20;
                options.seed = static_cast<std::uint32_t>(i + 1);
                std::string path = base + ".als";
                write(path, sorvana::demo::gzipped(sorvana::demo::liveSetXml(plugins, options)));
                liveSets.push_back(path);
            }
        }
    }
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Runs `tool` over the files (in batches, as xargs would) with its output thrown away.
double timeTool(const char* tool, const std::vector<std::string>& files) {
    const auto start = Clock::now();
    for (std::size_t at = 0; at < files.size(); at += 100) {
        std::vector<char*> argv;
        std::string name = tool;
        argv.push_back(name.data());
        std::vector<std::string> batch(files.begin() + static_cast<long>(at),
                                       files.begin() + static_cast<long>(std::min(files.size(), at + 100)));
        for (auto& f : batch) argv.push_back(f.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(127);
            execvp(tool, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return seconds(start, Clock::now());
}

}  // namespace

int main() {
    const std::size_t count = envSize("SORVANA_BENCH_PROJECTS", 40);
    const std::size_t maxMB = envSize("SORVANA_BENCH_PROJECT_MB", 2);
    std::string pattern = (stdfs::temp_directory_path() / "sorvana-bench-projects-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string root = pattern, folder = root + "/Music", cache = root + "/projects.cache";
    std::vector<std::string> liveSets, others;
    // Generated in a child, so that the writer's memory does not count as the scan's.
    const pid_t writer = fork();
    if (writer == 0) {
        generate(folder, count, maxMB, liveSets, others);
        _exit(0);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    std::uintmax_t bytes = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        bytes += e.file_size();
        (e.path().extension() == ".als" ? liveSets : others).push_back(e.path().string());
    }
    const double mb = double(bytes) / (1024.0 * 1024.0);
    // Warm the page cache, so that both sides read from memory.
    timeTool("cat", liveSets);
    timeTool("cat", others);

    // The first scan in a child of its own: its peak memory is then the scan's alone.
    const auto start = Clock::now();
    const pid_t scanner = fork();
    if (scanner == 0) {
        sorvana::projects::IndexOptions options;
        options.folders = {folder};
        options.cacheFile = cache;
        const auto result = sorvana::projects::scanProjects(options);
        _exit(result.read == liveSets.size() + others.size() ? 0 : 3);
    }
    // The scanner's own figures: those of all children would be the writer's peak.
    rusage usage{};
    wait4(scanner, &status, 0, &usage);
    const double first = seconds(start, Clock::now());
    const double peakMB = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "the first scan did not read every project\n";
        return 1;
    }

    const double zcat = timeTool("zcat", liveSets);
    const double cat = timeTool("cat", others);

    sorvana::projects::IndexOptions options;
    options.folders = {folder};
    options.cacheFile = cache;
    const auto again = Clock::now();
    const auto cached = sorvana::projects::scanProjects(options);
    const double second = seconds(again, Clock::now());

    std::cout << "projects: " << count << " (" << liveSets.size() << " Live sets), " << mb << " MB, "
              << sorvana::platform::workerCount() << " workers\n"
              << "first scan: " << first << " s, " << 1000.0 * first / mb << " ms/MB\n"
              << "zcat + cat: " << zcat + cat << " s, " << 1000.0 * (zcat + cat) / mb << " ms/MB\n"
              << "first scan / (zcat + cat): " << first / (zcat + cat) << "\n"
              << "peak memory of the first scan: " << peakMB << " MB\n"
              << "cached second scan: " << second << " s (" << 100.0 * second / first << " % of the first), "
              << cached.fromCache << " from the cache, " << cached.read << " read\n";
    std::error_code ec;
    stdfs::remove_all(root, ec);
    return cached.read == 0 ? 0 : 1;
}
