/*
 * Checks the file-system layer against real files: enumeration, sizes, package detection, moves,
 * reads, writes and path checks. Each test gets its own small tree from the fixture, adds what it
 * needs, and compares results with literal lists or with values taken independently through lstat,
 * utimes or std::filesystem. Enumeration through walk is done twice, by path and through a folder
 * held open, and both must agree. Checks that depend on permission bits run without privileges,
 * because root passes over those bits. Moves between volumes need a second volume and are skipped
 * where there is none.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "TreeSnapshot.h"
#include "platform/FileSystem.h"
#include "platform/StatTimes.h"
#include "support/Pipes.h"
#include "support/Privileges.h"
#include "support/TempRoot.h"

namespace sorvana::platform::fs {
namespace {

using test::TempRoot;

// What one enumeration saw: "relative/path@level" in order, the same by path and through the
// folder held open.
std::vector<std::string> walk(const std::string& dir, EnumOptions options = {},
                              const std::function<Visit(const EnumEntry&)>& decide = nullptr) {
    // Takes a callable that runs one enumeration with the visitor it is given, so the path form
    // and the handle form share the same recording and the same per-item checks.
    auto seenBy =
        [&](const std::function<bool(const std::function<Visit(const EnumEntry&)>&)>& enumerateOnce) {
            std::vector<std::string> seen;
            bool opened = enumerateOnce([&](const EnumEntry& e) {
                // The full path must be exactly the starting folder, a slash and the relative
                // path, so dir has to be passed without a trailing slash.
                EXPECT_EQ(e.path, dir + "/" + e.relative);
                // Info may be absent for an item that could not be looked at, and then there is no
                // type to compare. Unqualified stat is this namespace's own function returning an
                // optional; the C function is written ::stat in these tests.
                if (e.info) {
                    EXPECT_EQ(e.info->type, stat(e.path)->type) << e.path;
                }
                seen.push_back(e.relative + "@" + std::to_string(e.level));
                return decide ? decide(e) : Visit::proceed;
            });
            // The marker keeps a folder that did not open apart from an empty one, which would
            // otherwise give the same empty list.
            if (!opened) seen.push_back("<not opened>");
            return seen;
        };
    const std::vector<std::string> byPath =
        seenBy([&](const auto& visit) { return enumerate(dir, options, visit); });
    const std::optional<OpenFolder> folder = OpenFolder::open(dir, true);
    // The level limit of 1000 is far beyond the depth of the trees walked here, so it cuts nothing
    // off and the two lists stay comparable. If the folder did not open, the && gives false and
    // the list ends in the marker.
    const std::vector<std::string> byHandle =
        seenBy([&](const auto& visit) { return folder && enumerate(*folder, 1000, options, visit); });
    // Since decide runs once per item in each of the two passes, it must not carry state from call
    // to call, or the lists would differ here. ASSERT_EQ cannot be used because the function
    // returns a value.
    EXPECT_EQ(byHandle, byPath) << "through the folder held open";
    return byPath;
}

// Bytes an item occupies on disk, counted from st_blocks in units of 512, so 8 blocks give 4096.
// lstat measures a link itself and not its target. A failed lookup gives -1, which cannot be
// mistaken for an item without blocks.
std::int64_t blocksOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

// Compares device numbers. It is also false when either path cannot be looked up, so false alone
// does not prove that there are two volumes.
bool sameVolume(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Names of the direct children in enumeration order, hidden ones included because the default
// options keep them. Skipping descendants at each item holds the walk to the first level. The
// result of enumerate is dropped, so a folder that cannot be opened gives an empty list too.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    enumerate(dir, {}, [&](const EnumEntry& e) {
        names.push_back(e.name);
        return Visit::skipDescendants;
    });
    return names;
}

// GoogleTest builds a new fixture object for each test, so a test may lock, move or overwrite
// parts of the tree without affecting the next one.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unprivileged checks must be able to walk down to the tree.
        chmod(t.root().c_str(), 0755);
        base = t.sys("/base");
        // The names are chosen for their order and kind: a hidden file and a hidden folder, an
        // upper-case B that sorts before the lower-case a.txt, and a folder nested two levels deep
        // under z.
        t.write(base + "/a.txt", "a");
        t.write(base + "/B/inner.txt", "inner");
        t.write(base + "/.hidden/secret.txt", "secret");
        t.write(base + "/.dotfile", "dot");
        t.write(base + "/z/deep/f", "f");
        // The link leads to a folder inside the same tree. A walk that followed it would report
        // inner.txt a second time below link, which the expected lists would show at once.
        std::filesystem::create_symlink((base + "/B"), (base + "/link"));
    }

    TempRoot t;
    std::string base;
};

TEST_F(FileSystemTest, EnumerateVisitsParentsFirstInNameOrderWithoutFollowingLinks) {
    // Order is by byte value, not by alphabet: '.' is 0x2E, 'B' is 0x42 and 'a' is 0x61, so B
    // comes before a.txt. A folder stands directly before its contents, and levels count from 1
    // for the direct children.
    std::vector<std::string> expected{
        ".dotfile@1", ".hidden@1", ".hidden/secret.txt@2", "B@1", "B/inner.txt@2", "a.txt@1", "link@1", "z@1",
        "z/deep@2",   "z/deep/f@3"};
    EXPECT_EQ(walk(base), expected);

    std::optional<FileStat> linkInfo;
    enumerate(base, {}, [&](const EnumEntry& e) {
        if (e.name == "link") linkInfo = e.info;
        return Visit::proceed;
    });
    // Stops the test if the link was not reported or came without info, because the next line
    // dereferences the optional.
    ASSERT_TRUE(linkInfo);
    EXPECT_EQ(linkInfo->type, FileType::symlink);
}

TEST_F(FileSystemTest, EnumerateOptionsAndDecisions) {
    struct Row {
        const char* name;
        bool skipHidden;
        std::function<Visit(const EnumEntry&)> decide;
        std::vector<std::string> expected;
    };
    // The walk reports an item before it acts on the decision about it. That is why z is still
    // listed when its descendants are skipped, and a.txt is the last entry when the walk is
    // stopped there. Hiding a folder also drops what is in it, so .hidden/secret.txt is gone
    // although its own name has no dot.
    const std::vector<Row> rows{
        {"hidden items and their contents skipped",
         true,
         nullptr,
         {"B@1", "B/inner.txt@2", "a.txt@1", "link@1", "z@1", "z/deep@2", "z/deep/f@3"}},
        {"skipDescendants keeps out of one folder",
         true,
         [](const EnumEntry& e) { return e.name == "z" ? Visit::skipDescendants : Visit::proceed; },
         {"B@1", "B/inner.txt@2", "a.txt@1", "link@1", "z@1"}},
        {"skipDescendants on a file changes nothing",
         true,
         [](const EnumEntry& e) { return e.name == "a.txt" ? Visit::skipDescendants : Visit::proceed; },
         {"B@1", "B/inner.txt@2", "a.txt@1", "link@1", "z@1", "z/deep@2", "z/deep/f@3"}},
        {"stop ends the walk",
         true,
         [](const EnumEntry& e) { return e.name == "a.txt" ? Visit::stop : Visit::proceed; },
         {"B@1", "B/inner.txt@2", "a.txt@1"}},
    };
    // The braces fill the first member of EnumOptions. A null decide lets walk proceed at each
    // item.
    for (const Row& row : rows) EXPECT_EQ(walk(base, {row.skipHidden}, row.decide), row.expected) << row.name;
}

// A folder held open is entered no deeper than asked, listed again from its first entry, and
// listed whole however many entries it holds.
TEST_F(FileSystemTest, EnumerateThroughAHandleStopsAtItsLevelAndListsEverything) {
    const std::optional<OpenFolder> folder = OpenFolder::open(base);
    ASSERT_TRUE(folder);
    // The same handle is used twice on purpose. A directory descriptor remembers how far it has
    // been read, so a second listing that did not start over would come back empty.
    for (int again = 0; again < 2; ++again) {
        std::vector<std::string> seen;
        // With a limit of 2, z/deep at level 2 is still reported, but its content z/deep/f at
        // level 3 is not.
        EXPECT_TRUE(enumerate(*folder, 2, {true}, [&](const EnumEntry& e) {
            seen.push_back(e.relative);
            return Visit::proceed;
        }));
        EXPECT_EQ(seen, (std::vector<std::string>{"B", "B/inner.txt", "a.txt", "link", "z", "z/deep"}));
    }

    const std::string crowded = base + "/crowded";
    // Long names make each directory entry large, so the listing outgrows a single read buffer
    // with only a few hundred files.
    const std::string longName(60, 'n');
    constexpr int kFiles = 600;  // some fifty kilobytes of entries: many reads of a listing
    std::int64_t expected = 0;
    for (int i = 0; i < kFiles; ++i) {
        t.write(crowded + "/" + longName + std::to_string(i), "x");
        // The sum is built from lstat file by file, independently of the walk that allocatedSize
        // makes below.
        expected += blocksOf(crowded + "/" + longName + std::to_string(i));
    }
    // A listing that ended after its first read would give fewer than 600 names, and a failed open
    // would give just the marker. The comparison inside walk also holds the two ways of listing to
    // the same names and order.
    EXPECT_EQ(walk(crowded).size(), std::size_t(kFiles));
    EXPECT_EQ(allocatedSize(crowded), expected);
}

TEST_F(FileSystemTest, EnumerateRefusesWhatIsNotAFolder) {
    int calls = 0;
    auto count = [&](const EnumEntry&) {
        ++calls;
        return Visit::proceed;
    };
    // Both refusals must come before the visitor is called, so the counter has to stay at zero.
    EXPECT_FALSE(enumerate(base + "/missing", {}, count));
    EXPECT_FALSE(enumerate(base + "/a.txt", {}, count));
    EXPECT_EQ(calls, 0);

    t.mkdirs(base + "/empty");
    // An empty folder also causes no calls, so the return value is what tells it apart from
    // something that is not a folder.
    EXPECT_TRUE(enumerate(base + "/empty", {}, count));
    EXPECT_EQ(calls, 0);
}

TEST_F(FileSystemTest, EnumerateSkipsWhatItCannotReadAndGoesOn) {
    t.write(base + "/locked/inside.txt", "x");
    t.write(base + "/unsearchable/child.txt", "x");
    // Mode 0000 prevents listing the folder, but looking at the folder itself only needs search
    // permission on its parent. So locked is reported with info and nothing below it appears.
    chmod((base + "/locked").c_str(), 0000);
    // Mode 0444 allows reading the names but not looking at the items behind them. So child.txt is
    // reported by name, without info.
    chmod((base + "/unsearchable").c_str(), 0444);

    const std::string dir = base;
    // The check answers with a single bool that joins the conditions, and the expectation is made
    // outside it. The order of the seen list matters too: the walk has to go on to z after the two
    // restricted folders.
    EXPECT_TRUE(test::runAsUnprivileged([dir] {
        std::vector<std::string> seen;
        bool lockedHasInfo = false, childHasNoInfo = false;
        bool opened = enumerate(dir, {true}, [&](const EnumEntry& e) {
            // Cuts the starting folder and its slash off the full path, so for base/z/deep the
            // entry is z/deep. This tests e.path, while the handle pass below records e.relative.
            seen.push_back(e.path.substr(dir.size() + 1));
            if (e.name == "locked") lockedHasInfo = e.info.has_value();
            if (e.name == "child.txt") childHasNoInfo = !e.info.has_value();
            return Visit::proceed;
        });
        std::vector<std::string> expected{
            "B", "B/inner.txt", "a.txt",   "link", "locked", "unsearchable", "unsearchable/child.txt",
            "z", "z/deep",      "z/deep/f"};
        return opened && seen == expected && lockedHasInfo && childHasNoInfo;
    }));

    EXPECT_TRUE(test::runAsUnprivileged([dir] {
        std::vector<std::string> seen;
        const std::optional<OpenFolder> folder = OpenFolder::open(dir);
        bool opened = folder && enumerate(*folder, 1000, {true}, [&](const EnumEntry& e) {
                          seen.push_back(e.relative);
                          return Visit::proceed;
                      });
        std::vector<std::string> expected{
            "B", "B/inner.txt", "a.txt",   "link", "locked", "unsearchable", "unsearchable/child.txt",
            "z", "z/deep",      "z/deep/f"};
        return opened && seen == expected;
    })) << "through the folder held open";

    // The same folder that is merely passed over inside a larger walk is a failure when it is the
    // starting point.
    EXPECT_TRUE(test::runAsUnprivileged([dir] {
        return !enumerate(dir + "/locked", {}, [](auto&) { return Visit::proceed; });
    })) << "an unreadable folder gives no enumeration";
}

TEST_F(FileSystemTest, ListDirectoryGivesVisibleChildrenSorted) {
    auto listed = listDirectory(base);
    ASSERT_TRUE(listed) << listed.error();
    // The results are full paths in the same byte order as the enumeration, with .dotfile and
    // .hidden left out and the link listed as an ordinary child.
    std::vector<std::string> expected{base + "/B", base + "/a.txt", base + "/link", base + "/z"};
    EXPECT_EQ(*listed, expected);

    auto missing = listDirectory(base + "/missing");
    ASSERT_FALSE(missing);
    // The failure carries the errno value for callers that branch on it, and its text names the
    // path for people who read it.
    EXPECT_EQ(missing.failure().code, ENOENT);
    EXPECT_NE(missing.error().find("missing"), std::string::npos);
}

TEST_F(FileSystemTest, ResourceValues) {
    // A link whose target does not exist separates the functions that look at the link from those
    // that follow it.
    std::filesystem::create_symlink((base + "/nowhere"), (base + "/dangling"));
    EXPECT_EQ(isDirectory(base + "/B"), true);
    EXPECT_EQ(isDirectory(base + "/link"), true) << "a link to a folder counts as a folder";
    EXPECT_EQ(isDirectory(base + "/a.txt"), false);
    // False and no value mean different things: the dangling link is there but leads to no folder,
    // while for a missing path there is nothing to answer about.
    EXPECT_EQ(isDirectory(base + "/dangling"), false);
    EXPECT_EQ(isDirectory(base + "/missing"), std::nullopt);
    EXPECT_EQ(isSymbolicLink(base + "/link"), true);
    EXPECT_EQ(isSymbolicLink(base + "/B"), false);
    EXPECT_EQ(isSymbolicLink(base + "/missing"), std::nullopt);
    // Existence is about the item at the path itself, so a link counts even when its target is
    // gone.
    EXPECT_TRUE(exists(base + "/dangling"));
    EXPECT_FALSE(exists(base + "/missing"));

    auto info = stat(base + "/link");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, FileType::symlink) << "stat never follows the final link";

    // utimes takes the access time first and the modification time second. Whole seconds survive
    // on file systems with coarse timestamps, so the comparison can be exact.
    struct timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    utimes((base + "/a.txt").c_str(), times);
    EXPECT_EQ(modificationDate(base + "/a.txt"),
              std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000'000)));
    EXPECT_EQ(modificationDate(base + "/missing"), std::nullopt);
}

TEST_F(FileSystemTest, IsPackageRules) {
    // Covers the ways to qualify and to fail: a known extension in either letter case, a folder
    // without one that holds Contents/Info.plist, a plain file with the right extension, a name
    // that consists only of the extension, and a link to a real package.
    t.mkdirs(base + "/Synth.vst3");
    t.mkdirs(base + "/Synth.COMPONENT");
    t.mkdirs(base + "/Panel.prefPane");
    t.mkdirs(base + "/Plain");
    t.write(base + "/Shaped/Contents/Info.plist", "<plist/>");
    t.write(base + "/File.vst3", "not a folder");
    t.mkdirs(base + "/.vst3");
    std::filesystem::create_symlink((base + "/Synth.vst3"), (base + "/Alias.vst3"));
    struct Row {
        const char* name;
        // No value is expected for a path where nothing exists; false is kept for items that exist
        // but are not packages.
        std::optional<bool> expected;
    };
    const Row rows[] = {
        {"Synth.vst3", true},  {"Synth.COMPONENT", true}, {"Panel.prefPane", true},
        {"Shaped", true},      {"Plain", false},          {"File.vst3", false},
        {"Alias.vst3", false}, {".vst3", false},          {"missing.vst3", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(isPackage(base + "/" + row.name), row.expected) << row.name;
}

TEST_F(FileSystemTest, AllocatedSizeCountsHiddenFilesAndNeverFollowsLinks) {
    // The large file lies outside the bundle and is reached only through links. If a link were
    // followed, the total would grow by about 256 KiB and could not equal the expected sum.
    const std::string big(256 * 1024, 'b');
    const std::string bundle = base + "/Fat.component";
    t.write(bundle + "/Contents/MacOS/Fat", std::string(64 * 1024, 'x'));
    t.write(bundle + "/Contents/.hidden-resource", std::string(32 * 1024, 'y'));
    t.write(base + "/Big/blob", big);
    std::filesystem::create_symlink((base + "/Big"), (bundle + "/Contents/LinkToBig"));
    std::filesystem::create_symlink((base + "/Big"), (base + "/BigAlias"));

    // The link inside the bundle counts with its own blocks, whatever the file system uses for it.
    // The folders do not appear in the sum, so their blocks must not be counted.
    std::int64_t expected = blocksOf(bundle + "/Contents/MacOS/Fat") +
                            blocksOf(bundle + "/Contents/.hidden-resource") +
                            blocksOf(bundle + "/Contents/LinkToBig");
    // Checks the measure itself: a lookup that failed with -1, or a file without blocks behind its
    // content, would make the comparison below meaningless.
    EXPECT_GE(blocksOf(bundle + "/Contents/.hidden-resource"), 32 * 1024);
    EXPECT_EQ(allocatedSize(bundle), expected);
    EXPECT_EQ(allocatedSize(base + "/BigAlias"), 0) << "a link to a big folder occupies nothing";
    EXPECT_EQ(allocatedSize(base + "/Big/blob"), blocksOf(base + "/Big/blob"));
    EXPECT_EQ(allocatedSize(base + "/missing"), 0);
}

// The walk's total against lstat of every item that is not a folder, and its answers about paths
// against what resolving each path would say, where the walk can know it.
TEST_F(FileSystemTest, WalkTreeCountsWhatAllocatedSizeCountsAndAnswersLookUps) {
    const std::string bundle = base + "/Walk.vst3";
    t.write(bundle + "/Contents/Info.plist", "plist");
    t.write(bundle + "/Contents/MacOS/Walk", std::string(40 * 1024, 'x'));
    t.write(bundle + "/Contents/Resources/a/b/c/d/leaf", std::string(9000, 'l'));
    // A relative target is resolved from the folder that holds the link, so Alias leads to the
    // Walk file beside it.
    std::filesystem::create_symlink("Walk", bundle + "/Contents/MacOS/Alias");
    std::filesystem::create_directory_symlink(base + "/B", bundle + "/Contents/Linked");
    // Deeper than the walk keeps folders open: the rest is counted all the same.
    std::string deep = bundle + "/Contents/Deep";
    // Adds 70 nested folders below Deep, with a single file at the bottom whose blocks would be
    // missing from the total if the walk gave up on the way.
    for (int i = 0; i < 70; ++i) deep += "/d";
    t.write(deep + "/bottom", std::string(5000, 'd'));

    std::int64_t expected = 0;
    // The iterator does not enter linked folders by default, but is_directory follows links.
    // Without the is_symlink part, the link named Linked would be taken for a folder and left out
    // of the sum.
    for (const auto& e : std::filesystem::recursive_directory_iterator(bundle))
        if (!e.is_directory() || e.is_symlink()) expected += blocksOf(e.path().string());
    ASSERT_GT(expected, 40 * 1024);

    using P = TreeFacts::Presence;
    struct Row {
        const char* asked;
        P presence;
        FileType type = FileType::other;  // when found
    };
    // An item may be called missing only when the folder that would hold it, or would hold the
    // first absent piece of the path, was listed. Contents was listed without _CodeSignature, so
    // the file asked for below that name is surely missing. Where the walk did not look, or the
    // path is not a plain chain of names, the answer stays unknown.
    const Row rows[] = {
        {"Contents/MacOS/Walk", P::found, FileType::regular},
        {"Contents/MacOS/Alias", P::found, FileType::symlink},
        {"Contents/Resources", P::found, FileType::directory},
        {"Contents/Resources/a/b/c/d/leaf", P::found, FileType::regular},
        {"Contents/MacOS/Other", P::missing},
        {"Contents/_CodeSignature/CodeSignature", P::missing},
        {"Nothing/at/all", P::missing},
        {"Contents/Linked/inner.txt", P::unknown},  // through a link: never entered
        {"Contents/Info.plist/x", P::unknown},      // a file on the way
        {"Contents/../Contents/Info.plist", P::unknown},
        {"", P::unknown},
    };
    std::vector<std::string> asked;
    for (const Row& r : rows) asked.push_back(r.asked);
    const std::optional<TreeFacts> facts = walkTree(bundle, asked);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->allocatedBytes, expected);
    EXPECT_EQ(allocatedSize(bundle), expected);
    EXPECT_EQ(facts->item.type, FileType::directory);
    EXPECT_EQ(facts->item.modified, modificationDate(bundle));
    struct stat st {};
    ASSERT_EQ(lstat(bundle.c_str(), &st), 0);
    EXPECT_EQ(facts->inode, static_cast<std::uint64_t>(st.st_ino));
    // Answers are matched to questions by position, so the counts must agree before the loop
    // indexes into them.
    ASSERT_EQ(facts->answers.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].asked);
        EXPECT_EQ(facts->answers[i].presence, rows[i].presence);
        // The type is compared just for items that were found; for the other rows it is only the
        // default of the Row.
        if (rows[i].presence == P::found) {
            EXPECT_EQ(facts->answers[i].info.type, rows[i].type);
        }
    }

    // The folder held open walks the same and reads what lies in it by relative paths; the walk
    // leaves it open for more.
    const std::optional<OpenFolder> open = OpenFolder::open(bundle);
    ASSERT_TRUE(open);
    // As with enumeration, a second walk on the same handle has to start from the first entry
    // again and reach the same total and answers.
    for (int twice = 0; twice < 2; ++twice) {
        const TreeFacts walked = open->walk(asked);
        EXPECT_EQ(walked.allocatedBytes, expected);
        EXPECT_EQ(walked.inode, facts->inode);
        EXPECT_EQ(walked.item.modified, facts->item.modified);
        for (std::size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(walked.answers.at(i).presence, rows[i].presence) << rows[i].asked;
    }
    // A file the caller read is counted as the caller saw it, not stat'ed again; what the caller
    // calls a file but the listing calls a folder is looked at as usual.
    std::optional<FileStat> seen;
    EXPECT_EQ(open->readWholeFile("Contents/Info.plist", 100, &seen), "plist");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->allocatedBytes, blocksOf(bundle + "/Contents/Info.plist"));
    FileStat claimed = *seen;
    // One MiB cannot be the real size of a five-byte file, so finding it in the result proves that
    // the caller's figure was used and no new lookup was made.
    claimed.allocatedBytes = 1 << 20;
    // Contents/Resources is passed with the facts of a regular file although it is a folder. The
    // walk must notice this, still enter it and count what is below.
    const TreeFacts withKnown =
        open->walk({"Contents/Info.plist", "Contents/Resources"},
                   {{"Contents/Info.plist", claimed}, {"Contents/Resources", claimed}});
    // The total changes by exactly the difference between the claimed and the real size of
    // Info.plist. Counting the file twice, or believing the claim about Resources, would give
    // another number.
    EXPECT_EQ(withKnown.allocatedBytes, expected - seen->allocatedBytes + claimed.allocatedBytes);
    EXPECT_EQ(withKnown.answers.at(0).info.allocatedBytes, claimed.allocatedBytes);
    EXPECT_EQ(withKnown.answers.at(1).info.type, FileType::directory);
    EXPECT_EQ(open->readWholeFile("Contents/Info.plist", 4, &seen), std::nullopt);  // larger than allowed
    EXPECT_TRUE(seen) << "what was opened is still told";

    EXPECT_EQ(open->readWholeFile("Contents/Info.plist", 100), "plist");
    EXPECT_EQ(open->readWholeFile("Contents/Info.plist", 4), std::nullopt);  // larger than allowed
    EXPECT_EQ(open->readWholeFile("Contents/MacOS", 100), std::nullopt);     // a folder
    EXPECT_EQ(open->readWholeFile("Contents/Missing", 100), std::nullopt);
    // The largest possible limit is an edge case of its own: adding one to it would wrap to zero,
    // and reserving that much memory up front would fail. The file must still come back with its
    // 40960 bytes.
    EXPECT_EQ(open->readWholeFile("Contents/MacOS/Walk", SIZE_MAX)->size(), 40u * 1024);

    // What is not a folder is not walked: nothing below it is known.
    std::filesystem::create_directory_symlink(bundle, base + "/WalkAlias.vst3");
    // A link is refused as the folder to open even though it leads to a real one.
    EXPECT_FALSE(OpenFolder::open(base + "/WalkAlias.vst3"));
    EXPECT_FALSE(OpenFolder::open(base + "/a.txt"));
    EXPECT_FALSE(OpenFolder::open(base + "/missing"));
    // walkTree does give facts about a link, but about the link itself. Contents/Info.plist could
    // be reached through it, yet the answer is unknown because the link is not entered.
    const auto link = walkTree(base + "/WalkAlias.vst3", {"Contents/Info.plist"});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->item.type, FileType::symlink);
    EXPECT_EQ(link->allocatedBytes, 0);
    EXPECT_EQ(link->answers.at(0).presence, P::unknown);
    // A plain file is its own total, and nothing can be said about paths below it.
    const auto file = walkTree(base + "/a.txt", {"x"});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->allocatedBytes, blocksOf(base + "/a.txt"));
    EXPECT_EQ(file->answers.at(0).presence, P::unknown);
    // Having no facts at all is the answer for a path where nothing exists.
    EXPECT_FALSE(walkTree(base + "/missing"));
}

// A folder that cannot be listed hides what is below it: nothing there is called missing.
TEST_F(FileSystemTest, WalkTreeLeavesUnreadableFoldersUnknown) {
    const std::string bundle = base + "/Closed.vst3";
    t.write(bundle + "/Contents/MacOS/Closed", "exe");
    t.write(bundle + "/Contents/Open/file", "open");
    ASSERT_EQ(chmod((bundle + "/Contents/MacOS").c_str(), 0), 0);
    EXPECT_TRUE(test::runAsUnprivileged([bundle] {
        // The first path does exist but lies in the folder that cannot be listed, so missing would
        // be a wrong answer. The second is in a folder that was listed without it, which shows
        // that one closed folder does not spoil the answers about the others.
        const auto facts = walkTree(bundle, {"Contents/MacOS/Closed", "Contents/Open/other"});
        return facts && facts->answers[0].presence == TreeFacts::Presence::unknown &&
               facts->answers[1].presence == TreeFacts::Presence::missing;
    }));
    // Gives the folder its permissions back, because a user other than root could not delete the
    // file inside a folder of mode 0.
    chmod((bundle + "/Contents/MacOS").c_str(), 0755);
}

// Content made while it is written lands whole, in pieces larger than one write, and a source
// that is made twice (a volume without an exclusive rename) still gives one copy.
TEST_F(FileSystemTest, WriteFileExclusivelyFromAStreamedSource) {
    const std::string dir = t.sys("/streamed");
    std::filesystem::create_directories(dir);
    std::string expected;
    // The lines add up to 208890 bytes: six fixed characters for each of the 20000 lines, plus
    // 88890 digits.
    for (int i = 0; i < 20000; ++i) expected += "line " + std::to_string(i) + "\n";
    const ContentSource source = [](const PutBytes& put) {
        for (int i = 0; i < 20000; ++i)
            if (!put("line " + std::to_string(i) + "\n")) return;
    };
    ASSERT_TRUE(writeFileExclusivelyFrom(dir + "/new.txt", source));
    EXPECT_EQ(readFile(dir + "/new.txt"), expected);
    // The second attempt has to fail with the name taken and leave the first content complete,
    // even though the source would have produced the same bytes.
    const Outcome<void> again = writeFileExclusivelyFrom(dir + "/new.txt", source);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.failure().kind, FailureKind::alreadyExists);
    EXPECT_EQ(readFile(dir + "/new.txt"), expected);
}

TEST_F(FileSystemTest, CreateDirectoryCases) {
    t.mkdirs(base + "/real");
    std::filesystem::create_symlink((base + "/real"), (base + "/via-link"));
    struct Row {
        const char* name;
        std::string path;
        bool ok;
    };
    // Success means that a folder is at the path afterwards, so one that was already there counts
    // as success. A file at the path, a file on the way and an empty path are failures.
    const Row rows[] = {
        {"new with missing parents", base + "/new/deeper/deepest", true},
        {"already a folder", base + "/B", true},
        {"through a link to a folder", base + "/via-link/child", true},
        {"trailing slash", base + "/slashed/", true},
        {"already a file", base + "/a.txt", false},
        {"a parent is a file", base + "/a.txt/child", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        auto made = createDirectory(row.path);
        EXPECT_EQ(made.ok(), row.ok) << row.name << ": " << made.error();
        if (row.ok) {
            // Following links here is intended: the child made through via-link must be a folder
            // when asked for by the same path.
            EXPECT_EQ(isDirectory(row.path), true) << row.name;
        } else {
            EXPECT_FALSE(made.error().empty()) << row.name;
        }
    }
}

TEST_F(FileSystemTest, MoveRenamesAndNeverReplaces) {
    const std::string from = base + "/Mover.vst3";
    t.write(from + "/Contents/payload", "payload");
    t.write(base + "/taken-file", "keep me");
    t.mkdirs(base + "/taken-folder");
    struct Row {
        const char* name;
        std::string from;
        std::string to;
        std::string messagePart;
    };
    // These moves must all fail, since three of them share the one source that the successful move
    // at the end still needs. The empty folder matters because a plain POSIX rename of a folder
    // onto an empty folder silently replaces it.
    const Row rows[] = {
        {"destination is a file", from, base + "/taken-file", "already exists"},
        {"destination is an empty folder", from, base + "/taken-folder", "already exists"},
        {"source missing", base + "/missing", base + "/anywhere", "missing"},
        {"destination parent missing", from, base + "/no/such/parent/Mover.vst3", "No such file"},
    };
    for (const Row& row : rows) {
        auto moved = move(row.from, row.to);
        EXPECT_FALSE(moved) << row.name;
        EXPECT_NE(moved.error().find(row.messagePart), std::string::npos)
            << row.name << ": " << moved.error();
    }
    EXPECT_EQ(readFile(from + "/Contents/payload"), "payload") << "the source is untouched";
    EXPECT_EQ(readFile(base + "/taken-file"), "keep me");
    // The refused destination must also stay empty: the source may not have been put inside it
    // instead.
    EXPECT_EQ(namesIn(base + "/taken-folder"), std::vector<std::string>{});

    // With a free destination the same source moves whole, contents included.
    ASSERT_TRUE(move(from, base + "/z/Mover.vst3"));
    EXPECT_FALSE(exists(from));
    EXPECT_EQ(readFile(base + "/z/Mover.vst3/Contents/payload"), "payload");
}

// A scratch folder on another volume than the temporary root, when the machine has one.
class OtherVolume {
public:
    // Leaves the path empty when the shared-memory folder is missing, cannot be written or is on
    // the same volume as near. Tests ask for that and skip themselves.
    explicit OtherVolume(const std::string& near) {
        std::string pattern = "/dev/shm/sorvana-test-XXXXXX";
        // mkdtemp replaces the six X characters in the string itself, so after success pattern
        // holds the real name.
        if (sameVolume("/dev/shm", near) || !mkdtemp(pattern.data())) return;
        // mkdtemp creates the folder for its owner alone. Opening it lets checks that run without
        // privileges walk in and remove what they move away.
        chmod(pattern.c_str(), 0777);
        path_ = pattern;
    }
    ~OtherVolume() {
        if (path_.empty()) return;
        namespace stdfs = std::filesystem;
        // Errors are collected here instead of thrown, because an exception leaving a destructor
        // would end the whole test program.
        std::error_code ec;
        // Open up what a test locked, so that the scratch folder can go as a whole.
        stdfs::permissions(path_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
        // The body runs on a folder before the iterator steps into it, so a locked folder is
        // opened just in time. Links are left out because both is_directory and permissions follow
        // them, and the change would then reach the target outside the scratch folder.
        for (auto it = stdfs::recursive_directory_iterator(path_, ec);
             !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
        stdfs::remove_all(path_, ec);
    }
    // The object owns the folder on disk; a copy would delete it while the first object still uses
    // it.
    OtherVolume(const OtherVolume&) = delete;
    OtherVolume& operator=(const OtherVolume&) = delete;
    const std::string& path() const { return path_; }

private:
    // Empty means that there is no second volume and nothing to clean up.
    std::string path_;
};

TEST_F(FileSystemTest, MoveAcrossVolumesCopiesTheTreeThenRemovesTheSource) {
    OtherVolume other(t.root());
    if (other.path().empty()) GTEST_SKIP() << "no second volume";
    const std::string from = other.path() + "/Far.vst3";
    t.write(from + "/Contents/MacOS/Far", "binary");
    t.write(from + "/Contents/.hidden", "hidden");
    t.mkdirs(from + "/Contents/Resources");
    // From Contents/Resources the target leads up and into Contents/MacOS, so it works wherever
    // the tree stands, provided that the link text and the layout are both copied unchanged.
    std::filesystem::create_symlink("../MacOS/Far", (from + "/Contents/Resources/alias"));
    // These modes differ from what newly created files and folders usually get, so they can only
    // match after the move if they were carried over.
    chmod((from + "/Contents/MacOS/Far").c_str(), 0751);
    chmod((from + "/Contents/Resources").c_str(), 0750);
    struct timeval old[2] = {{1'200'000'000, 0}, {1'200'000'000, 0}};
    // The times are set after everything has been created, because adding an entry to a folder
    // renews that folder's modification time. A copy has the same constraint: the time of Contents
    // survives only if it is applied after its children are in place.
    utimes((from + "/Contents/MacOS/Far").c_str(), old);
    utimes((from + "/Contents").c_str(), old);

    const std::string to = base + "/z/Far.vst3";
    auto moved = move(from, to);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_FALSE(exists(from));
    EXPECT_EQ(readFile(to + "/Contents/MacOS/Far"), "binary");
    EXPECT_EQ(readFile(to + "/Contents/.hidden"), "hidden");
    EXPECT_EQ(isSymbolicLink(to + "/Contents/Resources/alias"), true);
    EXPECT_EQ(readFile(to + "/Contents/Resources/alias"), "binary") << "the relative link still resolves";
    struct stat st {};
    ASSERT_EQ(::stat((to + "/Contents/MacOS/Far").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    ASSERT_EQ(::stat((to + "/Contents/Resources").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    auto seconds = std::chrono::system_clock::time_point(std::chrono::seconds(1'200'000'000));
    EXPECT_EQ(modificationDate(to + "/Contents/MacOS/Far"), seconds);
    EXPECT_EQ(modificationDate(to + "/Contents"), seconds);
    // The default options list hidden names too, so a leftover whose name begins with a dot would
    // show up here. Far.vst3 comes first because upper-case letters sort before lower-case ones.
    EXPECT_EQ(namesIn(base + "/z"), (std::vector<std::string>{"Far.vst3", "deep"}))
        << "no staging folder left";
}

TEST_F(FileSystemTest, MoveAcrossVolumesNeverReplacesAndKeepsTheSourceOnFailure) {
    OtherVolume other(t.root());
    if (other.path().empty()) GTEST_SKIP() << "no second volume";
    const std::string from = other.path() + "/Far.vst3";
    t.write(from + "/Contents/readable", "r");
    t.write(from + "/Contents/unreadable", "u");

    // The existing item is a plain file while the source is a folder; it must be kept whatever its
    // kind.
    t.write(base + "/z/Far.vst3", "existing");
    auto replaced = move(from, base + "/z/Far.vst3");
    EXPECT_FALSE(replaced);
    EXPECT_NE(replaced.error().find("already exists"), std::string::npos) << replaced.error();
    EXPECT_EQ(readFile(base + "/z/Far.vst3"), "existing");
    EXPECT_EQ(namesIn(base + "/z"), (std::vector<std::string>{"Far.vst3", "deep"}));

    // A copy that breaks half-way: nothing stays behind in the destination, the source is whole.
    // The source is the user's to remove, so that the copy is tried at all.
    t.mkdirs(base + "/open");
    chmod((base + "/open").c_str(), 0777);
    chmod(from.c_str(), 0777);
    chmod((from + "/Contents").c_str(), 0777);
    // The file beside it can be copied but this one cannot be opened by the unprivileged user, so
    // the copy fails after the destination side may already have been started.
    chmod((from + "/Contents/unreadable").c_str(), 0000);
    const std::string dest = base + "/open";
    // The paths are captured by value. Success needs three things together: the move reports
    // failure, the destination has no entry of any kind, and the source still has its readable
    // file.
    EXPECT_TRUE(test::runAsUnprivileged([from, dest] {
        return !move(from, dest + "/Far.vst3") && namesIn(dest).empty() &&
               exists(from + "/Contents/readable");
    }));
    // Checked from outside, since existence does not require opening the file and so does not
    // depend on its mode.
    EXPECT_TRUE(exists(from + "/Contents/unreadable"));
}

// A copy that breaks inside the private staging folder is told about the destination the caller
// named: here a folder deep enough that its staged path is too long, though the source's is not.
TEST_F(FileSystemTest, MoveAcrossVolumesNamesTheDestinationNotItsStaging) {
    OtherVolume other(t.root());
    if (other.path().empty()) GTEST_SKIP() << "no second volume";
    const std::string from = other.path() + "/Far.vst3";
    const std::string to = base + "/" + std::string(120, 'd') + "/Far.vst3";
    t.mkdirs(base + "/" + std::string(120, 'd'));
    // Pieces of 201 characters are added while the result stays under 4090. With from at 37
    // characters, 20 pieces give 4057, which fits the limit of 4096. The destination adds 130
    // characters to base instead, so 130 + 4020 + 21 is already 4171 before base is counted, and
    // the staged path does not fit.
    std::string deep = from;
    while (deep.size() + 201 < 4090) deep += "/" + std::string(200, 'n');
    std::filesystem::create_directories(deep);
    // If this did not hold, the copy could succeed and the test would say nothing about how the
    // failure is reported.
    ASSERT_GT(to.size() + (deep.size() - from.size()) + 21, 4096u) << "the staged path must be too long";

    auto moved = move(from, to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.failure().kind, FailureKind::cannotCreateFolder) << moved.error();
    // rfind with position 0 tests only the beginning, so a result of 0 means that the subject
    // starts with the destination path.
    EXPECT_EQ(moved.failure().subject.rfind(to + "/", 0), 0u) << moved.failure().subject;
    EXPECT_EQ(moved.failure().subject.find(".sorvana-move-"), std::string::npos) << moved.failure().subject;
    EXPECT_TRUE(isDirectory(deep).value_or(false)) << "the source is whole";
    EXPECT_FALSE(exists(to));
    EXPECT_EQ(namesIn(base + "/" + std::string(120, 'd')), std::vector<std::string>{})
        << "no staging folder left";
}

TEST_F(FileSystemTest, ReadFile) {
    EXPECT_EQ(readFile(base + "/B/inner.txt"), "inner");
    // The limit shortens the content instead of refusing it: of the five bytes, the first three
    // are returned. A limit of 0 gives an empty string, which is still a value, unlike the missing
    // file and the folder below.
    EXPECT_EQ(readFile(base + "/B/inner.txt", 3), "inn");
    EXPECT_EQ(readFile(base + "/B/inner.txt", 0), "");
    EXPECT_EQ(readFile(base + "/missing"), std::nullopt);
    EXPECT_EQ(readFile(base + "/B"), std::nullopt);
}

TEST_F(FileSystemTest, ReadWholeFileRefusesWhatIsLargerThanAllowed) {
    // The limit is inclusive, so five bytes pass with a limit of 5. With 4 there is no value at
    // all, where readFile would return the first four bytes. A caller can thus rely on having the
    // complete file.
    EXPECT_EQ(readWholeFile(base + "/B/inner.txt", 5), "inner");
    EXPECT_EQ(readWholeFile(base + "/B/inner.txt", 4), std::nullopt);
    EXPECT_EQ(readWholeFile(base + "/link/inner.txt", 5), "inner");
    EXPECT_EQ(readWholeFile(base + "/missing", 5), std::nullopt);
    EXPECT_EQ(readWholeFile(base + "/B", 1 << 20), std::nullopt);
}

// A named pipe, a socket or a link to one where a file is expected: no value, and no waiting.
TEST_F(FileSystemTest, ReadsOnlyRegularFilesAndNeverWaits) {
    const std::string pipe = base + "/pipe";
    // Opening a pipe for reading normally blocks until something opens it for writing, and here
    // nothing does. A reader that opened it in the ordinary way would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    std::filesystem::create_symlink(pipe, base + "/link-to-pipe");
    const std::string socketPath = base + "/socket";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length must be strictly smaller than the array. The address was zeroed before, so at
    // least one zero byte remains after the copied path and ends it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding is what creates the socket's entry in the folder; nobody has to listen on it for
    // this test.
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const std::vector<std::string> specials = {pipe, base + "/link-to-pipe", socketPath};
    // The reads only collect their results, and the comparison happens after the helper has
    // returned. The helper is given the pipe because that is where a read could wait.
    const auto reads = test::finishDespitePipes(
        [&] {
            std::vector<std::optional<std::string>> got;
            for (const std::string& path : specials) {
                got.push_back(readFile(path));
                got.push_back(readWholeFile(path, 1024));
            }
            return got;
        },
        {pipe});
    close(sock);
    // Each path gave two results in a row, so half the index finds the path: 0 and 1 belong to the
    // pipe, 2 and 3 to the link, 4 and 5 to the socket.
    for (std::size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i], std::nullopt) << specials[i / 2];
}

TEST_F(FileSystemTest, LinkTargetsDecideExistenceAndIdentity) {
    std::filesystem::create_symlink(base + "/nowhere", base + "/dangling");
    // A link that names itself can never be resolved. It is present as an item, but following it
    // fails, just as for the dangling link.
    std::filesystem::create_symlink(base + "/loop", base + "/loop");
    struct Row {
        const char* name;
        bool exists;
        bool existsFollowingLinks;
    };
    for (Row r : {Row{"a.txt", true, true}, Row{"link", true, true}, Row{"dangling", true, false},
                  Row{"loop", true, false}, Row{"missing", false, false}}) {
        EXPECT_EQ(exists(base + "/" + r.name), r.exists) << r.name;
        EXPECT_EQ(existsFollowingLinks(base + "/" + r.name), r.existsFollowingLinks) << r.name;
    }

    const auto folder = identity(base + "/B");
    ASSERT_TRUE(folder);
    // Identity is that of the item finally reached, so different spellings compare equal: through
    // the link, or through z and back up with two dots. Where nothing is reached there is no
    // identity, not even for the dangling link itself.
    EXPECT_EQ(identity(base + "/link"), folder) << "a link is the item it leads to";
    EXPECT_EQ(identity(base + "/z/../B"), folder);
    EXPECT_NE(identity(base + "/a.txt"), folder);
    EXPECT_EQ(identity(base + "/dangling"), std::nullopt);
    EXPECT_EQ(identity(base + "/missing"), std::nullopt);
}

// A destination folder counts only as a real folder reached without a link below the place it
// must be in: a disabled folder that leads to /etc is refused wherever on the way the link is.
TEST_F(FileSystemTest, FoldersReachedThroughRealFoldersOnly) {
    const std::string elsewhere = t.sys("/elsewhere");
    t.mkdirs(elsewhere + "/VST3/inner");
    std::filesystem::create_directory_symlink(elsewhere, base + "/B/to-elsewhere");
    std::filesystem::create_directory_symlink(elsewhere + "/VST3", base + "/B/VST3");
    // This link is the starting place itself, not something below it. Users may have such a place
    // behind a link, so it is accepted, while links further down are refused.
    std::filesystem::create_directory_symlink(base + "/B", t.sys("/link-to-B"));
    struct Row {
        const char* name;
        std::string within;
        std::string folder;
        // When set, the end of the path may not exist yet, as for a folder still to be created.
        // The pieces that do exist must still be real folders.
        bool missingTail;
        std::optional<FailureKind> kind;  // none: success
        int code;
        std::string subject;
    };
    // The subject is the first piece that breaks the rule, not the whole path asked about: for
    // B/to-elsewhere/VST3/inner it is B/to-elsewhere. The code tells the cases of notAFolder
    // apart: ELOOP for a link, ENOTDIR for a file, EINVAL for a path outside the place. Bee is
    // outside B although the text begins alike, so the comparison has to respect whole path
    // pieces.
    const Row rows[] = {
        {"real folders", base, base + "/z/deep", false, std::nullopt, 0, ""},
        {"the folder itself", base, base, false, std::nullopt, 0, ""},
        {"the place itself through a link", t.sys("/link-to-B"), t.sys("/link-to-B"), false, std::nullopt, 0,
         ""},
        {"link as the last piece", base, base + "/B/VST3", false, FailureKind::notAFolder, ELOOP,
         base + "/B/VST3"},
        {"link on the way", base, base + "/B/to-elsewhere/VST3/inner", false, FailureKind::notAFolder, ELOOP,
         base + "/B/to-elsewhere"},
        {"link on the way to a missing folder", base, base + "/B/to-elsewhere/new", true,
         FailureKind::notAFolder, ELOOP, base + "/B/to-elsewhere"},
        {"link to a folder at the top level", base, base + "/link", false, FailureKind::notAFolder, ELOOP,
         base + "/link"},
        {"file on the way", base, base + "/a.txt/x", true, FailureKind::notAFolder, ENOTDIR, base + "/a.txt"},
        {"missing tail allowed", base, base + "/z/new/newer", true, std::nullopt, 0, ""},
        {"missing tail refused", base, base + "/z/new/newer", false, FailureKind::notFound, ENOENT,
         base + "/z/new"},
        {"not below the place", base + "/z", base + "/B", false, FailureKind::notAFolder, EINVAL,
         base + "/B"},
        {"a sibling that only starts alike", base + "/B", base + "/Bee", false, FailureKind::notAFolder,
         EINVAL, base + "/Bee"},
    };
    for (const Row& r : rows) {
        const Outcome<void> way = reachedThroughRealFolders(r.within, r.folder, r.missingTail);
        // Stops at a mismatch, because the lines below read the failure and the expected kind, and
        // those are there only when the call failed.
        ASSERT_EQ(way.ok(), !r.kind) << r.name;
        if (way) continue;
        EXPECT_EQ(way.failure().kind, *r.kind) << r.name;
        EXPECT_EQ(way.failure().code, r.code) << r.name;
        EXPECT_EQ(way.failure().subject, r.subject) << r.name;
    }
}

// The clock counts nanoseconds on Linux and ends in 2262; converted blindly, 2300 came out as 1715.
// Present means something to act on: a link to nothing is not, one the caller cannot follow is.
TEST_F(FileSystemTest, PresenceFollowsLinksButCountsWhatOnlyAnAdministratorCanSee) {
    std::filesystem::create_symlink(base + "/nowhere", base + "/dangling");
    std::filesystem::create_symlink(base + "/loop", base + "/loop");
    t.write(base + "/private/inside/f", "f");
    // The target exists but lies in a folder that is closed further down, so the answer about this
    // link can be compared with and without the right to follow it.
    std::filesystem::create_symlink(base + "/private/inside", base + "/into-private");
    struct Row {
        const char* name;
        bool present;
    };
    // A path that continues below a plain file is not present, just like a missing one; the
    // self-referring link counts as leading nowhere.
    const Row rows[] = {{"a.txt", true}, {"B", true},        {"link", true},     {"dangling", false},
                        {"loop", false}, {"missing", false}, {"a.txt/x", false}, {"into-private", true}};
    for (const Row& r : rows) EXPECT_EQ(isPresent(base + "/" + r.name), r.present) << r.name;

    chmod(t.root().c_str(), 0755);
    chmod((base + "/private").c_str(), 0700);
    const std::string b = base;
    // Without access, into-private cannot be followed, so existsFollowingLinks says no while
    // isPresent still says yes: the link is visible and its target is merely out of reach. Asked
    // directly, the file inside private is not present, because there is no visible link that
    // stands for it.
    EXPECT_TRUE(test::runAsUnprivileged([b] {
        return isPresent(b + "/into-private") && !existsFollowingLinks(b + "/into-private") &&
               !isPresent(b + "/dangling") && !isPresent(b + "/private/inside/f");
    }));
}

TEST_F(FileSystemTest, DatesPastTheClockRangeAreRightOrEmpty) {
    using namespace std::chrono;
    const std::string file = base + "/a.txt";
    // A signed 64-bit count of nanoseconds ends at about 9,223,372,036 seconds. This value is
    // larger, so multiplying it into nanoseconds would wrap around to a date before 1970.
    const seconds year2300{10'413'792'000};
    const timespec times[2] = {{year2300.count(), 0}, {year2300.count(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Some file systems store a smaller range and change the date when it is set; reading it back
    // shows whether the test can say anything here.
    if (platform::fs::modificationTime(st).tv_sec != year2300.count()) GTEST_SKIP() << "the file system cannot keep a date in 2300";

    // Where the clock can hold the date (a Mac counts microseconds), it is kept exactly.
    std::optional<system_clock::time_point> expected;
    // The comparison is made in seconds, where both sides fit. With a nanosecond clock it is false
    // and the expected date stays empty; with a microsecond clock the date fits and is expected
    // exactly.
    if (year2300 < duration_cast<seconds>(system_clock::duration::max()))
        expected = system_clock::time_point(year2300);
    EXPECT_EQ(modificationDate(file), expected);
    // An unrepresentable date empties only that field: the lookup itself succeeds, and the
    // enumeration below must report the same.
    EXPECT_EQ(stat(file)->modified, expected);
    std::optional<FileStat> listed;
    enumerate(base, {}, [&](const EnumEntry& e) {
        if (e.name == "a.txt") listed = e.info;
        return Visit::proceed;
    });
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->modified, expected);
}

TEST_F(FileSystemTest, WriteFileAtomically) {
    const std::string file = base + "/out/export.csv";
    t.mkdirs(base + "/out");
    ASSERT_TRUE(writeFileAtomically(file, "first"));
    EXPECT_EQ(readFile(file), "first");

    // An unusual mode shows whether replacing the file keeps the permissions of the old one or
    // gives it fresh ones.
    chmod(file.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(file, "second"));
    EXPECT_EQ(readFile(file), "second");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";

    EXPECT_EQ(namesIn(base + "/out"), std::vector<std::string>{"export.csv"}) << "no temporary file left";

    // A missing parent folder is an error and is not created on the way.
    EXPECT_FALSE(writeFileAtomically(base + "/no-such-folder/x.csv", "x"));
    EXPECT_FALSE(exists(base + "/no-such-folder"));

    // A folder the writer may not write to: the old content stays.
    chmod((base + "/out").c_str(), 0755);
    const std::string target = file;
    EXPECT_TRUE(test::runAsUnprivileged([target] { return !writeFileAtomically(target, "third"); }));
    EXPECT_EQ(readFile(file), "second");
}

// Whatever is at the name by the time the file is put in place stays as it was, links to nothing
// and folders included, and no temporary file is left beside it.
TEST_F(FileSystemTest, WriteFileExclusivelyNeverReplaces) {
    const std::string dir = base + "/exports";
    t.write(dir + "/taken.csv", "earlier export");
    // A check that follows links would call this name free, and a plain write would create
    // nowhere.csv through it.
    std::filesystem::create_symlink(dir + "/nowhere.csv", dir + "/dangling.csv");
    t.write(dir + "/folder.csv/inside", "inside");
    struct Row {
        const char* name;
        std::string file;
        std::optional<FailureKind> failure;
    };
    // A taken name and a folder that cannot be written into are different kinds of failure, so a
    // caller can try another name in the first case and give up in the second.
    const Row rows[] = {
        {"a free name", "fresh.csv", std::nullopt},
        {"an existing file", "taken.csv", FailureKind::alreadyExists},
        {"a link to nothing", "dangling.csv", FailureKind::alreadyExists},
        {"a folder", "folder.csv", FailureKind::alreadyExists},
        {"a missing folder", "missing/new.csv", FailureKind::cannotWrite},
    };
    test::TreeSnapshot before = test::snapshot(dir);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/" + row.file;
        const Outcome<void> written = writeFileExclusively(path, "new content");
        if (!row.failure) {
            ASSERT_TRUE(written) << written.error();
            EXPECT_EQ(readFile(path), "new content");
            continue;
        }
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().kind, *row.failure) << written.error();
        // The subject is the path the caller asked for, so a message does not mention any
        // temporary name.
        EXPECT_EQ(written.failure().subject, path);
    }
    // Comparing the folder as a whole catches changes that the rows do not look for, such as
    // altered content in taken.csv or in the folder named folder.csv. The one new file is removed
    // from the later snapshot because it is the expected difference.
    test::TreeSnapshot after = test::snapshot(dir);
    // The folder itself changed: it holds the new file.
    before.erase("");
    after.erase("");
    after.erase("fresh.csv");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(exists(dir + "/nowhere.csv")) << "the link was not followed";
    // Checks the full set of names as well, so that nothing is left from the four refused writes.
    EXPECT_EQ(test::allNamesIn(dir),
              (std::vector<std::string>{"dangling.csv", "folder.csv", "fresh.csv", "taken.csv"}));
}

}  // namespace
}  // namespace sorvana::platform::fs
