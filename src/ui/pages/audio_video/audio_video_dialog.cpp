/*
 * Runs a camera, microphone and speaker check as a modal dialog steered by m_phase.
 * trigger_start() leads through Loading, if devices are still needed, to Running, Processing,
 * Playing and AwaitingVerdict; a verdict goes through Storing to Closed, and Retry begins again.
 * Device reports and worker results come back to the UI thread, where phase checks, the run number
 * and the observer's active flag drop those that come too late. A run is always retired before the
 * next one is made.
 */
#include "audio_video_dialog.h"

#include "audio_video_widgets.h"
#include "media_module.h"

#include "core/config_ops.h"
#include "core/logging.h"
#include "core/paths.h"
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

#include <QTimer>

#include <algorithm>
#include <exception>

namespace voradoriva::ui::pages {

using namespace material;

namespace av_detail {

// Hands every report of the run's threads to the dialog on the UI thread, in
// order. Reports that arrive after deactivate() are dropped, so a run that
// was retired never writes into the screen of the next one.
class QueuedAudioVideoObserver : public media::AudioVideoObserver {
public:
    // Keeps only a reference to the target, which therefore has to outlive every report that is
    // still let through.
    QueuedAudioVideoObserver(QObject* context, media::AudioVideoObserver& target) : m_context(context), m_target(target)
    {
    }
    // Reports already queued share this flag, so they see the change even after the observer
    // itself is gone.
    void deactivate() { *m_active = false; }

    void on_preview(std::shared_ptr<const std::string> jpeg) override
    {
        // Only the shared pointer travels through the queue; the image bytes are not copied.
        post([jpeg = std::move(jpeg)](media::AudioVideoObserver& t) { t.on_preview(jpeg); });
    }
    void on_camera_finished(bool opened) override
    {
        post([opened](media::AudioVideoObserver& t) { t.on_camera_finished(opened); });
    }
    void on_microphone_failed(const std::string& error) override
    {
        // The text is copied into the report, because the caller's string may be gone by the time
        // it is delivered.
        post([error](media::AudioVideoObserver& t) { t.on_microphone_failed(error); });
    }
    void on_level(float level, std::chrono::milliseconds elapsed) override
    {
        post([level, elapsed](media::AudioVideoObserver& t) { t.on_level(level, elapsed); });
    }
    void on_recording_limit() override
    {
        post([](media::AudioVideoObserver& t) { t.on_recording_limit(); });
    }
    void on_playback_finished(const std::string& error) override
    {
        post([error](media::AudioVideoObserver& t) { t.on_playback_finished(error); });
    }

private:
    // The run calls this only while it exists, and the dialog (the context)
    // outlives its run.
    template <typename Report>
    void post(Report report)
    {
        // The queued function holds the flag and a plain pointer to the target, but not the
        // observer. It can thus run after the observer was destroyed, and must check the flag
        // before it touches the target.
        post_to(m_context, [active = m_active, target = &m_target, report = std::move(report)] {
            if (*active)
                report(*target);
        });
    }

