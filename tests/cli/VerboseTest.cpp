// The command line writes the diagnostics log to the file of the home it is given, and with
// --verbose prints the same lines on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/Cli.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(VerboseTest, AFailedScanGoesToTheLogFileAndWithVerboseToStderr) {
    test::TempRoot tmp;
    // A plug-in folder the scan cannot open: even root cannot list a file.
    const std::string vst3 = tmp.sys("/Library/Audio/Plug-Ins/VST3");
    tmp.write(vst3, "not a folder");
    const std::string line = "warning sorvana.inventory: a plug-in folder could not be read: " + vst3;
    const std::string logFile = tmp.user("Library/Logs/Sorvana/sorvana.log");

    const struct Row {
        const char* name;
        bool verbose;
    } rows[] = {{"quiet", false}, {"verbose", true}};
    std::size_t logged = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"--root", tmp.root(), "--home", tmp.home(), "bundles", "--json"};
        if (row.verbose) args.insert(args.begin(), "--verbose");
        const ProcessResult r = runProcess(SORVANA_CLI_PATH, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(r.err, line), row.verbose ? 1u : 0u) << r.err;
        if (!row.verbose) {
            EXPECT_EQ(r.err, "");
        }
        // Both runs write the file; the second line comes after the first.
        EXPECT_EQ(count(readAll(logFile), line), ++logged);
    }
}

// --verbose lasts for its own command line: in one process, the next run is quiet again.
TEST(VerboseTest, VerboseEndsWithItsRun) {
    test::TempRoot tmp;
    const platform::log::Sinks before = platform::log::sinks();
    std::ostringstream out, err;
    EXPECT_EQ(cli::run({"--verbose", "--root", tmp.root(), "--home", tmp.home(), "bundles"}, out, err), 0);
    EXPECT_FALSE(platform::log::sinks().toStandardError);
    EXPECT_EQ(platform::log::sinks().toFile, before.toFile);
}

}  // namespace
}  // namespace sorvana
