#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fileops/Journal.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

// Gives each batch the same timestamp, so any order the tests observe comes from the position in
// the file or vector and not from the time.
JournalBatch batch(std::string id, std::vector<JournalEntry> entries,
                   std::optional<std::string> undoes = {}) {
    return {std::move(id), "2026-12-16T11:58:00Z", std::move(undoes), std::move(entries)};
}

JournalBatch passedOver(JournalBatch b) {
    b.passedOver = true;
    return b;
}

// The three entries interlock: kRestored takes /b/X.vst3 back to /a/X.vst3, the exact reverse of
// kMoved, so a batch holding it can undo one holding kMoved. kFailed changed nothing and gives
// undo nothing to do.
const JournalEntry kMoved{FileOp::move("/a/X.vst3", "/b/X.vst3"), JournalEntry::Result::succeeded,
                          "/b/X.vst3"};
const JournalEntry kFailed{FileOp::trash("/a/Y"), JournalEntry::Result::failed, ""};
const JournalEntry kRestored{FileOp::restore("/b/X.vst3", "/a/X.vst3"), JournalEntry::Result::succeeded,
                             "/a/X.vst3"};

TEST(JournalTest, EveryPathRoundTripsByteForByte) {
    // Mixes quotes, shell characters, a backslash, a raw newline, a two-byte UTF-8 letter and the
    // bytes FF FE, which are never valid UTF-8. A plain JSON string cannot carry the last two, so
    // the codec needs its own way to keep them.
    const std::string odd = "/a/\"q\" $`x` \\b\nline \xC3\xA9 \xFF\xFE bad";
    const JournalBatch b =
        batch("id-1",
              {
                  {FileOp::move(odd, odd + " Disabled"), JournalEntry::Result::succeeded, odd + " Disabled"},
                  {FileOp::trash(odd), JournalEntry::Result::succeeded, "/home/.Trash/x \xFF"},
                  {FileOp::forgetReceipt("com.x.pkg"), JournalEntry::Result::kept, ""},
                  {FileOp::restartAURegistrar(), JournalEntry::Result::succeeded, ""},
              });
    const std::string line = Journal::encode(b);
    // The file is read line by line, so the raw newline inside the path must leave the encoder
    // escaped or one batch would split into two broken lines.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(Journal::decode(line), b);
}

TEST(JournalTest, AppendsSurviveDamageAndRefuseLinks) {
    test::TempRoot tmp;
    const std::string file = tmp.user("Library/Application Support/Sorvana/history.jsonl");
    // The two raw writes after this use temporary streams that close at the end of their
    // statement, so the bytes are in the file before the next append runs.
    ASSERT_TRUE(Journal::append(file, batch("one", {kMoved})));
    { std::ofstream(file, std::ios::app) << "{\"id\":\"torn\",\"ti"; }  // a crash in the middle of a write
    { std::ofstream(file, std::ios::app) << "\n"; }
    ASSERT_TRUE(Journal::append(file, batch("two", {kFailed})));
    const std::vector<JournalBatch> read = Journal::read(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].id, "one");
    EXPECT_EQ(read[1].id, "two");

    const std::string target = tmp.user("elsewhere.txt");
    const std::string link = tmp.user("link.jsonl");
    // The target does not exist, so the link dangles. An append that followed it would create the
    // target, which is what the check for its absence would catch.
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(Journal::append(link, batch("x", {kMoved})));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Journal::read(tmp.user("missing.jsonl")).empty());
}

TEST(JournalTest, LastUndoableSkipsUndoneBatchesAndUndosThemselves) {
    const JournalBatch moved1 = batch("m1", {kMoved}), failedOnly = batch("f", {kFailed}),
                       moved2 = batch("m2", {kMoved}), undo2 = batch("u2", {kRestored}, "m2");
    const struct {
        const char* name;
        std::vector<JournalBatch> batches;
        std::optional<std::string> expected;
    } rows[] = {
        {"empty", {}, std::nullopt},
        {"newest that moved", {moved1, moved2, failedOnly}, "m2"},
        {"undone skipped", {moved1, moved2, undo2}, "m1"},
        {"everything undone", {moved2, undo2}, std::nullopt},
        {"passed over", {moved1, passedOver(moved2)}, "m1"},
    };
    for (const auto& r : rows) {
        std::optional<JournalBatch> found = Journal::lastUndoable(r.batches);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, r.expected) << r.name;
    }
}

