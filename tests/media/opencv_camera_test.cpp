// The OpenCV camera adapter and the capture worker, fed from a generated
// video file through the same VideoCapture code a camera uses.
#include "media/capture_worker.h"
#include "support_env.h"
#include "support_fakes.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <stdexcept>
#include <thread>

using namespace voradoriva;

namespace {

// The count must exceed media::CAMERA_WARMUP_FRAMES, or the preview loop below compares nothing.
// It also keeps the frame colours in range: the last frame, 11, gets 20 * 11 = 220 and 255 - 220 =
// 35.
constexpr int kFrames = 12;

// 640 x 480 frames whose fine stripes and colours differ per frame, so a
// wrong interpolation or a stale frame shows in the bytes.
std::string write_clip(const test::TempDir& dir)
{
    // Motion JPEG is lossy, so the pixels drawn here are not the ones read back. The tests
    // therefore compare against frames decoded from the clip, never against these drawings.
    std::string path = (dir / "clip.avi").string();
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(640, 480));
    EXPECT_TRUE(writer.isOpened());
    for (int i = 0; i < kFrames; ++i) {
        cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(20 * i, 255 - 20 * i, 90));
        // The first stripe sits at column i % 3, so neighbouring frames never share a striped
        // column: frame 10 starts at 1, frame 11 at 2.
        for (int x = i % 3; x < 640; x += 3)
            cv::line(frame, {x, 0}, {x, 479}, cv::Scalar(255, 255, 255));
        writer.write(frame);
    }
    return path;
}

std::vector<cv::Mat> decode_all(const std::string& path)
{
    cv::VideoCapture capture(path);
    std::vector<cv::Mat> frames;
    // The Mat lives across iterations and read() may reuse its buffer. Without clone() the stored
    // entries could all show the same pixels.
    for (cv::Mat frame; capture.read(frame);)
        frames.push_back(frame.clone());
    return frames;
}

// Builds the reference with the same steps the adapter is held to. The result is compared byte for
// byte, so size, interpolation and JPEG quality all have to match; 640 x 480 to 320 x 240 averages
// blocks of 2 x 2 pixels.
std::string expected_preview(const cv::Mat& frame)
{
    cv::Mat small;
    cv::resize(frame, small, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    std::vector<uchar> bytes;
    cv::imencode(".jpg", small, bytes, {cv::IMWRITE_JPEG_QUALITY, 70});
    return std::string(bytes.begin(), bytes.end());
}

// Data that is no image gives an empty Mat, which the size checks of the callers then reject.
cv::Mat decode(const std::string& jpeg)
{
    return cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
}

TEST(OpenCvCamera, PreviewIsAreaScaledQuality70AndTheFullFrameIsKept)
{
    test::TempDir dir;
    std::string clip = write_clip(dir);
    auto frames = decode_all(clip);
    // Fatal on purpose, because the code below indexes frames up to kFrames - 1.
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));

    auto camera = media::make_opencv_file_camera(clip);
    ASSERT_TRUE(camera->open());
    EXPECT_FALSE(camera->backend_name().empty());
    // Each grab uses up one frame of the clip, which is why the first preview is compared with
    // frames[CAMERA_WARMUP_FRAMES] and not with frames[0].
    for (int i = 0; i < media::CAMERA_WARMUP_FRAMES; ++i)
        ASSERT_TRUE(camera->grab());
    for (int i = media::CAMERA_WARMUP_FRAMES; i < kFrames; ++i) {
        auto preview = camera->read_preview();
        ASSERT_TRUE(preview) << "frame " << i;
        EXPECT_EQ(*preview, expected_preview(frames[i])) << "frame " << i;
    }

    // Past the end a read fails and the last good frame stays, at full size.
    EXPECT_FALSE(camera->read_preview());
    auto still = camera->last_frame();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width(), 640);
    EXPECT_EQ(still->height(), 480);
    auto photo = still->encode_jpeg();
    ASSERT_TRUE(photo);
    cv::Mat decoded = decode(*photo);
    // cv::norm throws when the two sizes differ, so a wrong size has to end the test here.
    ASSERT_EQ(decoded.size(), cv::Size(640, 480));
    // The kept frame is the last one read, not an earlier one (the stripes move).
    EXPECT_LT(cv::norm(decoded, frames[kFrames - 1], cv::NORM_L1) * 2,
              cv::norm(decoded, frames[kFrames - 2], cv::NORM_L1));
    camera->release();
}

