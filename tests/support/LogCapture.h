#pragma once
// The diagnostics log's file turned on for one test, as each program's main turns it on. The file's
// place follows the configured home, so a TempRoot made before this keeps it in the scratch tree.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace sorvana::test {

class LogCapture {
public:
    LogCapture() : before_(platform::log::sinks()) { platform::log::setSinks({.toFile = true}); }
    ~LogCapture() {
        platform::log::flush();
        platform::log::setSinks(before_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far, once it has reached the file.
    std::string text() const {
        platform::log::flush();
        std::ifstream in(platform::log::logFile(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> found;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);) found.push_back(line);
        return found;
    }

    // The lines that hold `piece`.
    std::vector<std::string> linesWith(const std::string& piece) const {
        std::vector<std::string> found;
        for (std::string& line : lines())
            if (line.find(piece) != std::string::npos) found.push_back(std::move(line));
        return found;
    }

private:
    platform::log::Sinks before_;
};

}  // namespace sorvana::test
