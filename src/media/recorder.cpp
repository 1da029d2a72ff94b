/*
 * Gathers samples from an audio callback in a buffer of fixed size and measures the loudness of
 * the latest block. on_block stores the samples first and publishes their count last; samples()
 * copies just that published part.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>

namespace voradoriva::media {

// The buffer gets its full size here, so on_block never allocates: 16000 Hz and 2500 ms give 40000
// samples.
Recorder::Recorder(int sample_rate, std::chrono::milliseconds limit)
    : m_sample_rate(sample_rate),
      m_buffer(static_cast<std::size_t>(static_cast<long long>(sample_rate) * limit.count() / 1000))
{
}

bool Recorder::on_block(const float* samples, std::size_t count) noexcept
{
    if (samples && count > 0) {
        // A driver may hand over garbage (ALSA's null device gives NaN):
        // such samples count as silence, for the meter and the playback.
        std::size_t size = m_size.load(std::memory_order_relaxed);
        // With 40000 slots and 39900 used, a block of 256 stores 100 samples, yet the level still
        // covers all 256.
        std::size_t take = std::min(count, m_buffer.size() - size);
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            float sample = std::isfinite(samples[i]) ? samples[i] : 0.0f;
            sum += static_cast<double>(sample) * sample;
            if (i < take)
                m_buffer[size + i] = sample;
        }
        m_level.store(static_cast<float>(std::sqrt(sum / static_cast<double>(count))), std::memory_order_relaxed);
        // The release store comes after the sample writes, so a reader that acquires this count
        // also sees the samples it covers.
        m_size.store(size + take, std::memory_order_release);
    }
    return m_size.load(std::memory_order_relaxed) < m_buffer.size();
}

std::vector<float> Recorder::samples() const
{
    auto end = m_buffer.begin() + static_cast<std::ptrdiff_t>(size());
    return std::vector<float>(m_buffer.begin(), end);
}

}  // namespace voradoriva::media
