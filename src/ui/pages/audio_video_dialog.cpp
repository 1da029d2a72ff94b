#include "audio_video_dialog.h"

#include "audio_video_widgets.h"
#include "media_module.h"

#include "core/cam_test_report.h"
#include "core/config_ops.h"
#include "core/file_io.h"
#include "core/logging.h"
#include "core/paths.h"
#include "media/capture_worker.h"
#include "platform/environment.h"
#include "ui/material/icons.h"
#include "ui/material/palette.h"
#include "ui/material/widgets.h"
#include "ui/worker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>

namespace voradoriva::ui::pages {

using namespace material;

namespace av_detail {

// What one run shares with the capture thread, the audio thread and the
// workers; they keep it alive, so a closed dialog never leaves them dangling.
struct Run {
    Run(int sample_rate, std::chrono::milliseconds limit) : recorder(sample_rate, limit) {}

    // Set before the capture thread starts. Clearing it ends the capture and also marks a
    // microphone stream that is still being opened as too late.
    std::atomic<bool> is_recording{false};
    std::atomic<bool> abort_playback{false};
    // Stored with release and loaded with acquire, so a reader that sees true also sees the
    // finished `capture`.
    std::atomic<bool> capture_done{false};
    media::PreviewSlot preview;
    media::CaptureResult capture;  // written by the capture thread before capture_done
    media::Recorder recorder;
    std::shared_ptr<media::InputStream> input;  // UI thread only; declared after the recorder it feeds

    // The photo: saving and discarding exclude each other, so a photo saved
    // after its run was discarded never stays behind.
    bool save_photo(const media::StillImage& still, const std::string& path)
    {
        // Encoded before the lock is taken, so a discard on the UI thread may have to wait for the
        // file write but not for the encoding.
        auto jpeg = still.encode_jpeg();
        if (!jpeg) {
            core::log_warning("Camera photo could not be encoded");
            return false;
        }
        std::lock_guard lock(photo_mutex);
        // Whichever side gets the lock first, no file remains: after a discard this returns before
        // writing, and after a save discard_photo finds the path and removes the file.
        if (photo_discarded)
            return false;
        if (auto ec = core::write_file_atomic(path, *jpeg)) {
            core::log_warning("Camera photo could not be saved: " + ec.message());
            return false;
        }
        // Set only once the write has succeeded, so a non-empty path means that there is a file to
        // report or to remove.
        photo_path = path;
        return true;
    }

    // Final for this run: the flag is not reset, so a save that is still encoding gives up later.
    // A new run brings its own Run and with it a new flag.
    void discard_photo()
    {
        std::lock_guard lock(photo_mutex);
        photo_discarded = true;
        if (!photo_path.empty()) {
            // The error_code overload does not throw when the file cannot be removed; the path is
            // forgotten either way.
            std::error_code ec;
            std::filesystem::remove(core::to_path(photo_path), ec);
            photo_path.clear();
        }
    }

    std::string saved_photo()
    {
        std::lock_guard lock(photo_mutex);
        return photo_path;
    }

private:
    std::mutex photo_mutex;
    bool photo_discarded = false;
    std::string photo_path;
};

}  // namespace av_detail

namespace {

constexpr double kLevelGain = 25.0;
// Compared after the gain, so it corresponds to a recorder level of 0.002.
constexpr double kActiveVolume = 0.05;

// The name carries whole seconds since the epoch, for example temp_cam_1700000000.jpg.
std::string photo_file_path()
{
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return core::join_path(platform::temp_dir(), "temp_cam_" + std::to_string(seconds) + ".jpg");
}

// An invalid `background` means no fill: the icon takes the primary colour and the default button
// style stays. Buttons start hidden because the phases decide which of them are shown.
QPushButton* make_action(const QString& icon, const QString& text, bool raised, const QColor& background,
                         QWidget* parent)
{
    auto* button = new QPushButton(make_icon(icon, 18, background.isValid() ? QColor(Qt::white) : primary()), text,
                                   parent);
    button->setFlat(!raised);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    if (background.isValid())
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 18px; padding: 0 16px; }")
                                  .arg(background.name()));
    button->hide();
    return button;
}

