#include "ui/common/SystemSymbols.h"

#import <AppKit/AppKit.h>

#include <algorithm>

namespace sorvana::ui {

QImage systemSymbolImage(const std::string& name, int pixels) {
    if (pixels <= 0) return {};
    @autoreleasepool {
        NSImage* symbol = [NSImage imageWithSystemSymbolName:[NSString stringWithUTF8String:name.c_str()]
                                    accessibilityDescription:nil];
        if (!symbol) return {};
        NSImageSymbolConfiguration* config =
            [NSImageSymbolConfiguration configurationWithPointSize:pixels * 0.8 weight:NSFontWeightRegular];
        symbol = [symbol imageWithSymbolConfiguration:config];
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        // Qt's ARGB32 in memory order on a little-endian Mac. The two flags are of different enumerations.
        const CGBitmapInfo layout =
            static_cast<CGBitmapInfo>(kCGImageAlphaPremultipliedFirst) | kCGBitmapByteOrder32Little;
        CGContextRef context = CGBitmapContextCreate(
            image.bits(), pixels, pixels, 8, static_cast<size_t>(image.bytesPerLine()), space, layout);
        CGColorSpaceRelease(space);
        if (!context) return {};
        [NSGraphicsContext saveGraphicsState];
        [NSGraphicsContext setCurrentContext:[NSGraphicsContext graphicsContextWithCGContext:context
                                                                                     flipped:NO]];
        // Fitted and centred, keeping the symbol's proportions.
        const NSSize size = symbol.size;
        const CGFloat scale =
            std::min(pixels / std::max<CGFloat>(size.width, 1), pixels / std::max<CGFloat>(size.height, 1));
        const NSRect target =
            NSMakeRect((pixels - size.width * scale) / 2, (pixels - size.height * scale) / 2,
                       size.width * scale, size.height * scale);
        [symbol drawInRect:target
                  fromRect:NSZeroRect
                 operation:NSCompositingOperationSourceOver
                  fraction:1.0];
        [NSGraphicsContext restoreGraphicsState];
        CGContextRelease(context);
        return image;
    }
}

}  // namespace sorvana::ui
