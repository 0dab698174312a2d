/*
 * Keeps a durable, append-only history of batches as one JSON object per line, and works out from
 * it which batch can be undone next. Writer puts down a begin line with all intended entries, then
 * a step line per answer, then an end line; parse folds these back into batches by id, so the
 * begin line must come before its steps. An undo is a batch of its own that names the one it
 * undoes, and undoneEntries matches the two entry by entry. Lock files beside the history keep
 * appends, open batches, rotations and undos of several processes apart. A history that has grown
 * too large is renamed to a numbered archive, which the readers put in front of the current file.
 */
#include "fileops/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iterator>
#include <map>
#include <set>

#include "platform/AppendLog.h"
#include "platform/FileSystem.h"
#include "platform/Json5.h"
#include "platform/JsonWriter.h"
#include "platform/PathText.h"
#include "platform/Text.h"
#include "related/Paths.h"

namespace sorvana {

// Decides whether an undo has something to put back. For a release the saved values alone count,
// whatever the result, since a run that failed halfway may already have taken some marks off.
bool JournalEntry::changedSomething() const {
    if (!attributes.empty() && op.kind == FileOp::Kind::releaseQuarantine) return true;
    // A forgotten receipt whose files were kept can come back, also one a run that never answered
    // may have forgotten.
    if (op.kind == FileOp::Kind::forgetReceipt)
        return (result == Result::succeeded || result == Result::pending) && !wentTo.empty();
    // A pending move or trash counts even without wentTo: the run may have stopped after the item
    // moved but before the answer was written. A succeeded one needs wentTo, or there is no place
    // to fetch the item from.
    if (!(op.isMove() || op.kind == FileOp::Kind::trash)) return false;
    return (result == Result::succeeded && !wentTo.empty()) || result == Result::pending;
}

// Wider than changedSomething: saved attributes count for any kind of operation, and so does any
// succeeded entry with a wentTo. lastUndoable uses it as a first sieve and then asks
// changedSomething of the single entries.
bool JournalBatch::movedSomething() const {
    return std::any_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
        return (e.result == JournalEntry::Result::succeeded && !e.wentTo.empty()) || !e.attributes.empty() ||
               e.changedSomething();
    });
}

namespace Journal {
namespace {

// 64 MiB, that is 67,108,864 bytes. The readers apply it to each file separately, not to the
// archives and the current file together.
constexpr std::size_t kMaxJournalBytes = 64u << 20;

// A decoded length of 0 marks a bad sequence. Returning there also keeps the loop from standing
// still, as i would not advance.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const platform::text::Utf8Char c = platform::text::decodeUtf8(s, i);
        if (c.length == 0) return false;
        i += c.length;
    }
    return true;
}

// A name on disk may be any bytes; JSON holds UTF-8 only.
void pathField(platform::JsonObjectWriter& w, const std::string& key, const std::string& value) {
    // The key tells the reader which form was used: a path holding a lone byte 0x80 goes under
    // "pathHex" with that byte as "80", a valid one under "path" as it is.
    if (isValidUtf8(value))
        w.field(key, value);
    else
        w.field(key + "Hex", platform::text::hexOf(value));
}

// Undoes pathField: the plain key is tried first, then the hexadecimal one. No value means that
// neither key holds a string, or that the hexadecimal text could not be turned back.
std::optional<std::string> readPath(const platform::JsonValue& object, const std::string& key) {
    if (const platform::JsonValue* v = object.find(key); v && v->string()) return *v->string();
    if (const platform::JsonValue* v = object.find(key + "Hex"); v && v->string())
        return platform::text::bytesOfHex(*v->string());
    return std::nullopt;
}