// Carries the result of opening the microphone from the worker back to the UI thread; a null
// stream means failure, with the reason in `error`.
struct OpenedInput {
    std::shared_ptr<media::InputStream> stream;
    std::string error;
};

}  // namespace

// Nothing is loaded here. The returned function does the work when it is called, so it holds its
// own copy of `directory`.
AudioVideoDeviceLoader media_module_devices(QString directory)
{
    return [directory] {
        LoadedAudioVideoDevices loaded;
        media::Backend* backend = load_media_module(directory, loaded.error);
        // The audio system is created during the load, the camera only when a run calls the
        // factory. The factory keeps the raw back-end pointer, so the back-end has to stay valid
        // as long as the devices are in use.
        if (backend)
            loaded.devices = {[backend] { return backend->make_camera(0); }, backend->make_audio_system()};
        return loaded;
    };
}

AudioVideoDeviceLoader default_audio_video_devices() { return media_module_devices(media_module_directory()); }

AudioVideoDialog::AudioVideoDialog(QWidget* page, std::function<void(bool)> on_complete,
                                   std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices,
                                   AudioVideoTimings timings)
    : shell::WindowDialog(page ? page->window() : nullptr), m_page(page), m_has_page(page != nullptr),
      m_on_complete(std::move(on_complete)), m_timings(std::move(timings))
{
    if (auto* given = std::get_if<AudioVideoDevices>(&devices))
        m_devices = std::move(*given);
    else
        m_load_devices = std::move(std::get<AudioVideoDeviceLoader>(devices));

    setWindowTitle(QStringLiteral("Audio/Video Check"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);
    outer->addWidget(make_text(QStringLiteral("Audio/Video Check"), 20, on_surface(), false, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFixedSize(350, 480);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(make_text(QStringLiteral("Camera Snapshot:"), 12, on_surface(), true, content));
    m_camera_area = new av_detail::CameraArea(content);
    column->addWidget(m_camera_area, 0, Qt::AlignHCenter);
    auto* notice = make_text(QStringLiteral("Photos taken here may be used internally by Velmor Computer."), 10,
                             grey(600), false, content);
    QFont italic = notice->font();
    italic.setItalic(true);
    notice->setFont(italic);
    notice->setWordWrap(true);
    column->addWidget(notice);
    column->addSpacing(10);
    column->addWidget(make_text(QStringLiteral("Microphone & Speaker Test:"), 12, on_surface(), true, content));

    auto* mic_area = new QWidget(content);
    mic_area->setFixedHeight(80);
    auto* mic_column = new QVBoxLayout(mic_area);
    mic_column->setContentsMargins(0, 0, 0, 0);
    mic_column->setSpacing(10);
    mic_column->setAlignment(Qt::AlignCenter);
    m_mic = new av_detail::MicIcon(mic_area);
    m_mic->setIcon(QString::fromLatin1(mi("mic_none")), grey(700));
    mic_column->addWidget(m_mic, 0, Qt::AlignHCenter);
    m_level = new av_detail::LevelBar(mic_area);
    m_level->hide();
    mic_column->addWidget(m_level, 0, Qt::AlignHCenter);
    column->addWidget(mic_area);

    m_status = make_text(QStringLiteral("Initializing..."), 12, grey(400), false, content);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    m_retry = make_action(QString::fromLatin1(mi("refresh")), QStringLiteral("Retry"), false, QColor(), this);
    m_stop = make_action(QString::fromLatin1(mi("stop_circle")), QStringLiteral("Stop && Play"), true, QColor(), this);
    m_fail = make_action(QString::fromLatin1(mi("close")), QStringLiteral("Fail"), true, red_800(), this);
    m_pass = make_action(QString::fromLatin1(mi("check")), QStringLiteral("Looks Good"), true, green_700(), this);
    for (QPushButton* button : {m_retry, m_stop, m_fail, m_pass})
        actions->addWidget(button);
    outer->addLayout(actions);

    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_phase == Phase::AwaitingVerdict)
            start_diagnostic_process();
    });
    connect(m_stop, &QPushButton::clicked, this, &AudioVideoDialog::stop_and_play);
    connect(m_fail, &QPushButton::clicked, this, &AudioVideoDialog::handle_fail);
    connect(m_pass, &QPushButton::clicked, this, &AudioVideoDialog::handle_pass);

    m_preview_timer.setInterval(m_timings.preview_poll);
    connect(&m_preview_timer, &QTimer::timeout, this, &AudioVideoDialog::on_preview_tick);
    m_meter_timer.setInterval(m_timings.meter_tick);
    connect(&m_meter_timer, &QTimer::timeout, this, &AudioVideoDialog::on_meter_tick);

    // A page rebuilt under a running test takes its dialog with it: the run
    // stops, the camera is let go.
    if (page)
        connect(page, &QObject::destroyed, this, [this] {
            retire_run();
            m_phase = Phase::Closed;
            QDialog::done(QDialog::Rejected);
        });
}

