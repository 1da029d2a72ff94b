#include "background_work.h"

namespace voradoriva::core {

BackgroundWork::BackgroundWork(std::size_t max_threads) : m_max_threads(max_threads == 0 ? 1 : max_threads) {}

BackgroundWork::~BackgroundWork()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void BackgroundWork::post(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(work));
    if (m_waiting < m_queue.size() && m_threads.size() < m_max_threads) {
        try {
            m_threads.emplace_back(&BackgroundWork::serve, this);
        } catch (...) {
            // With no thread at all the work would never run: take it back.
            if (m_threads.empty()) {
                m_queue.pop_back();
                throw;
            }
        }
    }
    lock.unlock();
    m_wake.notify_one();
}

void BackgroundWork::wait_idle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
}

void BackgroundWork::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_waiting;
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_waiting;
        if (m_queue.empty())
            return;  // stopping, and nothing left to do
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        lock.unlock();
        try {
            work();
        } catch (...) {
            // background work reports its own failures; nothing reaches here on purpose
        }
        work = nullptr;  // its captures go before the work counts as done
        lock.lock();
        --m_running;
        if (m_queue.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

BackgroundWork& background_work()
{
    // Constructed on first use, after the logger it serves, so a normal exit
    // (tests) joins it before the logger goes; the application never gets
    // there, terminate_app abandons it.
    static BackgroundWork work;
    return work;
}

}  // namespace voradoriva::core
