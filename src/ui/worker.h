#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace voradoriva::ui {

// Runs `work` on a worker thread and hands its result to `done` on the thread
// of `receiver` (the UI thread). The result is dropped if the receiver is gone.
template <typename Work, typename Done>
void run_async(QObject* receiver, Work work, Done done)
{
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            work();
            if (!guard)
                return;
            QMetaObject::invokeMethod(guard.data(), [guard, done = std::move(done)]() mutable {
                if (guard)
                    done();
            }, Qt::QueuedConnection);
        } else {
            auto result = std::make_shared<Result>(work());
            if (!guard)
                return;
            QMetaObject::invokeMethod(guard.data(), [guard, result, done = std::move(done)]() mutable {
                if (guard)
                    done(std::move(*result));
            }, Qt::QueuedConnection);
        }
    });
}

// Posts a callable to the receiver's thread (from any thread).
template <typename F>
void post_to(QObject* receiver, F f)
{
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(receiver, [guard, f = std::move(f)]() mutable {
        if (guard)
            f();
    }, Qt::QueuedConnection);
}

}  // namespace voradoriva::ui
