#include "state/ActionRunner.h"

#include <utility>

#include "l10n/L10n.h"
#include "platform/Log.h"
#include "state/Background.h"
#include "state/ChangeWatch.h"

namespace sorvana {

namespace {

OpReport unexpectedFailure() {
    OpReport report;
    report.failed.emplace_back(tr("Operazione", "Operation", "Vorgang"),
                               tr("Si è verificato un errore imprevisto.", "An unexpected error occurred.",
                                  "Ein unerwarteter Fehler ist aufgetreten."));
    return report;
}

}  // namespace

ActionRunner::ActionRunner(ChangeWatch& watch, Ending ending, QObject* parent)
    : QObject(parent), watch_(watch), ending_(std::move(ending)) {}

void ActionRunner::run(std::function<OpReport()> work, bool clearMarks) {
    setWorking(true);
    watch_.pause();
    runInBackground(
        this,
        [work = std::move(work)] {
            // Whatever happens, the window must leave its working state and show an outcome.
            try {
                return work();
            } catch (...) {
                platform::log::caught(platform::log::Area::state, "an action failed");
                return unexpectedFailure();
            }
        },
        [this, clearMarks](OpReport report) { finish(std::move(report), clearMarks); });
}

void ActionRunner::finish(OpReport report, bool clearMarks) {
    // A view that reacts to the report may run the event loop before the rescan starts: the watch
    // stays paused until then, so the action's own moves start no rescan of their own.
    setWorking(false);
    if (clearMarks) ending_.clearMarks();
    ending_.report(std::move(report));
    watch_.resume();
    ending_.rescan();
}

void ActionRunner::setWorking(bool value) {
    if (isWorking_ == value) return;
    isWorking_ = value;
    emit isWorkingChanged();
}

}  // namespace sorvana
