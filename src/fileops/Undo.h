#pragma once
// Putting back what a batch moved: the plan, read from the batch's journal record.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileops/Executor.h"
#include "fileops/FileOp.h"
#include "fileops/Journal.h"

namespace sorvana::Undo {

struct Plan {
    std::vector<FileOp> ops;  // restore operations, newest first
    OpReport report;          // what cannot be put back: failures and notes
};

// Each item the batch moved or trashed goes back to where it was, from where it went, when it is
// still there; a forgotten receipt cannot come back and says so. `exists` counts links as present.
Plan plan(const JournalBatch& batch, const std::function<bool(const std::string&)>& exists);

// The report of a history with nothing left to put back.
OpReport nothingToUndo();

// What the journaled actions need: the executor and the journal's place.
struct Recorder {
    std::function<FileActions::BatchOutcome(const std::vector<FileOp>&)> perform;
    std::function<std::string()> journalFile;
    std::function<bool(const std::string&)> exists;  // counts links as present
};

// Runs a batch and appends it to the journal before its report is returned; a journal that cannot
// be written is a note of the report. `undoes` names the batch that this one puts back.
OpReport performAndRecord(const Recorder& recorder, const std::vector<FileOp>& ops,
                          std::optional<std::string> undoes = std::nullopt);

// Puts back the last batch of the journal that is not undone yet.
OpReport undoLast(const Recorder& recorder);

}  // namespace sorvana::Undo