// The intent of every operation is on the disk before anything moves; a kill before the end leaves a
// batch that says so, with the answers it got.
TEST(JournalTest, BatchJournaledAheadShowsWhereAnInterruptionLeftIt) {
    test::TempRoot tmp;
    const std::string file = tmp.user("history.jsonl");
    JournalEntry first{FileOp::trash("/a/One.vst3"), JournalEntry::Result::pending, ""};
    first.before =
        platform::fs::ItemIdentity{7, 18446744073709551615ull, platform::fs::ItemIdentity::Type::folder};
    first.before->bornNs = 1767225600123456789;
    const JournalEntry second{FileOp::move("/a/Two.vst3", "/b/Two.vst3"), JournalEntry::Result::pending, ""};

    Journal::Writer writer(file, "w1", std::nullopt);
    ASSERT_TRUE(writer.begin({first, second}));
    JournalEntry done = first;
    done.result = JournalEntry::Result::succeeded;
    done.wentTo = "/Trash/One.vst3";
    done.identity = first.before;
    ASSERT_TRUE(writer.step(0, done));

    std::vector<JournalBatch> read = Journal::read(file);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].interrupted);
    EXPECT_EQ(read[0].entries[0], done);  // the inode and birth survive exactly, past a double's precision
    EXPECT_EQ(read[0].entries[1].result, JournalEntry::Result::pending);
    EXPECT_TRUE(read[0].movedSomething());
    EXPECT_EQ(Journal::lastUndoable(read)->id, "w1");

    ASSERT_TRUE(writer.end());
    EXPECT_FALSE(Journal::read(file)[0].interrupted);
}

// A torn line (a full disk) never swallows the batch appended after it.
TEST(JournalTest, AppendAfterATornLineStartsAfresh) {
    test::TempRoot tmp;
    const std::string file = tmp.user("history.jsonl");
    ASSERT_TRUE(Journal::append(file, batch("one", {kMoved})));
    { std::ofstream(file, std::ios::app) << "{\"id\":\"torn\",\"entries\":[{\"op\":\"mo"; }
    // The fragment above has no newline at its end, so append has to begin a new line itself or
    // this batch would be glued to the broken one.
    ASSERT_TRUE(Journal::append(file, batch("two", {kMoved})));
    const std::vector<JournalBatch> read = Journal::read(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].id, "two");
    EXPECT_EQ(Journal::lastUndoable(read)->id, "two");
}

// The newest batches are read from the end of a history too large to read whole; the next batch
// sets the large one aside and both stay listed.
TEST(JournalTest, LargeHistoryIsReadFromItsEndAndSetAside) {
    test::TempRoot tmp;
    const std::string file = tmp.user("history.jsonl");
    ASSERT_TRUE(Journal::append(file, batch("oldest", {kMoved})));
    {
        std::ofstream out(file, std::ios::app);
        // Filler batches hold only a failed entry, so lastUndoable cannot settle on one of them.
        const std::string filler = Journal::encode(batch("filler", {kFailed})) + "\n";
        // The limit is 65 * 1048576 = 68157440 bytes, and the loop stops after the first whole
        // line that reaches it.
        for (std::size_t written = 0; written < (65u << 20); written += filler.size()) out << filler;
    }
    ASSERT_TRUE(Journal::append(file, batch("newest", {kMoved})));
    const std::vector<JournalBatch> recent = Journal::readRecent(file);
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.back().id, "newest");
    EXPECT_EQ(Journal::lastUndoable(recent)->id, "newest");

    Journal::Writer writer(file, "after", std::nullopt);
    ASSERT_TRUE(writer.begin({kMoved}));
    ASSERT_TRUE(writer.end());
    EXPECT_TRUE(std::filesystem::exists(tmp.user("history.1.jsonl")));
    EXPECT_LT(std::filesystem::file_size(file), Journal::kRotateBytes);
    const std::vector<JournalBatch> all = Journal::read(file);
    EXPECT_EQ(all.back().id, "after");
    // readRecent reaches across the set-aside file, so "newest" from the old one comes right
    // before "after" from the new one.
    const std::vector<JournalBatch> reachable = Journal::readRecent(file);
    EXPECT_EQ(reachable.back().id, "after");
    EXPECT_EQ(reachable[reachable.size() - 2].id, "newest");
}

// Lines of filler batches past the size that sets the history aside.
void growPastRotation(const std::string& file) {
    std::ofstream out(file, std::ios::app);
    const std::string filler = Journal::encode(batch("filler", {kFailed})) + "\n";
    for (std::size_t written = 0; written <= Journal::kRotateBytes; written += filler.size()) out << filler;
}

