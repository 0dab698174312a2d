#pragma once
// Putting back what a batch moved: the plan, read from the batch's journal record and checked
// against the disk, and the journaled run of any batch.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileops/Executor.h"
#include "fileops/FileOp.h"
#include "fileops/Journal.h"
#include "platform/Identity.h"

namespace sorvana::Undo {

struct Plan {
    std::vector<FileOp> ops;  // restore operations, newest first
    OpReport report;          // what cannot be put back: failures and notes
};

// How undo looks at the disk. Without `identify` nothing is compared; without `trashedItems` an
// interrupted trash is not looked for.
struct Look {
    std::function<bool(const std::string&)> exists;  // counts links as present
    std::function<std::optional<platform::fs::ItemIdentity>(const std::string&)> identify = {};
    // Everything in the Trash and in the fallback folder, where an interrupted trash may have left it.
    std::function<std::vector<std::string>()> trashedItems = {};
    // Whether the first item holds everything the second does (platform::fs::holdsAllOf); without it
    // a copy is never taken for whole.
    std::function<bool(const std::string& whole, const std::string& part)> holdsAllOf = {};
};

// Each item the batch moved or trashed and no later undo put back goes back to where it was, from
// where it went, when it is still there and still itself; a forgotten receipt cannot come back and
// says so. An interrupted batch's items are looked for where they may have gone.
Plan plan(const JournalBatch& batch, const std::vector<bool>& undone, const Look& look);
Plan plan(const JournalBatch& batch, const std::function<bool(const std::string&)>& exists);

// The report of a history with nothing left to put back.
OpReport nothingToUndo();

// What the journaled actions need: the executor and the journal's place.
struct Recorder {
    std::function<FileActions::BatchOutcome(const std::vector<FileOp>&, const FileActions::JournalSink&)>
        perform;
    std::function<std::string()> journalFile;
    std::function<bool(const std::string&)> exists;  // counts links as present
    std::function<std::optional<platform::fs::ItemIdentity>(const std::string&)> identify =
        {};  // default: lstat
    std::function<std::vector<std::string>()> trashedItems =
        {};  // default: the Trash and the fallback folder
};

// Runs a batch journaled ahead: its intents are on the disk before anything moves, each result
// right after it. A history that cannot be written stops the batch before it changes anything.
// `undoes` names the batch that this one puts back.
OpReport performAndRecord(const Recorder& recorder, const std::vector<FileOp>& ops,
                          std::optional<std::string> undoes = std::nullopt);

// Puts back the newest batch that still has something to put back. When none of its items can come
// back any more, it says why, changes nothing and marks the batch passed over: the next undo reaches
// the one before it. One undo at a time, in all processes: another one is refused while it runs.
OpReport undoLast(const Recorder& recorder);
// Puts back what is left of one batch, named by its id.
OpReport undoBatch(const Recorder& recorder, const std::string& id);

// What undoLast would put back, or say it cannot: the batch and its plan; no value when nothing is
// left. The Edit menu's title names this batch, so that the title and the action never differ.
struct Next {
    JournalBatch batch;
    Plan plan;
};
std::optional<Next> nextUndo(const Recorder& recorder);
std::optional<Next> undoOf(const Recorder& recorder, const std::string& id, OpReport& refusal);

// The state of a batch for the history: "done", "undone", "failed", "interrupted", "notUndoable"
// (something moved and none of it can come back), "undo" for a batch that put another back.
std::string stateOf(const JournalBatch& batch, const std::vector<JournalBatch>& all, const Look& look);

// The Look of a recorder, its holes filled with the real disk.
Look lookOf(const Recorder& recorder);

// The plug-ins the operations change, each once, in order, by their bundle's name without the
// extension ("Glass Keys"); none when they change no plug-in bundle.
std::vector<std::string> pluginNames(const std::vector<FileOp>& ops);

// The Edit menu's title for putting the batch back: "Undo Move to Trash of Glass Keys". With
// `earlierSession` it also says the batch comes from before this launch: the history outlives it.
std::string undoTitle(const JournalBatch& batch, bool earlierSession);

}  // namespace sorvana::Undo
