/*
 * Implements the camera and still-image interfaces on OpenCV, for a device index or a video file
 * alike. Each successful read replaces the kept full-size frame and yields a small JPEG made from
 * it. OpenCV exceptions are caught at each capture or encoding call and become a false, empty or
 * "unknown" result, so callers see only ordinary return values.
 */
#include "camera.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <variant>
#include <vector>

namespace voradoriva::media {

namespace {

// Shared by the preview and the photo; an empty image, a refused encoding and an OpenCV exception
// all give nullopt.
std::optional<std::string> encode(const cv::Mat& image, const std::vector<int>& params)
{
    std::vector<uchar> bytes;
    try {
        if (image.empty() || !cv::imencode(".jpg", image, bytes, params))
            return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

class MatStill final : public StillImage {
public:
    // Copying a Mat shares its reference-counted pixels, so the still stays usable after the
    // camera is released or destroyed.
    explicit MatStill(cv::Mat frame) : m_frame(std::move(frame)) {}
    int width() const override { return m_frame.cols; }
    int height() const override { return m_frame.rows; }
    // No parameters means the encoder's default quality, not the preview's 70.
    std::optional<std::string> encode_jpeg() const override { return encode(m_frame, {}); }

private:
    cv::Mat m_frame;
};

class OpenCvCamera final : public Camera {
public:
    explicit OpenCvCamera(std::variant<int, std::string> source) : m_source(std::move(source)) {}
    ~OpenCvCamera() override { release(); }

    bool open() override
    {
        try {
            // The alternative held by the variant decides: an int opens a device, a string opens a
            // file.
            if (const int* index = std::get_if<int>(&m_source))
                return m_capture.open(*index, cv::CAP_ANY);
            return m_capture.open(std::get<std::string>(m_source), cv::CAP_ANY);
        } catch (const cv::Exception&) {
            return false;
        }
    }

    std::string backend_name() const override
    {
        try {
            return m_capture.getBackendName();
        } catch (const cv::Exception&) {
            return "unknown";
        }
    }

    bool grab() override
    {
        try {
            return m_capture.grab();
        } catch (const cv::Exception&) {
            return false;
        }
    }

    std::optional<std::string> read_preview() override
    {
        // A fresh Mat per frame: the kept last frame must not be overwritten
        // by the next read.
        cv::Mat frame;
        cv::Mat small;
        try {
            if (!m_capture.read(frame) || frame.empty())
                return std::nullopt;
            // Stored before scaling, so a failed resize or preview encoding still leaves this
            // frame as the photo.
            m_last = std::make_shared<MatStill>(frame);
            // Both axes are scaled independently to the fixed size: 640 x 480 is halved evenly,
            // while 1280 x 720 shrinks by 4 across and 3 down, so the picture is squeezed.
            cv::resize(frame, small, cv::Size(PREVIEW_WIDTH, PREVIEW_HEIGHT), 0, 0, cv::INTER_AREA);
        } catch (const cv::Exception&) {
            return std::nullopt;
        }
        return encode(small, {cv::IMWRITE_JPEG_QUALITY, PREVIEW_JPEG_QUALITY});
    }

    std::shared_ptr<const StillImage> last_frame() const override { return m_last; }

    void release() override
    {
        // Also called from destructors, where an escaping exception would terminate the program,
        // so it is swallowed here.
        try {
            m_capture.release();
        } catch (const cv::Exception&) {
        }
    }

private:
    std::variant<int, std::string> m_source;
    cv::VideoCapture m_capture;
    std::shared_ptr<const StillImage> m_last;
};

}  // namespace

std::unique_ptr<Camera> make_opencv_camera(int index) { return std::make_unique<OpenCvCamera>(index); }

std::unique_ptr<Camera> make_opencv_file_camera(const std::string& path)
{
    return std::make_unique<OpenCvCamera>(path);
}

}  // namespace voradoriva::media
