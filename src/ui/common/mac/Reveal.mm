#include "ui/common/Reveal.h"

#import <AppKit/AppKit.h>

namespace sorvana::ui {

void revealInFileManager(const std::string& path) {
    @autoreleasepool {
        NSURL* url = [NSURL fileURLWithPath:[NSString stringWithUTF8String:path.c_str()]];
        if (url) [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:@[ url ]];
    }
}

}  // namespace sorvana::ui
