#include "fileops/Executor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>

#include "fileops/Journal.h"
#include "fileops/Privileged.h"
#include "inventory/Model.h"
#include "l10n/FailureText.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "platform/TrashByHand.h"
#include "platform/TrashPlace.h"
#include "platform/Xattr.h"
#include "related/Paths.h"
#include "related/Receipts.h"

namespace sorvana::FileActions {
namespace {

using Kind = FileOp::Kind;

// A steps object with holes would throw on the first call; the real step fills each hole. The
// administrator step has no real one to fall back on: only a route handed in may ask for the
// password.
FileSteps complete(const FileSteps& given) {
    FileSteps steps = given;
    const FileSteps real = FileSteps::system();
    if (!steps.exists) steps.exists = real.exists;
    if (!steps.createDirectory) steps.createDirectory = real.createDirectory;
    if (!steps.throughRealFolders) steps.throughRealFolders = real.throughRealFolders;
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
    if (!steps.identify) steps.identify = real.identify;
    if (!steps.ownerOf) steps.ownerOf = real.ownerOf;
    if (!steps.dropTrashRecord) steps.dropTrashRecord = real.dropTrashRecord;
    return steps;
}

std::string q(std::string_view text) {
    return shellQuote(text);
}

std::string octal(std::uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", mode & 07777u);
    return text;
}

// Nothing at all at the path, not even a dangling link.
std::string isFree(const std::string& path) {
    return "[ ! -e " + q(path) + " ] && [ ! -L " + q(path) + " ]";
}

// A real folder, not a link to one: root must never write through a link the user could plant.
std::string isRealFolder(const std::string& path) {
    return "[ -d " + q(path) + " ] && [ ! -L " + q(path) + " ]";
}

// Every folder from below `within` down to `folder` a real folder, as isRealFolder; with
// `missingTail` the ones not made yet may be missing. Root checks the way before writing into it.
std::string noLinkOnTheWay(const std::string& within, const std::string& folder, bool missingTail) {
    const std::string base = platform::path::standardized(within);
    const std::string target = platform::path::standardized(folder);
    const std::string prefix = base == "/" ? base : base + "/";
    if (target == base) return "true";
    if (target.compare(0, prefix.size(), prefix) != 0) return "false";
    std::string checks;
    for (std::size_t slash = prefix.size(); slash != std::string::npos;) {
        slash = target.find('/', slash + 1);
        const std::string piece = target.substr(0, slash);
        const std::string real = isRealFolder(piece);
        checks += (checks.empty() ? "" : " && ") +
                  (missingTail ? "{ { " + isFree(piece) + "; } || { " + real + "; }; }" : real);
    }
    return checks;
}

std::string oneWayLine(const std::string& command, std::size_t i) {
    const std::string n = std::to_string(i);
    return "if ( " + command + " ) >/dev/null 2>&1; then echo OK:" + n + "; else echo KO:" + n + "; fi";
}

// "X (2024-05-01 10.22.33-0).vst3", "Presets (2024-05-01 10.22.33-1)"; a long name loses the end
// of its stem, so that the stamp and the Trash's record still fit.
std::string stampedName(const std::string& path, const std::string& stamp, std::size_t i) {
    return platform::fs::fittedName(std::string(platform::path::lastComponent(path)),
                                    " (" + stamp + "-" + std::to_string(i) + ")",
                                    platform::fs::kTrashNameMax);
}

std::string keptReceiptNote(const std::string& id, Receipts::ForgetVerdict verdict) {
    if (verdict == Receipts::ForgetVerdict::noAnswer)
        return tr(
            "Ricevuta " + id +
                " mantenuta: il database degli installer non ha risposto, quindi non si sa se altri "
                "plugin ne hanno ancora bisogno.",
            "Kept the receipt " + id +
                ": the installer database did not answer, so it cannot be told whether other plugins "
                "still need it.",
            "Beleg " + id +
                " behalten: Die Installer-Datenbank hat nicht geantwortet, daher lässt sich nicht sagen, "
                "ob andere Plug-ins ihn noch brauchen.");
    return tr("Ricevuta " + id + " mantenuta: riguarda anche plugin che restano installati.",
              "Kept the receipt " + id + ": it also covers plugins that remain installed.",
              "Beleg " + id + " behalten: Er betrifft auch Plug-ins, die installiert bleiben.");
}

// Forgetting is the one step that cannot be undone without a copy, so without one it is not taken.
std::string uncopiedReceiptNote(const std::string& id) {
    return tr(
        "Ricevuta " + id +
            " mantenuta: non si è potuta copiare per poterla ripristinare, quindi non è stata dimenticata.",
        "Kept the receipt " + id +
            ": it could not be copied so that undo can bring it back, so it was not forgotten.",
        "Beleg " + id +
            " behalten: Er ließ sich nicht kopieren, damit Widerrufen ihn zurückbringen kann, daher wurde er "
            "nicht vergessen.");
}

std::string receiptBackAlreadyReason(const std::string& id) {
    return tr("Il sistema conosce di nuovo una ricevuta " + id + ": non è stato rimesso nulla.",
              "The system knows a receipt " + id + " again, so nothing was put back.",
              "Das System kennt wieder einen Beleg " + id + ", daher wurde nichts zurückgelegt.");
}

std::string changedReason() {
    return tr("È cambiato da quando i plugin sono stati letti: non è stato spostato nulla.",
              "It changed since the plugins were read, so nothing was moved.",
              "Es hat sich geändert, seit die Plug-ins gelesen wurden, daher wurde nichts verschoben.");
}

// The item is whole where it went; what could not be removed at its old place is a partial copy.
std::string remainsNote(const std::string& original, const std::string& wentTo) {
    const std::string name(platform::path::lastComponent(original));
    return tr("«" + name + "» è intero in " + wentTo + ", ma una parte non si è potuta togliere da " +
                  original + ": quello che resta lì è una copia incompleta.",
              "«" + name + "» is whole in " + wentTo + ", but part of it could not be removed from " +
                  original + ": what is left there is an incomplete copy.",
              "«" + name + "» liegt vollständig in " + wentTo + ", aber ein Teil ließ sich aus " + original +
                  " nicht entfernen: Was dort bleibt, ist eine unvollständige Kopie.");
}

std::string unjournaledReason(const Failure& failure) {
    return withReason(tr("Non è stato cambiato nulla perché la cronologia non si può aggiornare.",
                         "Nothing was changed because the history could not be updated.",
                         "Es wurde nichts geändert, weil der Verlauf nicht aktualisiert werden konnte."),
                      failureText(failure));
}

// What a password cannot change: the name is too long for the disk, the disk is read-only, the item
// is gone or cannot be copied. Asking would only end in the same failure, told less clearly.
bool administratorCanFix(const Failure& failure) {
    switch (failure.kind) {
        case FailureKind::notFound:
        case FailureKind::specialFile:
            return false;
        default:
            break;
    }
    switch (failure.code) {
        case ENAMETOOLONG:
        case EROFS:
        case ELOOP:
            return false;
        default:
            return true;
    }
}

// The deepest folder both items lie in, by their pieces: "/a/b/X" and "/a/c/X" share "/a".
std::string sharedFolder(const std::string& a, const std::string& b) {
    const std::string x = platform::path::standardized(a), y = platform::path::standardized(b);
    std::size_t shared = 0;
    for (std::size_t i = 0; i < x.size() && i < y.size() && x[i] == y[i]; ++i)
        if (x[i] == '/') shared = i;
    return shared == 0 ? std::string("/") : x.substr(0, shared);
}

// Where the way to a move's destination must be free of links from. Back into an active plug-in
// folder: below it, since that folder (or one above it) may well be a link to another drive, the
// user's own setup. Anywhere else (a disabled twin, a folder of ours) from where both places meet,
// so that a link cannot take the item where the user never chose (a disabled folder leading to /etc).
std::string linkFreeFrom(const std::string& from, const std::string& to) {
    for (const PluginRoot& root : PluginRoots::all())
        if (platform::path::isSameOrInside(to, root.active)) return platform::path::standardized(root.active);
    return sharedFolder(from, to);
}

// An operation the administrator's script never answered: it may have run, so nothing says it failed.
std::string unansweredReason(const std::string& error) {
    const std::string sentence =
        tr("Non si sa se è cambiato: lo script dell'amministratore non l'ha detto. Annulla lo cerca dove "
           "può essere andato.",
           "It is not known whether it changed: the administrator's script did not say. Undo looks for it "
           "wherever it may have gone.",
           "Ob es sich geändert hat, ist nicht bekannt: Das Administrator-Skript hat es nicht gemeldet. "
           "Widerrufen sucht es dort, wo es hingekommen sein kann.");
    return error.empty() ? sentence : withReason(sentence, tr("Errore: ", "Error: ", "Fehler: ") + error);
}

// Whether what is at the path now is still the item the scan saw; ops planned without a scan pass.
bool stillTheSame(const FileOp& op, const FileSteps& steps) {
    if (!op.seen) return true;
    const std::optional<platform::fs::ItemIdentity> now = steps.identify(op.path);
    return now && now->sameItem(*op.seen);
}

struct Batch {
    std::string ids;  // "uid:gid" of the user the items are handed to
    std::string home;
    std::string trashFolder;
    std::string fallbackFolder;
    std::string receiptsKept;  // where this batch keeps the files of the receipts it forgets
    std::string stamp;
    std::chrono::system_clock::time_point when;
};

// One operation's result journaled as soon as it is known; a line that cannot be written is told
// once, at the end.
class Ledger {
public:
    Ledger(std::vector<JournalEntry>& entries, const JournalSink& sink, const FileSteps& steps)
        : entries_(entries), sink_(sink), steps_(steps) {}

