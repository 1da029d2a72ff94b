// The audio and video check dialog: its run with fake devices and a clock the
// test drives, its teardown, one whole run on the real adapters of the media
// module (no camera, ALSA's null device), and a module that cannot be loaded.
#include "core/config_store.h"
#include "core/paths.h"
#include "support_audio.h"
#include "support_env.h"
#include "support_fakes.h"
#include "texts_check.h"
#include "ui/material/palette.h"
#include "ui/pages/audio_video/audio_video_dialog.h"
#include "ui/pages/audio_video/audio_video_widgets.h"
#include "ui/theme.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <memory>
#include <mutex>

using namespace voradoriva;
using ui::pages::AudioVideoDialog;
using ui::pages::av_detail::CameraArea;
namespace fs = std::filesystem;

namespace {

// Samples per second of the fake microphone. It sizes the delivered blocks and the expected
// playback lengths alike, so 15 seconds are 15 * 44100 = 661500 samples.
constexpr std::size_t kRate = 44100;

// Shared by the test and each FakeCamera it hands out. The atomics may change or be read while
// capture threads run; jpeg is a plain string and has to be set before a run starts.
struct CameraControl {
    std::atomic<bool> available{true};
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
    std::string jpeg;
};

// Encodes to the very bytes the preview delivers, so a saved photo can be compared with
// CameraControl::jpeg byte for byte. The reported size is independent of those bytes, which hold a
// 64 x 48 picture.
class FakeStill final : public media::StillImage {
public:
    explicit FakeStill(std::string jpeg) : m_jpeg(std::move(jpeg)) {}
    int width() const override { return 1280; }
    int height() const override { return 720; }
    std::optional<std::string> encode_jpeg() const override { return m_jpeg; }

private:
    std::string m_jpeg;
};

// Counts its construction and destruction in the shared control; cleanup() waits until both counts
// agree. Availability is read at open(), so a test may switch it between two runs.
class FakeCamera final : public media::Camera {
public:
    explicit FakeCamera(std::shared_ptr<CameraControl> control) : m_control(std::move(control)) { ++m_control->made; }
    ~FakeCamera() override { ++m_control->destroyed; }
    bool open() override { return m_control->available; }
    std::string backend_name() const override { return "FAKE"; }
    bool grab() override { return true; }
    std::optional<std::string> read_preview() override { return m_control->jpeg; }
    // The still gets its own copy of the bytes and stays usable after the camera is destroyed.
    std::shared_ptr<const media::StillImage> last_frame() const override
    {
        return std::make_shared<FakeStill>(m_control->jpeg);
    }
    void release() override {}

private:
    std::shared_ptr<CameraControl> m_control;
};

// The microphone is fed by the test; playback only records what it was given.
class FakeAudio final : public media::AudioSystem {
public:
    // Stands for the open stream: while it lives, deliver() reaches the recorder. Its destructor
    // detaches the recorder under the mutex deliver() holds, so no block arrives once the stream
    // is gone.
    class Input final : public media::InputStream {
    public:
        explicit Input(FakeAudio& audio) : m_audio(audio) {}
        ~Input() override
        {
            std::lock_guard lock(m_audio.m_mutex);
            m_audio.m_live = nullptr;
        }

    private:
        FakeAudio& m_audio;
    };

    // A refused start leaves m_live and m_opened as they were, so opened() counts successful
    // starts only. One stream may live at a time, because the destructor of an Input clears m_live
    // whichever recorder it was opened for.
    core::Expected<std::unique_ptr<media::InputStream>> start_input(media::Recorder& recorder) override
    {
        std::lock_guard lock(m_mutex);
        if (!mic_available)
            return core::Error{"no default input device"};
        m_live = &recorder;
        ++m_opened;
        return std::make_unique<Input>(*this);
    }

    // Returns at once and ignores the sample rate and the cancel flag. The length is noted before
    // the error is looked at, so a failed playback counts in played() too.
    core::Expected<void> play(const std::vector<float>& samples, int, const std::atomic<bool>&) override
    {
        std::lock_guard lock(m_mutex);
        m_played.push_back(samples.size());
        if (!play_error.empty())
            return core::Error{play_error};
        return {};
    }

