#pragma once
// What the attribute services of every system share: their failures, and reading a value whose
// size is asked for first.
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Outcome.h"

namespace sorvana::platform::xattr::detail {

inline Failure failureOf(int err, const std::string& what, const std::string& path) {
    return Failure{err, what + " “" + path + "”: " + std::strerror(err), FailureKind::cannotWrite, path};
}

// Size first, then the bytes; the value may grow in between, so that is tried again a few times.
template <class Read>
std::optional<std::string> readSized(Read read) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return std::nullopt;
        if (size == 0) return std::string();  // asked with no room, the call only tells the size
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// The names of a list answer, which ends each with a zero byte; empty ones are left out.
inline std::vector<std::string_view> splitNames(std::string_view names) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\0', start);
        if (end == std::string_view::npos) end = names.size();
        if (end > start) out.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace sorvana::platform::xattr::detail