    Outcome<void> begin() { return sink_.begin ? sink_.begin(entries_) : Outcome<void>(); }

    void settle(std::size_t i, JournalEntry::Result result, std::string wentTo = {}) {
        JournalEntry& e = entries_[i];
        e.result = result;
        e.wentTo = std::move(wentTo);
        e.identity = e.wentTo.empty() ? std::nullopt : steps_.identify(e.wentTo);
        if (e.op.kind == FileOp::Kind::restoreQuarantine && result == JournalEntry::Result::succeeded)
            e.attributes = e.op.attributes;
        write(i);
    }

    // A move across volumes has its complete copy in place and is about to remove the original: the
    // history learns where the whole item is before anything of the original goes.
    void noteWholeCopy(std::size_t i, const std::string& copy) {
        JournalEntry& e = entries_[i];
        e.wentTo = copy;
        e.identity = steps_.identify(copy);
        write(i);
    }

    void write(std::size_t i) {
        if (!sink_.step) return;
        if (Outcome<void> done = sink_.step(i, entries_[i]); !done && !failure_) failure_ = done.failure();
    }

    JournalEntry& operator[](std::size_t i) { return entries_[i]; }
    const std::optional<Failure>& failure() const { return failure_; }

private:
    std::vector<JournalEntry>& entries_;
    const JournalSink& sink_;
    const FileSteps& steps_;
    std::optional<Failure> failure_;
};

// "<entries> <bytes of the files>" of the item at the path, a link as itself. Only lines shaped like
// find's listing count (inode, blocks, mode first), so a line break in a name changes nothing; both
// sides of a move are listed alike, so what a name does to a line it does on both.
std::string tally(const std::string& path) {
    return "\"$(find " + q(path) +
           " -ls 2>/dev/null | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[-bcdlps]/ "
           "{ n++; if ($3 ~ /^-/) b += $7 } END { printf \"%d %.0f\", n, b }')\"";
}

// A move step: exit status 0 when the item is whole at `to` and gone from `from`, 3 when it is whole
// at `to` and the source could not be removed entirely (a copy across volumes). An mv that failed is
// never taken at its word for what it left: unless nothing is left at `from`, or `to` holds as many
// entries and bytes as `from` did before the move (mv removes the source only after a whole copy,
// so what is left there may be less), what it made at `to` (a free place until then) goes again,
// with `onFailure`, and the step fails.
std::string moveOrPart(const std::string& from, const std::string& to, const std::string& onFailure = {}) {
    const std::string f = q(from), t = q(to);
    return "{ whole=" + tally(from) + "; mv " + f + " " + t + " || { if [ -e " + t + " ] || [ -L " + t +
           " ]; then if [ ! -e " + f + " ] && [ ! -L " + f + " ]; then exit 0; fi; if [ " + tally(to) +
           " = \"$whole\" ]; then exit 3; fi; rm -rf " + t + "; fi; " + onFailure + "exit 1; }; }";
}

std::string handOver(const std::string& path, const std::string& ids) {
    return "{ chown -hR " + ids + " " + q(path) + " || true; }";
}

// OK, PART (whole at the first place, a partial copy left behind), then the second way: ALT or
// PARTALT, else KO.
std::string twoWayLine(const std::string& first, const std::string& second, std::size_t i) {
    const std::string n = std::to_string(i);
    return "( " + first + " ) >/dev/null 2>&1; s=$?; if [ $s -eq 0 ]; then echo OK:" + n +
           "; elif [ $s -eq 3 ]; then echo PART:" + n + "; else ( " + second +
           " ) >/dev/null 2>&1; s=$?; if [ $s -eq 0 ]; then echo ALT:" + n +
           "; elif [ $s -eq 3 ]; then echo PARTALT:" + n + "; else echo KO:" + n + "; fi; fi";
}

std::string oneWayPartLine(const std::string& command, std::size_t i) {
    const std::string n = std::to_string(i);
    return "( " + command + " ) >/dev/null 2>&1; s=$?; if [ $s -eq 0 ]; then echo OK:" + n +
           "; elif [ $s -eq 3 ]; then echo PART:" + n + "; else echo KO:" + n + "; fi";
}

std::string trashLine(const FileOp& op, std::size_t i, const Batch& batch) {
    const std::string name = stampedName(op.path, batch.stamp, i);
    const std::string inTrash = batch.trashFolder + "/" + name;
    const std::string inFallback = batch.fallbackFolder + "/" + name;
    std::string first =
        noLinkOnTheWay(batch.home, batch.trashFolder, false) + " && " + isFree(inTrash) + " && ";
    if (const std::optional<std::string> record = platform::trash::recordOf(inTrash)) {
        // The record goes first and exclusively, as the Trash itself does it, and only where the
        // user's Trash is a real folder: a Trash the administrator fills must know what is in it.
        const std::string info(platform::path::parent(*record));
        first += noLinkOnTheWay(batch.home, info, false) + " && " + isFree(*record) +
                 " && ( set -C; printf '%s' " + q(platform::trash::recordText(op.path, batch.when)) + " > " +
                 q(*record) + " ) && { chown -h " + batch.ids + " " + q(*record) + " || true; } && " +
                 moveOrPart(op.path, inTrash, "rm -f " + q(*record) + "; ");
    } else {
        first += moveOrPart(op.path, inTrash);
    }
    first += " && " + handOver(inTrash, batch.ids);
    // The folder is made here, as late as possible, and only where nothing is in the way; made for
    // an item that then could not go in, it goes again (rmdir takes only an empty folder).
    const std::string folder = q(batch.fallbackFolder);
    const std::string fallbackReady =
        "{ { " + isRealFolder(batch.fallbackFolder) + "; } || { " + isFree(batch.fallbackFolder) +
        " && mkdir " + folder + " && made=1 && { chown -h " + batch.ids + " " + folder + " || true; }; }; }";
    const std::string second = "made=; " + fallbackReady + " && { ( " + isFree(inFallback) + " && " +
                               moveOrPart(op.path, inFallback) +
                               " ); s=$?; if [ $s -ne 0 ] && [ $s -ne 3 ] && [ -n \"$made\" ]; then rmdir " +
                               folder + "; fi; [ $s -eq 0 ] || exit $s; } && " +
                               handOver(inFallback, batch.ids);
    return twoWayLine(first, second, i);
}

std::string moveLine(const FileOp& op, std::size_t i) {
    const std::string parent(platform::path::parent(op.to()));
    const std::string within = linkFreeFrom(op.from(), op.to());
    std::string command = isFree(op.to()) + " && " + noLinkOnTheWay(within, parent, true) + " && mkdir -p " +
                          q(parent) + " && " + noLinkOnTheWay(within, parent, false) + " && " +
                          moveOrPart(op.from(), op.to());
    // Undo of what an administrator handed to the user: the item gets its owner back.
    if (op.owner)
        command += " && chown -hR " + std::to_string(op.owner->user) + ":" + std::to_string(op.owner->group) +
                   " " + q(op.to()) + " && { [ -L " + q(op.to()) + " ] || chmod " + octal(op.owner->mode) +
                   " " + q(op.to()) + "; }";
    return oneWayPartLine(command, i);
}

std::string xattrTool() {
    return q(platform::systemPath(platform::xattr::kTool));
}

// Only the marks the user could read, and so saved, go: a mark taken away unseen could never come back.
// -s keeps the tool to links themselves.
std::string releaseLine(const FileOp& op, std::size_t i) {
    std::string command = xattrTool() + " -ds " + platform::xattr::kQuarantine;
    for (const SavedAttribute& a : op.attributes) command += " " + q(a.path);
    return oneWayLine(op.attributes.empty() ? std::string("true") : command, i);
}

// Hexadecimal, so that any value survives the shell; -s writes onto a link itself, as it was read.
std::string restoreMarksLine(const FileOp& op, std::size_t i) {
    std::string command;
    for (const SavedAttribute& a : op.attributes)
        command += (command.empty() ? "" : " && ") + xattrTool() + " -w -s -x " +
                   platform::xattr::kQuarantine + " " + q(platform::text::hexOf(a.value)) + " " + q(a.path);
    return oneWayLine(command.empty() ? std::string("true") : command, i);
}

// A loop over the files of receipt `id` in `folder` (see Receipts::isReceiptFile), each as "$f"
// with its name in "$name"; anything there that is not a plain file fails the loop. `body` runs for
// each and counts it in $n.
std::string eachReceiptFile(const std::string& folder, const std::string& id, const std::string& body) {
    return "p=" + q(id + ".") + " && n=0 && for f in " + q(folder + "/" + id + ".") +
           "*; do { [ -e \"$f\" ] || [ -L \"$f\" ]; } || continue; name=${f##*/}; s=${name#\"$p\"}; "
           "case $s in '' | *.*) continue ;; esac; [ -f \"$f\" ] && [ ! -L \"$f\" ] && " +
           body + " || exit 1; n=$((n+1)); done";
}

// The receipt's files copied into the batch's folder in the user's data, never over anything, and
// handed to the user; at least one, or there is nothing undo could bring back.
std::string keepReceiptCopy(const std::string& id, const Batch& batch) {
    const std::string folder = batch.receiptsKept;
    const std::string to = q(folder) + "/\"$name\"";
    return noLinkOnTheWay(batch.home, std::string(platform::path::parent(folder)), false) + " && { { " +
           isRealFolder(folder) + "; } || { " + isFree(folder) + " && mkdir " + q(folder) + " && " +
           handOver(folder, batch.ids) + "; }; } && " + noLinkOnTheWay(batch.home, folder, false) + " && " +
           eachReceiptFile(Receipts::receiptsFolder(), id,
                           "[ ! -e " + to + " ] && [ ! -L " + to + " ] && cp -p \"$f\" " + to) +
           " && [ $n -gt 0 ] && " + handOver(folder, batch.ids);
}

// Judged again when the script runs, after every move: a receipt goes only once all its bundles
// are really gone, whatever the earlier lines achieved (KO). Its files are copied first, for undo;
// a receipt that could not be copied is not forgotten (KEPT).
std::string receiptLine(const FileOp& op, std::size_t i, const FileSteps& steps, const Batch& batch) {
    std::string gone = "true";
    for (const std::string& location : steps.receiptBundles(op.receipt())) gone += " && " + isFree(location);
    const std::string n = std::to_string(i);
    const std::string forget = q(platform::systemPath(Receipts::pkgutil)) + " --forget " + q(op.receipt());
    return "if ( " + gone + " ) >/dev/null 2>&1; then if ( " + keepReceiptCopy(op.receipt(), batch) +
           " ) >/dev/null 2>&1; then if ( " + forget + " ) >/dev/null 2>&1; then echo OK:" + n +
           "; else echo KO:" + n + "; fi; else echo KEPT:" + n + "; fi; else echo KO:" + n + "; fi";
}

// The kept files go back as root's, as the system keeps them; a receipt of that id the system knows
// again by now is never replaced (KEPT).
std::string restoreReceiptLine(const FileOp& op, std::size_t i) {
    const std::string receipts = Receipts::receiptsFolder();
    const std::string to = q(receipts) + "/\"$name\"";
    const std::string known = eachReceiptFile(receipts, op.receipt(), "exit 2");
    const std::string command =
        known + " && " + noLinkOnTheWay(platform::systemPath("/"), receipts, false) + " && " +
        eachReceiptFile(
            op.to(), op.receipt(),
            "[ ! -e " + to + " ] && [ ! -L " + to + " ] && mv \"$f\" " + to + " && chown 0:0 " + to) +
        " && [ $n -gt 0 ]";
    const std::string n = std::to_string(i);
    return "( " + command + " ) >/dev/null 2>&1; s=$?; if [ $s -eq 0 ]; then echo OK:" + n +
           "; elif [ $s -eq 2 ]; then echo KEPT:" + n + "; else echo KO:" + n + "; fi";
}

Batch batchOf(const FileSteps& steps) {
    Batch batch;
    batch.ids = std::to_string(getuid()) + ":" + std::to_string(getgid());
    batch.trashFolder = platform::trash::itemsFolder();
    batch.home = Paths::home();
    batch.fallbackFolder = batch.home + "/" + fallbackFolderName();
    batch.when = steps.now();
    batch.stamp = timeStamp(batch.when);
    // A folder of its own for each batch: a name another batch took in the same second is passed.
    const std::string kept = keptReceiptsFolder();
    batch.receiptsKept = kept + "/" + batch.stamp;
    for (int n = 2; n < 100 && steps.exists(batch.receiptsKept); ++n)
        batch.receiptsKept = kept + "/" + batch.stamp + "-" + std::to_string(n);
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
                receiptLines.push_back(receiptLine(op, i, steps, batch));
                break;
            case Kind::restoreReceipt:
                lines.push_back(restoreReceiptLine(op, i));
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

std::string fallbackNote() {
    const std::string folder = fallbackFolderName();
    return tr("Alcuni elementi non potevano entrare nel Cestino e sono stati spostati nella cartella «" +
                  folder + "» nella tua cartella Inizio: svuotala quando sei sicuro.",
              "Some items could not go to the Trash and were moved to the «" + folder +
                  "» folder in your home folder: empty it when you are sure.",
              "Einige Objekte konnten nicht in den Papierkorb und wurden in den Ordner «" + folder +
                  "» in deinem Benutzerordner verschoben: Leere ihn, wenn du sicher bist.");
}

// What the log keeps of an administrator run: its exit status and each operation's marker. Never a
// path or anything else the script printed, so a marker word the script cannot print is "other".
void logPrivilegedRun(const std::vector<FileOp>& ops, const ProcessResult& result) {
    std::string line = "administrator run of " + std::to_string(ops.size()) + " operation(s): exit status " +
                       std::to_string(result.status);
    if (Privileged::wasCancelled(result)) line += ", authorisation cancelled";
    bool whole = result.status == 0;
    if (!Privileged::wasCancelled(result)) {
        const std::map<std::size_t, std::string> markers = parseMarkers(result.out);
        line += "; markers:";
        for (std::size_t i = 0; i < ops.size(); ++i) {
            if (ops[i].kind == Kind::restartAURegistrar) continue;
            const auto marker = markers.find(i);
            std::string word = marker == markers.end() ? "none" : marker->second;
            if (word != "OK" && word != "ALT" && word != "PART" && word != "PARTALT" && word != "KO" &&
                word != "KEPT" && word != "none")
                word = "other";
            whole = whole && word != "KO" && word != "KEPT" && word != "none" && word != "other";
            line += " " + std::to_string(i) + "=" + word;
        }
    }
    if (whole)
        platform::log::info(platform::log::Area::fileops, line);
    else
        platform::log::warning(platform::log::Area::fileops, line);
}

// `indices` runs beside `ops`: each one's place in the batch.
void runPrivileged(const std::vector<FileOp>& ops, const std::vector<std::size_t>& indices,
                   const FileSteps& steps, OpReport& report, Ledger& ledger) {
    const Batch batch = batchOf(steps);
    const std::string script = scriptOf(ops, batch, steps);
    if (script.empty()) return;
    // The user's own Trash is made as the user, as the Trash itself would: root never creates
    // anything in the home but the fallback folder, and that only when it is needed.
    if (std::any_of(ops.begin(), ops.end(), [](const FileOp& op) { return op.kind == Kind::trash; })) {
        const std::optional<std::string> record = platform::trash::recordOf(batch.trashFolder + "/x");
        const bool made = steps.createDirectory(batch.trashFolder).ok();
        const std::optional<platform::fs::ItemIdentity> trash = steps.identify(batch.trashFolder);
        if (made && record && trash && trash->type == platform::fs::ItemIdentity::Type::folder)
            steps.createDirectory(std::string(platform::path::parent(*record)));
    }
    // The same for the folder the batch keeps forgotten receipts in: only the batch's own folder is
    // made by the script.
    if (std::any_of(ops.begin(), ops.end(), [](const FileOp& op) { return op.kind == Kind::forgetReceipt; }))
        steps.createDirectory(std::string(platform::path::parent(batch.receiptsKept)));

    // Where each item goes in the Trash is journaled before the script starts: what the script moves
    // from another volume has a new identity, and an item of a run that dies before it answers is
    // found by that name.
    // So is the folder a receipt's files are kept in: a run that dies after it forgot the receipt
    // still leaves undo the way back.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == Kind::forgetReceipt) {
            ledger[indices[i]].wentTo = batch.receiptsKept;
            ledger.write(indices[i]);
            continue;
        }
        if (ops[i].kind != Kind::trash) continue;
        ledger[indices[i]].wentTo = batch.trashFolder + "/" + stampedName(ops[i].path, batch.stamp, i);
        ledger[indices[i]].identity.reset();
        ledger.write(indices[i]);
    }
    const ProcessResult result = steps.runPrivileged(script);
    logPrivilegedRun(ops, result);

