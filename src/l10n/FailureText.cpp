/*
 * Turns a Failure, or a bare errno value, into text in the current language. failureText quotes
 * the subject once and picks a sentence by the failure's kind. Kinds that can carry a system error
 * go through withCause, which asks errorText for the reason and closes the sentence; the others
 * are complete sentences and leave the code out. The two folder functions build their sentences
 * from a path alone, with the same quoting. Nothing is kept between calls, so each text follows
 * the language in force when it is made.
 */
#include "l10n/FailureText.h"

#include <cerrno>

#include "l10n/L10n.h"

namespace sorvana {
namespace {

// German opens its quotes low: „X“.
std::string quoted(const std::string& subject) {
    // The result already has the current language's quotes, so callers can put it into all three
    // of their variants: under German the Italian and English ones get low quotes too, but tr
    // drops them. The joined strings are temporaries that tr sees as string_view; they live until
    // the full expression ends, and the returned string owns its text.
    return tr("\u201C" + subject + "\u201D", "\u201C" + subject + "\u201D", "\u201E" + subject + "\u201C");
}

// Appends ": reason" when the failure carries a system error.
std::string withCause(std::string sentence, int code) {
    // Zero or a negative code means there is no errno to explain: code 0 turns "Cannot write
    // “a.csv”" into "Cannot write “a.csv”.", while ENOSPC gives "Cannot write “a.csv”: the disk is
    // full."
    if (code > 0) sentence += ": " + errorText(code);
    // The full stop is added here, so sentences passed in must come without one.
    return sentence + ".";
}

}  // namespace

// Gives a fragment, not a sentence: no full stop, and no capital unless the language needs one,
// because withCause sets it between a colon and a full stop.
std::string errorText(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return tr("permesso negato", "permission denied", "Zugriff verweigert");
        case ENOENT:
            return tr("l'elemento non esiste", "no such file or folder", "Datei oder Ordner existiert nicht");
        // POSIX lets a rename onto a folder that isn't empty fail with either of these, so both
        // get the same words.
        case EEXIST:
        case ENOTEMPTY:
            return tr("esiste già un elemento con questo nome", "an item with this name already exists",
                      "ein Objekt mit diesem Namen existiert bereits");
        case ENOSPC:
            return tr("il disco è pieno", "the disk is full", "das Volume ist voll");
#ifdef EDQUOT
        // Not every errno.h defines this macro; without the guard the switch would not compile
        // there.
        case EDQUOT:
            return tr("quota del disco superata", "disk quota exceeded", "Speicherkontingent überschritten");
#endif
        case EROFS:
            return tr("il disco è di sola lettura", "the disk is read-only",
                      "das Volume ist schreibgeschützt");
        case EBUSY:
        case ETXTBSY:
            return tr("l'elemento è in uso", "the item is in use", "das Objekt wird verwendet");
        // A plain rename cannot cross file systems and fails with this code.
        case EXDEV:
            return tr("l'elemento si trova su un altro disco", "the item is on another disk",
                      "das Objekt liegt auf einem anderen Volume");
        case EIO:
            return tr("errore di lettura o scrittura del disco", "the disk could not be read or written",
                      "Ein-/Ausgabefehler des Volumes");
        case ENOTDIR:
            return tr("un elemento del percorso non è una cartella", "a part of the path is not a folder",
                      "ein Teil des Pfads ist kein Ordner");
        case EISDIR:
            return tr("l'elemento è una cartella", "the item is a folder", "das Objekt ist ein Ordner");
        case ENAMETOOLONG:
            return tr("il nome è troppo lungo", "the name is too long", "der Name ist zu lang");
        case ELOOP:
            return tr("troppi collegamenti simbolici", "too many symbolic links",
                      "zu viele symbolische Links");
        case EINVAL:
            return tr("argomento non valido", "invalid argument", "ungültiges Argument");
        // Linux gives EOPNOTSUPP the same value as ENOTSUP, so a separate case for it would be a
        // duplicate there and would not compile.
        case ENOTSUP:
            return tr("operazione non supportata", "operation not supported", "Vorgang nicht unterstützt");
        case ETIMEDOUT:
            return tr("tempo scaduto", "timed out", "Zeitüberschreitung");
        // Leaves the switch for the numbered text below: 9999 gives "system error 9999". Zero and
        // negative values would end there too, but withCause never passes them on.
        default:
            break;
    }
    // The system's own words are English whatever the language: the number is what a report keeps.
    return fill(tr("errore di sistema {1}", "system error {1}", "Systemfehler {1}"), {std::to_string(code)});
}

