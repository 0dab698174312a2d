#pragma once
// The look of a Mac window where the Mac's own style is not at hand: Fusion with the Mac's light
// palette, its check boxes, chevron sort arrows (up for ascending), thin scroll bars, a visible
// split handle, standard room between a button's icon and its title, and a focus ring that follows
// the keyboard focus. On a Mac the native style stays.
#include <QPalette>
#include <QProxyStyle>

class QApplication;

namespace sorvana::ui {

// The Mac's light appearance as a palette: window grey, white content, the accent blue.
QPalette macLikePalette();

class MacLikeStyle : public QProxyStyle {
    Q_OBJECT
public:
    MacLikeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The room between a button's icon and its title, as the Mac leaves it.
inline constexpr int kIconTitleGap = 6;

// Puts the style and its palette on the application (not on a Mac), and a focus ring that follows
// the keyboard focus on every platform but the Mac, which draws its own.
void useMacLikeStyle(QApplication& app);

}  // namespace sorvana::ui
