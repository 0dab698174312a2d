#include "ui/window/ReportContent.h"

#include "l10n/L10n.h"

namespace sorvana::ui {

ReportContent reportContent(const OpReport& report) {
    ReportContent c;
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
    c.footnote =
        tr("Ableton rilegge i plugin all'avvio: se era aperto, riavvialo o usa Preferenze › Plug-in › "
           "Riesamina.",
           "Ableton rescans plugins at launch: if it was open, restart it or use Preferences › Plug-Ins "
           "› Rescan.",
           "Ableton liest Plug-ins beim Start neu ein: Wenn es geöffnet war, starte es neu oder nutze "
           "Einstellungen › Plug-Ins › Neu scannen.");
    c.button = "OK";
    return c;
}

}  // namespace sorvana::ui
