#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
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
// Blocks until every pool has run dry. For teardown only (a test that
// replaces the HTTP client the work uses); a running window never waits.
void wait_for_workers();

// Runs `work` on the pool of `kind` and hands its result to `done` on the
// thread of `context` (the UI thread); call it from that thread. When
// `context` is destroyed before the work ends, `done` is never called. Work
// that must finish after its page is left takes the window as context, not
// the page.
//
// A watcher owned by `context` receives the result: Qt 6.4's
// QFuture::then(context) checks the context on the worker thread and posts
// afterwards, which races with the context's destruction.
template <typename Work, typename Done>
void run_async(WorkKind kind, QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        QFuture<Result> future = watcher->future();
        // A work that ended with an exception has nothing to deliver.
        if constexpr (std::is_void_v<Result>) {
            try {
                future.waitForFinished();
            } catch (...) {
                return;
            }
            done();
        } else {
            std::optional<Result> result;
            try {
                result.emplace(future.takeResult());
            } catch (...) {
                return;
            }
            done(std::move(*result));
        }
    });
    watcher->setFuture(QtConcurrent::run(&worker_pool(kind), std::move(work)));
}

// Calls `then` on the thread of `context` once every configuration or state
// write queued before has completed: for reads that depend on those writes.
template <typename Then>
void after_pending_writes(QObject* context, Then then)
{
    run_async(
        WorkKind::store, context, [] {}, std::move(then));
}

// Runs `work` on the pool of `kind` with nobody waiting for its result.
template <typename Work>
void run_detached(WorkKind kind, Work work)
{
    worker_pool(kind).start(std::move(work));
}

// Posts a callable to the thread of `context` from any thread; dropped when
// `context` is gone by the time the event is handled. `context` must still
// exist when post_to is called (the application object, the window).
template <typename F>
void post_to(QObject* context, F f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

}  // namespace voradoriva::ui
