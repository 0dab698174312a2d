/*
 * Turns colour names into fixed colours and derives the weaker text colours from the palette's own
 * text colour by lowering its alpha, so they follow a palette change when asked for again.
 */
#include "ui/common/Palette.h"

#include <array>
#include <utility>

namespace sorvana::ui {

// The match is exact, so "Blue" falls through to the gray at the end.
QColor namedColor(std::string_view name) {
    // The Mac's light-appearance system colours.
    static const std::array<std::pair<std::string_view, QRgb>, 13> colors = {{
        {"blue", qRgb(0, 122, 255)},
        {"orange", qRgb(255, 149, 0)},
        {"teal", qRgb(48, 176, 199)},
        {"gray", qRgb(142, 142, 147)},
        {"grey", qRgb(142, 142, 147)},
        {"purple", qRgb(175, 82, 222)},
        {"green", qRgb(40, 205, 65)},
        {"red", qRgb(255, 59, 48)},
        {"indigo", qRgb(88, 86, 214)},
        {"yellow", qRgb(255, 204, 0)},
        {"pink", qRgb(255, 45, 85)},
        {"brown", qRgb(162, 132, 94)},
        {"mint", qRgb(0, 199, 190)},
    }};
    for (const auto& [n, rgb] : colors)
        if (n == name) return QColor(rgb);
    return QColor(qRgb(142, 142, 147));
}

// Scales the alpha the colour already has: 0.85 at half strength becomes 0.425.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

// Reads the Active group, so the text does not change when the window loses the focus.
QColor primaryText(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Text);
}

QColor secondaryText(const QPalette& palette) {
    return withAlpha(primaryText(palette), 0.5);
}

QColor tertiaryText(const QPalette& palette) {
    return withAlpha(primaryText(palette), 0.26);
}

QFont fontOfSize(const QFont& base, int pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace sorvana::ui
