#pragma once
// What a move must keep of a tree, for comparing a tree before and after: per path below the top
// ("" for the top itself) its type, permissions, modification time, and a file's bytes or a link's
// target.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/StatTimes.h"

namespace sorvana::test {

using TreeSnapshot = std::map<std::string, std::string>;

inline void snapshotInto(TreeSnapshot& out, const std::string& path, const std::string& relative) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        out[relative] = "missing";
        return;
    }
    const timespec& modified = platform::fs::modificationTime(st);
    std::ostringstream line;
    line << std::oct << (st.st_mode & 07777) << std::dec << " @" << modified.tv_sec << "." << modified.tv_nsec
         << " ";
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        line << "file " << in.rdbuf();
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        line << "link -> " << std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        line << "folder";
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                snapshotInto(out, path + "/" + e->d_name,
                             relative.empty() ? e->d_name : relative + "/" + e->d_name);
            }
            closedir(d);
        } else {
            line << " (unreadable)";
        }
    } else {
        line << "other";
    }
    out[relative] = line.str();
}

inline TreeSnapshot snapshot(const std::string& top) {
    TreeSnapshot out;
    snapshotInto(out, top, "");
    return out;
}

// Every name in a folder, hidden ones included; empty when the folder cannot be read.
inline std::vector<std::string> allNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sorvana::test
