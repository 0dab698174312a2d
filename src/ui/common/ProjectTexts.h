#pragma once
// What the window says about the project scan, wherever it says it: the progress line and the
// Settings window.
#include <cstddef>
#include <string>

#include "state/ProjectUsage.h"

namespace sorvana::ui {

// A count with the current language's digit grouping: "1,000", "1.000".
std::string groupedNumber(long long n);
// "Reading projects… 120 of 1,000"; without a total yet, "Reading projects…".
std::string readingProjectsText(std::size_t done, std::size_t total);
// "212 projects read, 3 could not be read."; "No project found in the project folders." when none.
std::string projectScanSummary(const ProjectUsage& usage);

}  // namespace sorvana::ui