// Decimal text, so that no inode number passes through a floating-point JSON number. The birth
// comes last and only when known, so a history written before it was kept still reads.
std::string identityText(const platform::fs::ItemIdentity& id) {
    // The parts are device, inode, type, size and modification time, joined by colons.
    // identityFrom reads them by position, so their order is part of the file format.
    std::string text = std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" +
                       platform::fs::typeName(id.type) + ":" + std::to_string(id.size) + ":" +
                       std::to_string(id.modifiedNs);
    // A birth time of 0 stands for unknown and leaves the text at five parts instead of six.
    if (id.bornNs != 0) text += ":" + std::to_string(id.bornNs);
    return text;
}

// The mode is written in decimal like the rest: user 501, group 20 and mode 0755 give
// "501:20:493".
std::string ownerText(const platform::fs::ItemOwner& owner) {
    return std::to_string(owner.user) + ":" + std::to_string(owner.group) + ":" + std::to_string(owner.mode);
}

// Accepts only text that is a number from end to end and fits T, so "12x", an empty part and an
// overflow all fail. After a failure like "12x" the value may already be 12, which is why the
// callers drop the whole object.
template <class T>
bool number(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A missing field and a malformed one give the same answer, no identity; the entry itself still
// decodes. Without a sixth part bornNs keeps its default.
std::optional<platform::fs::ItemIdentity> identityFrom(const platform::JsonValue& object, const char* key) {
    const platform::JsonValue* v = object.find(key);
    if (!v || !v->string()) return std::nullopt;
    const std::vector<std::string_view> parts = platform::text::splitNonEmpty(*v->string(), ':');
    if (parts.size() != 5 && parts.size() != 6) return std::nullopt;
    platform::fs::ItemIdentity id;
    const std::optional<platform::fs::ItemIdentity::Type> type =
        platform::fs::typeNamed(std::string(parts[2]));
    if (!type || !number(parts[0], id.device) || !number(parts[1], id.inode) || !number(parts[3], id.size) ||
        !number(parts[4], id.modifiedNs) || (parts.size() == 6 && !number(parts[5], id.bornNs)))
        return std::nullopt;
    id.type = *type;
    return id;
}

std::optional<platform::fs::ItemOwner> ownerFrom(const platform::JsonValue& object) {
    const platform::JsonValue* v = object.find("owner");
    if (!v || !v->string()) return std::nullopt;
    const std::vector<std::string_view> parts = platform::text::splitNonEmpty(*v->string(), ':');
    platform::fs::ItemOwner owner;
    if (parts.size() != 3 || !number(parts[0], owner.user) || !number(parts[1], owner.group) ||
        !number(parts[2], owner.mode))
        return std::nullopt;
    return owner;
}

// Compares against resultName, so the spelling lives in one place. A new Result has to join this
// list too, or decode rejects the batches that carry it.
std::optional<JournalEntry::Result> resultFrom(std::string_view name) {
    for (auto r : {JournalEntry::Result::succeeded, JournalEntry::Result::failed, JournalEntry::Result::kept,
                   JournalEntry::Result::pending})
        if (resultName(r) == name) return r;
    return std::nullopt;
}

// Works like resultFrom, with caseName giving the spelling. A Kind left out of the list makes its
// entries, and so their whole batch, unreadable.
std::optional<FileOp::Kind> kindFrom(std::string_view name) {
    for (auto k : {FileOp::Kind::move, FileOp::Kind::trash, FileOp::Kind::forgetReceipt,
                   FileOp::Kind::restartAURegistrar, FileOp::Kind::restore, FileOp::Kind::releaseQuarantine,
                   FileOp::Kind::restoreQuarantine, FileOp::Kind::restoreReceipt})
        if (FileOp{k, {}, {}}.caseName() == name) return k;
    return std::nullopt;
}

// No value here makes decode reject the whole batch. That happens for an unknown operation or
// result and for a broken attribute, since an undo from half a list would leave some items without
// their mark.
std::optional<JournalEntry> decodeEntry(const platform::JsonValue& v) {
    if (!v.object()) return std::nullopt;
    const platform::JsonValue* op = v.find("op");
    const platform::JsonValue* result = v.find("result");
    if (!op || !op->string() || !result || !result->string()) return std::nullopt;
    std::optional<FileOp::Kind> kind = kindFrom(*op->string());
    std::optional<JournalEntry::Result> r = resultFrom(*result->string());
    if (!kind || !r) return std::nullopt;
    JournalEntry e;
    e.op.kind = *kind;
    e.result = *r;
    // A missing path is not an error: entryText writes none for a registrar restart, and a
    // destination only for moves and for a restored receipt.
    e.op.path = readPath(v, "path").value_or("");
    e.op.destination = readPath(v, "to").value_or("");
    e.wentTo = readPath(v, "wentTo").value_or("");
    if (const platform::JsonValue* list = v.find("attributes"); list && list->array()) {
        for (const platform::JsonValue& a : *list->array()) {
            std::optional<std::string> path = readPath(a, "path"), value = readPath(a, "value");
            if (!a.object() || !path || !value) return std::nullopt;
            e.attributes.push_back({std::move(*path), std::move(*value)});
        }
    }
    // The values are written once, as the entry's own attributes; for this kind the operation
    // needs them as well, as what to write back.
    if (e.op.kind == FileOp::Kind::restoreQuarantine) e.op.attributes = e.attributes;
    e.identity = identityFrom(v, "identity");
    e.before = identityFrom(v, "before");
    e.owner = ownerFrom(v);
    return e;
}

// The fields of an entry that its result adds: written with the intent and again with each step.
void resultFields(platform::JsonObjectWriter& w, const JournalEntry& e) {
    w.field("result", resultName(e.result));
    if (!e.wentTo.empty()) pathField(w, "wentTo", e.wentTo);
    if (e.identity) w.field("identity", identityText(*e.identity));
    if (e.before) w.field("before", identityText(*e.before));
    if (e.owner) w.field("owner", ownerText(*e.owner));
    if (!e.attributes.empty()) {
        std::string list;
        for (const SavedAttribute& a : e.attributes) {
            platform::JsonObjectWriter one;
            pathField(one, "path", a.path);
            pathField(one, "value", a.value);
            list += (list.empty() ? "" : ",") + one.str();
        }
        // The list is already finished JSON, so it goes in raw; as an ordinary string field it
        // would be quoted and the reader would find no array.
        w.rawField("attributes", "[" + list + "]");
    }
}

std::string entryText(const JournalEntry& e) {
    platform::JsonObjectWriter w;
    w.field("op", e.op.caseName());
    if (e.op.kind != FileOp::Kind::restartAURegistrar) pathField(w, "path", e.op.path);
    if (e.op.isMove() || e.op.kind == FileOp::Kind::restoreReceipt) pathField(w, "to", e.op.destination);
    resultFields(w, e);
    return w.str();
}

std::string entriesText(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& e : entries) text += (text.empty() ? "" : ",") + entryText(e);
    return "[" + text + "]";
}

