/*
 * Turns a symbol name into a tinted pixmap. The way leads through symbolPixmap: it looks in a
 * cache, finds the name's row in the table, has shape() produce a black silhouette from the system
 * set, the icon theme or a drawing function, then recolours it through its alpha. symbolIcon and
 * paintSymbol both go that way, so they share the cache. Since cached pixmaps stay for the life of
 * the process, setUpSymbols has to choose the theme before the first symbol is asked for.
 */
#include "ui/common/Symbols.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>
#include <cmath>
#include <functional>

#include "ui/common/SystemSymbols.h"
#include "ui/common/Text.h"

namespace sorvana::ui {

namespace {

// Shapes drawn in a 16 × 16 box, where the theme has nothing of the same meaning.
using Drawing = void (*)(QPainter&, const QColor&);

// Widths are in units of the 16-unit box, since shape() scales the painter: 1.3 becomes 2.6 device
// pixels in a 32-pixel image.
QPen line(const QColor& color, qreal width = 1.3) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The separators start at y 9, where the black keys end (2.5 + 6.5), and each runs down from the
// middle of its key: 4.6 + 2.4 / 2 = 5.8. The third key is narrower because it stops at the
// frame's right edge, 12.6 + 1.9 = 14.5.
void drawPianoKeys(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    for (qreal x : {5.8, 10.2}) p.drawLine(QPointF(x, 9), QPointF(x, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (qreal x : {4.6, 9.0}) p.drawRect(QRectF(x, 2.5, 2.4, 6.5));
    p.drawRect(QRectF(12.6, 2.5, 1.9, 6.5));
}

void drawSliders(QPainter& p, const QColor& c) {
    const qreal ys[] = {3.5, 8, 12.5};
    const qreal knobs[] = {10.5, 5, 8.5};
    // Pen and brush are set anew in each round, as the track needs the pen and the knob must have
    // none, or its outline would make it larger than its radius of 2.2.
    for (int i = 0; i < 3; ++i) {
        p.setPen(line(c));
        p.drawLine(QPointF(1.5, ys[i]), QPointF(14.5, ys[i]));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(knobs[i], ys[i]), 2.2, 2.2);
    }
}

void drawCpu(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
    p.drawRect(QRectF(6, 6, 4, 4));
    // One offset serves all four sides, giving three pins a side. They run from 1 to 3.5 and from
    // 12.5 to 15, so they meet the edges of the body, which spans 3.5 to 12.5.
    for (qreal t : {5.5, 8.0, 10.5}) {
        p.drawLine(QPointF(t, 1), QPointF(t, 3.5));
        p.drawLine(QPointF(t, 12.5), QPointF(t, 15));
        p.drawLine(QPointF(1, t), QPointF(3.5, t));
        p.drawLine(QPointF(12.5, t), QPointF(15, t));
    }
}

// A shield with an exclamation mark, outlined or filled (the mark then cut out of it).
void drawShield(QPainter& p, const QColor& c, bool filled) {
    QPainterPath shield;
    shield.moveTo(8, 1.3);
    shield.cubicTo(10.2, 2.6, 12.3, 3.1, 14, 3.1);
    shield.cubicTo(14, 9.2, 11.8, 12.6, 8, 14.7);
    shield.cubicTo(4.2, 12.6, 2, 9.2, 2, 3.1);
    shield.cubicTo(3.7, 3.1, 5.8, 2.6, 8, 1.3);
    shield.closeSubpath();
    p.setPen(line(c));
    p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
    p.drawPath(shield);
    // Clear erases whatever the mark covers, whatever its colour, leaving a hole that the later
    // tint keeps. This needs a target with an alpha channel of its own, such as the image shape()
    // makes; on an opaque surface it would not show what lies behind.
    if (filled) p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(line(c, 1.6));
    p.drawLine(QPointF(8, 4.8), QPointF(8, 8.6));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 11), 0.95, 0.95);
    // Put back for both variants, so that a caller which draws more with this painter does not go
    // on erasing.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawShieldOutline(QPainter& p, const QColor& c) {
    drawShield(p, c, false);
}
void drawShieldFilled(QPainter& p, const QColor& c) {
    drawShield(p, c, true);
}

// A signature's scrawl over its line.
void drawSignature(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    // The scrawl is an open path, which drawPath would close and fill if a brush were still set.
    p.setBrush(Qt::NoBrush);
    QPainterPath scrawl;
    scrawl.moveTo(1.5, 10);
    scrawl.cubicTo(3, 4, 5.5, 2, 5.5, 5);
    scrawl.cubicTo(5.5, 8, 3.5, 11, 5, 11);
    scrawl.cubicTo(7, 11, 8, 6.5, 9.5, 7);
    scrawl.cubicTo(10.8, 7.4, 9.8, 10.5, 11.5, 10);
    scrawl.cubicTo(12.5, 9.7, 13.5, 8.5, 14.5, 8);
    p.drawPath(scrawl);
    p.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 13.5));
}

