#include "ui/worker.h"

#include <array>

namespace voradoriva::ui {

namespace {

struct Pools {
    std::array<QThreadPool, 4> pools;

    Pools()
    {
        // Sizes keep every kind able to start at once on a small PC; threads
        // mostly wait on the network or a child, not on the CPU.
        set(WorkKind::lookup, 4);
        set(WorkKind::probe, 6);
        set(WorkKind::transfer, 4);
        set(WorkKind::store, 1);
    }

    void set(WorkKind kind, int threads)
    {
        QThreadPool& pool = pools[static_cast<std::size_t>(kind)];
        pool.setMaxThreadCount(threads);
        pool.setExpiryTimeout(30'000);
    }
};

}  // namespace

QThreadPool& worker_pool(WorkKind kind)
{
    // Leaked on purpose: the process ends through terminate_app, and a static
    // destructor waiting for a hung child would keep it alive.
    static Pools* pools = new Pools;
    return pools->pools[static_cast<std::size_t>(kind)];
}

void wait_for_workers()
{
    for (auto kind : {WorkKind::lookup, WorkKind::probe, WorkKind::transfer, WorkKind::store})
        worker_pool(kind).waitForDone();
}

}  // namespace voradoriva::ui
