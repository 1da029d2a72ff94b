#pragma once

#include "camera.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace voradoriva::media {

inline constexpr int CAMERA_WARMUP_FRAMES = 8;

// The newest preview frame, replaced whole by the capture thread; a reader
// compares the pointer with the one it showed last. `on_publish`, when given,
// hears every new frame on the capture thread.
class PreviewSlot {
public:
    using Listener = std::function<void(std::shared_ptr<const std::string>)>;
    explicit PreviewSlot(Listener on_publish = {}) : m_on_publish(std::move(on_publish)) {}

    void publish(std::string jpeg);
    std::shared_ptr<const std::string> latest() const;

private:
    Listener m_on_publish;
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