// Destroying a std::thread that is still joinable terminates the program; retire_run joins the
// capture thread or moves it out of the member first.
AudioVideoDialog::~AudioVideoDialog() { retire_run(); }

// QDialog's own handler closes by way of reject(), which does nothing in this class, so the dialog
// is ended here directly. Closing gives no verdict: nothing is stored and the callback is not
// called.
void AudioVideoDialog::closeEvent(QCloseEvent* event)
{
    retire_run();
    m_phase = Phase::Closed;
    QDialog::done(QDialog::Rejected);
    event->accept();
}

std::string AudioVideoDialog::photoPath() const { return m_run ? m_run->saved_photo() : std::string(); }

void AudioVideoDialog::trigger_start()
{
    // The dialog belongs to the window; the page may have been built before
    // it was put into one.
    if (m_page && m_page->window() != parentWidget())
        setParent(m_page->window(), windowFlags());
    // Comes after the reparenting, because setParent hides a widget.
    open();
    start_diagnostic_process();
}

// Entered from trigger_start, from Retry and again from load_devices once the devices are there.
// The first pass without devices only starts the load; the second finds m_devices set and builds
// the run.
void AudioVideoDialog::start_diagnostic_process()
{
    retire_run();  // also deletes the photo of the run before
    if (!m_devices) {
        load_devices();
        return;
    }
    // A new object for each run lets callbacks compare the run they captured with m_run and so
    // notice that they are late.
    m_run = std::make_shared<av_detail::Run>(media::AUDIO_SAMPLE_RATE, m_timings.recording_limit);
    m_phase = Phase::Running;
    for (QPushButton* button : {m_pass, m_fail, m_retry}) {
        button->hide();
        // give_verdict disabled these buttons, and the dialog is reused for the next run.
        button->setEnabled(true);
    }
    m_stop->show();
    // Has to be set before the two calls below: the capture worker is handed this flag, and
    // record_mic's callback discards the stream when it is false.
    m_run->is_recording = true;
    m_camera_area->showLoading();
    camera_preview_loop();
    record_mic();
}

// Loads on a worker and starts the run from the callback. After a failure m_devices stays empty,
// so the next Retry comes here again; after a success the devices are kept for later runs.
void AudioVideoDialog::load_devices()
{
    m_phase = Phase::Loading;
    for (QPushButton* button : {m_pass, m_fail, m_retry, m_stop})
        button->hide();
    m_camera_area->showLoading();
    m_mic->setIcon(QString::fromLatin1(mi("mic_none")), grey(700));
    set_status(QStringLiteral("Initializing..."), grey(400));
    // Loading the camera and audio libraries takes a moment the first time.
    auto load = m_load_devices;
    run_async(
        WorkKind::probe, this,
        [load] {
            return load ? load() : LoadedAudioVideoDevices{{}, "no camera or audio back-end configured"};
        },
        [this](LoadedAudioVideoDevices loaded) {
            if (m_phase != Phase::Loading)
                return;  // closed meanwhile
            if (!loaded.error.empty()) {
                show_devices_unavailable(loaded.error);
                return;
            }
            m_devices = std::move(loaded.devices);
            start_diagnostic_process();
        });
}

