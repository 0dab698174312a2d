#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fileops/Journal.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

JournalBatch batch(std::string id, std::vector<JournalEntry> entries,
                   std::optional<std::string> undoes = {}) {
    return {std::move(id), "2026-12-16T11:58:00Z", std::move(undoes), std::move(entries)};
}

const JournalEntry kMoved{FileOp::move("/a/X.vst3", "/b/X.vst3"), JournalEntry::Result::succeeded,
                          "/b/X.vst3"};
const JournalEntry kFailed{FileOp::trash("/a/Y"), JournalEntry::Result::failed, ""};

TEST(JournalTest, EveryPathRoundTripsByteForByte) {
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
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(Journal::decode(line), b);
}

TEST(JournalTest, AppendsSurviveDamageAndRefuseLinks) {
    test::TempRoot tmp;
    const std::string file = tmp.user("Library/Application Support/Sorvana/history.jsonl");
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
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(Journal::append(link, batch("x", {kMoved})));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Journal::read(tmp.user("missing.jsonl")).empty());
}

TEST(JournalTest, LastUndoableSkipsUndoneBatchesAndUndosThemselves) {
    const JournalBatch moved1 = batch("m1", {kMoved}), failedOnly = batch("f", {kFailed}),
                       moved2 = batch("m2", {kMoved}), undo2 = batch("u2", {kMoved}, "m2");
    const struct {
        const char* name;
        std::vector<JournalBatch> batches;
        std::optional<std::string> expected;
    } rows[] = {
        {"empty", {}, std::nullopt},
        {"newest that moved", {moved1, moved2, failedOnly}, "m2"},
        {"undone skipped", {moved1, moved2, undo2}, "m1"},
        {"everything undone", {moved2, undo2}, std::nullopt},
    };
    for (const auto& r : rows) {
        std::optional<JournalBatch> found = Journal::lastUndoable(r.batches);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, r.expected) << r.name;
    }
}

}  // namespace
}  // namespace sorvana