    // Feeds one block of constant samples, whose RMS is therefore the amplitude itself. 500 ms
    // give 44100 * 500 / 1000 = 22050 samples; multiplying first keeps the integer division exact.
    // Without an open stream the sound is dropped.
    void deliver(std::chrono::milliseconds length, float amplitude)
    {
        std::lock_guard lock(m_mutex);
        if (m_live) {
            std::vector<float> block(kRate * static_cast<std::size_t>(length.count()) / 1000, amplitude);
            // Called with the mutex held, so the stream cannot be taken down in the middle of a
            // block.
            m_live->on_block(block.data(), block.size());
        }
    }
    bool streaming() const
    {
        std::lock_guard lock(m_mutex);
        return m_live != nullptr;
    }
    int opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    std::vector<std::size_t> played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

    std::atomic<bool> mic_available{true};
    // Empty means playback succeeds. It is no atomic, so it is set before playback can start.
    std::string play_error;

private:
    // Guards m_live, m_opened and m_played, which the test and the dialog's side both reach;
    // mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    // Not owned; null whenever no stream is open.
    media::Recorder* m_live = nullptr;
    int m_opened = 0;
    std::vector<std::size_t> m_played;
};

// A real JPEG, because the dialog decodes it: the preview test expects a frame of exactly 64 x 48.
std::string small_jpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// The order of the members matters: tmpdir points into temp, so temp is built before it and
// removed after it.
struct Environment {
    test::MachineSandbox machine;
    test::TempDir temp;
    test::ScopedTempFolder tmpdir{temp.str()};
    test::ScopedEnv upload{"POWER_AUTOMATE_UPLOAD_URL", std::string()};
};

// Tells "never stored" from "stored as failed": a missing key or a value that is no boolean gives
// nullopt, not false.
std::optional<bool> stored_verdict()
{
    auto config = core::load_configuration();
    auto it = config.find("audio_video_test_passed");
    if (it == config.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// Counts the files whose name begins with the prefix. Starting rfind at position 0 leaves the
// beginning as the one place it can match, and each comparison adds 0 or 1.
int photos_in(const fs::path& dir)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        n += entry.path().filename().string().rfind("temp_cam_", 0) == 0;
    return n;
}

}  // namespace

// Qt Test runs init() and cleanup() around every test and every data row, so each starts with new
// fakes, an empty list of verdicts and its own folder. The ALSA settings alone last for the whole
// class.
class TestAudioVideo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    // Kept as long as m_alsa, whose variable names a file in this folder. Being declared first, it
    // is removed after the variable is restored.
    std::unique_ptr<test::TempDir> m_alsa_dir;
    std::unique_ptr<test::ScopedEnv> m_alsa;
    std::shared_ptr<CameraControl> m_camera;
    std::shared_ptr<FakeAudio> m_audio;
    // The time the dialog sees. The clock handed to the dialog holds its own reference, so it
    // stays valid whatever becomes of the test's pointer.
    std::shared_ptr<std::chrono::milliseconds> m_now;
    std::unique_ptr<QWidget> m_page;
    // Turns null when the dialog is deleted, be it by the test or along with its page, so
    // cleanup() can delete it without knowing how the test ended.
    QPointer<AudioVideoDialog> m_dialog;
    std::vector<bool> m_verdicts;

    // Builds the dialog on the fakes, with short intervals so that a test takes milliseconds. The
    // camera factory captures the shared control by value and not the test object, so a capture
    // thread keeps the control alive by itself.
    AudioVideoDialog* make_dialog()
    {
        ui::pages::AudioVideoTimings timings;
        auto now = m_now;
        // This clock stands still until the test moves m_now, which makes the countdown
        // independent of how fast the machine is.
        timings.now = [now] { return std::chrono::steady_clock::time_point(*now); };
        timings.frame_interval = std::chrono::milliseconds(2);
        timings.meter_tick = std::chrono::milliseconds(5);
        timings.processing_pause = std::chrono::milliseconds(20);
        auto control = m_camera;
        ui::pages::AudioVideoDevices devices{[control] { return std::make_unique<FakeCamera>(control); }, m_audio};
        m_dialog = ui::pages::create_audio_video_check_dialog(
            m_page.get(), [this](bool passed) { m_verdicts.push_back(passed); }, devices, timings);
        return m_dialog;
    }

