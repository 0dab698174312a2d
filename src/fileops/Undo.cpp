#include "fileops/Undo.h"

#include "l10n/L10n.h"

namespace sorvana::Undo {

Plan plan(const JournalBatch& batch, const std::function<bool(const std::string&)>& exists) {
    Plan plan;
    for (auto it = batch.entries.rbegin(); it != batch.entries.rend(); ++it) {
        const JournalEntry& e = *it;
        if (e.result != JournalEntry::Result::succeeded) continue;
        if (e.op.kind == FileOp::Kind::forgetReceipt) {
            plan.report.notes.push_back(tr("La ricevuta " + e.op.receipt() +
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
            plan.report.failed.emplace_back(
                back.label(), tr("Non è più dove era stato messo (" + e.wentTo + ").",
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

}  // namespace sorvana::Undo
