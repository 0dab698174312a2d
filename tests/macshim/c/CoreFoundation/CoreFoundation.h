/*
 * Declares opaque reference types and C-linkage functions without any bodies, enough to compile
 * callers. Boolean and UInt8 come from MacTypes.h where the compiler finds it, and from the
 * typedefs here otherwise.
 */
#pragma once
// The part of CoreFoundation the sources call, as Apple documents it: opaque references, the
// allocator, URLs and their resource properties, booleans.
#if __has_include(<MacTypes.h>)
#include <MacTypes.h>
#else
typedef unsigned char Boolean;
typedef unsigned char UInt8;
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef signed long CFIndex;
typedef unsigned long CFTypeID;
typedef const void* CFTypeRef;
// Each reference points to its own undefined struct, so the compiler rejects mixing them up, while
// all convert implicitly to CFTypeRef.
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef struct __CFError* CFErrorRef;

extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFStringRef kCFURLIsPackageKey;
extern const CFStringRef kCFURLIsDirectoryKey;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);

CFTypeID CFBooleanGetTypeID(void);
Boolean CFBooleanGetValue(CFBooleanRef boolean);

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex length,
                                                 Boolean isDirectory);
// On success the value is stored through the untyped pointer, and the caller owns it and must
// CFRelease it.
Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                        CFErrorRef* error);

#ifdef __cplusplus
}
#endif