    // Starts a run and waits until the microphone records.
    AudioVideoDialog* start()
    {
        // Gives null if no countdown shows within five seconds, hence the QVERIFY(dialog) in the
        // callers. With the microphone switched off it returns without waiting.
        auto* dialog = make_dialog();
        dialog->trigger_start();
        // The meter runs from the moment the opened stream reached the dialog.
        if (m_audio->mic_available &&
            !QTest::qWaitFor([&] { return dialog->statusText()->text().endsWith(QLatin1String("s left)")); }, 5000))
            return nullptr;
        return dialog;
    }

    // `length` of sound at `amplitude`, then the clock moves on and the meter ticks.
    void speak(std::chrono::milliseconds length, float amplitude)
    {
        // Sound and time both change before the event loop runs again, so the next meter tick sees
        // them together. The 20 ms wait then leaves room for several ticks of 5 ms.
        m_audio->deliver(length, amplitude);
        *m_now += length;
        QTest::qWait(20);
    }

    QString status() const { return m_dialog->statusText()->text(); }

private slots:
    void initTestCase()
    {
        ui::apply_dark_theme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        // ALSA reads its configuration once per process: the null device is
        // set before anything opens audio.
        m_alsa_dir = std::make_unique<test::TempDir>();
        test::write_text(*m_alsa_dir / "asoundrc", test::kSilentAsoundrc);
        m_alsa = std::make_unique<test::ScopedEnv>("ALSA_CONFIG_PATH", (*m_alsa_dir / "asoundrc").string());
    }

    void init()
    {
        // The sandbox and the temporary folder come first, so that whatever is created next
        // already works inside them.
        m_env = std::make_unique<Environment>();
        m_camera = std::make_shared<CameraControl>();
        m_camera->jpeg = small_jpeg();
        m_audio = std::make_shared<FakeAudio>();
        m_now = std::make_shared<std::chrono::milliseconds>(1'000'000);
        m_page = std::make_unique<QWidget>();
        m_verdicts.clear();
    }

    void cleanup()
    {
        // The order counts: the dialog goes first, then the page, then the capture threads are
        // waited for, and the environment goes last. Otherwise a run could still be using the
        // temporary folder while it is removed.
        delete m_dialog.data();
        m_page.reset();
        // Every capture thread has ended and let its camera go.
        QTRY_COMPARE(m_camera->destroyed.load(), m_camera->made.load());
        m_env.reset();
    }

    void playback_starts_by_itself_at_the_limit()
    {
        auto* dialog = start();
        QVERIFY(dialog);
        QTRY_COMPARE(status(), QStringLiteral("Recording... Speak now! (15s left)"));
        // 29 steps of 0.5 s make 14.5 s. The half second that remains shows as "1s left", so the
        // countdown rounds up, and nothing may have been played yet.
        for (int step = 0; step < 29; ++step)
            speak(std::chrono::milliseconds(500), 0.0f);
        QTRY_COMPARE(status(), QStringLiteral("Recording... Speak now! (1s left)"));
        QVERIFY(m_audio->played().empty());

        // The thirtieth step reaches 15.0 s. Stop is never clicked, so the limit alone has to end
        // the recording and start the playback.
        speak(std::chrono::milliseconds(500), 0.0f);
        QTRY_COMPARE(status(), QStringLiteral("Test complete. Does it look/sound good?"));
        QVERIFY(!m_audio->streaming());
        // One playback of all 30 blocks of 22050 samples: the block that reaches the limit belongs
        // to the recording too.
        QCOMPARE(m_audio->played(), std::vector<std::size_t>{15 * kRate});
        QVERIFY(dialog->passButton()->isVisible() && dialog->failButton()->isVisible());
        QVERIFY(dialog->retryButton()->isVisible() && !dialog->stopButton()->isVisible());
    }