// A step's answer laid over the intent it answers.
void applyStep(JournalEntry& e, const platform::JsonValue& v) {
    // A step without a result string changes nothing. One with an unknown result name leaves the
    // earlier result standing, but its other fields are still applied.
    const platform::JsonValue* result = v.find("result");
    if (!result || !result->string()) return;
    if (std::optional<JournalEntry::Result> r = resultFrom(*result->string())) e.result = *r;
    // Each step states where the item is now, so a later one takes back what an earlier one said
    // (a copy to another volume that was dropped again).
    e.wentTo = readPath(v, "wentTo").value_or("");
    e.identity = identityFrom(v, "identity");
    // Unlike the place and the identity, the owner is replaced only when the step states one, so
    // an owner noted earlier is kept. The `before` identity is not read from steps at all and
    // stays as the intent gave it.
    if (auto owner = ownerFrom(v)) e.owner = owner;
    if (const platform::JsonValue* list = v.find("attributes"); list && list->array()) {
        // resultFields omits an empty list, so a step without attributes leaves the earlier ones
        // in place. A broken item is skipped here instead of rejecting the step.
        e.attributes.clear();
        for (const platform::JsonValue& a : *list->array()) {
            std::optional<std::string> path = readPath(a, "path"), value = readPath(a, "value");
            if (a.object() && path && value) e.attributes.push_back({std::move(*path), std::move(*value)});
        }
    }
}

