/*
 * Provokes real failures of the file operations in a scratch tree and checks the kind and subject
 * of each Failure, then the sentence failureText makes of it in three languages. The rows are only
 * collected at first; the loop at the end runs them in order. They share one set of files on disk,
 * so a row must leave the plug-in folder and the Trash path usable for the rows after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "l10n/FailureText.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

struct FailingOp {
    const char* name;
    std::function<Failure()> run;  // makes the situation, runs the operation, answers its failure
    FailureKind kind;
    // The path the failure has to name, which is not always the one passed in: creating
    // notes.txt/a/b must name notes.txt, the file in the way.
    std::string subject;
};

template <class T>
Failure failureOf(const Outcome<T>& outcome) {
    // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that returns
    // a value.
    EXPECT_FALSE(outcome.ok());
    return outcome.failure();
}

// A scratch folder on another volume than the temporary root, when the machine has one.
std::string otherVolumeFolder(const std::string& near) {
    struct stat shm {
    }, here{};
    std::string dir = "/dev/shm/sorvana-failure-XXXXXX";
    // mkdtemp comes last, so nothing is created when /dev/shm is absent or on the same device as
    // near. It replaces the XXXXXX inside dir itself, which is then the real path.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(near.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        !mkdtemp(dir.data()))
        return {};
    return dir;
}

class FileFailureTextTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The language outlives a test, and the loop below ends in German.
        L10n::useLanguage("en");
        std::error_code ec;
        // The overload with an error code keeps a failed cleanup from throwing out of TearDown.
        if (!far.empty()) stdfs::remove_all(far, ec);
    }

    test::TempRoot t;
    std::string far;
};

TEST_F(FileFailureTextTest, FailedFileOperationsNameTheirKindAndItemInEveryLanguage) {
    const std::string base = t.sys("/base");
    const std::string item = base + "/Sky Verb.vst3";
    const std::string file = base + "/notes.txt";
    t.write(item + "/Contents/Info.plist", "x");
    t.write(base + "/Taken.vst3", "in the way");
    t.write(file, "not a folder");

    // The lambdas hold base, item and file by reference, so these locals must outlive the loop
    // that runs the rows.
    std::vector<FailingOp> rows = {
        {"move onto an existing item", [&] { return failureOf(fs::move(item, base + "/Taken.vst3")); },
         FailureKind::alreadyExists, base + "/Taken.vst3"},
        {"move of a missing item", [&] { return failureOf(fs::move(base + "/Gone.vst3", base + "/x.vst3")); },
         FailureKind::notFound, base + "/Gone.vst3"},
        {"move into a missing folder", [&] { return failureOf(fs::move(item, base + "/no/such/x.vst3")); },
         FailureKind::cannotMove, item},
        {"move into a file", [&] { return failureOf(fs::move(item, file + "/x.vst3")); },
         FailureKind::cannotMove, item},
        {"folder where a file is", [&] { return failureOf(fs::createDirectory(file)); },
         FailureKind::notAFolder, file},
        {"folder below a file", [&] { return failureOf(fs::createDirectory(file + "/a/b")); },
         FailureKind::notAFolder, file},
        {"write into a missing folder",
         [&] { return failureOf(fs::writeFileAtomically(base + "/no/x.csv", "x")); },
         FailureKind::cannotWrite, base + "/no/x.csv"},
        {"list a missing folder", [&] { return failureOf(fs::listDirectory(base + "/gone")); },
         FailureKind::notFound, base + "/gone"},
        {"list a file", [&] { return failureOf(fs::listDirectory(file)); }, FailureKind::notAFolder, file},
        {"trash a missing item", [&] { return failureOf(fs::moveToTrash(base + "/Gone.vst3")); },
         FailureKind::notFound, base + "/Gone.vst3"},
    };
#if !defined(__APPLE__)
    // The freedesktop Trash lives in the home, where a test can spoil it; the Finder's is the system's.
    const std::string trash = t.user(".local/share/Trash");
    rows.push_back({"the Trash is a file",
                    [&] {
                        t.write(trash, "a file");
                        const Failure f = failureOf(fs::moveToTrash(item));
                        // The next row needs a folder at this same path, so the file has to go
                        // before the failure is returned.
                        unlink(trash.c_str());
                        return f;
                    },
                    FailureKind::cannotCreateFolder, trash});
    // The Trash lies inside .local here, so the move would have to put the folder into itself.
    rows.push_back({"trash the folder that holds the Trash",
                    [&] {
                        t.mkdirs(trash + "/files");
                        return failureOf(fs::moveToTrash(t.user(".local")));
                    },
                    FailureKind::cannotTrash, t.user(".local")});
#endif
    far = otherVolumeFolder(t.root());
    if (!far.empty()) {
        const std::string pipe = far + "/pipe";
        // pipe is captured by copy because it is local to this block, which ends before the loop
        // runs the row.
        rows.push_back({"copy a pipe across volumes",
                        [&, pipe] {
                            EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
                            return failureOf(fs::move(pipe, base + "/pipe"));
                        },
                        FailureKind::specialFile, pipe});
    }

    for (const FailingOp& row : rows) {
        SCOPED_TRACE(row.name);
        L10n::useLanguage("en");
        const Failure f = row.run();
        EXPECT_EQ(f.kind, row.kind);
        EXPECT_EQ(f.subject, row.subject);
        EXPECT_NE(f.message.find(row.subject), std::string::npos) << "the log keeps the English message";
        for (const char* language : {"en", "it", "de"}) {
            L10n::useLanguage(language);
            const std::string text = failureText(f);
            // U+201C closes a German quotation but opens an English or Italian one, so both marks
            // are chosen by language and searched for together with the path.
            const std::string opening = std::string(language) == "de" ? "\u201E" : "\u201C";
            const std::string closing = std::string(language) == "de" ? "\u201C" : "\u201D";
            EXPECT_NE(text.find(opening + row.subject + closing), std::string::npos)
                << language << ": " << text;
            // English is left out because there the sentence may equal the logged message.
            if (std::string(language) != "en") {
                EXPECT_NE(text, f.message) << language;
            }
        }
    }
    EXPECT_TRUE(fs::exists(item + "/Contents/Info.plist")) << "no failing operation moved anything";
}

}  // namespace
}  // namespace sorvana