// The number sign.
void drawNumber(QPainter& p, const QColor& c) {
    p.setPen(line(c, 1.4));
    // The uprights lean 1.5 to the left over their 12 units of height. The lower bar is moved left
    // by 0.5 to follow them, close to the 0.55 that this slope gives over the 4.4 between the
    // bars.
    p.drawLine(QPointF(6.5, 2), QPointF(5, 14));
    p.drawLine(QPointF(11, 2), QPointF(9.5, 14));
    p.drawLine(QPointF(2.5, 5.8), QPointF(14, 5.8));
    p.drawLine(QPointF(2, 10.2), QPointF(13.5, 10.2));
}

void drawBuildings(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    // The two outlines share the edge at x 9 (2 + 7) and the ground at y 14 (2.5 + 11.5 and 6.5 +
    // 7.5); move one and the other has to follow.
    p.drawRect(QRectF(2, 2.5, 7, 11.5));
    p.drawRect(QRectF(9, 6.5, 5, 7.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (qreal y : {4.5, 7.5, 10.5})
        for (qreal x : {3.8, 6.2}) p.drawRect(QRectF(x, y, 1.3, 1.3));
    for (qreal y : {8.5, 11.0}) p.drawRect(QRectF(10.8, y, 1.3, 1.3));
}

void drawLayers(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    auto layer = [&](qreal y, bool filled) {
        QPainterPath path;
        path.moveTo(8, y);
        path.lineTo(15, y + 3.2);
        path.lineTo(8, y + 6.4);
        path.lineTo(1, y + 3.2);
        path.closeSubpath();
        p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
        p.drawPath(path);
    };
    // Drawn from the bottom up: the filled top sheet comes last and hides the back corner of the
    // sheet beneath, which is what makes it look stacked. In another order that corner would be
    // drawn over it.
    layer(8.2, false);
    layer(5.2, false);
    layer(1.8, true);
}

// A crescent with two small z's: nothing uses it.
void drawMoonZzz(QPainter& p, const QColor& c) {
    QPainterPath moon;
    moon.addEllipse(QPointF(7, 9), 5.5, 5.5);
    QPainterPath bite;
    bite.addEllipse(QPointF(10.2, 6.4), 4.6, 4.6);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Subtracting the second circle as a path, instead of painting over it, leaves the bitten part
    // transparent, so the crescent works on any background.
    p.drawPath(moon.subtracted(bite));
    p.setPen(line(c, 1.1));
    p.setBrush(Qt::NoBrush);
    auto zed = [&](qreal x, qreal y, qreal s) {
        p.drawPolyline(
            QPolygonF({QPointF(x, y), QPointF(x + s, y), QPointF(x, y + s), QPointF(x + s, y + s)}));
    };
    zed(10.5, 1.5, 3.5);
    zed(13, 6.5, 2.2);
}

// A dashed square: a place where a plug-in should be.
void drawDashedSquare(QPainter& p, const QColor& c) {
    QPen pen = line(c, 1.3);
    // Dash lengths count in pen widths: 2.2 × 1.3 = 2.86 drawn and 1.6 × 1.3 = 2.08 left out. The
    // round caps add 0.65 at each end, so the visible gap is about 0.78; a wider pen or a shorter
    // gap soon closes it.
    pen.setDashPattern({2.2, 1.6});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
}

void drawDashedQuestion(QPainter& p, const QColor& c) {
    // Also leaves the painter without a brush, which the open hook below relies on to stay an
    // unfilled stroke.
    drawDashedSquare(p, c);
    p.setPen(line(c, 1.4));
    QPainterPath hook;
    hook.moveTo(5.8, 6.2);
    hook.cubicTo(5.8, 3.6, 10.2, 3.6, 10.2, 6.2);
    hook.cubicTo(10.2, 7.8, 8, 8, 8, 9.8);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 12), 0.9, 0.9);
}