// "history.jsonl" with n = 3 becomes "history.3.jsonl". A name without that ending is kept whole
// and the number is put after it.
std::string archiveName(const std::string& file, int n) {
    const std::string_view stem = file.size() > 6 && file.ends_with(".jsonl")
                                      ? std::string_view(file).substr(0, file.size() - 6)
                                      : std::string_view(file);
    return std::string(stem) + "." + std::to_string(n) + ".jsonl";
}

std::string stemOf(const std::string& file) {
    return file.size() > 6 && file.ends_with(".jsonl") ? file.substr(0, file.size() - 6) : file;
}

// Each lock its own file beside the history, never the history itself, which rotation renames.
// appends: taken for each line and for a rotation, so that no line goes to a file being set aside;
// open: shared by every open batch, a rotation needs it alone; undo: one undo at a time.
int openLockFile(const std::string& file, const char* what) {
    const std::string path = stemOf(file) + "." + what + ".lock";
    // The lock is taken before the history is first written, so the folder may not exist yet.
    if (!platform::fs::createDirectory(std::string(platform::path::parent(path)))) return -1;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile; a flock lasts until the
    // last copy of its descriptor is closed, so a child could hold it long after this process let
    // go. With O_NOFOLLOW a link in the lock file's place makes the open fail.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// No value when `wait` is false and another holds it.
std::optional<Lock> lockFile(const std::string& file, const char* what, int how, bool wait) {
    const int fd = openLockFile(file, what);
    // An empty Lock is still a value: the caller goes on without a lock when the lock file cannot
    // be opened. Only "someone else holds it" is reported as no value.
    if (fd < 0) return Lock();
    int done;
    // A signal can interrupt a waiting flock, which says nothing about the lock, so the call is
    // repeated.
    do {
        done = ::flock(fd, how | (wait ? 0 : LOCK_NB));
    } while (done != 0 && errno == EINTR);
    if (done == 0) return Lock(fd);
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::nullopt;
    return Lock();  // a file system without locks: as before there were any
}

Outcome<void> appendLine(const std::string& file, const std::string& line) {
    // Held until the function returns, so the append finishes before a rotation can rename the
    // file. Its outcome is not looked at: a line without a lock is better than no line.
    const std::optional<Lock> held = lockFile(file, "appends", LOCK_EX, true);
    return platform::appendDurably(file, line + "\n");
}

// The archives of a history file, oldest first.
std::vector<std::string> archivesOf(const std::string& file) {
    std::vector<std::string> found;
    // Archives count from 1 without gaps, as the search stops at the first missing number: with 1
    // and 3 on disk only 1 is found.
    for (int n = 1; platform::fs::exists(archiveName(file, n)); ++n) found.push_back(archiveName(file, n));
    return found;
}

// A torn line may end in the middle of a name; only whole lines of a file count. The files are
// parsed as one text, so that a step or a mark finds its batch in an earlier file.
std::vector<JournalBatch> parseFiles(const std::vector<std::string>& files, std::size_t maxBytes) {
    std::string text;
    for (const std::string& file : files)
        if (std::optional<std::string> part = platform::readLogTail(file, maxBytes)) {
            text += *part;
            // Ends a last line that lacks its newline, so that it does not run into the first line
            // of the next file. The blank line this may leave is dropped by splitNonEmpty in
            // parse.
            text += '\n';
        }
    return parse(text);
}

}  // namespace

// These words are stored in the history and resultFrom reads them back, so changing one makes
// earlier batches that use it unreadable.
std::string resultName(JournalEntry::Result r) {
    switch (r) {
        case JournalEntry::Result::succeeded:
            return "succeeded";
        case JournalEntry::Result::failed:
            return "failed";
        case JournalEntry::Result::kept:
            return "kept";
        case JournalEntry::Result::pending:
            return "pending";
    }
    return {};
}

