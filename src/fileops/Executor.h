#pragma once
// Carrying out a batch of planned operations. Moves and trashes are tried as the user first; what
// that cannot do, and every receipt removal, goes into one administrator script with a single
// authorisation. Nothing is replaced, nothing is deleted, and every operation ends up in the report.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/FileOp.h"
#include "fileops/FileSteps.h"
#include "fileops/Journal.h"

namespace sorvana::FileActions {

// Each operation becomes exactly one line of the report: a success, a failure, or (for a receipt
// that still covers installed plug-ins) a note. Blocks while the authorisation dialog is open, so
// never call it on the main thread. Never throws.
OpReport perform(const std::vector<FileOp>& ops, const FileSteps& steps);

// The report and, for the journal, what became of each operation in input order: where each moved
// or trashed item went.
struct BatchOutcome {
    OpReport report;
    std::vector<JournalEntry> entries;
};
// Where a batch is journaled ahead: the intents before anything moves (a failure there stops the
// batch with nothing changed), each operation's result as soon as it is known.
struct JournalSink {
    std::function<Outcome<void>(const std::vector<JournalEntry>& intents)> begin;
    std::function<Outcome<void>(std::size_t index, const JournalEntry& entry)> step;
};
BatchOutcome performRecorded(const std::vector<FileOp>& ops, const FileSteps& steps,
                             const JournalSink& sink = {});

// For each op, the note of a receipt that will be kept rather than forgotten (the executor's own
// rule, for a dry run); no value for every other op.
std::vector<std::optional<std::string>> keptReceiptNotes(const std::vector<FileOp>& ops,
                                                         const FileSteps& steps);

// The administrator script that perform runs when exactly `ops` are left to the administrator pass,
// built and not run (for a dry run). Asks the package tool where the receipts' bundles live, and
// changes nothing. Empty when none of `ops` needs a line.
std::string privilegedScript(const std::vector<FileOp>& ops, const FileSteps& steps);

// The folder in the home that takes what cannot go to the Trash, in the current language.
std::string fallbackFolderName();
// Where forgotten receipts' files are kept for undo, a folder per batch inside it: beside the history.
std::string keptReceiptsFolder();

// "yyyy-MM-dd HH.mm.ss" in local time: the stamp that makes administrator Trash names unique.
std::string timeStamp(std::chrono::system_clock::time_point when);

// The markers the administrator script printed, by operation index: "OK:3" gives {3, "OK"}. Lines
// that are not exactly a word, a colon and a decimal index are ignored; a later line for the same
// index replaces an earlier one.
std::map<std::size_t, std::string> parseMarkers(std::string_view out);

}  // namespace sorvana::FileActions