void AudioVideoDialog::show_devices_unavailable(const std::string& error)
{
    core::log_warning("Camera, microphone and speakers unavailable: " + error);
    m_camera_area->showNoCamera();
    m_mic->setIcon(QString::fromLatin1(mi("mic_off")), red_accent_400());
    // Nothing was tested, so nothing can look good; Retry loads again.
    show_verdict_prompt(QStringLiteral("Camera, microphone and speakers cannot be tested: ") +
                            QString::fromStdString(error),
                        red_accent_400());
    // Has to follow the prompt, which shows all three verdict buttons. Fail and Retry remain.
    m_pass->hide();
}

// Hands frames from the capture thread to the UI by polling: the thread puts them into the run's
// preview slot and on_preview_tick fetches the latest one.
void AudioVideoDialog::camera_preview_loop()
{
    auto run = m_run;
    auto make_camera = m_devices->make_camera;
    auto interval = m_timings.frame_interval;
    m_shown_frame.reset();
    // Assigning to a std::thread that is still joinable would terminate the program; retire_run
    // has emptied the member before this point. The lambda holds the run and copies of the
    // settings but not the dialog.
    m_capture_thread = std::thread([run, make_camera, interval] {
        if (auto camera = make_camera ? make_camera() : nullptr)
            run->capture = media::capture_worker(*camera, run->is_recording, run->preview, interval);
        // Set even when there was no camera, otherwise the preview timer would go on polling. The
        // camera object ends with the `if` above, so it is already released here.
        run->capture_done.store(true, std::memory_order_release);
    });
    m_preview_timer.start();
}

void AudioVideoDialog::on_preview_tick()
{
    auto run = m_run;
    if (!run)
        return;
    // Compares pointers, not pixels, to skip decoding a frame that is already on screen.
    // m_shown_frame keeps that frame alive, so a new one cannot turn up at the same address.
    if (auto frame = run->preview.latest(); frame && frame != m_shown_frame) {
        m_shown_frame = frame;
        QImage image = QImage::fromData(reinterpret_cast<const uchar*>(frame->data()), static_cast<int>(frame->size()),
                                        "JPG");
        if (!image.isNull())
            m_camera_area->showFrame(image);
    }
    // Checked after the preview, so the latest frame is still shown. Setting the flag is the last
    // thing the thread does, so the join takes hardly any time.
    if (run->capture_done.load(std::memory_order_acquire)) {
        m_preview_timer.stop();
        if (m_capture_thread.joinable())
            m_capture_thread.join();
        finish_camera_part();
    }
}

// Runs once the capture has ended, which may be while the microphone still records, for instance
// when no camera could be opened. It leaves the phase alone, so the audio part goes on.
void AudioVideoDialog::finish_camera_part()
{
    auto run = m_run;
    if (!run->capture.opened) {
        m_camera_area->showNoCamera();
        return;
    }
    auto still = run->capture.last_frame;
    if (!still)
        return;
    // Into the user's temporary folder: the working directory of a program
    // started from Explorer may be read-only or synced.
    std::string path = photo_file_path();
    // The lambda's share of the run keeps the photo lock and flags alive after the dialog lets go.
    // If the run is discarded first, save_photo returns false and no report is sent.
    run_detached(WorkKind::transfer, [run, still, path] {
        if (run->save_photo(*still, path))
            core::send_cam_test_report(path);
    });
}

