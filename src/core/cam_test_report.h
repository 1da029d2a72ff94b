#pragma once

#include <string>

namespace voradoriva::core {

// Uploads a saved camera-test photo as "CamTest_<timestamp>.jpg" into
// "CameraTests". Nothing happens for an empty path or a file that is gone
// (the dialog deletes the photo after the verdict). Blocks: run on a worker.
void send_cam_test_report(const std::string& image_path);

}  // namespace voradoriva::core
