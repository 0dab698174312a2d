#pragma once
// What the window shows of an action's report. A disable, an enable, a release or an undo that
// went through without a word to add is told in a banner that fades, with Undo; failures, notes,
// trashes and reports that are no batch's open the sheet: the heading, then every success, failure
// and note in order (equal lines all shown), and the note on rescanning when an open DAW loads
// a plug-in that changed.
#include <string>
#include <vector>

#include "fileops/FileOp.h"

namespace sorvana::ui {

struct ReportLine {
    enum class Kind { succeeded, failed, note };
    Kind kind;
    std::string text;
    std::string reason;  // failures only
    std::string symbol;
};

struct ReportContent {
    std::string heading;
    std::string headingSymbol;
    std::string headingColor;  // a named colour
    std::vector<ReportLine> lines;
    std::string footnote;  // empty: none
    std::string button;
};

// In the current language; `runningDAWs` are the music applications open now.
ReportContent reportContent(const OpReport& report, const std::vector<std::string>& runningDAWs = {});

enum class ReportShow { banner, sheet };
ReportShow reportShowsAs(const OpReport& report);

// The banner's sentence: "Disabled: Glass Keys", "Enabled: Glass Keys and Sky Verb".
std::string bannerText(const OpReport& report);
// Whether the banner offers Undo: not for a report that itself put something back.
bool bannerOffersUndo(const OpReport& report);
std::string undoButtonText();

// Restarting or rescanning, for the DAWs open now, when the report changed a plug-in bundle;
// empty otherwise.
std::string dawRescanNote(const OpReport& report, const std::vector<std::string>& runningDAWs);

// The banner after an export: where the file went, and its button.
std::string exportedText(const std::string& file);

}  // namespace sorvana::ui