void AudioVideoDialog::record_mic()
{
    m_no_microphone = false;
    set_status(QStringLiteral("Recording... Speak now! (Max 15s)"), orange_400());
    m_level->show();
    auto run = m_run;
    auto audio = m_devices->audio;
    // Opening the audio system enumerates devices, which can take a moment.
    run_async(
        WorkKind::probe, this,
        [run, audio] {
            OpenedInput opened;
            if (!audio)
                opened.error = "no audio system";
            else if (auto stream = audio->start_input(run->recorder, opened.error))
                opened.stream = std::move(stream);
            return opened;
        },
        [this, run](OpenedInput opened) {
            // A stream that arrives after its run was stopped is closed here.
            if (run != m_run || !run->is_recording)
                return;
            if (!opened.stream) {
                // The run goes on without a recording and counts down all the
                // same; the camera can still be judged.
                core::log_warning("Microphone could not be opened: " + opened.error);
                m_no_microphone = true;
                m_mic->setIcon(QString::fromLatin1(mi("mic_off")), red_accent_400());
            } else {
                run->input = std::move(opened.stream);
            }
            m_record_start = m_timings.now();
            m_meter_timer.start();
            on_meter_tick();
        });
}

void AudioVideoDialog::on_meter_tick()
{
    auto run = m_run;
    if (!run || !run->is_recording) {
        m_meter_timer.stop();
        return;
    }
    auto elapsed = m_timings.now() - m_record_start;
    if (elapsed >= m_timings.recording_limit) {
        stop_and_play();
        return;
    }
    auto limit_seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timings.recording_limit).count();
    auto passed = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    auto left = std::max<long long>(0, limit_seconds - passed);
    if (m_no_microphone) {
        set_status(QStringLiteral("No microphone found (%1s left)").arg(left), red_accent_400());
        return;
    }
    double volume = std::min(run->recorder.level() * kLevelGain, 1.0);
    m_mic->setScale(1.0 + volume / 2.0);
    m_level->setValue(volume);
    bool active = volume > kActiveVolume;
    QColor color = active ? green_accent_400() : orange_400();
    m_mic->setIcon(QString::fromLatin1(active ? mi("mic") : mi("mic_none")), color);
    m_level->setColor(color);
    set_status(QStringLiteral("Recording... Speak now! (%1s left)").arg(left), orange_400());
}

void AudioVideoDialog::end_recording()
{
    m_meter_timer.stop();
    if (!m_run)
        return;
    m_run->input.reset();  // stops and closes the stream: the recorder is final
    // Copied into the dialog after the stream has closed, so recording() still has the samples
    // when the run is retired.
    m_recording = m_run->recorder.samples();
}

// The button and the meter's time limit can both get here; the phase check lets only the first one
// through.
void AudioVideoDialog::stop_and_play()
{
    if (m_phase != Phase::Running)
        return;
    m_phase = Phase::Processing;
    auto run = m_run;
    // Tells the capture worker to finish as well, so the photo is taken from the frames up to this
    // moment.
    run->is_recording = false;
    set_status(QStringLiteral("Processing audio..."), blue_400());
    m_stop->hide();
    m_mic->setIcon(QString::fromLatin1(mi("mic")), blue_400());
    m_mic->setScale(1.0);
    m_level->setValue(0.0);
    m_level->hide();
    end_recording();
    // Waits without blocking the UI. The dialog may be closed or started anew during the pause,
    // hence the second look at run and phase.
    QTimer::singleShot(m_timings.processing_pause, this, [this, run] {
        if (run == m_run && m_phase == Phase::Processing)
            play_recording();
    });
}

void AudioVideoDialog::play_recording()
{
    m_phase = Phase::Playing;
    set_status(QStringLiteral("Playing recording..."), blue_400());
    // Both verdicts stay: the technician judges what could be tested.
    if (m_no_microphone) {
        show_verdict_prompt(QStringLiteral("No microphone found"), red_accent_400());
        return;
    }
    if (m_recording.empty() || !m_devices->audio) {
        show_verdict_prompt(QStringLiteral("Test complete. Does it look/sound good?"), green_accent_400());
        return;
    }
    auto run = m_run;
    auto audio = m_devices->audio;
    run_async(
        WorkKind::probe, this,
        [run, audio, samples = m_recording] {
            return audio->play(samples, run->recorder.sample_rate(), run->abort_playback);
        },
        [this, run](std::string error) {
            if (run != m_run || m_phase != Phase::Playing)
                return;
            if (error.empty()) {
                show_verdict_prompt(QStringLiteral("Test complete. Does it look/sound good?"), green_accent_400());
                return;
            }
            // Without this the technician would wait at "Playing recording..." for good.
            core::log_warning("Playback failed: " + error);
            show_verdict_prompt(QStringLiteral("No speaker found"), red_accent_400());
        });
}

