// The audio/video run on its own threads: a camera that hangs in open() must
// neither hold up the owner that ends the run nor reach it afterwards.
#include "media/audio_video_run.h"
#include "support_env.h"

#include <gtest/gtest.h>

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

struct CountingObserver final : media::AudioVideoObserver {
    std::atomic<int> reports{0};
    void on_preview(std::shared_ptr<const std::string>) override { ++reports; }
    void on_camera_finished(bool) override { ++reports; }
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
    EXPECT_LE(seen, 1);  // at most the missing microphone
    EXPECT_FALSE(std::filesystem::exists(temp / "photo.jpg"));
}

}  // namespace
