#pragma once

#include <mutex>
#include <utility>

namespace voradoriva::platform {

// A process-wide service a test may replace: the value the program uses, read
// with get() from any thread. Only an Override changes it, and only for as long
// as the Override lives; its end puts back what was there before, so a fake
// never leaks from one test into the next. Each service keeps its seam behind
// a function of its own (`config_writer_seam()`), built on first use.
template <class T>
class Seam {
public:
    explicit Seam(T initial = T{}) : m_value(std::move(initial)) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    // A copy, so the caller uses it without holding the seam's lock.
    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    class [[nodiscard]] Override {
    public:
        Override(Seam& seam, T value) : m_seam(seam), m_previous(seam.exchange(std::move(value))) {}
        ~Override() { m_seam.exchange(std::move(m_previous)); }
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        Seam& m_seam;
        T m_previous;
    };

private:
    T exchange(T value)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }

    mutable std::mutex m_mutex;
    T m_value;
};

}  // namespace voradoriva::platform