    void meter_follows_the_level_and_stop_plays_what_was_recorded()
    {
        auto* dialog = start();
        QVERIFY(dialog);
        struct Step {
            float rms;
            const char* icon;
            QColor color;
            double bar;
        };
        // The bar is the level times 25, capped at 1: 0.0019 gives 0.0475, 0.02 gives 0.5, and 0.2
        // would give 5 and shows 1. The icon and colour change between 0.0019 and 0.0021. The last
        // two rows fall again, so the meter has to follow the latest sound and not hold a peak.
        const Step steps[] = {
            {0.0f, "mic_none", ui::material::orange_400(), 0.0},
            {0.0019f, "mic_none", ui::material::orange_400(), 0.0475},
            {0.0021f, "mic", ui::material::green_accent_400(), 0.0525},
            {0.2f, "mic", ui::material::green_accent_400(), 1.0},
            {0.02f, "mic", ui::material::green_accent_400(), 0.5},
            {0.001f, "mic_none", ui::material::orange_400(), 0.025},
        };
        for (const Step& s : steps) {
            speak(std::chrono::milliseconds(500), s.rms);
            QTRY_COMPARE(dialog->micIcon()->iconName(), QString::fromLatin1(s.icon));
            QCOMPARE(dialog->micIcon()->color(), s.color);
            QCOMPARE(dialog->levelBar()->color(), s.color);
            QVERIFY2(std::abs(dialog->levelBar()->value() - s.bar) < 1e-3, qPrintable(QString::number(s.rms)));
            // The icon grows by half the bar: a full bar asks for a scale of 1.5, a bar of 0.5 for
            // 1.25.
            QVERIFY(std::abs(dialog->micIcon()->targetScale() - (1.0 + s.bar / 2)) < 1e-3);
        }
        // Six steps of 0.5 s have used 3 of the 15 seconds.
        QCOMPARE(status(), QStringLiteral("Recording... Speak now! (12s left)"));

        dialog->stopButton()->click();
        // Checked without waiting: the click itself has to switch the display, and the processing
        // pause keeps this state until the event loop runs again.
        QCOMPARE(status(), QStringLiteral("Processing audio..."));
        QVERIFY(!dialog->stopButton()->isVisible() && !dialog->levelBar()->isVisible());
        QCOMPARE(dialog->micIcon()->iconName(), QStringLiteral("mic"));
        QCOMPARE(dialog->micIcon()->color(), ui::material::blue_400());
        QTRY_COMPARE(status(), QStringLiteral("Test complete. Does it look/sound good?"));
        // Stopping early plays just what was recorded, 3 * 44100 = 132300 samples, with no silence
        // added up to the limit.
        QCOMPARE(m_audio->played(), std::vector<std::size_t>{3 * kRate});
    }

    void retry_deletes_the_previous_photo_and_records_anew()
    {
        auto* dialog = start();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::Preview);
        QCOMPARE(dialog->cameraArea()->frame().size(), QSize(64, 48));
        speak(std::chrono::milliseconds(1000), 0.01f);
        dialog->stopButton()->click();
        QTRY_VERIFY(dialog->retryButton()->isVisible());
        // The photo is waited for separately, since nothing here promises that its path is known
        // as soon as the Retry button shows.
        QTRY_VERIFY(!dialog->photoPath().empty());
        fs::path photo = core::to_path(dialog->photoPath());
        QCOMPARE(photo.parent_path(), m_env->temp.path());
        QVERIFY(QRegularExpression(QStringLiteral("^temp_cam_\\d{10}\\.jpg$"))
                    .match(QString::fromStdString(photo.filename().string()))
                    .hasMatch());
        // The bytes of the still are written as they are; encoding the decoded preview again would
        // change them.
        QCOMPARE(test::read_text(photo), m_camera->jpeg);

