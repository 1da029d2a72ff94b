#pragma once

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace voradoriva::ui {

// Kinds of work that leave the UI thread. Each kind has its own pool, so that
// two long downloads on a two-thread PC cannot starve the customer search, the
// gate or a probe.
enum class WorkKind {
    lookup,    // short HTTP look-ups: gate, customer search, listings, update check
    probe,     // child processes and system probes: PowerShell, cmd, djoin, schtasks
    transfer,  // downloads and uploads that may take minutes
    store,     // configuration and state writes: one thread, so writes happen in order
};

// The owned pool of a kind. Pools live for the whole process; terminate_app ends
// the process without waiting for them.
QThreadPool& worker_pool(WorkKind kind);

// Runs `work` on the pool of `kind` and hands its result to `done` on the
// thread of `context` (the UI thread). When `context` is destroyed before the
// work ends, `done` is never called. Work that must finish after its page is
// left takes the window as context, not the page.
template <typename Work, typename Done>
void run_async(WorkKind kind, QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    QFuture<Result> future = QtConcurrent::run(&worker_pool(kind), std::move(work));
    if constexpr (std::is_void_v<Result>)
        future.then(context, [done = std::move(done)]() mutable { done(); });
    else
        future.then(context, [done = std::move(done)](Result result) mutable { done(std::move(result)); });
}

// Runs `work` on the pool of `kind` with nobody waiting for its result.
template <typename Work>
void run_detached(WorkKind kind, Work work)
{
    worker_pool(kind).start(std::move(work));
}

// Posts a callable to the thread of `context` from any thread; dropped when
// `context` is gone by the time the event is handled.
template <typename F>
void post_to(QObject* context, F f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace voradoriva::ui