std::string defaultFile() {
    return Paths::home() + "/Library/Application Support/Sorvana/history.jsonl";
}

// Gives a finished batch in a single line. It carries no "begin", so parse does not take it for an
// interrupted one.
std::string encode(const JournalBatch& batch) {
    platform::JsonObjectWriter w;
    w.field("id", batch.id).field("time", batch.time).field("undoes", batch.undoes);
    w.rawField("entries", entriesText(batch.entries));
    return w.str();
}

// Needs id, time and entries; `undoes` may be absent. One bad entry rejects the batch, because
// step lines address entries by position and leaving one out would shift all that follow.
std::optional<JournalBatch> decode(std::string_view line) {
    std::optional<platform::JsonValue> v = platform::parseJson5(line, 8);
    if (!v || !v->object()) return std::nullopt;
    const platform::JsonValue* id = v->find("id");
    const platform::JsonValue* time = v->find("time");
    const platform::JsonValue* entries = v->find("entries");
    if (!id || !id->string() || !time || !time->string() || !entries || !entries->array())
        return std::nullopt;
    JournalBatch batch;
    batch.id = *id->string();
    batch.time = *time->string();
    if (const platform::JsonValue* undoes = v->find("undoes"); undoes && undoes->string())
        batch.undoes = *undoes->string();
    for (const platform::JsonValue& e : *entries->array()) {
        std::optional<JournalEntry> entry = decodeEntry(e);
        if (!entry) return std::nullopt;
        batch.entries.push_back(std::move(*entry));
    }
    return batch;
}

Outcome<void> append(const std::string& file, const JournalBatch& batch) {
    return appendLine(file, encode(batch));
}

// Adds a mark instead of rewriting the batch's line. parse sets passedOver from it, and
// lastUndoable then skips the batch and offers an earlier one.
Outcome<void> passOver(const std::string& file, const std::string& id) {
    platform::JsonObjectWriter w;
    w.field("id", id).field("passedOver", true);
    return appendLine(file, w.str());
}

// Releases the lock held so far before taking over the other. The self test matters: without it
// the descriptor would be closed and then lost.
Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        // Leaves the source without a descriptor, so its destructor does not close the one now
        // owned here.
        other.fd_ = -1;
    }
    return *this;
}

Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

// No value means another undo is running. An empty Lock means the caller may go on, either because
// there is no history or because locking did not work.
std::optional<Lock> lockForUndo(const std::string& file) {
    if (!platform::fs::exists(file)) return Lock();  // nothing to undo, and no folder made for it
    return lockFile(file, "undo", LOCK_EX, false);
}

Writer::Writer(std::string file, std::string id, std::optional<std::string> undoes)
    : file_(std::move(file)), id_(std::move(id)), time_(now()), undoes_(std::move(undoes)) {}

// Call it once before any step, as parse ignores steps of an id it has not seen. The order of the
// intents fixes the index that each step must use.
Outcome<void> Writer::begin(const std::vector<JournalEntry>& intents) {
    // Has to come before the shared "open" lock below. flock treats two separately opened
    // descriptors as rivals even within one process, so this writer's own shared lock would make
    // the rotation give up.
    archiveIfLarge(file_);  // a history that cannot be set aside is still written to
    // Only a rotation holds it alone, and only for a moment.
    if (std::optional<Lock> open = lockFile(file_, "open", LOCK_SH, true)) open_ = std::move(*open);
    // The "begin" key makes parse treat the batch as interrupted until an end line turns up, which
    // is how a run that stopped midway is recognised.
    platform::JsonObjectWriter w;
    w.field("id", id_).field("time", time_).field("undoes", undoes_).field("begin", true);
    w.rawField("entries", entriesText(intents));
    return appendLine(file_, w.str());
}

