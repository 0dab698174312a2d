#pragma once
// Work bound to a view: it runs on the thread pool and its result comes back on the main thread,
// unless the view is gone by then.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/Log.h"

namespace sorvana::ui {

// `done(result)` runs on the main thread while `context` still exists. A `work` that throws gives
// no result: the view keeps what it shows.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        std::optional<Result> result;
        try {
            result.emplace(work());
        } catch (...) {
            platform::log::caught(platform::log::Area::ui, "a view's background work gave no result");
            return;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, done = std::move(done), result = std::move(*result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace sorvana::ui