// Every path to a verdict ends here: playback done, failed or skipped, and devices that could not
// be loaded. The phase set here is what lets Retry, Fail and Looks Good take effect.
void AudioVideoDialog::show_verdict_prompt(const QString& text, const QColor& color)
{
    m_phase = Phase::AwaitingVerdict;
    set_status(text, color);
    for (QPushButton* button : {m_pass, m_fail, m_retry})
        button->show();
}

void AudioVideoDialog::give_verdict(bool passed)
{
    if (m_phase != Phase::AwaitingVerdict)
        return;
    m_phase = Phase::Storing;
    for (QPushButton* button : {m_pass, m_fail, m_retry})
        button->setEnabled(false);
    run_async(
        WorkKind::store, this,
        [passed] {
            try {
                return core::store_audio_video_result(passed).error;
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
        },
        [this, passed](const std::string& error) {
            if (error.empty()) {
                finalize_and_cleanup(passed);
                return;
            }
            // Not saved, so not given: the card keeps its old verdict and the
            // technician may try again.
            core::log_warning("Could not save the audio/video result: " + error);
            show_verdict_prompt(QStringLiteral("Could not save the audio/video result: ") +
                                    QString::fromStdString(error),
                                red_accent_400());
            for (QPushButton* button : {m_pass, m_fail, m_retry})
                button->setEnabled(true);
        });
}

// The callback comes last, after the run is retired and the dialog is closed, so the receiver sees
// phase Closed.
void AudioVideoDialog::finalize_and_cleanup(bool passed)
{
    retire_run();
    m_phase = Phase::Closed;
    QDialog::done(passed ? QDialog::Accepted : QDialog::Rejected);
    // A page that was rebuilt meanwhile has no card left to update.
    if (m_on_complete && (!m_has_page || m_page))
        m_on_complete(passed);
}

// Can be called at any time and repeatedly; without a run it just stops the timers. The capture
// thread is always taken out of the member before the run is released, which the next start and
// the destructor depend on.
void AudioVideoDialog::retire_run()
{
    m_preview_timer.stop();
    m_meter_timer.stop();
    if (!m_run)
        return;
    m_run->is_recording = false;
    m_run->abort_playback = true;
    m_run->input.reset();
    m_run->discard_photo();
    if (m_capture_thread.joinable()) {
        if (m_run->capture_done.load(std::memory_order_acquire)) {
            m_capture_thread.join();
        } else {
            // The worker sees the flag within one frame, but opening a camera
            // can take seconds; the UI does not wait for that.
            auto thread = std::make_shared<std::thread>(std::move(m_capture_thread));
            run_detached(WorkKind::probe, [thread] { thread->join(); });
        }
    }
    // Gives up only the dialog's share. Workers still under way keep the object until they end,
    // and their callbacks no longer match m_run.
    m_run.reset();
}

void AudioVideoDialog::set_status(const QString& text, const QColor& color)
{
    // style_text also makes the label show plain text, so error messages from the back-ends appear
    // literally.
    style_text(m_status, 12, color);
    m_status->setText(text);
}

// Passes a loader, so building the dialog does not touch the media module; the first run does.
AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete)
{
    return create_audio_video_check_dialog(page, std::move(on_complete), default_audio_video_devices());
}

AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete,
                                                  std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices,
                                                  AudioVideoTimings timings)
{
    return new AudioVideoDialog(page, std::move(on_complete), std::move(devices), std::move(timings));
}

}  // namespace voradoriva::ui::pages
