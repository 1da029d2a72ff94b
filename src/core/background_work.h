#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace voradoriva::core {

// Work that nobody waits for (error alerts, the session log upload) runs on a
// few owned threads instead of detached ones. The destructor lets the queued
// work finish and joins; terminate_app ends the process without running it,
// so a hung upload never holds the application open.
class BackgroundWork {
public:
    explicit BackgroundWork(std::size_t max_threads = 2);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Queues `work`; a thread is started when none is free and the limit
    // allows. An exception that leaves `work` is dropped. Throws
    // std::system_error when no thread can be started at all.
    void post(std::function<void()> work);

    // Blocks until every queued work has ended.
    void wait_idle();

private:
    void serve();

    const std::size_t m_max_threads;
    std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    std::size_t m_waiting = 0;  // threads waiting for work
    std::size_t m_running = 0;  // works being run
    bool m_stopping = false;
};

// The process's background threads.
BackgroundWork& background_work();

}  // namespace voradoriva::core
