#pragma once

#include <memory>
#include <optional>
#include <string>

namespace voradoriva::media {

// The preview shown while the camera runs: always this size, whatever the
// camera delivers, and cheap to hand to the window.
inline constexpr int PREVIEW_WIDTH = 320;
inline constexpr int PREVIEW_HEIGHT = 240;
inline constexpr int PREVIEW_JPEG_QUALITY = 70;

// One full-size frame kept after the capture (the photo).
class StillImage {
public:
    virtual ~StillImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // JPEG bytes at the encoder's default quality; nothing when encoding fails.
    virtual std::optional<std::string> encode_jpeg() const = 0;
};

// A capture device, used by one thread at a time (the capture worker).
class Camera {
public:
    virtual ~Camera() = default;
    virtual bool open() = 0;
    virtual std::string backend_name() const = 0;
    // Reads one frame and drops it (lets the camera settle).
    virtual bool grab() = 0;
    // Reads one frame, keeps it as the last frame and returns its preview:
    // scaled to 320 x 240 with area interpolation, JPEG at quality 70.
    // Nothing when the read failed; the last frame stays as it was.
    virtual std::optional<std::string> read_preview() = 0;
    virtual std::shared_ptr<const StillImage> last_frame() const = 0;
    virtual void release() = 0;
};

// Capture device `index` with OpenCV's default backend.
std::unique_ptr<Camera> make_opencv_camera(int index = 0);
// A recorded video read through the same capture code (tests, demos).
std::unique_ptr<Camera> make_opencv_file_camera(const std::string& path);

}  // namespace voradoriva::media
