/*
 * Exercises the pool with real threads: works that throw, the thread limit and destruction with
 * work still queued. Counters are atomic because several workers change them.
 */
#include "core/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace voradoriva;
using namespace std::chrono_literals;

TEST(BackgroundWork, RunsOffTheCallerAndSurvivesAThrowingWork)
{
    core::BackgroundWork pool(2);
    std::atomic<int> done{0};
    std::atomic<bool> elsewhere{true};
    const auto caller = std::this_thread::get_id();
    // Posted first, so the five works after it show that the pool goes on after an exception.
    pool.post([] { throw std::runtime_error("a work that fails"); });
    for (int i = 0; i < 5; ++i) {
        pool.post([&] {
            if (std::this_thread::get_id() == caller)
                elsewhere = false;
            ++done;
        });
    }
    // The works use local variables by reference, so they must be done before the values are read.
    pool.wait_idle();
    EXPECT_EQ(done.load(), 5);
    EXPECT_TRUE(elsewhere.load());
}

TEST(BackgroundWork, NeverMoreThreadsThanTheLimit)
{
    core::BackgroundWork pool(2);
    std::atomic<int> now{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 6; ++i) {
        pool.post([&] {
            int n = ++now;
            // Raises peak to n unless it is that high already. A failed exchange reloads p, so the
            // loop ends once another thread has stored a higher value.
            for (int p = peak.load(); n > p && !peak.compare_exchange_weak(p, n);) {
            }
            // Holds the thread long enough for works to overlap; otherwise peak might stay at 1.
            std::this_thread::sleep_for(20ms);
            --now;
        });
    }
    pool.wait_idle();
    EXPECT_EQ(peak.load(), 2);
}

TEST(BackgroundWork, DestructionFinishesQueuedWork)
{
    std::atomic<int> done{0};
    {
        // The inner scope destroys the pool before the count is checked, without a wait_idle call.
        core::BackgroundWork pool(1);
        for (int i = 0; i < 3; ++i) {
            pool.post([&] {
                std::this_thread::sleep_for(10ms);
                ++done;
            });
        }
    }
    EXPECT_EQ(done.load(), 3);
}
