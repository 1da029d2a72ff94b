// Results of work off the UI thread come back on it, and never to a receiver
// that is gone.
#include "ui/worker.h"

#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace voradoriva::ui;

class TstWorker : public QObject {
    Q_OBJECT

private slots:
    void result_arrives_on_the_receivers_thread()
    {
        QObject receiver;
        QThread* worker_thread = nullptr;
        QThread* done_thread = nullptr;
        int value = 0;
        run_async(
            WorkKind::lookup, &receiver,
            [&] {
                worker_thread = QThread::currentThread();
                return std::make_unique<int>(42);  // a result that can only be moved
            },
            [&](std::unique_ptr<int> result) {
                done_thread = QThread::currentThread();
                value = *result;
            });
        QTRY_COMPARE(value, 42);
        QVERIFY(worker_thread != qApp->thread());
        QCOMPARE(done_thread, qApp->thread());
    }

    // The receiver goes while the work still runs, and again between the
    // work's end and the delivery: neither reaches the receiver.
    void no_delivery_to_a_destroyed_receiver()
    {
        std::atomic<int> delivered{0};
        // QSemaphore: MinGW GCC 12's std::binary_semaphore misses wake-ups under Wine.
        QSemaphore release;
        std::atomic<bool> finished{false};
        auto* receiver = new QObject;
        run_async(
            WorkKind::probe, receiver,
            [&] {
                release.acquire();
                finished = true;
                return 1;
            },
            [&](int) { ++delivered; });
        delete receiver;
        release.release();
        QTRY_VERIFY(finished.load());

        receiver = new QObject;
        QSemaphore ended;
        run_async(
            WorkKind::probe, receiver,
            [&] {
                ended.release();
                return 2;
            },
            [&](int) { ++delivered; });
        ended.acquire();
        QThread::msleep(50);  // no events handled: the result waits in the queue
        delete receiver;
        QTest::qWait(50);
        QCOMPARE(delivered.load(), 0);
    }

    void a_throwing_work_delivers_nothing()
    {
        QObject receiver;
        int calls = 0;
        run_async(
            WorkKind::store, &receiver, []() -> int { throw std::runtime_error("broken"); }, [&](int) { ++calls; });
        bool after = false;
        run_async(
            WorkKind::store, &receiver, [] {}, [&] { after = true; });
        QTRY_VERIFY(after);  // the store queue runs in order, so the first has been handled
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TstWorker)
#include "tst_worker.moc"
