#include "ui/common/ShownPath.h"

#include <algorithm>

#include "platform/SystemRoot.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

QString shownPath(std::string_view physical) {
    return qs(platform::shownPath(physical));
}

QString fittedPath(const QString& lead, const QString& path, const QFontMetrics& metrics, int width) {
    const QString whole = lead + path;
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    const int leadWidth = metrics.horizontalAdvance(lead);
    // Less than a few letters of the path says nothing: then the line is cut like any text.
    if (leadWidth + metrics.horizontalAdvance(QStringLiteral("…/abc")) > width)
        return metrics.elidedText(whole, Qt::ElideRight, std::max(0, width));
    return lead + metrics.elidedText(path, Qt::ElideLeft, width - leadWidth);
}

}  // namespace sorvana::ui