    // A dismissed dialog ran nothing. Otherwise every marker the script printed holds, also when it
    // stopped half-way: what it said it did, it did.
    const bool cancelled = Privileged::wasCancelled(result);
    const std::map<std::size_t, std::string> markers =
        cancelled ? std::map<std::size_t, std::string>() : parseMarkers(result.out);
    const std::string trimmedErr(platform::text::trimmed(result.err, " \t\n\r\v\f"));
    bool usedFallback = false;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const FileOp& op = ops[i];
        if (op.kind == Kind::restartAURegistrar) continue;
        if (cancelled) {
            report.failed.emplace_back(op.label(), tr(phrase::authorisationCancelled));
            ledger.settle(indices[i], JournalEntry::Result::failed);
            continue;
        }
        const auto marker = markers.find(i);
        if (marker == markers.end()) {
            // It may have happened: the history keeps it pending, and undo looks for the item.
            report.failed.emplace_back(op.label(), unansweredReason(result.status == 0 ? "" : trimmedErr));
            continue;
        }
        const std::string& word = marker->second;
        if (word == "KEPT" && op.kind == Kind::forgetReceipt) {
            report.notes.push_back(uncopiedReceiptNote(op.receipt()));
            ledger.settle(indices[i], JournalEntry::Result::kept);
            continue;
        }
        if (word == "KEPT" && op.kind == Kind::restoreReceipt) {
            report.failed.emplace_back(op.label(), receiptBackAlreadyReason(op.receipt()));
            ledger.settle(indices[i], JournalEntry::Result::failed);
            continue;
        }
        const bool done = word == "OK" || word == "ALT" || word == "PART" || word == "PARTALT";
        if (!done && word != "KO") {
            report.failed.emplace_back(op.label(), unansweredReason({}));
            continue;
        }
        if (!done) {
            report.failed.emplace_back(
                op.label(), tr("Non è stato possibile completare l'operazione nemmeno come amministratore.",
                               "The operation could not be completed, even as administrator.",
                               "Der Vorgang ließ sich auch als Administrator nicht abschließen."));
            ledger.settle(indices[i], JournalEntry::Result::failed);
            continue;
        }
        const bool inFallback = word == "ALT" || word == "PARTALT";
        std::string wentTo;
        if (op.isMove()) wentTo = op.to();
        if (op.kind == Kind::forgetReceipt) wentTo = batch.receiptsKept;
        if (op.kind == Kind::trash)
            wentTo = (inFallback ? batch.fallbackFolder : batch.trashFolder) + "/" +
                     stampedName(op.path, batch.stamp, i);
        if (op.kind == Kind::restore) steps.dropTrashRecord(op.from());
        ledger.settle(indices[i], JournalEntry::Result::succeeded, wentTo);
        if (inFallback) {
            report.succeeded.push_back(op.label() + " (in «" + fallbackFolderName() + "»)");
            usedFallback = true;
        } else {
            report.succeeded.push_back(op.label());
        }
        if (word == "PART" || word == "PARTALT") report.notes.push_back(remainsNote(op.path, wentTo));
    }
    if (usedFallback) report.notes.push_back(fallbackNote());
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

std::string keptReceiptsFolder() {
    return std::string(platform::path::parent(Journal::defaultFile())) + "/Forgotten receipts";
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
    for (std::string_view line : platform::text::lines(out)) {
        std::vector<std::string_view> pieces;
        std::size_t start = 0;
        line = platform::text::trimmed(line, " \t");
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

OpReport perform(const std::vector<FileOp>& ops, const FileSteps& steps) {
    return performRecorded(ops, steps).report;
}

std::vector<std::optional<std::string>> keptReceiptNotes(const std::vector<FileOp>& ops,
                                                         const FileSteps& givenSteps) {
    const FileSteps steps = complete(givenSteps);
    std::vector<std::string> trashed;
    for (const FileOp& op : ops)
        if (op.kind == Kind::trash) trashed.push_back(platform::path::standardized(op.path));
    std::vector<std::optional<std::string>> notes(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != Kind::forgetReceipt) continue;
        const Receipts::ForgetVerdict verdict = steps.safeToForget(ops[i].receipt(), trashed);
        if (verdict != Receipts::ForgetVerdict::safe) notes[i] = keptReceiptNote(ops[i].receipt(), verdict);
    }
    return notes;
}

namespace {

// One batch on its way through the passes: what each pass reads, and the report, the history and
// the administrator's share that they fill in.
class Passes {
public:
    Passes(const std::vector<FileOp>& given, const FileSteps& steps, OpReport& report, Ledger& ledger)
        : given_(given), steps_(steps), report_(report), ledger_(ledger) {}

    // A receipt that other plug-ins still need is kept with a note. The rest go on.
    std::vector<std::size_t> keepNeededReceipts() {
        const std::vector<std::optional<std::string>> notes = keptReceiptNotes(given_, steps_);
        std::vector<std::size_t> rest;
        for (std::size_t n = 0; n < given_.size(); ++n) {
            if (notes[n]) {
                report_.notes.push_back(*notes[n]);
                ledger_.settle(n, JournalEntry::Result::kept);
            } else {
                rest.push_back(n);
            }
        }
        return rest;
    }

    // Everything the user may do is done as the user; what is left goes to the administrator.
    void asUser(const std::vector<std::size_t>& ops) {
        for (std::size_t n : ops) {
            switch (given_[n].kind) {
                case Kind::move:
                case Kind::restore:
                    moveAsUser(n);
                    break;
                case Kind::trash:
                    trashAsUser(n);
                    break;
                case Kind::releaseQuarantine:
                    releaseAsUser(n);
                    break;
                case Kind::restoreQuarantine:
                    restoreMarksAsUser(n);
                    break;
                case Kind::forgetReceipt:
                case Kind::restoreReceipt:
                    toAdministrator(given_[n], n);
                    break;
                case Kind::restartAURegistrar:
                    break;
            }
        }
    }

    // The last look before the password: an item swapped while the user passed is not taken.
    void asAdministrator() {
        if (privileged_.empty()) return;
        std::vector<FileOp> scripted;
        std::vector<std::size_t> scriptedIndices;
        for (std::size_t k = 0; k < privileged_.size(); ++k) {
            const FileOp& op = privileged_[k];
            if ((op.isMove() || op.kind == Kind::trash) && !stillTheSame(op, steps_)) {
                fail(privilegedIndices_[k], changedReason());
                continue;
            }
            scripted.push_back(op);
            scriptedIndices.push_back(privilegedIndices_[k]);
        }
        runPrivileged(scripted, scriptedIndices, steps_, report_, ledger_);
    }

    // Whatever the script said, the history keeps exactly the values that are gone now, so that
    // undo puts back no more and no less; a release that left marks behind did not succeed.
    void recordReleasedMarks() {
        for (std::size_t n : privilegedIndices_) {
            JournalEntry& record = ledger_[n];
            if (record.op.kind != Kind::releaseQuarantine) continue;
            const std::vector<SavedAttribute> still =
                steps_.marked(record.op.path, platform::xattr::kQuarantine);
            std::erase_if(record.attributes, [&](const SavedAttribute& a) {
                return std::any_of(still.begin(), still.end(),
                                   [&](const SavedAttribute& s) { return s.path == a.path; });
            });
            ledger_.write(n);
        }
    }

    // Once for the batch, when anything in it touched an Audio Unit; reported when it was asked for.
    void restartRegistrar(const std::vector<std::size_t>& ops) {
        if (std::none_of(ops.begin(), ops.end(), [&](std::size_t n) { return given_[n].touchesAU(); }))
            return;
        steps_.restartRegistrar();
        bool planned = false;
        for (std::size_t n : ops)
            if (given_[n].kind == Kind::restartAURegistrar) {
                planned = true;
                ledger_.settle(n, JournalEntry::Result::succeeded);
            }
        if (planned) report_.succeeded.push_back(FileOp::restartAURegistrar().label());
    }

    void noteUnwrittenHistory() {
        if (ledger_.failure())
            report_.notes.push_back(
                withReason(tr(phrase::historyNotWrittenInFull), failureText(*ledger_.failure())));
    }

private:
    void moveAsUser(std::size_t n) {
        const FileOp& op = given_[n];
        if (!stillTheSame(op, steps_)) return fail(n, changedReason());
        if (steps_.exists(op.to()))
            // Someone else's item: an administrator must not be asked to move over it either.
            return fail(n, tr("Esiste già un elemento in " + op.to(), "An item already exists at " + op.to(),
                              "An " + op.to() + " existiert bereits ein Objekt"));
        // The user could move it but not give it back to its owner.
        if (op.owner && op.owner->user != getuid()) return toAdministrator(op, n);
        const std::string parent(platform::path::parent(op.to()));
        // A link on the way (see linkFreeFrom) would take the item somewhere the user never chose:
        // looked at before anything is made in it and again once the folder is there. A folder
        // missing even then fails the move itself.
        const std::string within = linkFreeFrom(op.from(), op.to());
        // Above an active folder links are let through, a file on the way is not.
        if (std::optional<std::string> file = fileOnTheWay(sharedFolder(op.from(), op.to()), parent))
            return fail(n, folderIsAFileText(*file, op.kind == Kind::restore));
        if (Outcome<void> way = steps_.throughRealFolders(within, parent, true); !way)
            return moveNotForTheUser(n, way.failure());
        if (Outcome<void> made = steps_.createDirectory(parent); !made)
            return moveNotForTheUser(n, made.failure());
        if (Outcome<void> way = steps_.throughRealFolders(within, parent, true); !way)
            return moveNotForTheUser(n, way.failure());
        const Outcome<void> done = [&] {
            const platform::fs::WholeCopyNotice notice = noticeFor(n);
            return steps_.move(op.from(), op.to());
        }();
        if (!moved(n, done, op.to())) return moveNotForTheUser(n, done.failure());
        report_.succeeded.push_back(op.label());
        if (op.kind == Kind::restore) steps_.dropTrashRecord(op.from());
        ledger_.settle(n, JournalEntry::Result::succeeded, op.to());
    }

    void trashAsUser(std::size_t n) {
        const FileOp& op = given_[n];
        if (!stillTheSame(op, steps_)) return fail(n, changedReason());
        Outcome<std::string> trashedTo = [&] {
            const platform::fs::WholeCopyNotice notice = noticeFor(n);
            return steps_.moveToTrash(op.path);
        }();
        std::string wentTo = trashedTo ? *trashedTo : trashedTo.failure().subject;
        if (trashedTo || moved(n, Outcome<void>(trashedTo.failure()), wentTo)) {
            report_.succeeded.push_back(op.label());
            ledger_.settle(n, JournalEntry::Result::succeeded, std::move(wentTo));
            return;
        }
        if (!administratorCanFix(trashedTo.failure())) return fail(n, failureText(trashedTo.failure()));
        // What an administrator hands to the user gets its owner back on undo, also when this
        // process dies while the script runs: the owner is journaled before the script starts.
        ledger_[n].owner = steps_.ownerOf(op.path);
        ledger_.write(n);
        toAdministrator(op, n);
    }

    // The first piece from below `within` down to `folder` that is a file, following links.
    std::optional<std::string> fileOnTheWay(const std::string& within, const std::string& folder) const {
        const std::string base = platform::path::standardized(within);
        const std::string target = platform::path::standardized(folder);
        if (!platform::path::isSameOrInside(target, base) || target == base) return std::nullopt;
        std::size_t at = base == "/" ? 0 : base.size();
        while (at < target.size()) {
            const std::size_t next = target.find('/', at + 1);
            const std::string piece = target.substr(0, next == std::string::npos ? target.size() : next);
            if (!platform::fs::isDirectory(piece).value_or(false)) {
                const std::optional<platform::fs::ItemIdentity> there = steps_.identify(piece);
                return there && there->type == platform::fs::ItemIdentity::Type::file
                           ? std::optional<std::string>(piece)
                           : std::nullopt;
            }
            at = next == std::string::npos ? target.size() : next;
        }
        return std::nullopt;
    }

    // A folder on the way that is a file stops an administrator too: mkdir -p fails on it the same.
    void moveNotForTheUser(std::size_t n, const Failure& failure) {
        const FileOp& op = given_[n];
        if (failure.kind == FailureKind::notAFolder) {
            if (failure.code == ELOOP) return fail(n, folderIsALinkText(failure.subject));
            const std::optional<platform::fs::ItemIdentity> there = steps_.identify(failure.subject);
            if (there && there->type == platform::fs::ItemIdentity::Type::file)
                return fail(n, folderIsAFileText(failure.subject, op.kind == Kind::restore));
            return fail(n, failureText(failure));
        }
        if (!administratorCanFix(failure)) return fail(n, failureText(failure));
        toAdministrator(op, n);
    }

    // Every item is tried; the marks that stay go to the administrator, who takes off exactly
    // those: a mark the user could not read could never be put back.
    void releaseAsUser(std::size_t n) {
        const FileOp& op = given_[n];
        JournalEntry& record = ledger_[n];
        record.attributes = steps_.marked(op.path, platform::xattr::kQuarantine);
        FileOp scripted = op;
        for (const SavedAttribute& a : record.attributes)
            if (!steps_.unmark(a.path, platform::xattr::kQuarantine)) scripted.attributes.push_back(a);
        if (scripted.attributes.empty()) {
            report_.succeeded.push_back(op.label());
            ledger_.settle(n, JournalEntry::Result::succeeded);
            return;
        }
        ledger_.write(n);  // what came off so far, before the administrator takes the rest
        toAdministrator(std::move(scripted), n);
    }

    void restoreMarksAsUser(std::size_t n) {
        const FileOp& op = given_[n];
        bool all = true;
        for (const SavedAttribute& a : op.attributes)
            all = steps_.mark(a.path, platform::xattr::kQuarantine, a.value).ok() && all;
        if (!all) return toAdministrator(op, n);
        report_.succeeded.push_back(op.label());
        ledger_.settle(n, JournalEntry::Result::succeeded);
    }

    platform::fs::WholeCopyNotice noticeFor(std::size_t n) {
        return platform::fs::WholeCopyNotice(
            [this, n](const std::string& copy) { ledger_.noteWholeCopy(n, copy); });
    }

    void toAdministrator(FileOp op, std::size_t n) {
        privileged_.push_back(std::move(op));
        privilegedIndices_.push_back(n);
    }

    void fail(std::size_t n, std::string reason) {
        report_.failed.emplace_back(given_[n].label(), std::move(reason));
        ledger_.settle(n, JournalEntry::Result::failed);
    }

    // A move that ended with the item whole at its destination counts, also when part of the
    // original stayed behind.
    bool moved(std::size_t n, const Outcome<void>& done, const std::string& to) {
        if (done) return true;
        if (done.failure().kind != FailureKind::originalRemains) return false;
        report_.notes.push_back(remainsNote(given_[n].path, to));
        return true;
    }

    const std::vector<FileOp>& given_;
    const FileSteps& steps_;
    OpReport& report_;
    Ledger& ledger_;
    // What is left to the administrator, and beside it each one's place in the batch.
    std::vector<FileOp> privileged_;
    std::vector<std::size_t> privilegedIndices_;
};

// What the history is told before anything moves: every op pending, with the identity of each item
// a move or a trash takes.
std::vector<JournalEntry> intentsOf(const std::vector<FileOp>& ops, const FileSteps& steps) {
    std::vector<JournalEntry> intents;
    for (const FileOp& op : ops) {
        JournalEntry intent{op, JournalEntry::Result::pending, {}};
        if (op.isMove() || op.kind == Kind::trash) intent.before = steps.identify(op.path);
        intents.push_back(std::move(intent));
    }
    return intents;
}

void failUnjournaled(BatchOutcome& outcome, const Failure& failure) {
    const std::string reason = unjournaledReason(failure);
    for (JournalEntry& e : outcome.entries) {
        e.result = JournalEntry::Result::failed;
        if (e.op.kind != Kind::restartAURegistrar) outcome.report.failed.emplace_back(e.op.label(), reason);
    }
}

}  // namespace

BatchOutcome performRecorded(const std::vector<FileOp>& given, const FileSteps& givenSteps,
                             const JournalSink& sink) {
    const FileSteps steps = complete(givenSteps);
    BatchOutcome outcome;
    outcome.entries = intentsOf(given, steps);
    Ledger ledger(outcome.entries, sink, steps);
    // Nothing moves that the history could not tell about afterwards.
    if (Outcome<void> begun = ledger.begin(); !begun) {
        failUnjournaled(outcome, begun.failure());
        return outcome;
    }
    Passes passes(given, steps, outcome.report, ledger);
    const std::vector<std::size_t> going = passes.keepNeededReceipts();
    passes.asUser(going);
    passes.asAdministrator();
    passes.recordReleasedMarks();
    passes.restartRegistrar(going);
    passes.noteUnwrittenHistory();
    return outcome;
}

}  // namespace sorvana::FileActions
