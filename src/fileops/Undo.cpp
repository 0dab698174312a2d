#include "fileops/Undo.h"

#include "l10n/FailureText.h"
#include "l10n/L10n.h"

namespace sorvana::Undo {

Plan plan(const JournalBatch& batch, const std::function<bool(const std::string&)>& exists) {
    Plan plan;
    for (auto it = batch.entries.rbegin(); it != batch.entries.rend(); ++it) {
        const JournalEntry& e = *it;
        // A release that stopped half-way took some marks off all the same.
        if (e.op.kind == FileOp::Kind::releaseQuarantine && !e.attributes.empty()) {
            const FileOp back = FileOp::restoreQuarantine(e.op.path, {});
            if (!exists(e.op.path)) {
                plan.report.failed.emplace_back(back.label(),
                                                tr("Non è più dove era (" + e.op.path + ").",
                                                   "It is no longer where it was (" + e.op.path + ").",
                                                   "Es ist nicht mehr dort, wo es war (" + e.op.path + ")."));
                continue;
            }
            std::vector<SavedAttribute> values;
            for (const SavedAttribute& a : e.attributes)
                if (exists(a.path)) values.push_back(a);
            plan.ops.push_back(FileOp::restoreQuarantine(e.op.path, std::move(values)));
            continue;
        }
        if (e.result != JournalEntry::Result::succeeded) continue;
        if (e.op.kind == FileOp::Kind::forgetReceipt) {
            plan.report.notes.push_back(
                tr("La ricevuta " + e.op.receipt() +
                       " è stata dimenticata e non si può ripristinare: reinstalla il "
                       "plugin per riaverla.",
                   "The receipt " + e.op.receipt() +
                       " was forgotten and cannot be restored: reinstall the plugin to "
                       "have it again.",
                   "Der Beleg " + e.op.receipt() +
                       " wurde vergessen und lässt sich nicht wiederherstellen: Installiere "
                       "das Plug-in neu, um ihn wieder zu haben."));
            continue;
        }
        if (e.wentTo.empty() || !(e.op.isMove() || e.op.kind == FileOp::Kind::trash)) continue;
        const FileOp back = FileOp::restore(e.wentTo, e.op.path);
        if (!exists(e.wentTo)) {
            plan.report.failed.emplace_back(back.label(),
                                            tr("Non è più dove era stato messo (" + e.wentTo + ").",
                                               "It is no longer where it went (" + e.wentTo + ").",
                                               "Es ist nicht mehr dort, wohin es kam (" + e.wentTo + ")."));
            continue;
        }
        plan.ops.push_back(back);
    }
    return plan;
}

OpReport nothingToUndo() {
    OpReport report;
    report.notes.push_back(tr("Non c'è niente da annullare.", "There is nothing to undo.",
                              "Es gibt nichts rückgängig zu machen."));
    return report;
}

OpReport performAndRecord(const Recorder& recorder, const std::vector<FileOp>& ops,
                          std::optional<std::string> undoes) {
    FileActions::BatchOutcome outcome = recorder.perform(ops);
    JournalBatch batch{outcome.report.id.text(), Journal::now(), std::move(undoes),
                       std::move(outcome.entries)};
    if (batch.movedSomething()) {
        if (Outcome<void> written = Journal::append(recorder.journalFile(), batch); !written)
            outcome.report.notes.push_back(
                tr("La cronologia non è stata scritta: ", "The history could not be written: ",
                   "Der Verlauf konnte nicht geschrieben werden: ") +
                failureText(written.failure()));
    }
    return std::move(outcome.report);
}

OpReport undoLast(const Recorder& recorder) {
    std::optional<JournalBatch> last = Journal::lastUndoable(Journal::read(recorder.journalFile()));
    if (!last) return nothingToUndo();
    Plan p = plan(*last, recorder.exists);
    OpReport report = p.ops.empty() ? OpReport() : performAndRecord(recorder, p.ops, last->id);
    report.failed.insert(report.failed.begin(), p.report.failed.begin(), p.report.failed.end());
    report.notes.insert(report.notes.end(), p.report.notes.begin(), p.report.notes.end());
    return report;
}

}  // namespace sorvana::Undo