        dialog->retryButton()->click();
        // Checked right after the click, so the old photo has to be deleted by the click itself
        // and not at some later point of the new run.
        QVERIFY(!fs::exists(photo));
        // No event has been handled since the click, so no frame of the new camera can have
        // arrived; the last picture of the old run must not remain.
        QCOMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::Loading);
        QVERIFY(dialog->stopButton()->isVisible() && !dialog->retryButton()->isVisible());
        QTRY_COMPARE(m_audio->opened(), 2);
        QTRY_COMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::Preview);
        // speak() moved the clock on by a second in the first run. The full 15 seconds show that
        // the new run counts from its own start.
        QTRY_COMPARE(status(), QStringLiteral("Recording... Speak now! (15s left)"));
    }

    void verdict_is_stored_even_without_a_camera_data()
    {
        QTest::addColumn<bool>("passed");
        QTest::newRow("Looks Good") << true;
        QTest::newRow("Fail") << false;
    }
    void verdict_is_stored_even_without_a_camera()
    {
        QFETCH(bool, passed);
        // Set before the run starts, because the camera reads it once, when it is opened.
        m_camera->available = false;
        auto* dialog = start();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::NoCamera);
        dialog->stopButton()->click();
        QTRY_VERIFY(dialog->passButton()->isVisible());
        (passed ? dialog->passButton() : dialog->failButton())->click();
        QTRY_COMPARE(m_verdicts, std::vector<bool>{passed});
        // Read without waiting, so the verdict has to be in the configuration file before the
        // callback is called.
        QCOMPARE(stored_verdict(), std::optional<bool>(passed));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(photos_in(m_env->temp.path()), 0);
    }

    void failed_playback_or_microphone_still_reach_the_verdict()
    {
        // The run goes on after this error: the status names the missing speaker, and the verdict
        // and Retry buttons still appear.
        m_audio->play_error = "no default output device";
        auto* dialog = start();
        QVERIFY(dialog);
        speak(std::chrono::milliseconds(1000), 0.01f);
        dialog->stopButton()->click();
        QTRY_COMPARE(status(), QStringLiteral("No speaker found"));
        QCOMPARE(dialog->statusText()->palette().color(QPalette::WindowText), ui::material::red_accent_400());
        QVERIFY(dialog->passButton()->isVisible() && dialog->retryButton()->isVisible());

        // Without a microphone the status says so and counts down all the
        // same; both verdicts stay for the camera, and nothing is played.
        m_audio->mic_available = false;
        dialog->retryButton()->click();
        QTRY_COMPARE(status(), QStringLiteral("No microphone found (15s left)"));
        *m_now += std::chrono::seconds(20);
        // The clock jumped 20 s, past the 15 s limit, so the countdown vanishes from the text and
        // the run ends without any recording.
        QTRY_COMPARE(status(), QStringLiteral("No microphone found"));
        QVERIFY(dialog->passButton()->isVisible() && dialog->failButton()->isVisible());
        // The single entry is the failed playback of the first run, which play() noted before it
        // returned its error; the run without a microphone adds none.
        QCOMPARE(m_audio->played().size(), 1u);
        dialog->failButton()->click();
        QTRY_COMPARE(stored_verdict(), std::optional<bool>(false));
    }

    // An "&" of our own shows as one: Qt takes a single one for a shortcut.
    void own_texts_show_their_ampersands()
    {
        auto* dialog = start();
        QVERIFY(dialog);
        QVERIFY2(test::texts_with_lost_ampersands(dialog).isEmpty(),
                 qPrintable(test::texts_with_lost_ampersands(dialog).join(QStringLiteral(", "))));
    }

    void a_run_ends_when_its_dialog_or_page_goes_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("dialog deleted") << 0;
        QTest::newRow("dialog closed") << 1;
        QTest::newRow("page rebuilt") << 2;
    }
    void a_run_ends_when_its_dialog_or_page_goes()
    {
        QFETCH(int, how);
        auto* dialog = start();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::Preview);
        QVERIFY(m_audio->streaming());
        if (how == 0)
            delete dialog;
        else if (how == 1)
            dialog->close();
        else
            m_page.reset();
        // Not waited for: the stream has to be closed within the deletion or the close itself, so
        // that the microphone is free at once.
        QVERIFY(!m_audio->streaming());
        // The camera belongs to a capture thread, which may need a moment to notice the end, so
        // this one is waited for.
        QTRY_COMPARE(m_camera->destroyed.load(), 1);
        // A closed dialog may still exist and must then be hidden; in the other two cases the
        // pointer is null.
        if (m_dialog)
            QVERIFY(!m_dialog->isVisible());
        // Gives a late frame, photo or callback the time to do harm before the two checks that
        // nothing came of the run.
        QTest::qWait(50);
        QVERIFY(m_verdicts.empty());
        QCOMPARE(photos_in(m_env->temp.path()), 0);
    }

    void whole_run_on_the_real_devices()
    {
        if (!VR_HAS_MEDIA_MODULE)
            QSKIP("this build has no camera and audio module");
        // No timings are passed, so this run uses the dialog's own clock and intervals; the waits
        // below allow up to 20 s for the devices to open.
        auto* dialog = ui::pages::create_audio_video_check_dialog(
            m_page.get(), [this](bool p) { m_verdicts.push_back(p); },
            ui::pages::media_module_devices(QString::fromStdString(fs::path(VR_MEDIA_MODULE).parent_path().string())));
        // make_dialog() is not used here, so the pointer is set by hand: status() reads through it
        // and cleanup() deletes by it.
        m_dialog = dialog;
        dialog->trigger_start();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->cameraArea()->mode(), CameraArea::Mode::NoCamera, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(status().contains(QStringLiteral("s left)")), 20000);
        QCOMPARE(dialog->micIcon()->iconName(), QStringLiteral("mic_none"));  // silence
        dialog->stopButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Test complete. Does it look/sound good?"), 20000);
        // Silence still consists of samples, so the recording must not be empty although the meter
        // never showed any sound.
        QVERIFY(!dialog->recording().empty());
        dialog->passButton()->click();
        QTRY_COMPARE(m_verdicts, std::vector<bool>{true});
        QCOMPARE(stored_verdict(), std::optional<bool>(true));
    }

    // No module, a file of its name that is no library, or a module of
    // another version: the dialog says why nothing can be tested and offers
    // Fail and Retry; Retry finds the module once it is there.
    void a_module_that_cannot_be_loaded_is_reported()
    {
        const fs::path module(VR_MEDIA_MODULE);
        enum class Case { Missing, NotALibrary, OtherVersion };
        // Each case gets a new folder. It stays empty for Missing, gets a text file under the
        // module's name for NotALibrary, and is passed over for OtherVersion in favour of the
        // folder of a module whose entry point returns null.
        for (Case c : {Case::Missing, Case::NotALibrary, Case::OtherVersion}) {
            test::TempDir dir;
            fs::path folder = dir.path();
            if (c == Case::NotALibrary)
                test::write_text(dir.path() / module.filename(), "not a library");
            if (c == Case::OtherVersion)
                folder = fs::path(VR_MEDIA_MODULE_OTHER_VERSION).parent_path();
            auto* dialog = ui::pages::create_audio_video_check_dialog(
                m_page.get(), [this](bool p) { m_verdicts.push_back(p); },
                ui::pages::media_module_devices(QString::fromStdString(folder.string())));
            m_dialog = dialog;
            dialog->trigger_start();
            QTRY_COMPARE(dialog->phase(), AudioVideoDialog::Phase::AwaitingVerdict);
            // A module of another version loads but refuses, and the message has to say so; the
            // other two cases have to name the module that was looked for.
            const QString reason = c == Case::OtherVersion ? QStringLiteral("another version")
                                                           : QStringLiteral("voradoriva_media");
            QVERIFY2(status().startsWith(QStringLiteral("Camera, microphone and speakers cannot be tested: ")) &&
                         status().contains(reason),
                     qPrintable(status()));
            QCOMPARE(dialog->cameraArea()->mode(), CameraArea::Mode::NoCamera);
            QCOMPARE(dialog->micIcon()->iconName(), QStringLiteral("mic_off"));
            // isHidden() asks for the button's own state, whether or not its parents are on screen
            // at the moment.
            QVERIFY(dialog->passButton()->isHidden());
            QVERIFY(!dialog->failButton()->isHidden() && !dialog->retryButton()->isHidden());
            if (c == Case::NotALibrary) {
                dialog->failButton()->click();
                // One entry is right even inside the loop, as no other case clicks a verdict
                // button.
                QTRY_COMPARE(m_verdicts, std::vector<bool>{false});
                QCOMPARE(stored_verdict(), std::optional<bool>(false));
            } else if (c == Case::Missing && VR_HAS_MEDIA_MODULE) {
                // The module appears only after the first attempt has failed, so Retry has to look
                // for it again and must not remember the failure. This needs a build that has the
                // module.
                fs::copy_file(module, dir.path() / module.filename());
                dialog->retryButton()->click();
                QTRY_COMPARE(dialog->phase(), AudioVideoDialog::Phase::Running);
                QTRY_COMPARE_WITH_TIMEOUT(dialog->cameraArea()->mode(), CameraArea::Mode::NoCamera, 20000);
            }
            // Deleted in each round, before the next case replaces m_dialog and before this
            // round's folder is removed.
            delete dialog;
        }
    }
};

QTEST_MAIN(TestAudioVideo)
#include "tst_audio_video.moc"
