#pragma once
// The small coloured labels of the window: a format's badge (struck through and faded when every
// bundle of that format is disabled), a product's row of badges, and the capsule-shaped pill.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <string>

#include "inventory/Model.h"

class QPainter;
class QPalette;

namespace sorvana::ui {

QFont badgeFont(const QFont& base);  // 10 points, semibold
QSizeF formatBadgeSize(PluginFormat format, const QFont& base);
// Draws the badge with its top-left corner at `at`.
// On a highlighted row the badge stands on a white plate, so that its colour still reads.
void paintFormatBadge(QPainter& painter, QPointF at, PluginFormat format, bool dimmed, const QFont& base,
                      const QPalette& palette, bool onAccent = false);

inline constexpr qreal kBadgeSpacing = 3;
// One badge per format of the product, in their order, vertically centred in `box`, cut at its end.
void paintFormatBadges(QPainter& painter, const QRectF& box, const PluginProduct& product, const QFont& base,
                       const QPalette& palette, bool onAccent = false);
qreal formatBadgesWidth(const PluginProduct& product, const QFont& base);

QFont pillFont(const QFont& base);  // 10 points, medium
QSizeF pillSize(const std::string& text, const QFont& base);
void paintPill(QPainter& painter, QPointF at, const std::string& text, const QColor& color,
               const QFont& base);

}  // namespace sorvana::ui
