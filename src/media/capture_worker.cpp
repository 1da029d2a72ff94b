#include "capture_worker.h"

#include "core/logging.h"

#include <cstdio>
#include <exception>
#include <thread>

namespace voradoriva::media {

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A destructor does the release, so the early return for a missing device and exceptions are
// covered too.
struct ReleaseGuard {
    Camera& camera;
    ~ReleaseGuard() { camera.release(); }
};

}  // namespace

void PreviewSlot::publish(std::string jpeg)
{
    auto frame = std::make_shared<const std::string>(std::move(jpeg));
    {
        std::lock_guard lock(m_mutex);
        m_latest = frame;
    }
    if (m_on_publish)
        m_on_publish(std::move(frame));
}

std::shared_ptr<const std::string> PreviewSlot::latest() const
{
    std::lock_guard lock(m_mutex);
    return m_latest;
}

CaptureResult capture_worker(Camera& camera, const std::atomic<bool>& keep_running, PreviewSlot& preview,
                             std::chrono::milliseconds frame_interval)
{
    ReleaseGuard guard{camera};
    CaptureResult result;
    char line[256];
    try {
        auto start = std::chrono::steady_clock::now();
        if (!camera.open()) {
            std::snprintf(line, sizeof line, "Camera: no device (open attempt took %.1fs)", seconds_since(start));
            core::log_info(line);
            return result;
        }
        result.opened = true;
        double open_seconds = seconds_since(start);

        auto warmup_start = std::chrono::steady_clock::now();
        // The flag is checked here too, so a stop during warm-up doesn't wait for all 8 frames.
        for (int i = 0; i < CAMERA_WARMUP_FRAMES && keep_running.load(); ++i)
            camera.grab();
        std::snprintf(line, sizeof line, "Camera: open %.1fs, warm-up %.1fs, backend %s", open_seconds,
                      seconds_since(warmup_start), camera.backend_name().c_str());
        core::log_info(line);

        while (keep_running.load()) {
            if (auto jpeg = camera.read_preview())
                preview.publish(std::move(*jpeg));
            // A pause added to the read time, not a fixed period: a 30 ms read with a 50 ms
            // interval gives a preview about every 80 ms.
            std::this_thread::sleep_for(frame_interval);
        }
    } catch (const std::exception& e) {
        // A driver fault ends the preview; what was captured so far stays.
        core::log_warning(std::string("Camera capture stopped: ") + e.what());
    }
    // Fetched before the guard releases the camera, and also reached after a caught exception.
    result.last_frame = camera.last_frame();
    return result;
}

}  // namespace voradoriva::media