    QObject* m_context;
    media::AudioVideoObserver& m_target;
    // Read and written on the UI thread only.
    std::shared_ptr<bool> m_active = std::make_shared<bool>(true);
};

}  // namespace av_detail

namespace {

constexpr double kLevelGain = 25.0;
constexpr int kContentWidth = 350;
constexpr int kContentHeight = 480;
constexpr int kMinContentHeight = 200;
constexpr int kWindowMargin = 16;
// After the gain of 25 this is reached at a level of 0.05 / 25 = 0.002.
constexpr double kActiveVolume = 0.05;

// The name has a resolution of one second, so two calls within the same second return the same
// path. start_diagnostic_process() retires the earlier run before it asks for a new one.
std::string photo_file_path()
{
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return core::join_path(platform::temp_dir(), "temp_cam_" + std::to_string(seconds) + ".jpg");
}

// An invalid background leaves the button's palette alone and draws the icon in the primary
// colour. Each action starts hidden; the phases decide when it shows.
QPushButton* make_action(const QString& icon, const QString& text, ButtonKind kind, const QColor& background,
                         QWidget* parent)
{
    QPushButton* button = make_button(text, kind, parent);
    QColor ink = primary();
    if (background.isValid()) {
        // A verdict button keeps its own colour on the one raised shape.
        ink = Qt::white;
        QPalette colours = button->palette();
        colours.setColor(QPalette::Button, background);
        colours.setColor(QPalette::ButtonText, ink);
        button->setPalette(colours);
    }
    button->setIcon(make_icon(icon, 18, ink));
    button->hide();
    return button;
}

}  // namespace

AudioVideoDeviceLoader media_module_devices(QString directory)
{
    // The loader is called later, on a worker, so it owns its copy of the directory.
    return [directory = std::move(directory)] {
        LoadedAudioVideoDevices loaded;
        media::Backend* backend = load_media_module(directory, loaded.error);
        // The camera is handed over as a function that makes it on demand, while the audio system
        // is made at once. The function keeps a plain pointer, so the backend must live as long as
        // the function may be called. Without a backend the devices stay empty.
        if (backend)
            loaded.devices = {[backend] { return backend->make_camera(0); }, backend->make_audio_system()};
        return loaded;
    };
}

AudioVideoDeviceLoader default_audio_video_devices() { return media_module_devices(media_module_directory()); }

// Without a page the dialog has no parent. m_has_page remembers which case it was, because an
// empty m_page later could also mean that the page is gone.
AudioVideoDialog::AudioVideoDialog(QWidget* page, std::function<void(bool)> on_complete,
                                   std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices,
                                   AudioVideoTimings timings)
    : material::WindowDialog(page ? page->window() : nullptr), m_page(page), m_has_page(page != nullptr),
      m_on_complete(std::move(on_complete)), m_timings(std::move(timings))
{
    // Given devices are used as they are; a loader is only kept here and first called by
    // load_devices().
    if (auto* given = std::get_if<AudioVideoDevices>(&devices))
        m_devices = std::move(*given);
    else
        m_load_devices = std::move(std::get<AudioVideoDeviceLoader>(devices));

    setModal(true);
    // Has to come before frameContent() and frameActions(), which use the layouts it creates.
    lay_out_frame(QStringLiteral("Audio/Video Check"));

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFixedSize(kContentWidth, kContentHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport and there is no horizontal bar, so long status
    // texts wrap instead of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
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
    // A fixed height keeps the status text in place while the level bar comes and goes.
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
    content->setAutoFillBackground(false);  // the card shows through; setWidget turns it on
    frameContent()->addWidget(scroll);

    m_retry = make_action(QString::fromLatin1(mi("refresh")), QStringLiteral("Retry"), ButtonKind::Text, QColor(),
                          this);
    // "&&" shows as a single "&" instead of marking a keyboard shortcut.
    m_stop = make_action(QString::fromLatin1(mi("stop_circle")), QStringLiteral("Stop && Play"), ButtonKind::Raised,
                         QColor(), this);
    m_fail = make_action(QString::fromLatin1(mi("close")), QStringLiteral("Fail"), ButtonKind::Raised, red_800(), this);
    m_pass = make_action(QString::fromLatin1(mi("check")), QStringLiteral("Looks Good"), ButtonKind::Raised,
                         green_700(), this);
    for (QPushButton* button : {m_retry, m_stop, m_fail, m_pass})
        frameActions()->addWidget(button);
    // The actions come and go with the phases; their row keeps its height.
    frameActions()->addStrut(m_stop->minimumHeight());

    connect(m_retry, &QPushButton::clicked, this, [this] {
        // A retry counts only while a verdict is awaited, so it cannot replace a run that is still
        // recording or a result that is being stored.
        if (m_phase == Phase::AwaitingVerdict)
            start_diagnostic_process();
    });
    connect(m_stop, &QPushButton::clicked, this, &AudioVideoDialog::stop_and_play);
    connect(m_fail, &QPushButton::clicked, this, &AudioVideoDialog::handle_fail);
    connect(m_pass, &QPushButton::clicked, this, &AudioVideoDialog::handle_pass);

    // A page rebuilt under a running test takes its dialog with it: the run
    // stops, the camera is let go.
    if (page)
        connect(page, &QObject::destroyed, this, [this] {
            // m_on_complete is not called from here: the page that would take the verdict is going
            // away.
            retire_run();
            m_phase = Phase::Closed;
            QDialog::done(QDialog::Rejected);
        });
}

// The run has to end while the dialog it reports to still exists.
AudioVideoDialog::~AudioVideoDialog() { retire_run(); }

void AudioVideoDialog::closeEvent(QCloseEvent* event)
{
    retire_run();
    // Once Closed, a device load that finishes later stops at its phase check instead of starting
    // a run.
    m_phase = Phase::Closed;
    QDialog::done(QDialog::Rejected);
    event->accept();
}

// Empty before the first run and after retire_run(), since the path belongs to the run.
std::string AudioVideoDialog::photoPath() const { return m_run ? m_run->photo_path() : std::string(); }

// The current window flags are passed on to setParent(), because without them Qt would turn the
// dialog into a plain child widget. open() does not block, so the check starts right after the
// dialog shows.
void AudioVideoDialog::trigger_start()
{
    // The dialog belongs to the window; the page may have been built before
    // it was put into one.
    if (m_page && m_page->window() != parentWidget())
        setParent(m_page->window(), windowFlags());
    fit_to_window();
    open();
    start_diagnostic_process();
}

void AudioVideoDialog::fit_to_window()
{
    // The content scrolls anyway: on a window too low for all of it, it gives
    // way, so the card stays inside the window.
    const QWidget* window = parentWidget();
    if (!window)
        return;
    // What surrounds the scroll area: title, margins and actions. If it is 140, a window 600 high
    // leaves 600 - 140 - 32 = 428 for the content; one of 900 is held to 480 and one of 300 to
    // 200.
    const int chrome = sizeHint().height() - m_scroll->height();
    m_scroll->setFixedHeight(
        std::clamp(window->height() - chrome - 2 * kWindowMargin, kMinContentHeight, kContentHeight));
}

void AudioVideoDialog::start_diagnostic_process()
{
    retire_run();  // also deletes the photo of the run before
    // load_devices() comes back here once it has filled m_devices. If loading fails they stay
    // empty, and that is how Retry loads again.
    if (!m_devices) {
        load_devices();
        return;
    }
    media::AudioVideoObserver& listener = *this;
    // Made before the run, which is given a reference to it; retire_run() lets go of them in the
    // opposite order.
    m_observer = std::make_unique<av_detail::QueuedAudioVideoObserver>(this, listener);
    // Into the user's temporary folder: the working directory of a program
    // started from Explorer may be read-only or synced.
    m_run = std::make_unique<media::AudioVideoRun>(*m_observer, *m_devices, m_timings, photo_file_path());
    // Lets a pause timer started in one run notice that another has begun.
    ++m_run_number;
    m_phase = Phase::Running;
    for (QPushButton* button : {m_pass, m_fail, m_retry}) {
        button->hide();
        // give_verdict() disables these buttons, so a new run makes them usable again before they
        // next show.
        button->setEnabled(true);
    }
    m_stop->show();
    m_camera_area->showLoading();
    // Forgotten together with the old run, so the first frame of the new one is never taken for a
    // repeat.
    m_shown_frame.reset();
    m_no_microphone = false;
    set_status(QStringLiteral("Recording... Speak now! (Max 15s)"), orange_400());
    m_level->show();
    // Started last, when the phase is Running and the screen is reset: level and microphone
    // reports are ignored in any other phase.
    m_run->start();
}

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
    // The worker gets its own copy of the loader and does not touch the dialog; the result is
    // handled in the second function.
    run_async(
        WorkKind::probe, this,
        [load] {
            // An empty loader is reported as an error like a failed load, so both end at the same
            // prompt.
            return load ? load() : LoadedAudioVideoDevices{{}, "no camera or audio back-end configured"};
        },
        [this](LoadedAudioVideoDevices loaded) {
            if (m_phase != Phase::Loading)
                return;  // closed meanwhile
            if (!loaded.error.empty()) {
                show_devices_unavailable(loaded.error);
                return;
            }
            // Must be filled before the call below, which would otherwise start loading once more.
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
    // Has to follow show_verdict_prompt(), which shows all three buttons.
    m_pass->hide();
}

void AudioVideoDialog::on_preview(std::shared_ptr<const std::string> frame)
{
    // The same pointer means the same picture, which need not be decoded twice. m_shown_frame
    // keeps the shown data alive, so a new frame cannot turn up at the same address and be
    // skipped.
    if (!frame || frame == m_shown_frame)
        return;
    m_shown_frame = frame;
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(frame->data()), static_cast<int>(frame->size()),
                                    "JPG");
    // Data that cannot be decoded leaves the picture before it on the screen.
    if (!image.isNull())
        m_camera_area->showFrame(image);
}

void AudioVideoDialog::on_camera_finished(bool opened)
{
    // When the camera did open, the last preview simply stays.
    if (!opened)
        m_camera_area->showNoCamera();
}

void AudioVideoDialog::on_microphone_failed(const std::string& error)
{
    // The run goes on without a recording and counts down all the same; the
    // camera can still be judged.
    if (m_phase != Phase::Running)
        return;
    core::log_warning("Microphone could not be opened: " + error);
    // Remembered for the rest of the run: on_level() then shows only the countdown, and
    // play_recording() goes straight to the verdict.
    m_no_microphone = true;
    m_mic->setIcon(QString::fromLatin1(mi("mic_off")), red_accent_400());
}

void AudioVideoDialog::on_level(float level, std::chrono::milliseconds elapsed)
{
    if (m_phase != Phase::Running)
        return;
    auto limit_seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timings.recording_limit).count();
    auto passed = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // Both times are cut to whole seconds: with a limit of 15 s and 3700 ms passed, 15 - 3 = 12
    // are left. A report that comes after the limit shows 0, not a negative number.
    auto left = std::max<long long>(0, limit_seconds - passed);
    if (m_no_microphone) {
        set_status(QStringLiteral("No microphone found (%1s left)").arg(left), red_accent_400());
        return;
    }
    // A level of 0.01 gives a volume of 0.25 and an icon scale of 1.125. From 0.04 upwards the
    // volume stays at 1.0 and the scale at 1.5.
    double volume = std::min(level * kLevelGain, 1.0);
    m_mic->setScale(1.0 + volume / 2.0);
    m_level->setValue(volume);
    bool active = volume > kActiveVolume;
    QColor color = active ? green_accent_400() : orange_400();
    m_mic->setIcon(QString::fromLatin1(active ? mi("mic") : mi("mic_none")), color);
    m_level->setColor(color);
    set_status(QStringLiteral("Recording... Speak now! (%1s left)").arg(left), orange_400());
}

void AudioVideoDialog::on_recording_limit() { stop_and_play(); }

void AudioVideoDialog::stop_and_play()
{
    // Both the Stop button and the recording limit lead here. Whichever comes second finds another
    // phase and does nothing.
    if (m_phase != Phase::Running)
        return;
    m_phase = Phase::Processing;
    const unsigned run = m_run_number;
    set_status(QStringLiteral("Processing audio..."), blue_400());
    m_stop->hide();
    m_mic->setIcon(QString::fromLatin1(mi("mic")), blue_400());
    m_mic->setScale(1.0);
    m_level->setValue(0.0);
    m_level->hide();
    // Kept in a member, because playback begins only after the pause below.
    m_recording = m_run->stop_recording();
    QTimer::singleShot(m_timings.processing_pause, this, [this, run] {
        // The dialog may have been closed during the pause, so the phase is checked, and the run
        // number as well because a later run can pass through the same phase.
        if (run == m_run_number && m_phase == Phase::Processing)
            play_recording();
    });
}

void AudioVideoDialog::play_recording()
{
    // Set before play() is called, as on_playback_finished() accepts a report only in this phase.
    m_phase = Phase::Playing;
    set_status(QStringLiteral("Playing recording..."), blue_400());
    // Both verdicts stay: the technician judges what could be tested.
    if (m_no_microphone) {
        show_verdict_prompt(QStringLiteral("No microphone found"), red_accent_400());
        return;
    }
    // With nothing to play or nothing to play it on, no playback report would ever come, so the
    // verdict is asked for at once.
    if (m_recording.empty() || !m_devices->audio) {
        show_verdict_prompt(QStringLiteral("Test complete. Does it look/sound good?"), green_accent_400());
        return;
    }
    m_run->play(m_recording);
}

void AudioVideoDialog::on_playback_finished(const std::string& error)
{
    if (m_phase != Phase::Playing)
        return;
    if (error.empty()) {
        show_verdict_prompt(QStringLiteral("Test complete. Does it look/sound good?"), green_accent_400());
        return;
    }
    // Without this the technician would wait at "Playing recording..." for good.
    core::log_warning("Playback failed: " + error);
    show_verdict_prompt(QStringLiteral("No speaker found"), red_accent_400());
}

void AudioVideoDialog::show_verdict_prompt(const QString& text, const QColor& color)
{
    // The run is not retired here, so photoPath() still has an answer while the verdict is open.
    m_phase = Phase::AwaitingVerdict;
    set_status(text, color);
    for (QPushButton* button : {m_pass, m_fail, m_retry})
        button->show();
}

void AudioVideoDialog::give_verdict(bool passed)
{
    if (m_phase != Phase::AwaitingVerdict)
        return;
    // Leaving AwaitingVerdict makes a second click on a verdict or on Retry do nothing while the
    // result is being saved.
    m_phase = Phase::Storing;
    for (QPushButton* button : {m_pass, m_fail, m_retry})
        button->setEnabled(false);
    run_async(
        WorkKind::store, this,
        [passed] {
            try {
                // A returned error and a thrown exception both end up as one string; an empty one
                // means the result was stored.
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
            // The prompt shows the buttons but does not enable them, so that is undone here after
            // give_verdict() disabled them.
            for (QPushButton* button : {m_pass, m_fail, m_retry})
                button->setEnabled(true);
        });
}

// The callback comes last, when the run has ended and the dialog is closed, so whatever it does no
// longer meets a running test.
void AudioVideoDialog::finalize_and_cleanup(bool passed)
{
    retire_run();
    m_phase = Phase::Closed;
    QDialog::done(passed ? QDialog::Accepted : QDialog::Rejected);
    // A page that was rebuilt meanwhile has no card left to update.
    if (m_on_complete && (!m_has_page || m_page))
        m_on_complete(passed);
}

// May be called at any time and repeatedly, also without a run. The observer is silenced first, so
// reports already queued are dropped, and destroyed last, because the run holds a reference to it.
void AudioVideoDialog::retire_run()
{
    if (m_observer)
        m_observer->deactivate();
    // Closes the microphone and deletes the photo; the camera lets go on its own thread.
    m_run.reset();
    m_observer.reset();
}

void AudioVideoDialog::set_status(const QString& text, const QColor& color)
{
    // style_text() also sets the plain-text format, so error texts put in here are shown as they
    // are, never as markup.
    style_text(m_status, 12, color);
    m_status->setText(text);
}

AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete)
{
    return create_audio_video_check_dialog(page, std::move(on_complete), default_audio_video_devices());
}

// Only builds the dialog; the check begins with trigger_start(). The page's window becomes the
// parent and deletes the dialog with its other children, whereas without a page the caller has to.
AudioVideoDialog* create_audio_video_check_dialog(QWidget* page, std::function<void(bool)> on_complete,
                                                  std::variant<AudioVideoDevices, AudioVideoDeviceLoader> devices,
                                                  AudioVideoTimings timings)
{
    return new AudioVideoDialog(page, std::move(on_complete), std::move(devices), std::move(timings));
}

}  // namespace voradoriva::ui::pages