void drawCheckmark(QPainter& p, const QColor& c) {
    p.setPen(line(c, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    p.drawPath(path);
}

void drawXmark(QPainter& p, const QColor& c) {
    p.setPen(line(c, 1.8));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void drawInfoCircle(QPainter& p, const QColor& c) {
    p.setPen(line(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(line(c, 1.6));
    // With its round cap of 0.8 the stem begins at 6.4, and the dot ends at 5.8, so a gap of 0.6
    // keeps them apart.
    p.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 4.8), 1, 1);
}

void drawArchiveBox(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 3.5), 1, 1);
    p.drawRoundedRect(QRectF(2.5, 6, 11, 8), 1, 1);
    p.drawLine(QPointF(6.2, 8.8), QPointF(9.8, 8.8));
}

void drawDocument(QPainter& p, const QColor& c) {
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(9.5, 1.5);
    page.lineTo(12.5, 4.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
    // The outline cuts the corner diagonally from (9.5, 1.5) to (12.5, 4.5); these two lines
    // complete the triangle of the folded flap.
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
}

// One row per symbol the window uses: the theme's icon names to try in order, else the drawing.
struct Symbol {
    // Also the name handed to the system symbol lookup, so on a Mac it has to be spelled as the
    // system spells it.
    const char* name;
    const char* themeNames;  // comma-separated, best first
    // Null where the theme is relied upon; if that has nothing either, the symbol comes out
    // transparent.
    Drawing drawing;
};

// An empty theme list skips the theme, so the drawing is used wherever the system set has no
// answer. A row may have both, as "checkmark" does: its drawing then steps in when the theme lacks
// the icon.
const Symbol kSymbols[] = {
    {"arrow.clockwise", "view-refresh-symbolic,view-refresh", nullptr},
    {"square.and.arrow.up", "document-send-symbolic,send-to-symbolic,document-send", nullptr},
    {"square.grid.2x2", "view-grid-symbolic,view-app-grid-symbolic", nullptr},
    {"pause.circle", "media-playback-pause-symbolic,media-playback-pause", nullptr},
    {"pause.circle.fill", "media-playback-pause-symbolic,media-playback-pause", nullptr},
    {"square.on.square", "edit-copy-symbolic,edit-copy", nullptr},
    {"cpu", "", &drawCpu},
    {"exclamationmark.triangle", "dialog-warning-symbolic,dialog-warning", nullptr},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic,dialog-warning", nullptr},
    {"exclamationmark.shield", "", &drawShieldOutline},
    {"exclamationmark.shield.fill", "", &drawShieldFilled},
    {"signature", "", &drawSignature},
    {"number", "", &drawNumber},
    {"leaf", "emoji-nature-symbolic", nullptr},
    {"pianokeys", "", &drawPianoKeys},
    {"slider.horizontal.3", "", &drawSliders},
    {"music.note.list", "audio-x-generic-symbolic,folder-music-symbolic", nullptr},
    {"questionmark.square.dashed", "", &drawDashedQuestion},
    {"moon.zzz", "", &drawMoonZzz},
    {"square.dashed", "", &drawDashedSquare},
    {"puzzlepiece.extension", "application-x-addon-symbolic,application-x-addon", nullptr},
    {"building.2", "", &drawBuildings},
    {"square.stack.3d.up", "", &drawLayers},
    {"lock.fill", "changes-prevent-symbolic,system-lock-screen-symbolic", nullptr},
    {"checkmark.circle.fill", "emblem-ok-symbolic,emblem-default-symbolic", nullptr},
    {"checkmark", "object-select-symbolic", &drawCheckmark},
    {"xmark", "window-close-symbolic", &drawXmark},
    {"info.circle", "", &drawInfoCircle},  // the theme's information symbol is a light bulb
    {"magnifyingglass", "edit-find-symbolic,edit-find", nullptr},
    {"trash", "user-trash-symbolic,user-trash", nullptr},
    {"folder", "folder-symbolic,folder", nullptr},
    {"gearshape", "emblem-system-symbolic,preferences-system-symbolic", nullptr},
    {"gearshape.2", "applications-system-symbolic,system-run-symbolic", nullptr},
    {"archivebox", "", &drawArchiveBox},
    {"shippingbox", "package-x-generic-symbolic,package-x-generic", nullptr},
    {"doc.text", "text-x-generic-symbolic,text-x-generic", nullptr},
    {"doc", "", &drawDocument},
    {"app", "application-x-executable-symbolic,application-x-executable", nullptr},
    {"checkmark.seal", "emblem-ok-symbolic,emblem-default-symbolic", nullptr},
};

// Compares whole names, so "doc" does not match "doc.text". The result points into the static
// table and stays valid; null means the name is unknown.
const Symbol* find(std::string_view name) {
    for (const Symbol& s : kSymbols)
        if (name == s.name) return &s;
    return nullptr;
}

QIcon themeIcon(const Symbol& symbol) {
    for (const QString& n :
         QString::fromLatin1(symbol.themeNames).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QIcon icon = QIcon::fromTheme(n);
        // An icon that is not null may still list no sizes, so the next check renders it at 16
        // pixels as a trial before the name is given up and the next one tried.
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
        if (!icon.isNull() && !icon.pixmap(16, 16).isNull()) return icon;
    }
    return {};
}

// The shape in opaque black; tinting happens afterwards, once for every source.
QImage shape(const Symbol& symbol, int pixels) {
    QImage image = systemSymbolImage(symbol.name, pixels);
    if (!image.isNull()) return image;
    if (QIcon icon = themeIcon(symbol); !icon.isNull()) {
        // The theme may answer with another size than asked for, so the image is scaled to fit the
        // square, keeping its proportions.
        image = icon.pixmap(QSize(pixels, pixels)).toImage();
        if (!image.isNull())
            return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (symbol.drawing) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 16-unit box onto the image: at 40 pixels the factor is 2.5, and a point at 8
        // lands in the middle, at 20.
        p.scale(pixels / 16.0, pixels / 16.0);
        symbol.drawing(p, QColor(Qt::black));
    }
    return image;
}

}  // namespace

void setUpSymbols() {
#ifndef Q_OS_MACOS
    QStringList paths = QIcon::themeSearchPaths();
    // Adds the usual icon folders if they exist and are not listed yet; the paths already known
    // keep their place in front.
    for (const QString& dir : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
        if (!paths.contains(dir) && QDir(dir).exists()) paths.append(dir);
    QIcon::setThemeSearchPaths(paths);
    // The theme loop is the outer one, so Adwaita in the last folder still wins over breeze in the
    // first. With neither installed, the theme name stays as it was.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze")}) {
        for (const QString& dir : paths) {
            if (QDir(dir + QLatin1Char('/') + theme).exists()) {
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
#endif
}

std::vector<std::string> symbolNames() {
    std::vector<std::string> names;
    for (const Symbol& s : kSymbols) names.emplace_back(s.name);
    return names;
}

QPixmap symbolPixmap(std::string_view name, int pixels, const QColor& color, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    // The size in device pixels: 16 at a ratio of 1.25 gives 20. The lower bound of 1 keeps a zero
    // or negative request from making a null image.
    const int device = std::max(1, static_cast<int>(std::lround(pixels * devicePixelRatio)));
    const QString key = qs(name) + QLatin1Char('/') + QString::number(device) + QLatin1Char('/') +
                        QString::number(color.rgba(), 16);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (const Symbol* symbol = find(name)) {
        image = shape(*symbol, device).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // SourceIn takes the colour from the fill and multiplies its alpha by that of the shape,
        // so soft edges survive and a half-transparent colour gives a half-transparent symbol. The
        // image needs an alpha channel for this, hence the conversion above.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Tells Qt that the pixels are device pixels, so that 32 of them at a ratio of 2 take up 16
    // logical ones.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon symbolIcon(std::string_view name, const QColor& color, int pixels) {
    QIcon icon;
    // Holds a version for ordinary and one for double-density screens, 16 and 32 device pixels at
    // the default size, for QIcon to choose from.
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(symbolPixmap(name, pixels, color, ratio));
    return icon;
}

void paintSymbol(QPainter& painter, const QRectF& box, std::string_view name, const QColor& color) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounds down so that the square never exceeds the box: 20.7 × 18.2 gives 18, placed 1.35 from
    // the left and 0.1 from the top. A box under one pixel draws nothing.
    const int pixels = static_cast<int>(std::floor(std::min(box.width(), box.height())));
    if (pixels <= 0) return;
    const QPixmap pixmap = symbolPixmap(name, pixels, color, ratio);
    const QPointF topLeft(box.center().x() - pixels / 2.0, box.center().y() - pixels / 2.0);
    painter.drawPixmap(topLeft, pixmap);
}

}  // namespace sorvana::ui
