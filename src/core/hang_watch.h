#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace voradoriva::core {

// What a supervised tree has done so far: bytes read from its pipes (those
// dropped past the buffer cap included) and its processor time, when known.
struct ActivitySample {
    std::uint64_t output_bytes = 0;
    std::optional<std::chrono::nanoseconds> processor_time;
};

// Notices a step whose tree has neither written output nor used processor
// time for `limit`. It only tells; ending the step is the technician's call.
// Without processor accounting a silent but busy installer cannot be told
// from a hung one, so such a step is never called hung.
class HangWatch {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    enum class Change { None, Hung, Resumed };

    // A zero or negative `limit` watches nothing.
    HangWatch(std::chrono::milliseconds limit, TimePoint start);

    Change observe(TimePoint now, const ActivitySample& sample);
    bool hung() const { return m_hung; }

private:
    std::chrono::milliseconds m_limit;
    TimePoint m_last_activity;
    std::optional<ActivitySample> m_last;
    bool m_hung = false;
};

// "No activity for 10 min — Skip?", the row's text while a step looks hung.
std::string hang_row_text(int minutes);

// The step log's line when a step starts to look hung.
std::string hang_log_line(const std::string& task_name, int minutes);

}  // namespace voradoriva::core
