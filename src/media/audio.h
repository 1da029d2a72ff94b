#pragma once

#include "core/expected.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace voradoriva::media {

inline constexpr int AUDIO_SAMPLE_RATE = 44100;

// The samples of one recording, mono 32-bit float. The whole buffer is
// allocated up front, so the audio thread only copies into it and never
// allocates; what comes after `limit` is dropped.
class Recorder {
public:
    Recorder(int sample_rate, std::chrono::milliseconds limit);

    int sample_rate() const { return m_sample_rate; }

    // Audio thread: appends as much of the block as fits and stores the
    // block's RMS level. Returns false once the buffer is full.
    bool on_block(const float* samples, std::size_t count) noexcept;

    // Any thread: RMS of the latest block.
    float level() const noexcept { return m_level.load(std::memory_order_relaxed); }
    std::size_t size() const noexcept { return m_size.load(std::memory_order_acquire); }

    // The recording so far, all blocks in order; call after the stream stopped.
    std::vector<float> samples() const;

private:
    int m_sample_rate;
    std::vector<float> m_buffer;
    std::atomic<std::size_t> m_size{0};
    std::atomic<float> m_level{0.0f};
};

// A running input stream; destroying it stops and closes the stream, after
// which the recorder receives no more blocks.
class InputStream {
public:
    virtual ~InputStream() = default;
};

// The system's default input and output devices.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // Opens and starts a mono float input stream on the default input device
    // at the recorder's sample rate, delivering blocks to `recorder`, which
    // must outlive the stream. An error saying why when that fails.
    virtual core::Expected<std::unique_ptr<InputStream>> start_input(Recorder& recorder) = 0;

    // Plays mono samples on the default output device and blocks until the
    // playback has ended or `abort` is set; an error with the reason.
    virtual core::Expected<void> play(const std::vector<float>& samples, int sample_rate,
                                      const std::atomic<bool>& abort) = 0;
};

std::shared_ptr<AudioSystem> make_portaudio_system();

}  // namespace voradoriva::media
