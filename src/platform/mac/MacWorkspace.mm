// The workspace on macOS: NSWorkspace's list of running applications and its launch and quit
// notifications. Written to work with and without automatic reference counting.
#import <AppKit/AppKit.h>

#include <mutex>

#include "platform/Workspace.h"

namespace sorvana::platform {

namespace {

std::string utf8(NSString* text) {
    const char* bytes = text.UTF8String;
    return bytes ? std::string(bytes) : std::string();
}

// One serial queue of our own, so `changed` never runs on the main thread (as on every platform).
NSOperationQueue* notificationQueue() {
    static NSOperationQueue* queue = [] {
        NSOperationQueue* created = [[NSOperationQueue alloc] init];
        created.maxConcurrentOperationCount = 1;
        created.name = @"sorvana.workspace";
        return created;
    }();
    return queue;
}

// removeObserver: does not wait for a block already running on the queue; this lock does. It is
// recursive so that `changed` may destroy its own token.
struct Relay {
    std::recursive_mutex mutex;
    bool active = true;
    std::function<void()> changed;

    void fire() {
        std::lock_guard lock(mutex);
        if (active) changed();
    }
};

class MacSubscription final : public WorkspaceSubscription {
public:
    explicit MacSubscription(std::function<void()> changed) {
        relay_->changed = std::move(changed);
        std::shared_ptr<Relay> relay = relay_;
        @autoreleasepool {
            NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
            for (NSNotificationName name in @[
                     NSWorkspaceDidLaunchApplicationNotification,
                     NSWorkspaceDidTerminateApplicationNotification
                 ]) {
                id token = [center addObserverForName:name
                                               object:nil
                                                queue:notificationQueue()
                                           usingBlock:^(NSNotification* note) {
                                             (void)note;
                                             relay->fire();
                                           }];
                tokens_.push_back(CFBridgingRetain(token));
            }
        }
    }

    ~MacSubscription() override {
        @autoreleasepool {
            NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
            for (CFTypeRef token : tokens_) [center removeObserver:CFBridgingRelease(token)];
        }
        std::lock_guard lock(relay_->mutex);
        relay_->active = false;
    }

private:
    std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
    std::vector<CFTypeRef> tokens_;  // retained observer tokens
};

class InertSubscription final : public WorkspaceSubscription {};

class MacWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> runningApplications() const override {
        std::vector<RunningApplication> apps;
        @autoreleasepool {
            for (NSRunningApplication* app in NSWorkspace.sharedWorkspace.runningApplications) {
                apps.push_back({utf8(app.bundleIdentifier), utf8(app.localizedName),
                                static_cast<int>(app.processIdentifier)});
            }
        }
        return apps;
    }

    std::unique_ptr<WorkspaceSubscription> observe(std::function<void()> changed) override {
        if (!changed) return std::make_unique<InertSubscription>();
        return std::make_unique<MacSubscription>(std::move(changed));
    }
};

}  // namespace

std::shared_ptr<Workspace> systemWorkspace() {
    static const std::shared_ptr<Workspace> workspace = std::make_shared<MacWorkspace>();
    return workspace;
}

}  // namespace sorvana::platform
