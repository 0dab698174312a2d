/*
 * Decides how a finished action's report is told and composes its texts in the current language.
 * The choice between banner and sheet and the banner's wording rest on the same four tests over
 * the planned operations, so a plan that none of them covers as a whole goes to the sheet. The
 * sheet's content is built as plain values, with symbols and colours given by name. No state is
 * kept between calls.
 */
#include "ui/window/ReportContent.h"

#include <algorithm>

#include "fileops/Undo.h"
#include "l10n/L10n.h"
#include "platform/PathText.h"

namespace sorvana::ui {

namespace {

using Kind = FileOp::Kind;

// A disable is known only by where the item goes: the marker may stand anywhere in the destination
// path, and the match is case-sensitive.
bool disables(const FileOp& op) {
    return op.kind == Kind::move && (op.destination.find("Disabled") != std::string::npos ||
                                     op.destination.find("(Unused)") != std::string::npos);
}

// Any move that is not a disable counts as an enable, so no operation can pass both tests.
bool enables(const FileOp& op) {
    return op.kind == Kind::move && !disables(op);
}

bool releases(const FileOp& op) {
    return op.kind == Kind::releaseQuarantine;
}

bool putsBack(const FileOp& op) {
    return op.kind == Kind::restore || op.kind == Kind::restoreQuarantine || op.kind == Kind::restoreReceipt;
}

// std::all_of holds for an empty range, so without the check on emptiness a report that planned
// nothing would pass all four tests at once.
template <class Test>
bool all(const OpReport& report, Test test) {
    return !report.planned.empty() && std::all_of(report.planned.begin(), report.planned.end(), test);
}

// The plug-ins by name, or the items when no plug-in is among them: "Glass Keys and 3 more".
std::string subjectOf(const OpReport& report) {
    std::vector<std::string> names = Undo::pluginNames(report.planned);
    // A restore is named by its destination, the place the item returns to; other kinds are named
    // by the path they act on.
    if (names.empty())
        for (const FileOp& op : report.planned)
            names.emplace_back(
                platform::path::lastComponent(op.kind == Kind::restore ? op.destination : op.path));
    // Up to three names are written out. With four, the first is kept and size() - 1 gives "and 3
    // more".
    if (names.size() <= 3) return joinList(names);
    return fill(
        trPlural(static_cast<long long>(names.size() - 1), {"{1} e un altro", "{1} e altri {n}"},
                 {"{1} and 1 more", "{1} and {n} more"}, {"{1} und 1 weiteres", "{1} und {n} weitere"}),
        {names.front()});
}

}  // namespace

ReportShow reportShowsAs(const OpReport& report) {
    // These come first because a banner has no room for a reason or a note: one failure is enough
    // for the sheet, even when the plan is all of one kind.
    if (!report.failed.empty() || !report.notes.empty() || report.planned.empty()) return ReportShow::sheet;
    // A test added here needs its own sentence in bannerText, which would otherwise say only
    // "Done".
    if (all(report, disables) || all(report, enables) || all(report, releases) || all(report, putsBack))
        return ReportShow::banner;
    return ReportShow::sheet;
}

std::string bannerText(const OpReport& report) {
    const std::string subject = subjectOf(report);
    // The count only chooses between singular and plural. It is kept at 1 when the plan names no
    // plug-in, so trPlural is never asked for the form of zero.
    const auto n = static_cast<long long>(std::max<std::size_t>(1, Undo::pluginNames(report.planned).size()));
    if (all(report, disables))
        return fill(trPlural(n, {"Disattivato: {1}", "Disattivati: {1}"}, {"Disabled: {1}", "Disabled: {1}"},
                             {"Deaktiviert: {1}", "Deaktiviert: {1}"}),
                    {subject});
    if (all(report, enables))
        return fill(trPlural(n, {"Riattivato: {1}", "Riattivati: {1}"}, {"Enabled: {1}", "Enabled: {1}"},
                             {"Reaktiviert: {1}", "Reaktiviert: {1}"}),
                    {subject});
    if (all(report, releases))
        return fill(trPlural(n, {"Tolto dalla quarantena: {1}", "Tolti dalla quarantena: {1}"},
                             {"Released from quarantine: {1}", "Released from quarantine: {1}"},
                             {"Aus der Quarantäne genommen: {1}", "Aus der Quarantäne genommen: {1}"}),
                    {subject});
    if (all(report, putsBack))
        return fill(trPlural(n, {"Ripristinato: {1}", "Ripristinati: {1}"},
                             {"Put back: {1}", "Put back: {1}"}, {"Zurückgelegt: {1}", "Zurückgelegt: {1}"}),
                    {subject});
    // Reached by a plan of mixed kinds or one without any of the four, which reportShowsAs sends
    // to the sheet.
    return tr("Fatto", "Done", "Fertig");
}

// Undo is withheld only when the whole plan puts things back, so an undo is not itself offered for
// undoing.
bool bannerOffersUndo(const OpReport& report) {
    return !all(report, putsBack);
}

std::string undoButtonText() {
    return tr("Annulla", "Undo", "Widerrufen");
}

std::string dawRescanNote(const OpReport& report, const std::vector<std::string>& runningDAWs) {
    // With no success nothing has changed for an open application to notice. The plug-ins are
    // looked up in the plan, since the successes are only lines of text.
    if (runningDAWs.empty() || report.succeeded.empty() || Undo::pluginNames(report.planned).empty())
        return {};
    std::string note = fill(
        trPlural(
            static_cast<long long>(runningDAWs.size()),
            {"{1} è aperto e legge i plugin all'avvio: riavvialo o riesamina i plugin per vedere la "
             "modifica.",
             "{1} sono aperti e leggono i plugin all'avvio: riavviali o riesamina i plugin per vedere la "
             "modifica."},
            {"{1} is open and reads plugins at launch: restart it or rescan its plugins to see the change.",
             "{1} are open and read plugins at launch: restart them or rescan their plugins to see the "
             "change."},
            {"{1} ist geöffnet und liest Plug-ins beim Start ein: Starte es neu oder lies die Plug-ins neu "
             "ein, damit es die Änderung sieht.",
             "{1} sind geöffnet und lesen Plug-ins beim Start ein: Starte sie neu oder lies die Plug-ins "
             "neu ein, damit sie die Änderung sehen."}),
        {joinList(runningDAWs)});
    // The name must be equal to this one, not merely contain it. The hint follows the general
    // sentence, which may list other applications too.
    if (std::find(runningDAWs.begin(), runningDAWs.end(), "Ableton Live") != runningDAWs.end())
        note += " " + tr("In Ableton Live si fa da Preferenze › Plug-in › Riesamina.",
                         "In Ableton Live, use Preferences › Plug-Ins › Rescan.",
                         "In Ableton Live geht das über Einstellungen › Plug-Ins › Neu scannen.");
    return note;
}

std::string exportedText(const std::string& file) {
    return fill(tr("Inventario esportato in «{1}».", "Inventory exported to «{1}».",
                   "Inventar nach «{1}» exportiert."),
                {std::string(platform::path::lastComponent(file))});
}

ReportContent reportContent(const OpReport& report, const std::vector<std::string>& runningDAWs) {
    ReportContent c;
    // A single failure changes the heading, symbol and colour, whatever else succeeded; notes
    // alone leave the heading at "Done".
    if (!report.failed.empty()) {
        c.heading = tr("Completato con qualche errore", "Completed with some errors",
                       "Mit einigen Fehlern abgeschlossen");
        c.headingSymbol = "exclamationmark.triangle.fill";
        c.headingColor = "orange";
    } else {
        c.heading = tr("Fatto", "Done", "Fertig");
        c.headingSymbol = "checkmark.circle.fill";
        c.headingColor = "green";
    }
    for (const std::string& s : report.succeeded)
        c.lines.push_back({ReportLine::Kind::succeeded, s, {}, "checkmark"});
    for (const OpFailure& f : report.failed)
        c.lines.push_back({ReportLine::Kind::failed, f.label, f.reason, "xmark"});
    for (const std::string& n : report.notes)
        c.lines.push_back({ReportLine::Kind::note, n, {}, "info.circle"});
    c.footnote = dawRescanNote(report, runningDAWs);
    c.button = "OK";
    return c;
}

}  // namespace sorvana::ui
