#pragma once
// The history of what the application moved: one JSON object per batch and per line, appended to a
// journal in the application's data folder before the batch's report is shown, so that a crash
// loses nothing. Undo reads it back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/Outcome.h"

namespace sorvana {

struct JournalEntry {
    enum class Result { succeeded, failed, kept };

    FileOp op;
    Result result = Result::failed;
    std::string wentTo;  // where a moved or trashed item is now; empty when it did not move
    // A release: the values it took away, also when it failed half-way; a restore of them: the
    // values it wrote back.
    std::vector<SavedAttribute> attributes = {};
    bool operator==(const JournalEntry&) const = default;
};

struct JournalBatch {
    std::string id;                     // the report's id
    std::string time;                   // UTC, ISO 8601 ("2026-12-16T11:58:00Z")
    std::optional<std::string> undoes;  // the batch this one put back
    std::vector<JournalEntry> entries;
    bool operator==(const JournalBatch&) const = default;

    // Whether anything of the batch moved or lost its download mark, and can be put back.
    bool movedSomething() const;
};

namespace Journal {

// Paths::home()/Library/Application Support/Sorvana/history.jsonl
std::string defaultFile();

// One line of JSON. Paths that are not valid UTF-8 are kept byte for byte (as hexadecimal).
std::string encode(const JournalBatch& batch);
std::optional<JournalBatch> decode(std::string_view line);

Outcome<void> append(const std::string& file, const JournalBatch& batch);

// Every readable batch in the order written; a damaged line (a crash in the middle of a write on a
// disk that allows it) is skipped, the rest still count.
std::vector<JournalBatch> read(const std::string& file);

// The newest batch that moved something, is not an undo itself, and was not undone yet.
std::optional<JournalBatch> lastUndoable(const std::vector<JournalBatch>& batches);

// "succeeded", "failed", "kept": the journal's word for a result.
std::string resultName(JournalEntry::Result result);

// The current time as the journal writes it.
std::string now();

}  // namespace Journal
}  // namespace sorvana
