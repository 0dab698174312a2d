#pragma once
// Included before each Objective-C++ file checked against GNUstep: what a Mac's Foundation, AppKit
// and CoreGraphics have and GNUstep lacks, declared as Apple documents it.
#import <AppKit/AppKit.h>

#include "../c/CoreFoundation/CoreFoundation.h"

#ifdef __cplusplus
extern "C" {
#endif

// Toll-free bridging between Foundation objects and CoreFoundation references.
CFTypeRef CFBridgingRetain(id object);
id CFBridgingRelease(CFTypeRef reference);

// CoreGraphics: colour spaces and bitmap contexts.
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGContext* CGContextRef;

typedef enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone,
    kCGImageAlphaPremultipliedLast,
    kCGImageAlphaPremultipliedFirst,
    kCGImageAlphaLast,
    kCGImageAlphaFirst,
    kCGImageAlphaNoneSkipLast,
    kCGImageAlphaNoneSkipFirst,
    kCGImageAlphaOnly
} CGImageAlphaInfo;

// CF_OPTIONS in C++: a plain integer type and an enumeration without a name.
typedef uint32_t CGBitmapInfo;
enum : uint32_t {
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapFloatInfoMask = 0xF00,
    kCGBitmapFloatComponents = (1 << 8),
    kCGBitmapByteOrderMask = 0x7000,
    kCGBitmapByteOrderDefault = (0 << 12),
    kCGBitmapByteOrder16Little = (1 << 12),
    kCGBitmapByteOrder32Little = (2 << 12),
    kCGBitmapByteOrder16Big = (3 << 12),
    kCGBitmapByteOrder32Big = (4 << 12)
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
void CGContextRelease(CGContextRef context);

#ifdef __cplusplus
}
#endif

// AppKit since macOS 11: symbol images and their configurations.
@interface NSImageSymbolConfiguration : NSObject <NSCopying>
+ (instancetype)configurationWithPointSize:(CGFloat)pointSize weight:(NSFontWeight)weight;
@end

@interface NSImage (SymbolImages)
+ (instancetype)imageWithSystemSymbolName:(NSString*)name accessibilityDescription:(NSString*)description;
- (NSImage*)imageWithSymbolConfiguration:(NSImageSymbolConfiguration*)configuration;
@end

@interface NSGraphicsContext (CoreGraphicsContexts)
+ (NSGraphicsContext*)graphicsContextWithCGContext:(CGContextRef)context flipped:(BOOL)flipped;
@end

// macOS 10.12's names for the compositing operations.
static const NSCompositingOperation NSCompositingOperationSourceOver = NSCompositeSourceOver;
