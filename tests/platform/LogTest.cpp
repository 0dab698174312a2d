// The diagnostics log: where it lives, how it rotates, what a line looks like, and that a log that
// cannot be written costs the caller nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include "platform/Log.h"
#include "platform/Parallel.h"
#include "platform/SystemRoot.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;
namespace log = platform::log;

// A missing file gives no value instead of an error, so one comparison with an optional size can
// check both "this many bytes" and "not there".
std::optional<std::uintmax_t> sizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = stdfs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

// A file of `size` bytes whose first byte tells it apart from the other files of the set.
void makeFile(const std::string& path, std::uintmax_t size, char first) {
    // An output stream does not create folders, so the parent has to exist before the file is
    // opened.
    stdfs::create_directories(stdfs::path(path).parent_path());
    { std::ofstream(path, std::ios::binary) << first; }
    // The inner block has closed the stream by now, so its byte is in the file before the size
    // changes. Growing fills the rest with zero bytes; a size of 0 cuts the marker off again.
    stdfs::resize_file(path, size);
}

// An empty or missing file yields the end-of-file value cast to char, which matches none of the
// letters used as markers.
char firstByte(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<char>(in.get());
}

// The sum decides, not the current size: with 1048476 bytes in place, 100 more end exactly at
// 1048576 and stay, while 101 more reach 1048577 and rotate. An empty file stays even when the
// line alone is over the limit.
TEST(LogRotation, RotatesOnlyWhenTheNextWriteWouldPassOneMegabyte) {
    test::TempRoot tmp;
    const std::string file = tmp.user("logs/sorvana.log");
    constexpr std::uintmax_t limit = 1024 * 1024;
    ASSERT_EQ(log::kRotateAt, limit);
    const struct Row {
        const char* name;
        std::optional<std::uintmax_t> existing;  // none: no file yet
        std::uintmax_t incoming;
        bool rotates;
    } rows[] = {
        {"no file yet", std::nullopt, 100, false},
        {"empty file, a line longer than the limit", 0, limit + 1, false},
        {"small file", 10, 100, false},
        {"the write ends exactly at the limit", limit - 100, 100, false},
        {"one byte past the limit", limit - 100, 101, true},
        {"already at the limit", limit, 1, true},
        {"larger than the limit (an older build's file)", limit * 3, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A ".1" left by an earlier row would fail the check that nothing was rotated.
        stdfs::remove_all(tmp.user("logs"));
        // Without a size not even the folder exists, so the call also has to cope with a missing
        // parent.
        if (row.existing) makeFile(file, *row.existing, 'N');
        EXPECT_EQ(log::rotateIfFull(file, row.incoming), row.rotates);
        if (row.rotates) {
            // Rotation just moves the full file away; creating the new one is left to the next
            // write.
            EXPECT_FALSE(stdfs::exists(file));
            // The old file moves as it is, untrimmed, even at three times the limit.
            EXPECT_EQ(sizeOf(file + ".1"), row.existing);
        } else {
            EXPECT_EQ(sizeOf(file), row.existing);
            EXPECT_FALSE(stdfs::exists(file + ".1"));
        }
    }
}

TEST(LogRotation, KeepsThreeFilesAndDropsTheOldest) {
    test::TempRoot tmp;
    const std::string file = tmp.user("logs/sorvana.log");
    makeFile(file + ".2", 10, 'C');
    makeFile(file + ".1", 10, 'B');
    // Already at the limit, so a single incoming byte is enough to rotate.
    makeFile(file, log::kRotateAt, 'A');

    ASSERT_TRUE(log::rotateIfFull(file, 1));
    EXPECT_FALSE(stdfs::exists(file));
    EXPECT_EQ(firstByte(file + ".1"), 'A');
    // B survives only if ".1" moves to ".2" before the live file takes ".1"; C is overwritten on
    // the way.
    EXPECT_EQ(firstByte(file + ".2"), 'B');
    EXPECT_FALSE(stdfs::exists(file + ".3"));
    EXPECT_EQ(log::kKeptFiles, 3);
}

TEST(LogRotation, ALinkInThePlaceOfTheLogIsNotRotated) {
    test::TempRoot tmp;
    const std::string target = tmp.user("elsewhere/big");
    // The target is twice the limit, so a size check that followed the link would call the log
    // full and rotate it.
    makeFile(target, log::kRotateAt * 2, 'X');
    const std::string file = tmp.user("logs/sorvana.log");
    stdfs::create_directories(tmp.user("logs"));
    stdfs::create_symlink(target, file);
    EXPECT_FALSE(log::rotateIfFull(file, 1));
    EXPECT_TRUE(stdfs::is_symlink(file));
}

class LogTest : public ::testing::Test {
protected:
    test::TempRoot tmp;  // first: the log's place follows its home
    test::LogCapture capture;
};

TEST_F(LogTest, UnderASystemRootTheLogLivesInTheMacPlaceOfTheConfiguredHome) {
    EXPECT_EQ(log::logFile(), tmp.user("Library/Logs/Sorvana/sorvana.log"));
}

TEST_F(LogTest, WithoutARootTheLogFollowsThePlatformsRule) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    // An empty root switches to the platform's own rule, while the home stays inside the temporary
    // tree.
    platform::configureRoot("", tmp.home());
    const struct Row {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    } rows[] = {
#ifdef __APPLE__
        {"Mac", tmp.root() + "/state", tmp.user("Library/Logs/Sorvana/sorvana.log")},
#else
        {"XDG_STATE_HOME set", tmp.root() + "/state", tmp.root() + "/state/sorvana/sorvana.log"},
        {"XDG_STATE_HOME unset", std::nullopt, tmp.user(".local/state/sorvana/sorvana.log")},
        {"XDG_STATE_HOME relative, so ignored", std::string("state"),
         tmp.user(".local/state/sorvana/sorvana.log")},
#endif
    };
    // The checks in this loop do not end the test, so a failing row still reaches the restoring
    // code below.
    for (const Row& row : rows) {
        if (row.xdg)
            setenv("XDG_STATE_HOME", row.xdg->c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(log::logFile(), row.expected) << row.name;
    }
    // Unset and empty are different states, so a variable that was absent is removed again, not
    // set to "".
    if (before)
        setenv("XDG_STATE_HOME", before->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    platform::configureRoot(tmp.root(), tmp.home());
}

TEST_F(LogTest, EachEventIsOneLineWithItsTimeLevelAndLayer) {
    // Newline, tab and escape each become one space; the printable "[31m" after the escape stays
    // in the text.
    log::warning(log::Area::fileops, "first\nsecond\tthird\x1b[31m");
    log::info(log::Area::inventory, "an ordinary line");

    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    // Control characters never break a line or reach a terminal.
    EXPECT_NE(lines[0].find(" warning sorvana.fileops: first second third [31m"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" info sorvana.inventory: an ordinary line"), std::string::npos) << lines[1];
}

TEST_F(LogTest, AWriteThatWouldPassTheLimitStartsANewFile) {
    log::info(log::Area::platform, "before");
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string file = log::logFile();
    // Leaves room for 10 bytes. The time stamp and its space alone take 25, so the next line must
    // rotate whatever its text.
    stdfs::resize_file(file, log::kRotateAt - 10);

    log::info(log::Area::platform, "after the rotation");

    const std::vector<std::string> lines = capture.lines();
    // Just the new file is read back: "before" went with the old one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("after the rotation"), std::string::npos);
    EXPECT_EQ(sizeOf(file + ".1"), log::kRotateAt - 10);
}

TEST_F(LogTest, ALogThatCannotBeWrittenIsIgnored) {
    const std::string file = log::logFile();
    const struct Row {
        const char* name;
        void (*block)(const std::string& file, const std::string& elsewhere);
    } rows[] = {
        {"a folder in its place",
         [](const std::string& f, const std::string&) { stdfs::create_directories(f); }},
        {"a link in its place",
         [](const std::string& f, const std::string& elsewhere) {
             stdfs::create_directories(stdfs::path(f).parent_path());
             { std::ofstream(elsewhere) << "untouched"; }
             stdfs::create_symlink(elsewhere, f);
         }},
        {"a file where its folder should be",
         [](const std::string& f, const std::string&) {
             // Only the folder's parent is created, so that a plain file can take the folder's own
             // name.
             const std::string folder = stdfs::path(f).parent_path().string();
             stdfs::create_directories(stdfs::path(folder).parent_path());
             std::ofstream(folder) << "in the way";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        stdfs::remove_all(tmp.user("Library"));
        const std::string elsewhere = tmp.root() + "/elsewhere";
        // Removing the tree above deletes a link but not its target, so the target is removed
        // separately.
        stdfs::remove(elsewhere);
        row.block(file, elsewhere);
        log::warning(log::Area::state, "lost");
        log::flush();  // returns: the writer gave the line up
        EXPECT_EQ(capture.linesWith("lost").size(), 0u);
        if (stdfs::exists(elsewhere)) {
            std::ifstream in(elsewhere);
            std::string text;
            // The text was written without a newline, so a log line appended through the link
            // would join it and show up in this comparison.
            std::getline(in, text);
            EXPECT_EQ(text, "untouched");
        }
    }
    // The next write that can go through does.
    stdfs::remove_all(tmp.user("Library"));
    // A failed write must not switch logging off: with the obstacle gone, the folder and file are
    // made anew.
    log::warning(log::Area::state, "found");
    EXPECT_EQ(capture.linesWith("found").size(), 1u);
}

// An exception caught at a thread boundary leaves a line saying what was given up and why.
TEST_F(LogTest, AParallelLoopLogsTheItemItGaveUp) {
    const struct Row {
        const char* name;
        void (*fail)();
        const char* reason;
    } rows[] = {
        {"a standard exception", [] { throw std::runtime_error("the disk went away"); },
         "the disk went away"},
        {"anything else", [] { throw 42; }, "an exception that is not a std::exception"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Atomic, because items may run on several threads at once.
        std::atomic<int> done{0};
        platform::parallelFor(8, [&](std::size_t i) {
            // Throws before the count goes up, so 8 items give 7: the other items still run after
            // one fails.
            if (i == 3) row.fail();
            ++done;
        });
        EXPECT_EQ(done, 7);
        EXPECT_EQ(capture
                      .linesWith(
                          std::string("warning sorvana.platform: an item of a parallel loop was given up: ") +
                          row.reason)
                      .size(),
                  1u);
    }
}

// Nothing is written anywhere until a program turns the file on.
TEST(LogSinks, NothingIsWrittenWhileTheFileIsOff) {
    test::TempRoot tmp;
    // The setting is shared by the whole process, so a test that left the file on would make the
    // rest meaningless.
    ASSERT_FALSE(log::sinks().toFile);
    log::warning(log::Area::ui, "nowhere");
    // Waits for the writer, so a line still on its way could not appear after the check.
    log::flush();
    EXPECT_FALSE(stdfs::exists(log::logFile()));
}

}  // namespace
}  // namespace sorvana