std::string folderIsAFileText(const std::string& folder, bool goingBack) {
    const std::string s = quoted(folder);
    // Each direction has its own whole sentences, since the wording around the folder differs by
    // language and cannot be assembled from shared pieces.
    if (goingBack)
        return tr("La cartella " + s + " in cui deve tornare ora è un file: non è stato spostato nulla.",
                  "The folder " + s + " it must go back to is now a file, so nothing was moved.",
                  "Der Ordner " + s +
                      ", in den es zurück muss, ist jetzt eine Datei, daher wurde nichts "
                      "verschoben.");
    return tr("La cartella " + s + " in cui deve andare è un file: non è stato spostato nulla.",
              "The folder " + s + " it must go to is a file, so nothing was moved.",
              "Der Ordner " + s + ", in den es soll, ist eine Datei, daher wurde nichts verschoben.");
}

std::string folderIsALinkText(const std::string& folder) {
    const std::string s = quoted(folder);
    return tr(s + " è un collegamento a un altro posto, non una cartella: non è stato spostato nulla.",
              s + " is a link to another place, not a folder, so nothing was moved.",
              s + " ist ein Link an einen anderen Ort, kein Ordner, daher wurde nichts verschoben.");
}

// The kind alone selects the sentence. The switch has no default, so a compiler that warns about
// unhandled enumerators can point to a newly added kind.
std::string failureText(const Failure& f) {
    const std::string s = quoted(f.subject);
    switch (f.kind) {
        case FailureKind::other:
            // The message goes out untouched: subject and code are not added, so it must already
            // be complete and in the right language.
            return f.message;
        case FailureKind::notFound:
            return tr(s + " non esiste.", s + " does not exist.", s + " existiert nicht.");
        case FailureKind::alreadyExists:
            return tr(s + " esiste già.", s + " already exists.", s + " existiert bereits.");
        case FailureKind::notAFolder:
            return tr(s + " esiste già e non è una cartella.", s + " already exists and is not a folder.",
                      s + " existiert bereits und ist kein Ordner.");
        case FailureKind::cannotCreateFolder:
            // These variants stop before the full stop, which withCause adds after any reason.
            // German needs its verb behind the subject, hence text on both sides of it.
            return withCause(tr("Impossibile creare la cartella " + s, "Cannot create the folder " + s,
                                "Der Ordner " + s + " konnte nicht erstellt werden"),
                             f.code);
        case FailureKind::cannotMove:
            return withCause(
                tr("Impossibile spostare " + s, "Cannot move " + s, s + " konnte nicht verschoben werden"),
                f.code);
        case FailureKind::cannotWrite:
            return withCause(
                tr("Impossibile scrivere " + s, "Cannot write " + s, s + " konnte nicht geschrieben werden"),
                f.code);
        case FailureKind::specialFile:
            return tr(s + " è un file speciale e non viene copiato.",
                      s + " is a special file and is not copied.",
                      s + " ist eine Spezialdatei und wird nicht kopiert.");
        case FailureKind::cannotTrash:
            return withCause(
                tr("Impossibile spostare " + s + " nel Cestino", "Cannot move " + s + " to the Trash",
                   s + " konnte nicht in den Papierkorb gelegt werden"),
                f.code);
        case FailureKind::trashFull:
            return tr("Il Cestino contiene troppi elementi di nome " + s + ".",
                      "The Trash holds too many items named " + s + ".",
                      "Der Papierkorb enthält zu viele Objekte namens " + s + ".");
        case FailureKind::stayedInPlace:
            return tr(s + " è ancora al suo posto.", s + " is still where it was.",
                      s + " befindet sich noch am ursprünglichen Ort.");
        case FailureKind::cannotRemoveOriginal:
            return withCause(
                tr("Impossibile spostare " + s + " perché non si può togliere dalla sua posizione",
                   "Cannot move " + s + " because it cannot be removed from where it is",
                   s + " konnte nicht verschoben werden, weil es sich nicht von seinem Ort entfernen ließ"),
                f.code);
        // The subject here is the item's new location, not the one it came from; a Failure built
        // with the original path would make this sentence false.
        case FailureKind::originalRemains:
            return tr(
                "L'elemento completo ora si trova in " + s +
                    ", ma alcune sue parti sono rimaste nella posizione originale.",
                "The whole item is now at " + s + ", but some of its parts remained in the original place.",
                "Das vollständige Objekt liegt jetzt unter " + s +
                    ", aber einige seiner Teile sind am ursprünglichen Ort geblieben.");
    }
    // Reached only when the kind matches no case above, so the caller still gets the failure's own
    // message.
    return f.message;
}

}  // namespace sorvana
