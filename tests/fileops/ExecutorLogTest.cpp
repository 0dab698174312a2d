// Every administrator run leaves one line in the diagnostics log: its exit status and the marker of
// each operation, and nothing else the script printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExecutorSupport.h"
#include "fileops/Executor.h"
#include "l10n/L10n.h"
#include "support/LogCapture.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

using Strings = std::vector<std::string>;

TEST(ExecutorLogTest, AdministratorRunsAreLoggedWithTheirExitAndMarkers) {
    L10n::useLanguage("en");
    test::TempRoot tmp;
    test::LogCapture capture;
    const std::vector<FileOp> ops = {FileOp::forgetReceipt("com.secret.one"),
                                     FileOp::forgetReceipt("com.secret.two"),
                                     FileOp::forgetReceipt("com.secret.three")};
    const struct Row {
        const char* name;
        ProcessResult answer;
        const char* line;
    } rows[] = {
        {"every operation done",
         {0, "OK:0\nOK:1\nALT:2\n", ""},
         "info sorvana.fileops: administrator run of 3 operation(s): exit status 0; markers: 0=OK 1=OK "
         "2=ALT"},
        {"one failed, one silent",
         {0, "OK:0\nKO:1\n", ""},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 0; markers: 0=OK 1=KO "
         "2=none"},
        {"dialog dismissed",
         {1, "", "execution error: User canceled. (-128)"},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 1, authorisation "
         "cancelled"},
        {"the shell failed",
         {127, "", "/bin/sh: Secret Plug-in: not found"},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 127; markers: 0=none "
         "1=none 2=none"},
        // What a script that was stopped said before it stopped still counts, so the log keeps it.
        {"the script was killed",
         {137, "OK:0\n", ""},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 137; markers: 0=OK "
         "1=none 2=none"},
        // A receipt that could not be copied for undo is kept, and the run was not whole.
        {"a receipt kept",
         {0, "OK:0\nOK:1\nKEPT:2\n", ""},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 0; markers: 0=OK 1=OK "
         "2=KEPT"},
        // A stray line shaped like a marker names no path in the log.
        {"stray output",
         {0, "/Users/tester/Secret Plug-in:0\nOK:1\nPART:2\n", ""},
         "warning sorvana.fileops: administrator run of 3 operation(s): exit status 0; markers: 0=other 1=OK "
         "2=PART"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileSteps steps = FileSteps::system();
        steps.safeToForget = [](const std::string&, const Strings&) { return test::verdict(true); };
        steps.receiptBundles = [](const std::string&) { return Strings{}; };
        steps.runPrivileged = [&](const std::string&) { return row.answer; };
        const std::size_t before = capture.lines().size();

        FileActions::perform(ops, steps);

        const Strings lines = capture.lines();
        ASSERT_EQ(lines.size(), before + 1);
        // The line ends where the markers end.
        EXPECT_TRUE(lines.back().ends_with(row.line)) << lines.back();
    }
    EXPECT_EQ(capture.text().find("ecret"), std::string::npos) << capture.text();
}

}  // namespace
}  // namespace sorvana
