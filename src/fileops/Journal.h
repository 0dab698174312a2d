#pragma once
// The history of what the application moved, journaled ahead in the application's data folder: a
// batch's intent (every operation and the item it is about) reaches the disk before anything moves,
// each operation's result right after it, and a last line closes the batch. A crash or a kill in the
// middle leaves a batch that says what it meant to do and what it did; undo reads it back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/FileOp.h"
#include "platform/Identity.h"
#include "platform/Outcome.h"

namespace sorvana {

struct JournalEntry {
    // pending: meant, and never answered (the batch was interrupted).
    enum class Result { succeeded, failed, kept, pending };

    FileOp op;
    Result result = Result::failed;
    std::string wentTo;  // where a moved or trashed item is now; empty when it did not move
    // A release: the values it took away, also when it failed half-way; a restore of them: the
    // values it wrote back.
    std::vector<SavedAttribute> attributes = {};
    // The item where it went, right after the move: undo moves nothing else from there.
    std::optional<platform::fs::ItemIdentity> identity = {};
    // The item before it moved: how an interrupted batch finds it again.
    std::optional<platform::fs::ItemIdentity> before = {};
    // Who owned it before an administrator moved it and handed it to the user.
    std::optional<platform::fs::ItemOwner> owner = {};
    bool operator==(const JournalEntry&) const = default;

    // Something moved or lost its download mark, and putting it back is worth trying.
    bool changedSomething() const;
};

struct JournalBatch {
    std::string id;                     // the report's id
    std::string time;                   // UTC, ISO 8601 ("2026-12-16T11:58:00Z")
    std::optional<std::string> undoes;  // the batch this one put back
    std::vector<JournalEntry> entries;
    bool interrupted = false;  // began and never ended: a crash, a kill, a power cut
    // An undo found that none of it can come back and said why: the next undo reaches the one before.
    bool passedOver = false;
    bool operator==(const JournalBatch&) const = default;

    // Whether anything of the batch moved or lost its download mark, or may have (interrupted).
    bool movedSomething() const;
};

namespace Journal {

// Paths::home()/Library/Application Support/Sorvana/history.jsonl
std::string defaultFile();

// The history file is kept below this size: a larger one is set aside whole (see archiveIfLarge).
inline constexpr std::size_t kRotateBytes = 4u << 20;

// A whole batch as one line of JSON (how the history was written before it journaled ahead, still
// read). Paths that are not valid UTF-8 are kept byte for byte (as hexadecimal).
std::string encode(const JournalBatch& batch);
std::optional<JournalBatch> decode(std::string_view line);

// Appends a whole, finished batch.
Outcome<void> append(const std::string& file, const JournalBatch& batch);

// Marks the batch `id` as passed over by undo (see JournalBatch::passedOver).
Outcome<void> passOver(const std::string& file, const std::string& id);

// An advisory lock (flock, the same on a Mac) on a file beside the history. Several processes share
// the history (two sorvana-cli, the window and the command line); the system drops a lock when its
// process ends, however it ends, so a crash never leaves the history locked.
class Lock {
public:
    Lock() = default;  // holds nothing: where no lock file can be made, nothing else can write either
    explicit Lock(int fd) : fd_(fd) {}
    Lock(Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock();

private:
    int fd_ = -1;
};

// Held for a whole undo, from reading the history to its last line: no value while another undo,
// in any process, holds it.
std::optional<Lock> lockForUndo(const std::string& file);

// Journals one batch ahead of its work. Each call appends one durable line.
class Writer {
public:
    Writer(std::string file, std::string id, std::optional<std::string> undoes);
    // From begin to end (or the writer's end) the batch is open: no process sets the history aside.
    // Every operation, each `pending`, with the item it is about as it is now.
    Outcome<void> begin(const std::vector<JournalEntry>& intents);
    // What became of operation `index`.
    Outcome<void> step(std::size_t index, const JournalEntry& entry);
    Outcome<void> end();
    const std::string& id() const { return id_; }

private:
    std::string file_;
    std::string id_;
    std::string time_;
    std::optional<std::string> undoes_;
    Lock open_;
};

// Sets the history aside as "history.N.jsonl" (the next free N) once it is larger than `bound`, so
// that the file written to stays small; never while a batch is open in any process, whose lines
// would be split between the two files. Nothing is replaced; a failure leaves it as it was.
Outcome<void> archiveIfLarge(const std::string& file, std::size_t bound = kRotateBytes);

// Every batch: the archives, oldest first, then the file, read as one, so that a batch whose lines
// an older Sorvana split at the archive keeps them all. Damaged lines (a torn write) are skipped.
std::vector<JournalBatch> read(const std::string& file);
// The batches undo may reach: the file and its newest archive, each read from its end, as one.
std::vector<JournalBatch> readRecent(const std::string& file);
// The batches of one file's lines, in the order they began.
std::vector<JournalBatch> parse(std::string_view text);

// Which entries of `batch` later undo batches put back, beside its entries.
std::vector<bool> undoneEntries(const JournalBatch& batch, const std::vector<JournalBatch>& all);
// Whether every change of the batch was put back.
bool isUndone(const JournalBatch& batch, const std::vector<JournalBatch>& all);

// The newest batch that moved something, is not an undo itself nor passed over, and still has a
// change that was not put back. Whether that change can still come back is for undo to find out on
// the disk (Undo::nextUndo, which the Edit menu's title reads too).
std::optional<JournalBatch> lastUndoable(const std::vector<JournalBatch>& batches);

// "succeeded", "failed", "kept", "pending": the journal's word for a result.
std::string resultName(JournalEntry::Result result);

// The current time as the journal writes it.
std::string now();

}  // namespace Journal
}  // namespace sorvana
