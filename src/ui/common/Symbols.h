#pragma once
// Icons named by the Mac's system symbol names. On a Mac they are those very symbols; elsewhere an
// icon of the same meaning from the installed icon theme, or one drawn here. Every icon is a shape
// tinted with one colour, so it follows the palette and the state of its row.
#include <QIcon>
#include <QPixmap>
#include <string>
#include <string_view>
#include <vector>

class QColor;
class QPainter;
class QRectF;

namespace sorvana::ui {

// Points the icon lookup at the icon theme the symbols come from. Call once, after the application
// object exists; an offscreen or virtual display names no theme of its own.
void setUpSymbols();

// Every symbol name the table knows.
std::vector<std::string> symbolNames();

// The symbol in `color`, `pixels` wide and high (logical), for a screen of `devicePixelRatio`. An
// unknown name gives a transparent pixmap.
QPixmap symbolPixmap(std::string_view name, int pixels, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon symbolIcon(std::string_view name, const QColor& color, int pixels = 16);
void paintSymbol(QPainter& painter, const QRectF& box, std::string_view name, const QColor& color);

}  // namespace sorvana::ui
