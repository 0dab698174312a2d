#pragma once
// Paths in the window: written as the Mac shows them (platform::shownPath) and, where they do not
// fit, cut at the front, so the end that tells two places apart stays in sight. The tooltip and
// every action keep the physical path.
#include <QFontMetrics>
#include <QString>
#include <string_view>

namespace sorvana::ui {

QString shownPath(std::string_view physical);

// `lead` ("Presets · ") kept whole while it fits, then as much of the end of `path` as fits in
// `width` pixels; when not even the lead fits, the whole line cut at its end.
QString fittedPath(const QString& lead, const QString& path, const QFontMetrics& metrics, int width);

}  // namespace sorvana::ui
