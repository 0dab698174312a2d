/*
 * Cuts path text at its slashes and puts it together again, without asking the disk whether
 * anything exists. Relative input is hung under the current folder and then goes through the same
 * clean-up as absolute input. The functions that take a path apart return views into the caller's
 * text, which must outlive them.
 */
#include "platform/PathText.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

namespace sorvana::platform::path {

std::string standardized(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    // At start == size one last empty piece is read and dropped, which covers "" and a trailing
    // slash.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        if (piece == "..") {
            // A kept ".." can't be cancelled by the next one: "a/../../b" drops "a", keeps the
            // second ".." and gives "../b".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(piece);
        } else if (!piece.empty() && piece != ".") {
            kept.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view piece : kept) {
        if (!out.empty() || absolute) out += '/';
        out += piece;
    }
    if (out.empty()) return absolute ? "/" : ".";
    return out;
}

std::string absolute(std::string_view path) {
    if (!path.empty() && path.front() == '/') return standardized(path);
    std::string cwd(PATH_MAX, '\0');
    // Without a current folder the path is placed under "/", so the result is absolute either way.
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return standardized("/" + std::string(path));
    cwd.resize(std::strlen(cwd.c_str()));
    return standardized(cwd + "/" + std::string(path));
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string_view extension(std::string_view path) {
    const std::string_view name = lastComponent(path);
    const std::size_t dot = name.rfind('.');
    // A leading dot marks no extension; stem makes the same test, so ".hidden" stays whole there.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view stem(std::string_view path) {
    const std::string_view name = lastComponent(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
    if (path == folder) return true;
    if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
    // The byte after the prefix must be a slash, or "/a/bc" would lie inside "/a/b". "/" already
    // ends in its slash; any other folder must come without a trailing one.
    return folder == "/" || path[folder.size()] == '/';
}

}  // namespace sorvana::platform::path
