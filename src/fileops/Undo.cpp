#include "fileops/Undo.h"

#include <algorithm>

#include "l10n/FailureText.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/TrashPlace.h"
#include "related/Paths.h"
#include "related/Receipts.h"

namespace sorvana::Undo {
namespace {

using platform::fs::ItemIdentity;

// The same item, and for a file the same content as far as its size and date tell.
bool unchanged(const ItemIdentity& recorded, const ItemIdentity& now) {
    if (!recorded.sameItem(now)) return false;
    // Size and date count for plain files only. A file recorded at 400 bytes and now at 412 is
    // reported as changed, while a folder, and so a bundle that is a folder, passes on being the
    // same item even if its contents differ.
    return recorded.type != ItemIdentity::Type::file ||
           (recorded.size == now.size && recorded.modifiedNs == now.modifiedNs);
}

std::string notWhereItWent(const std::string& wentTo) {
    return tr("Non è più dove era stato spostato (" + wentTo + ").",
              "It is no longer where it was moved (" + wentTo + ").",
              "Es ist nicht mehr dort, wohin es verschoben wurde (" + wentTo + ").");
}

std::string notInTheTrash() {
    return tr("Non è più nel Cestino.", "It is no longer in the Trash.", "Es ist nicht mehr im Papierkorb.");
}

std::string somethingElseAt(const std::string& path) {
    return tr("Ora in " + path + " c'è un altro elemento: non è stato spostato nulla.",
              "Something else now lies at " + path + ", so nothing was moved.",
              "An " + path + " liegt jetzt etwas anderes, daher wurde nichts verschoben.");
}

std::string lostAfterInterruption(const std::string& path) {
    return tr(
        "Dopo l'interruzione non si trova più: non è in " + path + " né dove stava andando.",
        "It cannot be found after the interruption: it is neither at " + path + " nor where it was going.",
        "Nach der Unterbrechung ist es nicht zu finden: Es ist weder an " + path +
            " noch dort, wohin es sollte.");
}

// The administrator's script stopped while mv was still copying: the original never left, and what
// lies under the name it was to take in the Trash is only part of it. Said, never taken away.
std::string partialCopyLeft(const std::string& path, const std::string& copy) {
    const std::string name(platform::path::lastComponent(path));
    return tr("«" + name + "» è intero al suo posto, " + path + ": in " + copy +
                  " è rimasta una copia parziale dell'interruzione, che puoi eliminare.",
              "«" + name + "» is whole in its place, " + path + ": " + copy +
                  " holds a partial copy left by the interruption, which you may delete.",
              "«" + name + "» ist vollständig an seinem Platz, " + path + ": In " + copy +
                  " liegt eine unvollständige Kopie von der Unterbrechung, die du löschen kannst.");
}

// Whether the system still keeps a receipt of that id: a file of it in the receipts folder.
bool receiptKnown(const std::string& id) {
    const Outcome<std::vector<std::string>> names = platform::fs::listDirectory(Receipts::receiptsFolder());
    return names && std::any_of(names->begin(), names->end(),
                                [&](const std::string& name) { return Receipts::isReceiptFile(name, id); });
}

// A receipt forgotten before its files were kept for undo.
std::string uncopiedReceipt(const std::string& id) {
    return tr(
        "Della ricevuta " + id + " non è stata conservata una copia: reinstalla il plugin per riaverla.",
        "No copy of the receipt " + id + " was kept: reinstall the plugin to get it back.",
        "Vom Beleg " + id +
            " wurde keine Kopie aufbewahrt: Installiere das Plug-in neu, um ihn zurückzubekommen.");
}

// Where an interrupted move or trash may have put the item: found by what it was before it moved.
std::optional<std::string> findMoved(const JournalEntry& e, const Look& look) {
    // Without a recorded identity a path proves nothing, since another item could lie there, so
    // the search gives up instead of guessing.
    if (!e.before || !look.identify) return std::nullopt;
    auto is = [&](const std::string& path) {
        const std::optional<ItemIdentity> now = look.identify(path);
        return now && now->sameItem(*e.before);
    };
    // A move has one known destination, so one comparison settles it. A trashed item may have been
    // given another name, so the items there are compared by identity, not by name.
    if (e.op.isMove()) return is(e.op.to()) ? std::optional<std::string>(e.op.to()) : std::nullopt;
    if (e.op.kind != FileOp::Kind::trash || !look.trashedItems) return std::nullopt;
    for (const std::string& item : look.trashedItems())
        if (is(item)) return item;
    return std::nullopt;
}

// The one trashed item whose Trash record names the entry's path as its origin. What the
// administrator copied into the Trash from another volume has a new identity, but the record it
// wrote first still says where the item came from. Two such items cannot be told apart: none.
std::optional<std::string> findByTrashRecord(const JournalEntry& e, const Look& look) {
    if (e.op.kind != FileOp::Kind::trash || !look.trashedItems || look.exists(e.op.path)) return std::nullopt;
    const std::string text = platform::trash::recordText(e.op.path);
    const std::string origin = text.substr(0, text.find("DeletionDate="));
    std::optional<std::string> found;
    for (const std::string& item : look.trashedItems()) {
        const std::optional<std::string> record = platform::trash::recordOf(item);
        const std::optional<std::string> said =
            record ? platform::fs::readFile(*record, 64 * 1024) : std::nullopt;
        if (!said || !said->starts_with(origin)) continue;
        if (found) return std::nullopt;
        found = item;
    }
    return found;
}

// The fallback folder under each of its names: the language may have changed since.
const std::vector<std::string>& fallbackNames() {
    static const std::vector<std::string> names = {"Sorvana - da eliminare", "Sorvana - to delete",
                                                   "Sorvana - zu löschen"};
    return names;
}

// An administrator's trash journals the name the item gets before its script starts; a run that
// died before it answered left the item there or, by the same name, in the fallback folder. Only an
// item of the same type.
std::optional<std::string> plannedPlace(const JournalEntry& e, const Look& look) {
    if (e.op.kind != FileOp::Kind::trash || e.wentTo.empty() || e.identity) return std::nullopt;
    std::vector<std::string> places = {e.wentTo};
    for (const std::string& name : fallbackNames())
        places.push_back(Paths::home() + "/" + name + "/" +
                         std::string(platform::path::lastComponent(e.wentTo)));
    for (const std::string& place : places) {
        if (!look.exists(place)) continue;
        const std::optional<ItemIdentity> now = look.identify ? look.identify(place) : std::nullopt;
        if (!e.before || (now && now->type == e.before->type)) return place;
    }
    return std::nullopt;
}

// Once the original is gone, the item under its planned name is the one the script moved.
std::optional<std::string> findByPlannedName(const JournalEntry& e, const Look& look) {
    return look.exists(e.op.path) ? std::nullopt : plannedPlace(e, look);
}

// With no identity to compare, anything lying at the original path counts as the item. With one, a
// different item that has taken the path gives false.
bool stillAtOriginal(const JournalEntry& e, const Look& look, const std::optional<ItemIdentity>& as) {
    if (!look.exists(e.op.path)) return false;
    if (!as || !look.identify) return true;
    const std::optional<ItemIdentity> now = look.identify(e.op.path);
    return now && now->sameItem(*as);
}

std::string finishedFromWholeCopy(const std::string& path, const std::string& copy) {
    const std::string name(platform::path::lastComponent(path));
    return tr("«" + name + "» era già copiato per intero in " + copy +
                  " quando Sorvana si è fermato: quello che restava in " + path +
                  " va nel Cestino e la copia intera torna al suo posto.",
              "«" + name + "» had been copied whole to " + copy + " when Sorvana stopped: what was left at " +
                  path + " goes to the Trash, and the whole copy goes back in its place.",
              "«" + name + "» war bereits vollständig nach " + copy +
                  " kopiert, als Sorvana anhielt: Was in " + path +
                  " übrig war, kommt in den Papierkorb, und die vollständige Kopie kehrt an ihren Platz "
                  "zurück.");
}

// A move across volumes that was told its copy was whole there, and whose copy is still that one.
bool wholeCopyStays(const JournalEntry& e, const Look& look) {
    if (e.wentTo.empty() || !e.identity || !look.identify) return false;
    const std::optional<ItemIdentity> now = look.identify(e.wentTo);
    return now && now->sameItem(*e.identity);
}

// What the administrator's mv copied whole under the planned name before it was stopped while it
// removed the original: the copy holds everything that is left there.
std::optional<std::string> wholeCopyUnderPlannedName(const JournalEntry& e, const Look& look) {
    if (!look.holdsAllOf || !look.exists(e.op.path) || !stillAtOriginal(e, look, e.before))
        return std::nullopt;
    std::optional<std::string> place = plannedPlace(e, look);
    if (!place || !look.holdsAllOf(*place, e.op.path)) return std::nullopt;
    return place;
}

// An interrupted batch's move or trash: it may have happened or not.
void planPending(const JournalEntry& e, const Look& look, Plan& plan) {
    // Stopped while the original was being removed after its complete copy was in place: the copy
    // wins. What is left of the original, when it is still the original, goes to the Trash first.
    const std::optional<std::string> copy =
        wholeCopyStays(e, look) ? std::optional<std::string>(e.wentTo) : wholeCopyUnderPlannedName(e, look);
    if (copy) {
        if (look.exists(e.op.path)) {
            if (!stillAtOriginal(e, look, e.before)) {
                plan.report.failed.emplace_back(FileOp::restore(*copy, e.op.path).label(),
                                                somethingElseAt(e.op.path));
                return;
            }
            FileOp aside = FileOp::trash(e.op.path);
            aside.seen = e.before;
            plan.ops.push_back(std::move(aside));
            plan.report.notes.push_back(finishedFromWholeCopy(e.op.path, *copy));
        }
        FileOp back = FileOp::restore(*copy, e.op.path);
        back.seen = e.identity || !look.identify ? e.identity : look.identify(*copy);
        back.owner = e.owner;
        plan.ops.push_back(std::move(back));
        return;
    }
    // The name the administrator's script was to give it comes first: a folder list searched by
    // identity may hold an item that took over a freed inode.
    std::optional<std::string> at = findByPlannedName(e, look);
    if (!at) at = findMoved(e, look);
    if (!at) at = findByTrashRecord(e, look);
    if (at) {
        FileOp back = FileOp::restore(*at, e.op.path);
        back.seen = look.identify ? look.identify(*at) : std::nullopt;
        back.owner = e.owner;
        plan.ops.push_back(std::move(back));
        return;
    }
    if (stillAtOriginal(e, look, e.before)) {  // it never left
        if (std::optional<std::string> part = plannedPlace(e, look))
            plan.report.notes.push_back(partialCopyLeft(e.op.path, *part));
        return;
    }
    plan.report.failed.emplace_back(FileOp::restore(e.op.path, e.op.path).label(),
                                    lostAfterInterruption(e.op.path));
}

void planMoved(const JournalEntry& e, const Look& look, Plan& plan) {
    FileOp back = FileOp::restore(e.wentTo, e.op.path);
    if (!look.exists(e.wentTo)) {
        // An undo that was cut short may have put it back already.
        if (stillAtOriginal(e, look, e.identity)) return;
        // The Trash the user empties, not a folder standing in for it or another volume's.
        const bool trashed = e.op.kind == FileOp::Kind::trash &&
                             platform::path::parent(e.wentTo) == platform::trash::itemsFolder();
        plan.report.failed.emplace_back(back.label(), trashed ? notInTheTrash() : notWhereItWent(e.wentTo));
        return;
    }
    if (e.identity && look.identify) {
        const std::optional<ItemIdentity> now = look.identify(e.wentTo);
        if (!now || !unchanged(*e.identity, *now)) {
            plan.report.failed.emplace_back(back.label(), somethingElseAt(e.wentTo));
            return;
        }
    }
    back.seen = e.identity;
    back.owner = e.owner;
    plan.ops.push_back(std::move(back));
}

void planRelease(const JournalEntry& e, const Look& look, Plan& plan) {
    // Built with no values because the failure below needs its label; the operation that joins the
    // plan is built at the end with the surviving values.
    const FileOp back = FileOp::restoreQuarantine(e.op.path, {});
    if (!look.exists(e.op.path)) {
        plan.report.failed.emplace_back(
            back.label(),
            tr("Non è più dove era (" + e.op.path + ").", "It is no longer where it was (" + e.op.path + ").",
               "Es ist nicht mehr dort, wo es war (" + e.op.path + ")."));
        return;
    }
    // Attributes are saved per path, and those whose path has since gone are dropped so the rest
    // can still be restored: three saved paths with one deleted leave two values.
    std::vector<SavedAttribute> values;
    for (const SavedAttribute& a : e.attributes)
        if (look.exists(a.path)) values.push_back(a);
    plan.ops.push_back(FileOp::restoreQuarantine(e.op.path, std::move(values)));
}

// A folder that cannot be listed, for instance because it does not exist, counts as empty, so the
// search goes on with the other folders.
std::vector<std::string> listed(const std::string& folder) {
    Outcome<std::vector<std::string>> items = platform::fs::listDirectory(folder);
    return items ? *items : std::vector<std::string>{};
}

// The Trash, and the fallback folder under each of its names: the language may have changed since.
std::vector<std::string> trashedItems() {
    std::vector<std::string> items = listed(platform::trash::itemsFolder());
    for (const std::string& name : fallbackNames()) {
        std::vector<std::string> more = listed(Paths::home() + "/" + name);
        items.insert(items.end(), more.begin(), more.end());
    }
    return items;
}

OpReport run(const Recorder& recorder, const Next& next) {
    // With no operations the performer is not called and no batch is journaled; the report then
    // holds just what the plan could not put back. Otherwise the plan's failures go ahead of those
    // from the run, and its notes after.
    OpReport report =
        next.plan.ops.empty() ? OpReport() : performAndRecord(recorder, next.plan.ops, next.batch.id);
    report.failed.insert(report.failed.begin(), next.plan.report.failed.begin(),
                         next.plan.report.failed.end());
    report.notes.insert(report.notes.end(), next.plan.report.notes.begin(), next.plan.report.notes.end());
    return report;
}

}  // namespace

Plan plan(const JournalBatch& batch, const std::vector<bool>& undone, const Look& look) {
    Plan plan;
    for (std::size_t k = batch.entries.size(); k-- > 0;) {
        const JournalEntry& e = batch.entries[k];
        if (k < undone.size() && undone[k]) continue;
        // A release that stopped half-way took some marks off all the same.
        if (e.op.kind == FileOp::Kind::releaseQuarantine) {
            if (!e.attributes.empty()) planRelease(e, look, plan);
            continue;
        }
        if (e.result == JournalEntry::Result::pending &&
            (e.op.isMove() || e.op.kind == FileOp::Kind::trash)) {
            planPending(e, look, plan);
            continue;
        }
        // A run that died before it answered may have forgotten the receipt after keeping its files.
        if (e.result == JournalEntry::Result::pending && e.op.kind == FileOp::Kind::forgetReceipt) {
            if (!e.wentTo.empty() && look.exists(e.wentTo) && !receiptKnown(e.op.receipt()))
                plan.ops.push_back(FileOp::restoreReceipt(e.op.receipt(), e.wentTo));
            continue;
        }
        if (e.result != JournalEntry::Result::succeeded) continue;
        if (e.op.kind == FileOp::Kind::forgetReceipt) {
            const FileOp back = FileOp::restoreReceipt(e.op.receipt(), e.wentTo);
            if (e.wentTo.empty())
                plan.report.notes.push_back(uncopiedReceipt(e.op.receipt()));
            else if (!look.exists(e.wentTo))
                plan.report.failed.emplace_back(back.label(), notWhereItWent(e.wentTo));
            else
                plan.ops.push_back(back);
            continue;
        }
        if (e.wentTo.empty() || !(e.op.isMove() || e.op.kind == FileOp::Kind::trash)) continue;
        planMoved(e, look, plan);
    }
    return plan;
}

// With exists alone, identities are not compared. An interrupted move is then not searched for at
// its destination: it counts as never having left if something lies at its original path, and as
// lost otherwise.
Plan plan(const JournalBatch& batch, const std::function<bool(const std::string&)>& exists) {
    return plan(batch, {}, Look{exists});
}

OpReport nothingToUndo() {
    OpReport report;
    report.notes.push_back(tr("Non c'è niente da annullare.", "There is nothing to undo.",
                              "Es gibt nichts rückgängig zu machen."));
    return report;
}

Look lookOf(const Recorder& recorder) {
    Look look{recorder.exists, recorder.identify, recorder.trashedItems};
    look.holdsAllOf = &platform::fs::holdsAllOf;
    if (!look.exists) look.exists = [](const std::string& path) { return platform::fs::exists(path); };
    if (!look.identify) look.identify = &platform::fs::identify;
    if (!look.trashedItems) look.trashedItems = &trashedItems;
    return look;
}

OpReport performAndRecord(const Recorder& recorder, const std::vector<FileOp>& ops,
                          std::optional<std::string> undoes) {
    const ReportId id = ReportId::random();
    Journal::Writer writer(recorder.journalFile(), id.text(), std::move(undoes));
    bool asked = false, begun = false;
    FileActions::JournalSink sink;
    sink.begin = [&](const std::vector<JournalEntry>& intents) {
        asked = true;
        Outcome<void> written = writer.begin(intents);
        begun = written.ok();
        return written;
    };
    bool stepUnwritten = false;  // the performer tells that itself, once
    sink.step = [&](std::size_t index, const JournalEntry& entry) {
        Outcome<void> written = writer.step(index, entry);
        if (!written) stepUnwritten = true;
        return written;
    };
    FileActions::BatchOutcome outcome = recorder.perform(ops, sink);
    outcome.report.id = id;
    outcome.report.planned = ops;
    // A performer that journals nothing ahead still leaves its batch in the history, afterwards.
    if (!asked) {
        JournalBatch done{id.text(), {}, {}, std::move(outcome.entries)};
        if (done.movedSomething()) {
            Outcome<void> written = writer.begin(done.entries);
            begun = written.ok();
            if (!written)
                outcome.report.notes.push_back(
                    withReason(tr(phrase::historyNotWritten), failureText(written.failure())));
        }
    }
    if (begun) {
        if (Outcome<void> ended = writer.end(); !ended && !stepUnwritten)
            outcome.report.notes.push_back(
                withReason(tr(phrase::historyNotWrittenInFull), failureText(ended.failure())));
    }
    return std::move(outcome.report);
}

std::optional<Next> nextUndo(const Recorder& recorder) {
    const std::vector<JournalBatch> batches = Journal::readRecent(recorder.journalFile());
    const Look look = lookOf(recorder);
    for (auto it = batches.rbegin(); it != batches.rend(); ++it) {
        if (it->undoes || it->passedOver || !it->movedSomething()) continue;
        const std::vector<bool> undone = Journal::undoneEntries(*it, batches);
        bool left = false;
        for (std::size_t i = 0; i < it->entries.size(); ++i)
            left = left || (it->entries[i].changedSomething() && !undone[i]);
        if (!left) continue;
        Plan p = plan(*it, undone, look);
        // Everything already back where it was (an undo cut short): nothing to show or to do.
        if (p.ops.empty() && p.report.failed.empty()) continue;
        return Next{*it, std::move(p)};
    }
    return std::nullopt;
}

// refusal is filled exactly when no value is returned. A batch that is found but has nothing left
// to restore still returns a value, possibly with an empty plan, which undoBatch checks for.
std::optional<Next> undoOf(const Recorder& recorder, const std::string& id, OpReport& refusal) {
    const std::vector<JournalBatch> batches = Journal::read(recorder.journalFile());
    for (const JournalBatch& b : batches) {
        if (b.id != id) continue;
        if (b.undoes) {
            refusal.failed.emplace_back(
                id, tr("Questo gruppo di modifiche è già un annullamento.", "This batch is itself an undo.",
                       "Dieser Vorgang ist selbst ein Widerruf."));
            return std::nullopt;
        }
        Plan p = plan(b, Journal::undoneEntries(b, batches), lookOf(recorder));
        return Next{b, std::move(p)};
    }
    refusal.failed.emplace_back(id, tr("Nella cronologia non c'è nessun gruppo di modifiche con questo id.",
                                       "The history holds no batch with this id.",
                                       "Der Verlauf enthält keinen Vorgang mit dieser ID."));
    return std::nullopt;
}

namespace {

bool isPluginBundle(const std::string& path) {
    const std::string_view ext = platform::path::extension(path);
    return std::any_of(PluginFormats::allCases.begin(), PluginFormats::allCases.end(),
                       [&](PluginFormat f) { return PluginFormats::fileExtension(f) == ext; });
}

// Where the operation's item was before it ran: a restore names it by where it goes back to.
const std::string& placeOf(const FileOp& op) {
    return op.kind == FileOp::Kind::restore ? op.destination : op.path;
}

// Judged from the destination's text alone, without looking at the disk: either marker anywhere in
// the path counts, and a move without one is titled as enabling by undoTitle.
bool disables(const FileOp& op) {
    return op.destination.find("Disabled") != std::string::npos ||
           op.destination.find("(Unused)") != std::string::npos;
}

// "Glass Keys", "Glass Keys and Sky Verb", "Glass Keys and 3 more".
std::string namesOf(const std::vector<std::string>& names) {
    // Up to two names are written out. Beyond that the first stands for all and the count leaves
    // it out: four names give the first "and 3 more".
    if (names.size() <= 2) return joinList(names);
    return fill(
        trPlural(static_cast<long long>(names.size() - 1), {"{1} e un altro", "{1} e altri {n}"},
                 {"{1} and 1 more", "{1} and {n} more"}, {"{1} und 1 weiteres", "{1} und {n} weitere"}),
        {names.front()});
}

}  // namespace

std::vector<std::string> pluginNames(const std::vector<FileOp>& ops) {
    std::vector<std::string> names;
    for (const FileOp& op : ops) {
        const std::string& place = placeOf(op);
        if (op.kind == FileOp::Kind::forgetReceipt || op.kind == FileOp::Kind::restartAURegistrar ||
            !isPluginBundle(place))
            continue;
        std::string name(platform::path::stem(place));
        // The extension is already off, so the same plug-in in two formats yields one name, placed
        // where it first occurred.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::string undoTitle(const JournalBatch& batch, bool earlierSession) {
    std::vector<FileOp> ops;
    for (const JournalEntry& e : batch.entries) ops.push_back(e.op);
    std::vector<std::string> names = pluginNames(ops);
    // A batch that touches no plug-in bundle is named after its items instead, with their
    // extensions kept. If this finds nothing either, the title is the bare "Undo".
    if (names.empty())
        for (const FileOp& op : ops)
            if (op.kind == FileOp::Kind::move || op.kind == FileOp::Kind::trash ||
                op.kind == FileOp::Kind::releaseQuarantine)
                names.emplace_back(platform::path::lastComponent(op.path));
    // std::all_of is true for an empty range, so without the first test a batch with no operations
    // would pass as a trash batch.
    const auto all = [&](auto test) { return !ops.empty() && std::all_of(ops.begin(), ops.end(), test); };
    // Forgotten receipts and the registrar restart may accompany a trash without changing its
    // title. The move titles are stricter: moves in both directions, or moves mixed with another
    // kind, get the general "Undo Changes to".
    const bool trashes = all([](const FileOp& op) {
        return op.kind == FileOp::Kind::trash || op.kind == FileOp::Kind::forgetReceipt ||
               op.kind == FileOp::Kind::restartAURegistrar;
    });
    const auto moves = [](const FileOp& op) { return op.kind == FileOp::Kind::move; };
    std::string pattern;
    if (trashes)
        pattern = tr("Annulla Sposta nel Cestino di {1}", "Undo Move to Trash of {1}",
                     "„In den Papierkorb legen“ von {1} widerrufen");
    else if (all([&](const FileOp& op) { return moves(op) && disables(op); }))
        pattern = tr("Annulla Disattiva di {1}", "Undo Disable of {1}", "„Deaktivieren“ von {1} widerrufen");
    else if (all([&](const FileOp& op) { return moves(op) && !disables(op); }))
        pattern = tr("Annulla Riattiva di {1}", "Undo Enable of {1}", "„Reaktivieren“ von {1} widerrufen");
    else if (all([](const FileOp& op) { return op.kind == FileOp::Kind::releaseQuarantine; }))
        pattern = tr("Annulla Togli dalla quarantena di {1}", "Undo Release from Quarantine of {1}",
                     "„Aus der Quarantäne nehmen“ von {1} widerrufen");
    else
        pattern = tr("Annulla le modifiche a {1}", "Undo Changes to {1}", "Änderungen an {1} widerrufen");
    std::string title = names.empty() ? tr("Annulla", "Undo", "Widerrufen") : fill(pattern, {namesOf(names)});
    if (earlierSession)
        title =
            fill(tr("{1} (sessione precedente)", "{1} (previous session)", "{1} (vorige Sitzung)"), {title});
    return title;
}

OpReport anotherUndoRunning() {
    OpReport report;
    report.failed.emplace_back(tr("Annulla", "Undo", "Widerrufen"), tr(phrase::anotherUndoRunning));
    return report;
}

OpReport undoLast(const Recorder& recorder) {
    // Two undos at once would each find the other's items moved under them.
    const std::optional<Journal::Lock> alone = Journal::lockForUndo(recorder.journalFile());
    if (!alone) return anotherUndoRunning();
    std::optional<Next> next = nextUndo(recorder);
    if (!next) return nothingToUndo();
    if (next->plan.ops.empty()) {
        // Nothing of it can come back: say why, change nothing, and let the next undo reach past it.
        OpReport report = next->plan.report;
        if (Outcome<void> marked = Journal::passOver(recorder.journalFile(), next->batch.id); !marked)
            report.notes.push_back(withReason(tr(phrase::historyNotWritten), failureText(marked.failure())));
        return report;
    }
    return run(recorder, *next);
}

OpReport undoBatch(const Recorder& recorder, const std::string& id) {
    const std::optional<Journal::Lock> alone = Journal::lockForUndo(recorder.journalFile());
    if (!alone) return anotherUndoRunning();
    OpReport refusal;
    std::optional<Next> next = undoOf(recorder, id, refusal);
    if (!next) return refusal;
    if (next->plan.ops.empty() && next->plan.report.isEmpty()) return nothingToUndo();
    return run(recorder, *next);
}

// The order of the tests decides: an interrupted undo is "undo", and an interrupted batch stays
// "interrupted" even if its items were put back later.
std::string stateOf(const JournalBatch& batch, const std::vector<JournalBatch>& all, const Look& look) {
    if (batch.undoes) return "undo";
    if (batch.interrupted) return "interrupted";
    if (!batch.movedSomething()) {
        const bool anyDone =
            std::any_of(batch.entries.begin(), batch.entries.end(),
                        [](const JournalEntry& e) { return e.result == JournalEntry::Result::succeeded; });
        return anyDone ? "done" : "failed";
    }
    const std::vector<bool> undone = Journal::undoneEntries(batch, all);
    if (Journal::isUndone(batch, all)) return "undone";
    const Plan p = plan(batch, undone, look);
    // One restorable item is enough for "done", even when others failed. A plan with neither
    // operations nor failures is "done" as well, for example when the items are already back in
    // place.
    if (p.ops.empty() && !p.report.failed.empty()) return "notUndoable";
    return "done";
}

}  // namespace sorvana::Undo
