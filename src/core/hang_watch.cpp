#include "hang_watch.h"

namespace voradoriva::core {

HangWatch::HangWatch(std::chrono::milliseconds limit, TimePoint start) : m_limit(limit), m_last_activity(start) {}

HangWatch::Change HangWatch::observe(TimePoint now, const ActivitySample& sample)
{
    if (m_limit <= std::chrono::milliseconds(0))
        return Change::None;
    const bool active = !m_last || sample.output_bytes != m_last->output_bytes || !sample.processor_time ||
                        sample.processor_time != m_last->processor_time;
    m_last = sample;
    if (active) {
        m_last_activity = now;
        if (!m_hung)
            return Change::None;
        m_hung = false;
        return Change::Resumed;
    }
    if (m_hung || now - m_last_activity < m_limit)
        return Change::None;
    m_hung = true;
    return Change::Hung;
}

std::string hang_row_text(int minutes) { return "No activity for " + std::to_string(minutes) + " min \u2014 Skip?"; }

std::string hang_log_line(const std::string& task_name, int minutes)
{
    return "No activity for " + std::to_string(minutes) + " min from " + task_name +
           ": no output and no processor time. Waiting for the technician.";
}

}  // namespace voradoriva::core
