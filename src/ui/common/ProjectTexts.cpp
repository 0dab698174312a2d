/*
 * Words the state of a project scan, while it runs and once it has ended. Both texts put their
 * counts through groupedNumber, so digits are grouped in the language of the sentence.
 */
#include "ui/common/ProjectTexts.h"

#include <QLocale>

#include "l10n/L10n.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

std::string groupedNumber(long long n) {
    return utf8(QLocale(qs(L10n::current())).toString(static_cast<qlonglong>(n)));
}

// A total of 0 means no count is shown, whatever `done` holds.
std::string readingProjectsText(std::size_t done, std::size_t total) {
    const std::string reading = tr("Lettura dei progetti…", "Reading projects…", "Projekte werden gelesen…");
    if (total == 0) return reading;
    return reading + " " +
           fill(tr("{1} di {2}", "{1} of {2}", "{1} von {2}"),
                {groupedNumber(static_cast<long long>(done)), groupedNumber(static_cast<long long>(total))});
}

std::string projectScanSummary(const ProjectUsage& usage) {
    if (usage.projects.empty())
        return tr("Nelle cartelle dei progetti non c'è nessun progetto.",
                  "No project found in the project folders.",
                  "In den Projektordnern wurde kein Projekt gefunden.");
    // Unreadable projects are part of usage.projects, so they are taken off to get those read: 120
    // projects with 1 unreadable give "119 projects read, 1 could not be read." The counts are
    // made signed before the subtraction.
    const auto unreadable = static_cast<long long>(usage.unreadable);
    const auto read = static_cast<long long>(usage.projects.size()) - unreadable;
    // The form by the count, the digits grouped by the locale.
    const std::string readText = fill(
        trPlural(read, {"{1} progetto letto", "{1} progetti letti"},
                 {"{1} project read", "{1} projects read"}, {"{1} Projekt gelesen", "{1} Projekte gelesen"}),
        {groupedNumber(read)});
    if (unreadable == 0) return readText + ".";
    const std::string unreadableText =
        fill(trPlural(unreadable, {"{1} non si è potuto leggere", "{1} non si sono potuti leggere"},
                      {"{1} could not be read", "{1} could not be read"},
                      {"{1} konnte nicht gelesen werden", "{1} konnten nicht gelesen werden"}),
             {groupedNumber(unreadable)});
    return readText + ", " + unreadableText + ".";
}

}  // namespace sorvana::ui
