#include "audio_video_run.h"

#include "capture_worker.h"
#include "core/cam_test_report.h"
#include "core/file_io.h"
#include "core/logging.h"
#include "core/paths.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

namespace voradoriva::media {

// What the run shares with its threads; they keep it alive, so a run that is
// gone never leaves them dangling.
struct AudioVideoRun::Shared {
    Shared(AudioVideoObserver& target, AudioVideoDevices given_devices, AudioVideoTimings given_timings,
           std::string target_path)
        : observer(&target), devices(std::move(given_devices)), timings(std::move(given_timings)),
          photo_target(std::move(target_path)), recorder(AUDIO_SAMPLE_RATE, timings.recording_limit),
          preview([this](std::shared_ptr<const std::string> frame) {
              report([&](AudioVideoObserver& o) { o.on_preview(std::move(frame)); });
          })
    {
    }

    // Calls the observer unless the run is gone; never with another lock held.
    template <typename F>
    void report(F f)
    {
        std::lock_guard lock(observer_mutex);
        if (observer)
            f(*observer);
    }

    void stop_recording()
    {
        {
            std::lock_guard lock(meter_mutex);
            recording = false;
        }
        meter_wake.notify_all();
        std::lock_guard lock(stream_mutex);
        input.reset();  // stops and closes the stream: the recorder is final
    }

    // Saving and discarding the photo exclude each other, so a photo saved
    // after its run was discarded never stays behind.
    bool save_photo(const StillImage& still)
    {
        auto jpeg = still.encode_jpeg();
        if (!jpeg) {
            core::log_warning("Camera photo could not be encoded");
            return false;
        }
        std::lock_guard lock(photo_mutex);
        if (photo_discarded)
            return false;
        if (auto ec = core::write_file_atomic(photo_target, *jpeg)) {
            core::log_warning("Camera photo could not be saved: " + ec.message());
            return false;
        }
        photo_path = photo_target;
        return true;
    }

    void discard_photo()
    {
        std::lock_guard lock(photo_mutex);
        photo_discarded = true;
        if (!photo_path.empty()) {
            std::error_code ec;
            std::filesystem::remove(core::to_path(photo_path), ec);
            photo_path.clear();
        }
    }

    void capture()
    {
        CaptureResult result;
        if (auto camera = devices.make_camera ? devices.make_camera() : nullptr)
            result = capture_worker(*camera, recording, preview, timings.frame_interval);
        report([&](AudioVideoObserver& o) { o.on_camera_finished(result.opened); });
        if (result.opened && result.last_frame && save_photo(*result.last_frame))
            core::send_cam_test_report(photo_target);
    }

    void record()
    {
        std::string error;
        std::unique_ptr<InputStream> stream;
        // Opening the audio system enumerates devices, which can take a moment.
        if (!devices.audio) {
            error = "no audio system";
        } else if (auto started = devices.audio->start_input(recorder)) {
            stream = std::move(started).value();
        } else {
            error = started.error().message;
        }
        const bool heard = stream != nullptr;
        if (!heard) {
            // The countdown runs all the same: the camera can still be judged.
            if (recording)
                report([&](AudioVideoObserver& o) { o.on_microphone_failed(error); });
        } else {
            std::lock_guard lock(stream_mutex);
            if (!recording)
                return;  // stopped meanwhile: the stream closes here
            input = std::move(stream);
        }
        const auto start = timings.now();
        while (recording) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(timings.now() - start);
            if (elapsed >= timings.recording_limit) {
                report([](AudioVideoObserver& o) { o.on_recording_limit(); });
                return;
            }
            report([&](AudioVideoObserver& o) { o.on_level(heard ? recorder.level() : 0.0F, elapsed); });
            std::unique_lock lock(meter_mutex);
            meter_wake.wait_for(lock, timings.meter_tick, [this] { return !recording; });
        }
    }

    std::mutex observer_mutex;
    AudioVideoObserver* observer;
    const AudioVideoDevices devices;
    const AudioVideoTimings timings;
    const std::string photo_target;

    std::atomic<bool> recording{false};
    std::atomic<bool> abort_playback{false};
    std::mutex meter_mutex;
    std::condition_variable meter_wake;
    Recorder recorder;
    std::mutex stream_mutex;
    std::unique_ptr<InputStream> input;  // declared after the recorder it feeds
    PreviewSlot preview;

    std::mutex photo_mutex;
    bool photo_discarded = false;
    std::string photo_path;
};

AudioVideoRun::AudioVideoRun(AudioVideoObserver& observer, AudioVideoDevices devices, AudioVideoTimings timings,
                             std::string photo_path)
    : m_shared(std::make_shared<Shared>(observer, std::move(devices), std::move(timings), std::move(photo_path)))
{
}

AudioVideoRun::~AudioVideoRun()
{
    {
        std::lock_guard lock(m_shared->observer_mutex);
        m_shared->observer = nullptr;
    }
    m_shared->abort_playback = true;
    m_shared->stop_recording();
    m_shared->discard_photo();
}

void AudioVideoRun::start()
{
    m_shared->recording = true;
    // Opening a camera can take seconds: its thread is never waited for; it
    // sees the stop within one frame and lets the camera go.
    std::thread([shared = m_shared] { shared->capture(); }).detach();
    std::thread([shared = m_shared] { shared->record(); }).detach();
}

std::vector<float> AudioVideoRun::stop_recording()
{
    m_shared->stop_recording();
    return m_shared->recorder.samples();
}

void AudioVideoRun::play(std::vector<float> samples)
{
    std::thread([shared = m_shared, samples = std::move(samples)] {
        const std::string error = shared->devices.audio
                                      ? shared->devices.audio
                                            ->play(samples, shared->recorder.sample_rate(), shared->abort_playback)
                                            .error_message()
                                      : std::string("no audio system");
        shared->report([&](AudioVideoObserver& o) { o.on_playback_finished(error); });
    }).detach();
}

std::string AudioVideoRun::photo_path() const
{
    std::lock_guard lock(m_shared->photo_mutex);
    return m_shared->photo_path;
}

}  // namespace voradoriva::media