// Writes only what the result adds; operation, path and destination come from the begin line.
// `index` is the entry's position there, and parse ignores one past the end.
Outcome<void> Writer::step(std::size_t index, const JournalEntry& entry) {
    platform::JsonObjectWriter w;
    w.field("id", id_).field("step", static_cast<std::int64_t>(index));
    resultFields(w, entry);
    return appendLine(file_, w.str());
}

Outcome<void> Writer::end() {
    platform::JsonObjectWriter w;
    w.field("id", id_).field("end", true);
    Outcome<void> written = appendLine(file_, w.str());
    // Given up only after the end line, and also when writing that line failed, so that a finished
    // batch does not hold off rotations. A writer destroyed without end() releases it too, and its
    // batch stays interrupted.
    open_ = Lock();
    return written;
}

// Success also covers having nothing to do: no regular file, a size up to and including the bound,
// or a batch still open. Only the final rename can report a failure.
Outcome<void> archiveIfLarge(const std::string& file, std::size_t bound) {
    const std::optional<platform::fs::FileStat> seen = platform::fs::stat(file);
    if (!seen || seen->type != platform::fs::FileType::regular || std::size_t(seen->logicalBytes) <= bound)
        return {};
    // An open batch, here or in another process, is set aside with the file at its next batch.
    const std::optional<Lock> noneOpen = lockFile(file, "open", LOCK_EX, false);
    if (!noneOpen) return {};
    // Taken after "open", the same order as in Writer::begin, so the two cannot wait for each
    // other. Both locks last until the return and so cover the rename.
    const std::optional<Lock> appends = lockFile(file, "appends", LOCK_EX, true);
    // Another process may have set it aside since it was looked at.
    const std::optional<platform::fs::FileStat> info = platform::fs::stat(file);
    if (!info || info->type != platform::fs::FileType::regular || std::size_t(info->logicalBytes) <= bound)
        return {};
    // With archives 1 and 2 present the file becomes number 3, so the highest number is the
    // newest, which readRecent relies on.
    const std::size_t next = archivesOf(file).size() + 1;
    return platform::fs::move(file, archiveName(file, int(next)));
}

// Replays the lines in order. A begin line with two pending entries, then a step 0 saying
// succeeded and no end line, gives one interrupted batch whose first entry succeeded and whose
// second is still pending. Lines that do not parse, such as a torn one, are skipped without losing
// the rest.
std::vector<JournalBatch> parse(std::string_view text) {
    std::vector<JournalBatch> batches;
    // Holds indexes, not pointers, because the vector may move its batches as it grows.
    std::map<std::string, std::size_t> byId;
    for (std::string_view line : platform::text::splitNonEmpty(text, '\n')) {
        std::optional<platform::JsonValue> v = platform::parseJson5(line, 8);
        if (!v || !v->object()) continue;
        const platform::JsonValue* id = v->find("id");
        if (!id || !id->string()) continue;
        const auto known = byId.find(*id->string());
        if (const platform::JsonValue* step = v->find("step")) {
            const double* n = step->number();
            // A negative number must be refused before the cast, since turning it into std::size_t
            // is undefined. A step of an unknown id is dropped; its begin line may lie before the
            // part that was read.
            if (known == byId.end() || !n || *n < 0) continue;
            std::vector<JournalEntry>& entries = batches[known->second].entries;
            if (const auto i = static_cast<std::size_t>(*n); i < entries.size()) applyStep(entries[i], *v);
            continue;
        }
        if (v->find("end")) {
            if (known != byId.end()) batches[known->second].interrupted = false;
            continue;
        }
        if (v->find("passedOver")) {
            if (known != byId.end()) batches[known->second].passedOver = true;
            continue;
        }
        std::optional<JournalBatch> batch = decode(line);
        // The first line of an id wins. A second batch with the same id is ignored, and later
        // steps and marks go to the first.
        if (!batch || known != byId.end()) continue;
        batch->interrupted = v->find("begin") != nullptr;
        byId[batch->id] = batches.size();
        batches.push_back(std::move(*batch));
    }
    return batches;
}

