#pragma once

#include "audio.h"
#include "camera.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voradoriva::media {

// Where a run takes its camera and its audio from.
struct AudioVideoDevices {
    std::function<std::unique_ptr<Camera>()> make_camera;  // called on the capture thread
    std::shared_ptr<AudioSystem> audio;
};

// Clock and intervals of a run; tests shorten the intervals and drive the
// clock by hand.
struct AudioVideoTimings {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::chrono::milliseconds frame_interval{50};
    std::chrono::milliseconds meter_tick{100};
    std::chrono::milliseconds recording_limit{15000};
};

// What a run reports, from its own threads; never after the run is gone.
class AudioVideoObserver {
public:
    virtual ~AudioVideoObserver() = default;
    // A new preview frame (JPEG, 320 x 240).
    virtual void on_preview(std::shared_ptr<const std::string> jpeg) = 0;
    // The camera part has ended; `opened` says whether there was a camera.
    // Its photo, if any, is saved and reported after this.
    virtual void on_camera_finished(bool opened) = 0;
    // The microphone could not be opened; the run goes on without a recording.
    virtual void on_microphone_failed(const std::string& error) = 0;
    // Once when the microphone starts, then every meter tick while it
    // records: the latest block's level (RMS) and the time recorded.
    virtual void on_level(float level, std::chrono::milliseconds elapsed) = 0;
    // The recording has reached its limit; the owner stops it.
    virtual void on_recording_limit() = 0;
    // The playback has ended: empty on success, else why it failed.
    virtual void on_playback_finished(const std::string& error) = 0;
};

// One camera, microphone and speaker check: start() opens the camera (a
// preview until the recording stops, then its last frame saved as the photo
// at `photo_path` and reported to the company) and starts recording;
// stop_recording() ends both and hands over the samples; play() plays them.
// The run owns its threads. Destroying it stops everything at once: the
// microphone is closed and the photo deleted before the destructor returns,
// and a thread still waiting for a slow device ends on its own, unwaited.
class AudioVideoRun {
public:
    AudioVideoRun(AudioVideoObserver& observer, AudioVideoDevices devices, AudioVideoTimings timings,
                  std::string photo_path);
    ~AudioVideoRun();
    AudioVideoRun(const AudioVideoRun&) = delete;
    AudioVideoRun& operator=(const AudioVideoRun&) = delete;

    void start();
    // Closes the microphone and ends the camera preview; the recording so far.
    std::vector<float> stop_recording();
    // Plays `samples` on its own thread; on_playback_finished follows.
    void play(std::vector<float> samples);
    // The saved photo, empty while there is none.
    std::string photo_path() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace voradoriva::media