TEST(CaptureWorker, RunsUntilStoppedAndHandsOverTheLastFullFrame)
{
    test::TempDir dir;
    test::ScopedLogCapture log;
    auto camera = media::make_opencv_file_camera(write_clip(dir));
    std::atomic<bool> running{true};
    media::PreviewSlot preview;
    media::CaptureResult result;
    // The worker thread writes result through the reference, so nothing may read it before join()
    // returns.
    std::thread worker(
        [&] { result = media::capture_worker(*camera, running, preview, std::chrono::milliseconds(1)); });
    // The deadline only bounds the wait; if no preview ever came, the assertion after the join
    // reports it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!preview.latest() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Let it run past the end of the clip: failed reads are skipped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag must fall before join(), since the worker runs until it is told to stop.
    running = false;
    worker.join();

    EXPECT_TRUE(result.opened);
    ASSERT_TRUE(preview.latest());
    EXPECT_EQ(decode(*preview.latest()).size(), cv::Size(320, 240));
    ASSERT_TRUE(result.last_frame);
    EXPECT_EQ(result.last_frame->width(), 640);
    EXPECT_EQ(log->count("INFO Camera: open "), 1u);
    EXPECT_EQ(log->count(", backend "), 1u);
}

// Counts releases; fails where the case says.
class ScriptedCamera final : public media::Camera {
public:
    // no_device makes open() return false, read_throws makes each read_preview() throw, and none
    // lets every call succeed.
    enum class Fault { none, no_device, read_throws };
    explicit ScriptedCamera(Fault fault) : m_fault(fault) {}
    bool open() override { return m_fault != Fault::no_device; }
    std::string backend_name() const override { return "SCRIPTED"; }
    bool grab() override { return true; }
    std::optional<std::string> read_preview() override
    {
        if (m_fault == Fault::read_throws)
            throw std::runtime_error("driver gone");
        return std::string("jpeg");
    }
    std::shared_ptr<const media::StillImage> last_frame() const override { return nullptr; }
    void release() override { ++releases; }
    // A plain int is enough: the test below runs the worker on its own thread, and the stopper
    // thread touches only the running flag.
    int releases = 0;

private:
    Fault m_fault;
};

// The expected log text doubles as the label of a failing case. A camera that throws while reading
// still counts as opened, since open() had succeeded before.
TEST(CaptureWorker, ReleasesTheCameraOnEveryWayOut)
{
    struct Case {
        ScriptedCamera::Fault fault;
        bool opened;
        const char* logged;
    };
    for (const Case& c :
         {Case{ScriptedCamera::Fault::no_device, false, "INFO Camera: no device (open attempt took 0.0s)"},
          Case{ScriptedCamera::Fault::none, true, "backend SCRIPTED"},
          Case{ScriptedCamera::Fault::read_throws, true, "WARNING Camera capture stopped: driver gone"}}) {
        test::ScopedLogCapture log;
        ScriptedCamera camera(c.fault);
        std::atomic<bool> running{true};
        media::PreviewSlot preview;
        // The worker blocks this thread, so a second one has to clear the flag; the case without a
        // fault depends on it to end.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            running = false;
        });
        auto result = media::capture_worker(camera, running, preview, std::chrono::milliseconds(1));
        stopper.join();
        EXPECT_EQ(result.opened, c.opened) << c.logged;
        // Exactly one release: a skipped one and a repeated one both fail.
        EXPECT_EQ(camera.releases, 1) << c.logged;
        EXPECT_EQ(log->count(c.logged), 1u) << c.logged;
    }
}

}  // namespace
