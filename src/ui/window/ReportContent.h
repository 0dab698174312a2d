#pragma once
// What the report sheet shows of an action's report: the heading, then every success, failure and
// note in order (equal lines all shown), and the note about Ableton, which is always there.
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
    std::string footnote;
    std::string button;
};

ReportContent reportContent(const OpReport& report);  // in the current language

}  // namespace sorvana::ui