// The archives come before the current file, oldest first, so a begin line is met before its steps
// and marks.
std::vector<JournalBatch> read(const std::string& file) {
    std::vector<std::string> files = archivesOf(file);
    files.push_back(file);
    return parseFiles(files, kMaxJournalBytes);
}

// Cheaper than read: at most the newest archive and the current file. Marks for a batch in an
// older archive find no batch and are dropped.
std::vector<JournalBatch> readRecent(const std::string& file) {
    const std::vector<std::string> archives = archivesOf(file);
    std::vector<std::string> files;
    if (!archives.empty()) files.push_back(archives.back());
    files.push_back(file);
    return parseFiles(files, kMaxJournalBytes);
}

// One flag per entry of `batch`, in the same order. `all` has to hold the undo batches as well, as
// they are found by the id in `undoes`.
std::vector<bool> undoneEntries(const JournalBatch& batch, const std::vector<JournalBatch>& all) {
    std::vector<bool> undone(batch.entries.size(), false);
    for (const JournalBatch& u : all) {
        if (u.undoes != batch.id) continue;
        for (const JournalEntry& back : u.entries) {
            // A restore that failed or was never answered leaves its entry open, so it can be
            // tried again.
            if (back.result != JournalEntry::Result::succeeded) continue;
            for (std::size_t i = 0; i < batch.entries.size(); ++i) {
                const JournalEntry& e = batch.entries[i];
                // A restore runs the entry backwards: a trash of /a/X.vst3 that went to /t/X.vst3
                // is matched by a restore from /t/X.vst3 to /a/X.vst3. For a pending entry wentTo
                // may be unknown, so the place it returned to is enough.
                if (back.op.kind == FileOp::Kind::restore && back.op.to() == e.op.path &&
                    (back.op.from() == e.wentTo || e.result == JournalEntry::Result::pending))
                    undone[i] = true;
                if (back.op.kind == FileOp::Kind::restoreQuarantine &&
                    e.op.kind == FileOp::Kind::releaseQuarantine && back.op.path == e.op.path)
                    undone[i] = true;
                // The identifier alone does not do: the folder must match too, so that another
                // forgetting of the same receipt, kept elsewhere, is not taken for this one.
                if (back.op.kind == FileOp::Kind::restoreReceipt &&
                    e.op.kind == FileOp::Kind::forgetReceipt && back.op.receipt() == e.op.receipt() &&
                    back.op.to() == e.wentTo)
                    undone[i] = true;
            }
        }
    }
    return undone;
}

// True only when every entry that changed something has been put back. A batch that changed
// nothing answers false, as there was nothing to undo.
bool isUndone(const JournalBatch& batch, const std::vector<JournalBatch>& all) {
    const std::vector<bool> undone = undoneEntries(batch, all);
    bool any = false;
    for (std::size_t i = 0; i < batch.entries.size(); ++i) {
        if (!batch.entries[i].changedSomething()) continue;
        if (!undone[i]) return false;
        any = true;
    }
    return any;
}

// Searches from the newest batch back and passes over undo batches, so an undo is not itself
// undone: with A, B and an undo that put all of B back, the answer is A. A partly undone batch is
// returned whole; undoneEntries tells which of its entries are already back.
std::optional<JournalBatch> lastUndoable(const std::vector<JournalBatch>& batches) {
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        if (it->undoes || it->passedOver || !it->movedSomething()) continue;
        const std::vector<bool> undone = undoneEntries(*it, batches);
        for (std::size_t i = 0; i < it->entries.size(); ++i)
            if (it->entries[i].changedSomething() && !undone[i]) return *it;
    }
    return std::nullopt;
}

// UTC to the second. The text takes 20 characters and a terminator for a four-digit year, so it
// fits the buffer, and gmtime_r fills a local tm instead of one shared between threads.
std::string now() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace Journal
}  // namespace sorvana
