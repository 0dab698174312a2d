#pragma once
// The one way results of background work reach the main thread: a queued call that runs only if
// the object it belongs to still exists by then.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/Log.h"

namespace sorvana {

// Runs `fn(object)` on the main thread while `guard` still points at the object. Callable from any
// thread; does nothing once the application is gone.
template <class T, class Fn>
void onMainThread(QPointer<T> guard, Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [guard, fn = std::move(fn)]() mutable {
            if (guard) fn(*guard);
        },
        Qt::QueuedConnection);
}

// `work()` on the thread pool, then `done(result)` on the main thread while `context` still exists.
// A `work` that throws gives no result: what the caller shows stays as it is. Work that must answer
// whatever happens catches inside and returns its failure as a result.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        std::optional<Result> result;
        try {
            result.emplace(work());
        } catch (...) {
            platform::log::caught(platform::log::Area::state, "background work gave no result");
            return;
        }
        // An exception leaving a pool task ends the process.
        try {
            onMainThread(guard, [done = std::move(done), result = std::move(*result)](QObject&) mutable {
                done(std::move(result));
            });
        } catch (...) {
            platform::log::caught(platform::log::Area::state, "a result did not reach the main thread");
        }
    });
}

}  // namespace sorvana
