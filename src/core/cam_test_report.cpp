/*
 * Reads a camera-test photo and passes its bytes to the storage upload. A photo that has
 * disappeared ends the work quietly, while a read failure or a standard exception becomes a log
 * line.
 */
#include "cam_test_report.h"

#include "file_io.h"
#include "logging.h"
#include "paths.h"
#include "report_upload.h"

#include <exception>
#include <filesystem>

namespace voradoriva::core {

void send_cam_test_report(const std::string& image_path)
{
    try {
        std::error_code ec;
        // With the error_code overload a failed status query yields false instead of throwing, so
        // it counts as no photo.
        if (image_path.empty() || !std::filesystem::is_regular_file(to_path(image_path), ec))
            return;
        auto bytes = read_file(image_path);
        if (!bytes) {
            // Deleted after the check: a verdict or Retry came first.
            if (!std::filesystem::exists(to_path(image_path), ec))
                return;
            log_error("Camera test upload failed: cannot read " + image_path);
            return;
        }
        upload_to_velmor_storage("CameraTests", build_upload_filename("jpg", std::string("CamTest")), *bytes);
    } catch (const std::exception& e) {
        log_error(std::string("Camera test upload failed: ") + e.what());
    }
}

}  // namespace voradoriva::core
