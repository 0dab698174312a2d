// The handler every test binary starts with: a Qt warning fails the running test, from any thread;
// quieter lines and the test platform's own lines do not.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <functional>
#include <string>
#include <thread>

#include "support/QtWarnings.h"

namespace sorvana {
namespace {

Q_LOGGING_CATEGORY(planted, "sorvana.planted")

TEST(QtWarningsTest, WarningsFailTheRunningTestAndQuieterLinesDoNot) {
    struct Case {
        const char* name;
        std::function<void()> say;
        bool fails;
    };
    // The worker thread is joined inside its lambda, so its warning arrives while failures are
    // still being intercepted. The platform's line has to be spelled exactly as here, since a
    // warning with other text counts as a failure.
    const Case cases[] = {
        {"debug", [] { qDebug("planted debug line"); }, false},
        {"info", [] { qInfo("planted info line"); }, false},
        {"warning", [] { qWarning("planted warning"); }, true},
        {"critical", [] { qCritical("planted critical"); }, true},
        {"warning of a category", [] { qCWarning(planted, "planted category warning"); }, true},
        {"warning from a worker thread",
         [] { std::thread([] { qWarning("planted worker warning"); }).join(); }, true},
        {"the offscreen platform's own line",
         [] { qWarning("This plugin does not support propagateSizeHints()"); }, false},
    };
    for (const Case& c : cases) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            // Failures raised in this block go into the array instead of failing this test,
            // including those from other threads. The block ends before the checks below, or their
            // own failures would be swallowed too.
            c.say();
        }
        // Fatal on a mismatch, because the code below reads entry 0, which must exist.
        ASSERT_EQ(failures.size(), c.fails ? 1 : 0) << c.name;
        if (!c.fails) continue;
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(0);
        // Nonfatal means that the test which caused the warning is marked failed but runs on.
        EXPECT_TRUE(failure.nonfatally_failed()) << c.name;
        EXPECT_NE(std::string(failure.message()).find("planted"), std::string::npos) << failure.message();
    }
}

}  // namespace
}  // namespace sorvana
