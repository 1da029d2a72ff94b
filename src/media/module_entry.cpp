// The entry point of the media module: the OpenCV camera and the PortAudio
// audio system behind media::Backend.
#include "media/module.h"

#include "voradoriva_media_export.h"

namespace {

class ModuleBackend final : public voradoriva::media::Backend {
public:
    std::unique_ptr<voradoriva::media::Camera> make_camera(int index) override
    {
        return voradoriva::media::make_opencv_camera(index);
    }
    std::shared_ptr<voradoriva::media::AudioSystem> make_audio_system() override
    {
        return voradoriva::media::make_portaudio_system();
    }
};

}  // namespace

extern "C" VORADORIVA_MEDIA_EXPORT voradoriva::media::Backend* voradoriva_media_backend(int interface_version)
{
    if (interface_version != voradoriva::media::MODULE_INTERFACE_VERSION)
        return nullptr;
    static ModuleBackend backend;
    return &backend;
}
