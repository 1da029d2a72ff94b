#pragma once

#include "media/audio_video_run.h"
#include "ui/material/window_dialog.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace voradoriva::ui::pages {

namespace av_detail {
class CameraArea;
class MicIcon;
class LevelBar;
class QueuedAudioVideoObserver;
}  // namespace av_detail

using media::AudioVideoDevices;
// Devices found when a run first needs them, on a worker thread; `error`
// says why there are none.
struct LoadedAudioVideoDevices {
    AudioVideoDevices devices;
    std::string error;
};
using AudioVideoDeviceLoader = std::function<LoadedAudioVideoDevices()>;
// Camera device 0 and the default audio devices from the media module in
// `directory`.
AudioVideoDeviceLoader media_module_devices(QString directory);
// The same from the module beside the executable.
AudioVideoDeviceLoader default_audio_video_devices();

// The run's timings and the pause between the recording and its playback.
struct AudioVideoTimings : media::AudioVideoTimings {
    std::chrono::milliseconds processing_pause{500};
};

// Camera preview and photo, microphone recording with a level meter, playback
// and the technician's verdict. One dialog serves every run of its page; the
// run itself is a media::AudioVideoRun, which the dialog listens to.
class AudioVideoDialog : public material::WindowDialog, private media::AudioVideoObserver {
public:
    enum class Phase { Closed, Loading, Running, Processing, Playing, AwaitingVerdict, Storing };

    // Devices given are used at once; a loader runs when a run first needs them.
    AudioVideoDialog(QWidget* page, std::function<void(bool)> on_complete,
                     std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices, AudioVideoTimings timings);
    ~AudioVideoDialog() override;

    // Opens the dialog and starts a run (the card's button).
    void trigger_start();
    void start_diagnostic_process();
    void stop_and_play();
    void handle_pass() { give_verdict(true); }
    void handle_fail() { give_verdict(false); }

    Phase phase() const { return m_phase; }
    QLabel* statusText() const { return m_status; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* failButton() const { return m_fail; }
    QPushButton* passButton() const { return m_pass; }
    av_detail::CameraArea* cameraArea() const { return m_camera_area; }
    av_detail::MicIcon* micIcon() const { return m_mic; }
    av_detail::LevelBar* levelBar() const { return m_level; }
    // The last finished recording.
    const std::vector<float>& recording() const { return m_recording; }
    // The saved photo of the current run, empty when there is none (yet).
    std::string photoPath() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // No close button: Escape does not end a run half-way.
    void reject() override {}

private:
    void fit_to_window();
    void load_devices();
    void show_devices_unavailable(const std::string& error);
    void play_recording();
    void show_verdict_prompt(const QString& text, const QColor& color);
    void give_verdict(bool passed);
    void finalize_and_cleanup(bool passed);
    // Stops everything the current run still has going and deletes its photo.
    void retire_run();
    void set_status(const QString& text, const QColor& color);

    // The run's reports, on the UI thread.
    void on_preview(std::shared_ptr<const std::string> jpeg) override;
    void on_camera_finished(bool opened) override;
    void on_microphone_failed(const std::string& error) override;
    void on_level(float level, std::chrono::milliseconds elapsed) override;
    void on_recording_limit() override;
    void on_playback_finished(const std::string& error) override;

    QPointer<QWidget> m_page;
    bool m_has_page;
    std::function<void(bool)> m_on_complete;
    std::optional<AudioVideoDevices> m_devices;
    AudioVideoDeviceLoader m_load_devices;
    AudioVideoTimings m_timings;

    Phase m_phase = Phase::Closed;
    // The observer is declared first so that it outlives the run.
    std::unique_ptr<av_detail::QueuedAudioVideoObserver> m_observer;
    std::unique_ptr<media::AudioVideoRun> m_run;
    unsigned m_run_number = 0;     // tells a run's timer from the next run's
    bool m_no_microphone = false;  // this run's microphone could not be opened
    std::shared_ptr<const std::string> m_shown_frame;
    std::vector<float> m_recording;

    av_detail::CameraArea* m_camera_area;
    QScrollArea* m_scroll;
    av_detail::MicIcon* m_mic;
    av_detail::LevelBar* m_level;
    QLabel* m_status;
    QPushButton* m_retry;
    QPushButton* m_stop;
    QPushButton* m_fail;
    QPushButton* m_pass;
};

// Builds the dialog for the window of `page` with the real devices;
// `on_complete` (may be empty) receives the verdict after the dialog closed.
AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete);
AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete,
                                                  std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices,
                                                  AudioVideoTimings timings = {});

}  // namespace voradoriva::ui::pages
