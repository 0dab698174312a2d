/*
 * Carries out the commands that change plug-ins or access to them, and prints the history of those
 * changes. Most commands turn their arguments into a list of file operations and hand it to one
 * common end, which warns about running DAWs and then either forecasts the list or performs and
 * journals it. Undo, authorise and revoke choose between forecast and run themselves, but print
 * through the same two report functions. The services passed in supply the file steps and the
 * workspace, so a forecast asks the same questions as a run. The exit status is 1 for an unknown
 * product id or a reported failure, otherwise 0.
 */
#include "cli/Changes.h"

#include <algorithm>
#include <ostream>
#include <set>

#include "cli/Table.h"
#include "fileops/Executor.h"
#include "fileops/Journal.h"
#include "fileops/ProductPlans.h"
#include "fileops/SystemAccess.h"
#include "fileops/Undo.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/FileSystem.h"
#include "platform/JsonWriter.h"
#include "platform/PathText.h"
#include "platform/Workspace.h"
#include "platform/Xattr.h"
#include "related/Linker.h"
#include "related/Paths.h"
#include "state/Store.h"

namespace sorvana::cli {

using platform::jsonArray;
using platform::JsonObjectWriter;
using platform::jsonString;

namespace {

// A report line is a sentence around at most a couple of paths.
constexpr std::size_t kLineWidth = 4 * kPathWidth;

// An array inside an object, on the object's line.
std::string inlineArray(const std::vector<std::string>& items) {
    // The items must be finished JSON already, since they are joined without quoting or escaping.
    // No items give "[]".
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

// One item a line, the object going on after the closing bracket.
std::string blockArray(const std::vector<std::string>& items) {
    // The newline that may end the array is dropped, so that the comma or brace after it stays on
    // the bracket's line.
    std::string text = jsonArray(items);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The supplied check wins, and the real file system is asked only when none is set. Everything
// here that asks whether a path exists goes through this, so a plan and its forecast see the same
// files.
std::function<bool(const std::string&)> existsOf(const Services& services) {
    if (services.steps.exists) return services.steps.exists;
    return [](const std::string& path) { return platform::fs::exists(path); };
}

// The steps are copied into the lambda, so the recorder does not depend on the services object
// staying alive. The journal is handed over as a function, not as a path, so its place is looked
// up when the recorder asks for it.
Undo::Recorder recorderOf(const Services& services) {
    const FileSteps steps = services.steps;
    return {[steps](const std::vector<FileOp>& ops, const FileActions::JournalSink& sink) {
                return FileActions::performRecorded(ops, steps, sink);
            },
            &Journal::defaultFile, existsOf(services), steps.identify};
}

// Before anything changes: a plug-in a DAW holds open may not move cleanly, and the DAW may
// rewrite what was just moved.
void warnAboutDAWs(const Services& services, std::ostream& err) {
    const std::vector<std::string> names = dawNames(workspaceOf(services)->runningApplications());
    if (names.empty()) return;
    const std::string list = terminalText(joinList(names), kLineWidth);
    // The warning goes to the error stream, which keeps the output readable as JSON with --json.
    // It does not stop the command, and it appears for a dry run too.
    err << "sorvana-cli: "
        << fill(trPlural(
                    static_cast<long long>(names.size()),
                    {"attenzione: è in esecuzione {1}. I plugin caricati lì potrebbero essere in uso.",
                     "attenzione: sono in esecuzione {1}. I plugin caricati lì potrebbero essere in uso."},
                    {"warning: {1} is running. Plugins loaded there may be in use.",
                     "warning: {1} are running. Plugins loaded there may be in use."},
                    {"Warnung: Es läuft gerade {1}. Dort geladene Plug-ins sind womöglich in Gebrauch.",
                     "Warnung: Es laufen gerade {1}. Dort geladene Plug-ins sind womöglich in Gebrauch."}),
                {list})
        << "\n";
}

// The products the arguments name, in their order and each once, with the whole inventory; no
// value (and every unknown id on `err`) when one is unknown.
struct Selection {
    // Copies, so they stay valid however the inventory below is used.
    std::vector<PluginProduct> chosen;
    // Every product the scan found, not just the chosen ones: trashing looks for links to other
    // products in it.
    std::vector<PluginProduct> inventory;
};

// The ids start at index 1. With no ids at all the result is an empty selection, not a missing
// one, so the command goes on to an empty plan.
std::optional<Selection> select(const Invocation& inv, std::ostream& err) {
    Selection selection;
    selection.inventory = Scanner::group(Scanner::scanAll());
    std::set<std::string> seen;
    bool complete = true;
    for (std::size_t i = 1; i < inv.positional.size(); ++i) {
        const std::string& id = inv.positional[i];
        // An id is marked as seen before it is looked up, so "a b a" selects a and b, and an
        // unknown id given twice is reported once.
        if (!seen.insert(id).second) continue;
        auto found = std::find_if(selection.inventory.begin(), selection.inventory.end(),
                                  [&](const PluginProduct& p) { return p.id == id; });
        if (found == selection.inventory.end()) {
            err << "sorvana-cli: no product with the id '" << terminalText(id) << "'\n";
            // The loop goes on after an unknown id so that one run names all of them. The
            // selection is then dropped whole, so a typing mistake in one id leaves the other
            // products untouched.
            complete = false;
            continue;
        }
        selection.chosen.push_back(*found);
    }
    if (!complete) return std::nullopt;
    return selection;
}

// Without a format the function is empty, meaning that every bundle is kept. Calling an empty
// std::function throws, so a caller has to test it first.
std::function<bool(const PluginBundle&)> formatFilter(const Invocation& inv) {
    if (!inv.onlyFormat) return nullptr;
    const PluginFormat format = *inv.onlyFormat;
    return [format](const PluginBundle& b) { return b.format == format; };
}

// A chosen product with no bundle of the wanted format adds nothing here, so the plan can end up
// empty although the ids were right.
std::vector<PluginBundle> bundlesOf(const Selection& selection, const Invocation& inv) {
    const auto keep = formatFilter(inv);
    std::vector<PluginBundle> bundles;
    for (const PluginProduct& p : selection.chosen)
        for (const PluginBundle& b : p.bundles)
            if (!keep || keep(b)) bundles.push_back(b);
    return bundles;
}

// --- reports -----------------------------------------------------------------------------------------

std::string failureJson(const OpFailure& f) {
    return JsonObjectWriter().field("label", f.label).field("reason", f.reason).str();
}

// Each item is a complete JSON object, which is why the callers pass the list through inlineArray
// to rawField and not to field, as they do with plain texts.
std::vector<std::string> failuresJson(const std::vector<OpFailure>& failed) {
    std::vector<std::string> items;
    for (const OpFailure& f : failed) items.push_back(failureJson(f));
    return items;
}

// The title is left out together with an empty list, so callers can name every section without
// checking first.
void section(std::ostream& out, const std::string& title, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    out << title << "\n";
    for (const std::string& line : lines) out << "  " << terminalText(line, kLineWidth) << "\n";
}

std::vector<std::string> failureLines(const std::vector<OpFailure>& failed) {
    std::vector<std::string> lines;
    for (const OpFailure& f : failed) lines.push_back(f.label + ": " + f.reason);
    return lines;
}

std::string nothingToDo() {
    return tr("Niente da fare.", "Nothing to do.", "Nichts zu tun.");
}

// One failed item is enough for status 1, even when the others succeeded. With --json the object
// is printed for an empty report as well, so a reader always gets one.
int showReport(const Invocation& inv, const OpReport& report, std::ostream& out) {
    if (inv.json) {
        JsonObjectWriter w;
        w.field("id", report.id.text())
            .field("succeeded", report.succeeded)
            .rawField("failed", inlineArray(failuresJson(report.failed)))
            .field("notes", report.notes);
        out << w.str() << "\n";
    } else if (report.isEmpty()) {
        out << nothingToDo() << "\n";
    } else {
        section(out, tr("Riuscite:", "Succeeded:", "Erledigt:"), report.succeeded);
        section(out, tr("Non riuscite:", "Failed:", "Fehlgeschlagen:"), failureLines(report.failed));
        section(out, tr(phrase::notes), report.notes);
    }
    return report.failed.empty() ? 0 : 1;
}

// --- dry runs ----------------------------------------------------------------------------------------

// The folder itself, else the nearest of its parents that exists: a move makes what is missing.
std::string nearestExisting(std::string folder, const std::function<bool(const std::string&)>& exists) {
    while (!folder.empty() && !exists(folder)) {
        std::string up(platform::path::parent(folder));
        // A path that is its own parent has nothing above it, and without this test a root that
        // does not exist would loop forever. With only /a existing, /a/b/c goes to /a/b and then
        // ends at /a.
        if (up == folder) break;
        folder = std::move(up);
    }
    return folder;
}

// The executor's own rule, foreseen: receipts always need an administrator; a move or a trash
// only where the user cannot change the folders it takes the item from or puts it in.
bool needsAdministrator(const FileOp& op, const Services& services) {
    const auto exists = existsOf(services);
    // Moving or removing an item changes the folder that holds it, so the folder's permission is
    // asked for and not the item's own. A target folder still to be made is judged by the nearest
    // one that exists.
    auto writableParent = [&](const std::string& path) {
        return services.writable(nearestExisting(std::string(platform::path::parent(path)), exists));
    };
    switch (op.kind) {
        case FileOp::Kind::forgetReceipt:
        case FileOp::Kind::restoreReceipt:
            return true;
        case FileOp::Kind::move:
        case FileOp::Kind::restore:
            // Either end is enough: taking an item from a locked folder needs the administrator
            // even when the target is the user's own.
            return !writableParent(op.from()) || !writableParent(op.to());
        case FileOp::Kind::trash:
            return !writableParent(op.path);
        case FileOp::Kind::releaseQuarantine:
        case FileOp::Kind::restoreQuarantine:
            // The quarantine mark sits on the item itself, so here the item must be writable and
            // its folder does not matter.
            return !services.writable(op.path);
        case FileOp::Kind::restartAURegistrar:
            return false;
    }
    // Reached only by a value that is none of the kinds above. A new kind needs its own case, or
    // the forecast would say that no administrator is needed.
    return false;
}

// The first two lists must keep the same length and order, because showDryRun reads both with one
// index.
struct DryRun {
    std::vector<FileOp> ops;
    std::vector<bool> administrator;  // beside ops
    // Has no value when nothing needs an administrator. For authorise and revoke it is all there
    // is, and the operations stay empty.
    std::optional<std::string> script;
    OpReport known;  // what the plan already knows will fail, and its notes
};

// Receipts that would be kept are taken out first and become notes. The rest are then sorted by
// whether they need an administrator, and those that do are rendered as the one script a run would
// use.
DryRun forecast(std::vector<FileOp> planned, const Services& services) {
    DryRun dry;
    // A receipt the run would keep is foreseen as kept, by the run's own rule.
    const std::vector<std::optional<std::string>> keptNotes =
        FileActions::keptReceiptNotes(planned, services.steps);
    std::vector<FileOp> ops;
    // The notes lie beside the planned operations by index, so they are worked out for the whole
    // plan before any operation is moved out of it.
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (keptNotes[i])
            dry.known.notes.push_back(*keptNotes[i]);
        else
            ops.push_back(std::move(planned[i]));
    }
    std::vector<FileOp> privileged;
    for (const FileOp& op : ops) {
        dry.administrator.push_back(needsAdministrator(op, services));
        if (!dry.administrator.back()) continue;
        // A copy goes into the script's list, so the marks filled in below do not appear in the
        // operations shown to the user.
        privileged.push_back(op);
        // The marks a run would read, save and leave to the administrator.
        if (op.kind == FileOp::Kind::releaseQuarantine)
            privileged.back().attributes = services.steps.marked
                                               ? services.steps.marked(op.path, platform::xattr::kQuarantine)
                                               : markedItems(op.path, platform::xattr::kQuarantine);
    }
    dry.ops = std::move(ops);
    // An empty script is left out altogether, so the report shows no heading for it.
    if (std::string script = FileActions::privilegedScript(privileged, services.steps); !script.empty())
        dry.script = std::move(script);
    return dry;
}

// The receipt to forget is named by its id and the registrar restart has no path at all. Every
// other kind writes its path, a restored receipt included.
std::string opJson(const FileOp& op, bool administrator) {
    JsonObjectWriter w;
    w.field("op", op.caseName()).field("label", op.label());
    if (op.kind == FileOp::Kind::forgetReceipt)
        w.field("receipt", op.receipt());
    else if (op.kind != FileOp::Kind::restartAURegistrar)
        w.field("path", op.path);
    if (op.isMove()) w.field("to", op.to());
    w.field("administrator", administrator);
    return w.str();
}

// Each path is shortened on its own, so a long source cannot push the destination off the line.
// Receipts and the registrar restart show only their label.
std::string opLine(const FileOp& op, bool administrator) {
    std::string line = terminalText(op.label(), kLineWidth);
    if (op.kind == FileOp::Kind::move || op.kind == FileOp::Kind::restore)
        line += "  " + terminalText(op.from(), kPathWidth) + " \u2192 " + terminalText(op.to(), kPathWidth);
    else if (op.kind == FileOp::Kind::trash || op.kind == FileOp::Kind::releaseQuarantine ||
             op.kind == FileOp::Kind::restoreQuarantine)
        line += "  " + terminalText(op.path, kPathWidth);
    if (administrator) line += "  " + tr("(amministratore)", "(administrator)", "(Administrator)");
    return line;
}

// The status foresees the run's: 1 when the plan already knows of a failure. What might still go
// wrong during the run is not covered.
int showDryRun(const Invocation& inv, const DryRun& dry, std::ostream& out) {
    if (inv.json) {
        std::vector<std::string> ops;
        for (std::size_t i = 0; i < dry.ops.size(); ++i)
            ops.push_back(opJson(dry.ops[i], dry.administrator[i]));
        JsonObjectWriter w;
        // The report of a real run has no such field, so a reader can tell the two apart.
        w.field("dryRun", true)
            .rawField("operations", blockArray(ops))
            .field("script", dry.script)
            .rawField("failed", inlineArray(failuresJson(dry.known.failed)))
            .field("notes", dry.known.notes);
        out << w.str() << "\n";
    } else {
        // All three must be empty: authorise has a script but no operations, and an undo can have
        // only failures or notes to show.
        if (dry.ops.empty() && !dry.script && dry.known.isEmpty()) out << nothingToDo() << "\n";
        if (!dry.ops.empty()) {
            out << tr("Operazioni previste:", "Planned operations:", "Geplante Vorgänge:") << "\n";
            for (std::size_t i = 0; i < dry.ops.size(); ++i)
                out << "  " << opLine(dry.ops[i], dry.administrator[i]) << "\n";
        }
        if (dry.script) {
            // Shown whole; --json keeps its control characters as escapes instead of replacing them.
            out << tr("Script da amministratore:", "Administrator script:", "Administrator-Skript:") << "\n"
                << "  " << terminalText(*dry.script, std::string::npos) << "\n";
        }
        section(out, tr("Non riuscirebbero:", "Would fail:", "Würde fehlschlagen:"),
                failureLines(dry.known.failed));
        section(out, tr(phrase::notes), dry.known.notes);
        out << tr("Simulazione: non è stato modificato nulla.", "Dry run: nothing was changed.",
                  "Probelauf: Es wurde nichts geändert.")
            << "\n";
    }
    return dry.known.failed.empty() ? 0 : 1;
}

// The common end of the commands that plan operations: shown, or run and journaled.
int apply(const Invocation& inv, const Services& services, std::vector<FileOp> ops, std::ostream& out,
          std::ostream& err, const std::vector<PluginProduct>& inventory = {}) {
    warnAboutDAWs(services, err);
    // Done before the two ways part, so that the forecast and the run start from the same
    // operations.
    FileActions::attachSeen(ops, inventory);
    if (inv.dryRun) return showDryRun(inv, forecast(std::move(ops), services), out);
    // Like the window, an empty plan leaves no batch in the history.
    const OpReport report = ops.empty() ? OpReport() : Undo::performAndRecord(recorderOf(services), ops);
    return showReport(inv, report, out);
}

// --- history -----------------------------------------------------------------------------------------

std::string resultText(JournalEntry::Result r) {
    switch (r) {
        case JournalEntry::Result::succeeded:
            return tr("riuscita", "succeeded", "erledigt");
        case JournalEntry::Result::failed:
            return tr("non riuscita", "failed", "fehlgeschlagen");
        case JournalEntry::Result::kept:
            return tr("ricevuta tenuta", "receipt kept", "Beleg behalten");
        case JournalEntry::Result::pending:
            return tr("interrotta", "interrupted", "unterbrochen");
    }
    return {};
}

// An empty path or destination means that the entry has none, so the writer is given no value
// instead of an empty text.
std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Whether an entry was undone is passed in, since the entry alone cannot tell: it takes the other
// batches to know.
std::string entryJson(const JournalEntry& e, bool undone) {
    JsonObjectWriter w;
    w.field("op", e.op.caseName())
        .field("label", e.op.label())
        .field("path", unlessEmpty(e.op.path))
        .field("to", unlessEmpty(e.op.destination))
        .field("result", Journal::resultName(e.result))
        .field("wentTo", unlessEmpty(e.wentTo))
        .field("undone", undone);
    return w.str();
}

// The state beside a batch in the text history; a batch that simply happened says nothing more.
std::string stateText(const std::string& state) {
    // These are the names that Undo::stateOf gives and that the JSON history prints untranslated,
    // so a change there must be made here too. Any other name yields an empty text, and the
    // history then prints nothing beside the batch.
    if (state == "undone") return tr("annullato", "undone", "rückgängig gemacht");
    if (state == "failed") return tr("non riuscito", "failed", "fehlgeschlagen");
    if (state == "interrupted") return tr("interrotto", "interrupted", "unterbrochen");
    if (state == "notUndoable")
        return tr("non si può annullare", "cannot be undone", "lässt sich nicht rückgängig machen");
    return {};
}

}  // namespace

std::shared_ptr<platform::Workspace> workspaceOf(const Services& services) {
    return services.workspace ? services.workspace : platform::systemWorkspace();
}

int disable(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    const std::optional<Selection> selection = select(inv, err);
    // An unknown id ends the command here, before the DAW warning and before anything is planned.
    if (!selection) return 1;
    return apply(inv, services, FileActions::disableOps(bundlesOf(*selection, inv)), out, err,
                 selection->inventory);
}

int enable(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    const std::optional<Selection> selection = select(inv, err);
    if (!selection) return 1;
    return apply(inv, services, FileActions::enableOps(bundlesOf(*selection, inv)), out, err,
                 selection->inventory);
}

int trash(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    const std::optional<Selection> selection = select(inv, err);
    if (!selection) return 1;
    const std::vector<PluginProduct>& inventory = selection->inventory;
    // Links are sought in the whole inventory, so products that were not chosen count as well. The
    // lambda refers to the selection, which lives until this function returns.
    auto links = [&](const PluginProduct& p) { return Linker::links(p, inventory); };
    // Stays empty without a format. Otherwise it wraps the one-argument filter, because the
    // planner also passes the product, which plays no part in the choice.
    FileActions::ProductBundleFilter filter;
    if (auto keep = formatFilter(inv))
        filter = [keep](const PluginProduct&, const PluginBundle& b) { return keep(b); };
    return apply(
        inv, services,
        FileActions::productTrashOps(selection->chosen, filter, inv.related, inv.forgetReceipts, links), out,
        err, inventory);
}

int releaseQuarantine(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    const std::optional<Selection> selection = select(inv, err);
    if (!selection) return 1;
    return apply(inv, services, FileActions::releaseQuarantineOps(bundlesOf(*selection, inv)), out, err);
}

// This plan depends on the home folder and on what exists there, not on products, so no scan is
// made and no ids are read.
int resetAUCache(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    return apply(inv, services, FileActions::resetAUCacheOps(Paths::home(), existsOf(services)), out, err);
}

int undo(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    warnAboutDAWs(services, err);
    // Without an id the command means the latest batch that can be undone, and with one it means
    // exactly that batch.
    const std::optional<std::string> id =
        inv.positional.size() > 1 ? std::optional<std::string>(inv.positional[1]) : std::nullopt;
    const Undo::Recorder recorder = recorderOf(services);
    if (!inv.dryRun)
        return showReport(inv, id ? Undo::undoBatch(recorder, *id) : Undo::undoLast(recorder), out);
    // Only the lookup by id can fill this in. When it stays empty and there is nothing to undo,
    // the general report is shown in its place.
    OpReport refusal;
    const std::optional<Undo::Next> next =
        id ? Undo::undoOf(recorder, *id, refusal) : Undo::nextUndo(recorder);
    if (!next) {
        DryRun dry;
        dry.known = refusal.isEmpty() ? Undo::nothingToUndo() : refusal;
        return showDryRun(inv, dry, out);
    }
    Undo::Plan plan = next->plan;
    DryRun dry = forecast(std::move(plan.ops), services);
    // Added to the lists and not assigned, because the forecast may already have put notes about
    // kept receipts there. Moving the operations out of the plan leaves its report intact.
    dry.known.failed.insert(dry.known.failed.end(), plan.report.failed.begin(), plan.report.failed.end());
    dry.known.notes.insert(dry.known.notes.end(), plan.report.notes.begin(), plan.report.notes.end());
    return showDryRun(inv, dry, out);
}

// A real run dereferences the route, so it must be set by then. The dry run only builds the script
// text and does not touch the route.
int authorise(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    warnAboutDAWs(services, err);
    if (!inv.dryRun) return showReport(inv, SystemAccess::grant(*services.route, services.user), out);
    DryRun dry;
    dry.script = SystemAccess::grantScript(services.user);
    return showDryRun(inv, dry, out);
}

// Mirrors authorise, with the same need for a route in a real run. Both must be given the same
// user for the access granted by one to be the access withdrawn by the other.
int revoke(const Invocation& inv, const Services& services, std::ostream& out, std::ostream& err) {
    warnAboutDAWs(services, err);
    if (!inv.dryRun) return showReport(inv, SystemAccess::revoke(*services.route, services.user), out);
    DryRun dry;
    dry.script = SystemAccess::revokeScript(services.user);
    return showDryRun(inv, dry, out);
}

int history(const Invocation& inv, const Services& services, std::ostream& out, std::ostream&) {
    const std::vector<JournalBatch> batches = Journal::read(Journal::defaultFile());
    const Undo::Look look = Undo::lookOf(recorderOf(services));
    std::vector<std::string> states;
    // Every state is worked out against the full list, since a batch may have been undone by
    // another one. The states lie beside the batches by index, and both kinds of output use them.
    for (const JournalBatch& b : batches) states.push_back(Undo::stateOf(b, batches, look));

    if (inv.json) {
        std::vector<std::string> items;
        for (std::size_t k = 0; k < batches.size(); ++k) {
            const JournalBatch& b = batches[k];
            const std::vector<bool> undoneEntries = Journal::undoneEntries(b, batches);
            std::vector<std::string> entries;
            for (std::size_t i = 0; i < b.entries.size(); ++i)
                entries.push_back(entryJson(b.entries[i], undoneEntries[i]));
            JsonObjectWriter w;
            w.field("id", b.id)
                .field("time", b.time)
                .field("undoes", b.undoes)
                .field("state", states[k])
                .field("undone", states[k] == "undone")
                .rawField("entries", inlineArray(entries));
            items.push_back(w.str());
        }
        // An empty history is still an array here. The sentence about an empty history below is
        // for the text output only.
        out << jsonArray(items);
        return 0;
    }
    if (batches.empty()) {
        out << tr("La cronologia è vuota.", "The history is empty.", "Der Verlauf ist leer.") << "\n";
        return 0;
    }
    for (std::size_t k = 0; k < batches.size(); ++k) {
        const JournalBatch& b = batches[k];
        out << terminalText(b.time) << "  " << terminalText(b.id);
        if (const std::string shown = stateText(states[k]); !shown.empty()) out << "  " << shown;
        if (b.undoes)
            out << "  " << tr("annulla ", "undoes ", "macht rückgängig: ") << terminalText(*b.undoes);
        out << "\n";
        for (const JournalEntry& e : b.entries) {
            out << "  " << resultText(e.result) << "  " << terminalText(e.op.label(), kLineWidth);
            if (e.op.kind != FileOp::Kind::forgetReceipt && e.op.kind != FileOp::Kind::restoreReceipt &&
                !e.op.path.empty())
                out << "  " << terminalText(e.op.path, kPathWidth);
            // The place where the item really ended up comes before the planned destination. Both
            // are members of the entry, so the reference stays valid and nothing is copied.
            const std::string& target = e.wentTo.empty() ? e.op.destination : e.wentTo;
            if (!target.empty()) out << " \u2192 " << terminalText(target, kPathWidth);
            out << "\n";
        }
    }
    return 0;
}

}  // namespace sorvana::cli
