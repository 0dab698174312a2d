#pragma once
// Small controls drawn in the Mac's manner, for delegates and widgets alike: the check box, a frame
// of the spinning progress indicator, and the borderless "Show in Finder" magnifier.
#include <QPalette>
#include <QRectF>
#include <QSize>
#include <QToolButton>

class QPainter;

namespace sorvana::ui {

inline constexpr qreal kCheckBoxSize = 14;
// A rounded square, filled with the accent colour and a white tick when on; `onAccent` draws it on
// a highlighted row.
void paintCheckBox(QPainter& painter, const QRectF& box, bool on, const QPalette& palette,
                   bool onAccent = false);

inline constexpr int kSpinnerSpokes = 12;
// Twelve spokes around `center`, the one at `step` the darkest.
void paintSpinner(QPainter& painter, QPointF center, qreal pixels, int step, const QColor& color);
// The spoke that leads now, so that drawings made at different times turn together.
int spinnerStep();

QSize revealButtonSize();
void paintRevealButton(QPainter& painter, const QRect& box, const QPalette& palette);
QString revealHelp();  // "Show in Finder", in the current language

// A borderless magnifier that asks for a file to be shown in the file manager.
class RevealButton : public QToolButton {
    Q_OBJECT
public:
    explicit RevealButton(QWidget* parent = nullptr);
};

}  // namespace sorvana::ui
