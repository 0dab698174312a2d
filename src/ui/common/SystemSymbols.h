#pragma once
// The Mac's own symbol set, where there is one: a plain header over a small Objective-C++ file that
// only the Apple build lists. Elsewhere every answer is a null image.
#include <QImage>
#include <string>

namespace sorvana::ui {

// The system symbol `name` drawn in black on transparent, fitted into a square of `pixels`; a null
// image when the platform has no such symbol.
QImage systemSymbolImage(const std::string& name, int pixels);

}  // namespace sorvana::ui
