#pragma once
// The Mac's named system colours and its label colours, so that the window reads the same on every
// platform: a format's "blue" is the Mac's blue, secondary text is the label colour at half strength.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <string_view>

namespace sorvana::ui {

// "blue", "orange", "teal", "gray", "purple", "green", "red", "indigo", ...; an unknown name is gray.
QColor namedColor(std::string_view name);

QColor primaryText(const QPalette& palette);
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);
QColor withAlpha(QColor color, double alpha);

// Fonts by the Mac's sizes, which are pixels of the logical screen on every platform.
QFont fontOfSize(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal);
inline constexpr int kBodySize = 13;
inline constexpr int kCalloutSize = 12;
inline constexpr int kSmallSize = 11;

}  // namespace sorvana::ui
