// The audio/video run on its own threads: a whole run with stand-in devices,
// and a camera that hangs in open(), which must neither hold up the owner
// that ends the run nor reach it afterwards.
#include "media/audio_video_run.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace voradoriva;
using namespace std::chrono_literals;

namespace {

// open() waits until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    std::atomic<bool> destroyed{false};

    void enter_and_wait()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool wait_entered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [this] { return entered; });
    }
};

class HangingCamera final : public media::Camera {
public:
    explicit HangingCamera(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    ~HangingCamera() override { m_gate->destroyed = true; }
    bool open() override
    {
        m_gate->enter_and_wait();
        return true;
    }
    std::string backend_name() const override { return "HANGING"; }
    bool grab() override { return true; }
    std::optional<std::string> read_preview() override { return std::string("frame"); }
    std::shared_ptr<const media::StillImage> last_frame() const override { return nullptr; }
    void release() override {}

private:
    std::shared_ptr<Gate> m_gate;
};

// A camera that opens at once and shows one frame; a microphone that hands
// over 100 ms of sound as it starts; a speaker that takes what it is given.
class InstantCamera final : public media::Camera {
public:
    bool open() override { return true; }
    std::string backend_name() const override { return "INSTANT"; }
    bool grab() override { return true; }
    std::optional<std::string> read_preview() override { return std::string("frame"); }
    std::shared_ptr<const media::StillImage> last_frame() const override { return nullptr; }
    void release() override {}
};

class InstantAudio final : public media::AudioSystem {
public:
    core::Expected<std::unique_ptr<media::InputStream>> start_input(media::Recorder& recorder) override
    {
        std::vector<float> block(media::AUDIO_SAMPLE_RATE / 10, 0.25f);
        recorder.on_block(block.data(), block.size());
        return std::make_unique<media::InputStream>();
    }
    core::Expected<void> play(const std::vector<float>& samples, int, const std::atomic<bool>&) override
    {
        played = samples.size();
        return {};
    }
    std::atomic<std::size_t> played{0};
};

// What the run reported, in order, for a test to wait on.
struct RecordingObserver final : media::AudioVideoObserver {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    float last_level = 0;

    void add(std::string event)
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
    }
    bool wait_for(const std::string& event)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s,
                                [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    }
    void on_preview(std::shared_ptr<const std::string>) override { add("preview"); }
    void on_camera_finished(bool opened) override { add(opened ? "camera opened" : "no camera"); }
    void on_microphone_failed(const std::string& error) override { add("microphone: " + error); }
    void on_level(float level, std::chrono::milliseconds) override
    {
        {
            std::lock_guard lock(mutex);
            last_level = level;
        }
        add("level");
    }
    void on_recording_limit() override { add("limit"); }
    void on_playback_finished(const std::string& error) override { add("played" + error); }
};

TEST(AudioVideoRun, RecordsUpToItsLimitThenPlaysWhatWasRecorded)
{
    test::TempDir temp;
    RecordingObserver observer;
    auto audio = std::make_shared<InstantAudio>();
    media::AudioVideoTimings timings;
    timings.frame_interval = 1ms;
    timings.meter_tick = 1ms;
    timings.recording_limit = 200ms;
    media::AudioVideoRun run(observer, {[] { return std::make_unique<InstantCamera>(); }, audio}, timings,
                             (temp / "photo.jpg").string());
    run.start();
    ASSERT_TRUE(observer.wait_for("preview"));
    ASSERT_TRUE(observer.wait_for("limit"));
    EXPECT_FLOAT_EQ(observer.last_level, 0.25f);

    EXPECT_EQ(run.stop_recording().size(), std::size_t(media::AUDIO_SAMPLE_RATE / 10));
    ASSERT_TRUE(observer.wait_for("camera opened"));
    run.play(std::vector<float>(42, 0.5f));
    ASSERT_TRUE(observer.wait_for("played"));
    EXPECT_EQ(audio->played, 42u);
    EXPECT_TRUE(run.photo_path().empty());  // the camera kept no frame
}

struct CountingObserver final : media::AudioVideoObserver {
    std::atomic<int> reports{0};
    std::atomic<int> camera_reports{0};
    void on_preview(std::shared_ptr<const std::string>) override { ++reports, ++camera_reports; }
    void on_camera_finished(bool) override { ++reports, ++camera_reports; }
    void on_microphone_failed(const std::string&) override { ++reports; }
    void on_level(float, std::chrono::milliseconds) override { ++reports; }
    void on_recording_limit() override { ++reports; }
    void on_playback_finished(const std::string&) override { ++reports; }
};

TEST(AudioVideoRun, EndsAtOnceWhileTheCameraHangsAndReportsNothingAfterwards)
{
    test::TempDir temp;
    auto gate = std::make_shared<Gate>();
    auto observer = std::make_unique<CountingObserver>();
    auto run = std::make_unique<media::AudioVideoRun>(
        *observer, media::AudioVideoDevices{[gate] { return std::make_unique<HangingCamera>(gate); }, nullptr},
        media::AudioVideoTimings{}, (temp / "photo.jpg").string());
    run->start();
    ASSERT_TRUE(gate->wait_entered());

    const auto before = std::chrono::steady_clock::now();
    run.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    const int seen = observer->reports;

    // The camera opens late: its thread sees the run has ended, lets the
    // camera go and reports nothing; no photo stays behind.
    gate->release();
    for (int i = 0; i < 500 && !gate->destroyed; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gate->destroyed);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(observer->reports, seen);
    // Before the end only the missing microphone and its countdown spoke.
    EXPECT_EQ(observer->camera_reports, 0);
    EXPECT_FALSE(std::filesystem::exists(temp / "photo.jpg"));
}

}  // namespace
