#pragma once
// Putting back what a batch moved: the plan, read from the batch's journal record.
#include <functional>
#include <string>
#include <vector>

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

}  // namespace sorvana::Undo
