#pragma once

#include "audio.h"
#include "camera.h"

#include <memory>

namespace voradoriva::media {

// The camera and audio back-ends, built as a module of their own
// (libvoradoriva_media.so, voradoriva_media.dll) beside the executable: their
// libraries load only when the audio/video check first asks for them, not at
// start-up.
class Backend {
public:
    virtual std::unique_ptr<Camera> make_camera(int index) = 0;
    virtual std::shared_ptr<AudioSystem> make_audio_system() = 0;

protected:
    ~Backend() = default;  // owned by the module, alive while it is loaded
};

// Raised with every change to the interfaces the module hands out: a module
// built for another version answers null instead of a back-end the program
// would call with the wrong layout.
inline constexpr int MODULE_INTERFACE_VERSION = 1;

// The module's one exported function:
//   extern "C" Backend* voradoriva_media_backend(int interface_version);
inline constexpr const char* MODULE_ENTRY_POINT = "voradoriva_media_backend";
using ModuleEntry = Backend* (*)(int interface_version);

}  // namespace voradoriva::media