// Runs `work` in a child process, as a second sorvana-cli would, and waits for it.
template <class Work>
void inAnotherProcess(Work work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(work() ? 0 : 1);  // _exit: the temporary tree belongs to the parent
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A second process starting a batch while this one's is open leaves the history where it is: the
// open batch keeps all its lines in one file, and the next batch after it sets the file aside.
TEST(JournalTest, BatchOpenInAnotherProcessIsNeverSetAside) {
    test::TempRoot tmp;
    const std::string file = tmp.user("history.jsonl");
    growPastRotation(file);
    Journal::Writer open(file, "open", std::nullopt);
    ASSERT_TRUE(open.begin({{FileOp::trash("/a/One.vst3"), JournalEntry::Result::pending, ""}}));
    ASSERT_TRUE(std::filesystem::exists(tmp.user("history.1.jsonl")));  // set aside before it began
    growPastRotation(file);

    inAnotherProcess([&] {
        Journal::Writer other(file, "other", std::nullopt);
        return other.begin({kMoved}).ok() && other.end().ok();
    });
    EXPECT_FALSE(std::filesystem::exists(tmp.user("history.2.jsonl")));

    const JournalEntry done{FileOp::trash("/a/One.vst3"), JournalEntry::Result::succeeded, "/Trash/One.vst3"};
    ASSERT_TRUE(open.step(0, done));
    ASSERT_TRUE(open.end());
    for (const auto& batches : {Journal::read(file), Journal::readRecent(file)}) {
        const auto found = std::find_if(batches.begin(), batches.end(),
                                        [](const JournalBatch& b) { return b.id == "open"; });
        ASSERT_NE(found, batches.end());
        EXPECT_FALSE(found->interrupted);
        EXPECT_EQ(found->entries.at(0), done);
        EXPECT_EQ(batches.back().id, "other");
    }

    inAnotherProcess([&] {
        Journal::Writer later(file, "later", std::nullopt);
        return later.begin({kMoved}).ok() && later.end().ok();
    });
    EXPECT_TRUE(std::filesystem::exists(tmp.user("history.2.jsonl")));
    EXPECT_EQ(Journal::readRecent(file).back().id, "later");
}

// A batch whose lines an earlier rotation split (its intent in the archive, its answers and the
// marks made later in the file) is read whole, by both readers.
TEST(JournalTest, BatchSplitAtTheArchiveKeepsAllItsLines) {
    test::TempRoot tmp;
    const std::string file = tmp.user("history.jsonl");
    JournalEntry intent{FileOp::trash("/a/One.vst3"), JournalEntry::Result::pending, ""};
    ASSERT_TRUE(Journal::Writer(tmp.user("history.1.jsonl"), "split", std::nullopt).begin({intent}));
    Journal::Writer rest(file, "split", std::nullopt);
    const JournalEntry done{FileOp::trash("/a/One.vst3"), JournalEntry::Result::succeeded, "/Trash/One.vst3"};
    ASSERT_TRUE(rest.step(0, done));
    ASSERT_TRUE(rest.end());
    ASSERT_TRUE(Journal::passOver(file, "split"));

    const struct {
        const char* name;
        std::vector<JournalBatch> batches;
    } rows[] = {{"read", Journal::read(file)}, {"readRecent", Journal::readRecent(file)}};
    for (const auto& r : rows) {
        ASSERT_EQ(r.batches.size(), 1u) << r.name;
        EXPECT_FALSE(r.batches[0].interrupted) << r.name;
        EXPECT_TRUE(r.batches[0].passedOver) << r.name;
        EXPECT_EQ(r.batches[0].entries.at(0), done) << r.name;
    }
}

// Undo marks each entry it put back; an entry it failed to put back stays to be undone.
TEST(JournalTest, PartlyUndoneBatchKeepsWhatFailed) {
    const JournalEntry movedY{FileOp::move("/a/Y.vst3", "/b/Y.vst3"), JournalEntry::Result::succeeded,
                              "/b/Y.vst3"};
    const JournalEntry failedBack{FileOp::restore("/b/Y.vst3", "/a/Y.vst3"), JournalEntry::Result::failed,
                                  ""};
    const JournalBatch moved = batch("m", {kMoved, movedY});
    const JournalBatch partUndo = batch("u", {kRestored, failedBack}, "m");
    const std::vector<JournalBatch> all{moved, partUndo};
    // The flags follow the entries of the batch: kRestored matches the first, while the second has
    // only a failed restore. One false flag keeps the whole batch undoable.
    EXPECT_EQ(Journal::undoneEntries(moved, all), (std::vector<bool>{true, false}));
    EXPECT_FALSE(Journal::isUndone(moved, all));
    EXPECT_EQ(Journal::lastUndoable(all)->id, "m");
}

}  // namespace
}  // namespace sorvana
