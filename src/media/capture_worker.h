#pragma once

#include "camera.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace voradoriva::media {

inline constexpr int CAMERA_WARMUP_FRAMES = 8;

// The newest preview frame, replaced whole by the capture thread and read by
// the UI; a reader compares the pointer with the one it showed last.
class PreviewSlot {
public:
    void publish(std::string jpeg);
    std::shared_ptr<const std::string> latest() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::string> m_latest;
};

struct CaptureResult {
    bool opened = false;
    std::shared_ptr<const StillImage> last_frame;  // none when no read succeeded
};

// Opens the camera, lets it settle, then publishes a preview every
// `frame_interval` while `keep_running` is set. The camera is released on
// every way out. Runs on its own thread.
CaptureResult capture_worker(Camera& camera, const std::atomic<bool>& keep_running, PreviewSlot& preview,
                             std::chrono::milliseconds frame_interval = std::chrono::milliseconds(50));

}  // namespace voradoriva::media
