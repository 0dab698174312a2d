#include "fileops/Executor.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>

#include "fileops/Privileged.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "platform/Xattr.h"
#include "related/Paths.h"
#include "related/Receipts.h"

namespace sorvana::FileActions {
namespace {

using Kind = FileOp::Kind;

// A steps object with holes would throw on the first call; the real step fills each hole.
FileSteps complete(const FileSteps& given) {
    FileSteps steps = given;
    const FileSteps real = FileSteps::system();
    if (!steps.exists) steps.exists = real.exists;
    if (!steps.createDirectory) steps.createDirectory = real.createDirectory;
    if (!steps.move) steps.move = real.move;
    if (!steps.moveToTrash) steps.moveToTrash = real.moveToTrash;
    if (!steps.marked) steps.marked = real.marked;
    if (!steps.unmark) steps.unmark = real.unmark;
    if (!steps.mark) steps.mark = real.mark;
    if (!steps.runPrivileged) steps.runPrivileged = real.runPrivileged;
    if (!steps.safeToForget) steps.safeToForget = real.safeToForget;
    if (!steps.receiptBundles) steps.receiptBundles = real.receiptBundles;
    if (!steps.restartRegistrar) steps.restartRegistrar = real.restartRegistrar;
    if (!steps.now) steps.now = real.now;
    return steps;
}

std::string q(std::string_view text) {
    return shellQuote(text);
}

// Nothing at all at the path, not even a dangling link.
std::string isFree(const std::string& path) {
    return "[ ! -e " + q(path) + " ] && [ ! -L " + q(path) + " ]";
}

// A real folder, not a link to one: root must never write through a link the user could plant.
std::string isRealFolder(const std::string& path) {
    return "[ -d " + q(path) + " ] && [ ! -L " + q(path) + " ]";
}

// Once the item has moved the move counts; handing it to the user is best effort, and never
// through a link.
std::string moveAndHandOver(const std::string& from, const std::string& to, const std::string& ids) {
    return isFree(to) + " && mv " + q(from) + " " + q(to) + " && { chown -hR " + ids + " " + q(to) +
           " || true; }";
}

std::string oneWayLine(const std::string& command, std::size_t i) {
    const std::string n = std::to_string(i);
    return "if ( " + command + " ) >/dev/null 2>&1; then echo OK:" + n + "; else echo KO:" + n + "; fi";
}

std::string twoWayLine(const std::string& first, const std::string& second, std::size_t i) {
    const std::string n = std::to_string(i);
    return "if ( " + first + " ) >/dev/null 2>&1; then echo OK:" + n + "; elif ( " + second +
           " ) >/dev/null 2>&1; then echo ALT:" + n + "; else echo KO:" + n + "; fi";
}

// "X (2024-05-01 10.22.33-0).vst3", "Presets (2024-05-01 10.22.33-1)"
std::string stampedName(const std::string& path, const std::string& stamp, std::size_t i) {
    const std::string_view extension = platform::path::extension(path);
    std::string name = std::string(platform::path::stem(path)) + " (" + stamp + "-" + std::to_string(i) + ")";
    if (!extension.empty()) name += "." + std::string(extension);
    return name;
}

std::string trimmedBlanksAndNewlines(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string keptReceiptNote(const std::string& id) {
    return tr("Ho tenuto la ricevuta " + id + ": riguarda anche plugin che restano installati.",
              "Kept the receipt " + id + ": it also covers plugins that remain installed.",
              "Beleg " + id + " behalten: Er betrifft auch Plug-ins, die installiert bleiben.");
}

struct Batch {
    std::string ids;  // "uid:gid" of the user the items are handed to
    std::string trashFolder;
    std::string fallbackFolder;
    std::string stamp;
};

std::string trashLine(const FileOp& op, std::size_t i, const Batch& batch) {
    const std::string name = stampedName(op.path, batch.stamp, i);
    const std::string inTrash = batch.trashFolder + "/" + name;
    const std::string inFallback = batch.fallbackFolder + "/" + name;
    const std::string first =
        isRealFolder(batch.trashFolder) + " && " + moveAndHandOver(op.path, inTrash, batch.ids);
    // The folder is normally made as the user beforehand; made here only where nothing is in the way.
    const std::string folder = q(batch.fallbackFolder);
    const std::string fallbackReady = "{ { " + isRealFolder(batch.fallbackFolder) + "; } || { " +
                                      isFree(batch.fallbackFolder) + " && mkdir " + folder +
                                      " && { chown -h " + batch.ids + " " + folder + " || true; }; }; }";
    const std::string second = fallbackReady + " && " + moveAndHandOver(op.path, inFallback, batch.ids);
    return twoWayLine(first, second, i);
}

std::string moveLine(const FileOp& op, std::size_t i) {
    const std::string command = isFree(op.to()) + " && mkdir -p " + q(platform::path::parent(op.to())) +
                                " && mv " + q(op.from()) + " " + q(op.to());
    return oneWayLine(command, i);
}

std::string xattrTool() {
    return q(platform::systemPath(platform::xattr::kTool));
}

// The system tool's own recursive form: the mark goes off the bundle and everything in it; -s keeps
// it to links themselves, which the tool would otherwise follow out of the bundle.
std::string releaseLine(const FileOp& op, std::size_t i) {
    return oneWayLine(xattrTool() + " -drs " + platform::xattr::kQuarantine + " " + q(op.path), i);
}

// Hexadecimal, so that any value survives the shell; -s writes onto a link itself, as it was read.
std::string restoreMarksLine(const FileOp& op, std::size_t i) {
    std::string command;
    for (const SavedAttribute& a : op.attributes)
        command += (command.empty() ? "" : " && ") + xattrTool() + " -w -s -x " +
                   platform::xattr::kQuarantine + " " + q(platform::text::hexOf(a.value)) + " " + q(a.path);
    return oneWayLine(command.empty() ? std::string("true") : command, i);
}

// Judged again when the script runs, after every move: a receipt goes only once all its bundles
// are really gone, whatever the earlier lines achieved.
std::string receiptLine(const FileOp& op, std::size_t i, const FileSteps& steps) {
    std::string command;
    for (const std::string& location : steps.receiptBundles(op.receipt()))
        command += isFree(location) + " && ";
    command += q(platform::systemPath(Receipts::pkgutil)) + " --forget " + q(op.receipt());
    return oneWayLine(command, i);
}

Batch batchOf(const FileSteps& steps) {
    Batch batch;
    batch.ids = std::to_string(getuid()) + ":" + std::to_string(getgid());
    const std::string home = Paths::home();
    batch.trashFolder = home + "/.Trash";
    batch.fallbackFolder = home + "/" + fallbackFolderName();
    batch.stamp = timeStamp(steps.now());
    return batch;
}

// Receipts come last, so that they are judged after every move. Empty when no op needs a line.
std::string scriptOf(const std::vector<FileOp>& ops, const Batch& batch, const FileSteps& steps) {
    std::vector<std::string> lines;
    std::vector<std::string> receiptLines;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const FileOp& op = ops[i];
        switch (op.kind) {
            case Kind::move:
            case Kind::restore:
                lines.push_back(moveLine(op, i));
                break;
            case Kind::trash:
                lines.push_back(trashLine(op, i, batch));
                break;
            case Kind::releaseQuarantine:
                lines.push_back(releaseLine(op, i));
                break;
            case Kind::restoreQuarantine:
                lines.push_back(restoreMarksLine(op, i));
                break;
            case Kind::forgetReceipt:
                receiptLines.push_back(receiptLine(op, i, steps));
                break;
            case Kind::restartAURegistrar:
                break;
        }
    }
    lines.insert(lines.end(), receiptLines.begin(), receiptLines.end());
    std::string script;
    for (const std::string& line : lines) script += (script.empty() ? "" : " ; ") + line;
    return script;
}

// `records` runs beside `ops`: what became of each.
void runPrivileged(const std::vector<FileOp>& ops, const std::vector<JournalEntry*>& records,
                   const FileSteps& steps, OpReport& report) {
    const Batch batch = batchOf(steps);
    const bool trashes =
        std::any_of(ops.begin(), ops.end(), [](const FileOp& op) { return op.kind == Kind::trash; });
    // Made as the user, so root never has to create anything in the home.
    if (trashes && !steps.exists(batch.fallbackFolder)) steps.createDirectory(batch.fallbackFolder);

    const std::string script = scriptOf(ops, batch, steps);
    if (script.empty()) return;

    const ProcessResult result = steps.runPrivileged(script);

    if (result.status != 0) {
        // Nothing of the script is known to have run.
        const std::string reason =
            Privileged::wasCancelled(result)
                ? tr("Autorizzazione annullata.", "Authorisation cancelled.", "Autorisierung abgebrochen.")
                : tr("Errore: ", "Error: ", "Fehler: ") + trimmedBlanksAndNewlines(result.err);
        for (const FileOp& op : ops)
            if (op.kind != Kind::restartAURegistrar) report.failed.emplace_back(op.label(), reason);
        return;
    }

    const std::map<std::size_t, std::string> markers = parseMarkers(result.out);
    bool usedFallback = false;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const FileOp& op = ops[i];
        if (op.kind == Kind::restartAURegistrar) continue;
        const auto marker = markers.find(i);
        const std::string word = marker == markers.end() ? std::string() : marker->second;
        JournalEntry& record = *records[i];
        if (word == "OK" || word == "ALT") {
            record.result = JournalEntry::Result::succeeded;
            if (op.isMove()) record.wentTo = op.to();
            if (op.kind == Kind::trash)
                record.wentTo = (word == "OK" ? batch.trashFolder : batch.fallbackFolder) + "/" +
                                stampedName(op.path, batch.stamp, i);
            if (op.kind == Kind::restoreQuarantine) record.attributes = op.attributes;
        }
        if (word == "OK") {
            report.succeeded.push_back(op.label());
        } else if (word == "ALT") {
            report.succeeded.push_back(op.label() + " (in «" + fallbackFolderName() + "»)");
            usedFallback = true;
        } else {
            report.failed.emplace_back(
                op.label(), tr("Non è stato possibile completare l'operazione nemmeno come amministratore.",
                               "The operation could not be completed, even as administrator.",
                               "Der Vorgang ließ sich auch als Administrator nicht abschließen."));
        }
    }
    if (usedFallback)
        report.notes.push_back(tr(
            "Alcuni elementi non potevano entrare nel Cestino e sono stati spostati nella cartella «Sorvana "
            "- "
            "da eliminare» nella tua Inizio: svuotala quando sei sicuro.",
            "Some items could not go to the Trash and were moved to the «Sorvana - to delete» folder in your "
            "home folder: empty it when you are sure.",
            "Einige Objekte konnten nicht in den Papierkorb und wurden in den Ordner «Sorvana - zu löschen» "
            "in "
            "deinem Benutzerordner verschoben: Leere ihn, wenn du sicher bist."));
}

bool isLineBreak(std::string_view text, std::size_t pos, std::size_t& length) {
    const char c = text[pos];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        length = (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        return true;
    }
    // U+0085, U+2028 and U+2029 end lines too.
    for (std::string_view mark :
         {std::string_view("\xC2\x85"), std::string_view("\xE2\x80\xA8"), std::string_view("\xE2\x80\xA9")})
        if (text.substr(pos, mark.size()) == mark) {
            length = mark.size();
            return true;
        }
    return false;
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        if (isLineBreak(text, pos, length)) {
            lines.push_back(text.substr(start, pos - start));
            pos += length;
            start = pos;
        } else {
            ++pos;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::string_view trimmedBlanksAndTabs(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::optional<std::size_t> decimalIndex(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string fallbackFolderName() {
    return tr("Sorvana - da eliminare", "Sorvana - to delete", "Sorvana - zu löschen");
}

std::string timeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return std::string(text, length);
}

std::string privilegedScript(const std::vector<FileOp>& ops, const FileSteps& givenSteps) {
    const FileSteps steps = complete(givenSteps);
    return scriptOf(ops, batchOf(steps), steps);
}

std::map<std::size_t, std::string> parseMarkers(std::string_view out) {
    std::map<std::size_t, std::string> markers;
    for (std::string_view line : linesOf(out)) {
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        line = trimmedBlanksAndTabs(line);
        for (std::size_t colon = line.find(':');; colon = line.find(':', start)) {
            std::string_view piece =
                line.substr(start, colon == std::string_view::npos ? colon : colon - start);
            if (!piece.empty()) pieces.push_back(piece);
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        if (pieces.size() != 2) continue;
        if (std::optional<std::size_t> index = decimalIndex(pieces[1]))
            markers[*index] = std::string(pieces[0]);
    }
    return markers;
}

OpReport perform(const std::vector<FileOp>& ops) {
    return performRecorded(ops, FileSteps::system()).report;
}

OpReport perform(const std::vector<FileOp>& ops, const FileSteps& steps) {
    return performRecorded(ops, steps).report;
}

BatchOutcome performRecorded(const std::vector<FileOp>& given, const FileSteps& givenSteps) {
    const FileSteps steps = complete(givenSteps);
    BatchOutcome outcome;
    OpReport& report = outcome.report;
    for (const FileOp& op : given) outcome.entries.push_back({op, JournalEntry::Result::failed, {}});

    std::vector<std::string> trashed;
    for (const FileOp& op : given)
        if (op.kind == Kind::trash) trashed.push_back(platform::path::standardized(op.path));

    std::vector<FileOp> kept;
    std::vector<JournalEntry*> keptRecords;
    for (std::size_t n = 0; n < given.size(); ++n) {
        const FileOp& op = given[n];
        if (op.kind == Kind::forgetReceipt && !steps.safeToForget(op.receipt(), trashed)) {
            report.notes.push_back(keptReceiptNote(op.receipt()));
            outcome.entries[n].result = JournalEntry::Result::kept;
            continue;
        }
        kept.push_back(op);
        keptRecords.push_back(&outcome.entries[n]);
    }

    std::vector<FileOp> privileged;
    std::vector<JournalEntry*> privilegedRecords;
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const FileOp& op = kept[n];
        JournalEntry& record = *keptRecords[n];
        switch (op.kind) {
            case Kind::move:
            case Kind::restore: {
                if (steps.exists(op.to())) {
                    // Someone else's item: an administrator must not be asked to move over it either.
                    report.failed.emplace_back(
                        op.label(),
                        tr("Esiste già un elemento in " + op.to(), "An item already exists at " + op.to(),
                           "An " + op.to() + " existiert bereits ein Objekt"));
                    break;
                }
                const std::string parent(platform::path::parent(op.to()));
                if (steps.createDirectory(parent) && steps.move(op.from(), op.to())) {
                    report.succeeded.push_back(op.label());
                    record = {op, JournalEntry::Result::succeeded, op.to()};
                } else {
                    privileged.push_back(op);
                    privilegedRecords.push_back(&record);
                }
                break;
            }
            case Kind::trash:
                if (Outcome<std::string> trashedTo = steps.moveToTrash(op.path)) {
                    report.succeeded.push_back(op.label());
                    record = {op, JournalEntry::Result::succeeded, *trashedTo};
                } else {
                    privileged.push_back(op);
                    privilegedRecords.push_back(&record);
                }
                break;
            case Kind::releaseQuarantine: {
                // Every item is tried; what stays marked is left to the administrator, who takes
                // the mark off the whole tree.
                record.attributes = steps.marked(op.path, platform::xattr::kQuarantine);
                bool all = true;
                for (const SavedAttribute& a : record.attributes)
                    all = steps.unmark(a.path, platform::xattr::kQuarantine).ok() && all;
                if (all) {
                    report.succeeded.push_back(op.label());
                    record.result = JournalEntry::Result::succeeded;
                } else {
                    privileged.push_back(op);
                    privilegedRecords.push_back(&record);
                }
                break;
            }
            case Kind::restoreQuarantine: {
                bool all = true;
                for (const SavedAttribute& a : op.attributes)
                    all = steps.mark(a.path, platform::xattr::kQuarantine, a.value).ok() && all;
                if (all) {
                    report.succeeded.push_back(op.label());
                    record = {op, JournalEntry::Result::succeeded, {}, op.attributes};
                } else {
                    privileged.push_back(op);
                    privilegedRecords.push_back(&record);
                }
                break;
            }
            case Kind::forgetReceipt:
                privileged.push_back(op);
                privilegedRecords.push_back(&record);
                break;
            case Kind::restartAURegistrar:
                break;
        }
    }

    if (!privileged.empty()) runPrivileged(privileged, privilegedRecords, steps, report);

    // Whatever the script said, the history keeps exactly the values that are gone now, so that
    // undo puts back no more and no less.
    for (JournalEntry* record : privilegedRecords) {
        if (record->op.kind != Kind::releaseQuarantine) continue;
        const std::vector<SavedAttribute> still = steps.marked(record->op.path, platform::xattr::kQuarantine);
        std::erase_if(record->attributes, [&](const SavedAttribute& a) {
            return std::any_of(still.begin(), still.end(),
                               [&](const SavedAttribute& s) { return s.path == a.path; });
        });
    }

    if (std::any_of(kept.begin(), kept.end(), [](const FileOp& op) { return op.touchesAU(); })) {
        steps.restartRegistrar();
        const bool planned = std::any_of(
            kept.begin(), kept.end(), [](const FileOp& op) { return op.kind == Kind::restartAURegistrar; });
        if (planned) report.succeeded.push_back(FileOp::restartAURegistrar().label());
        for (JournalEntry* record : keptRecords)
            if (record->op.kind == Kind::restartAURegistrar) record->result = JournalEntry::Result::succeeded;
    }
    return outcome;
}

}  // namespace sorvana::FileActions
