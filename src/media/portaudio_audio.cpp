#include "audio.h"

#include <portaudio.h>

#include <mutex>
#include <thread>

namespace voradoriva::media {

namespace {

// PortAudio's set-up and stream calls are not thread-safe; the audio
// callbacks run outside this lock.
std::mutex g_portaudio_mutex;

std::string pa_error(const char* what, PaError code) { return std::string(what) + ": " + Pa_GetErrorText(code); }

// One Pa_Initialize per stream, so that every run sees the devices plugged
// in since the last one (PortAudio reads the device list only there).
class Session {
public:
    Session() : m_error(Pa_Initialize()) {}
    ~Session()
    {
        // PortAudio counts initialisations, so only a successful one may be balanced here. A
        // surplus Pa_Terminate could end the library under another stream that is still running.
        if (m_error == paNoError)
            Pa_Terminate();
    }
    // A copy would call Pa_Terminate a second time for a single Pa_Initialize.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    PaError error() const { return m_error; }

private:
    PaError m_error;
};

int input_callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user)
{
    auto* recorder = static_cast<Recorder*>(user);
    // A null input is passed on as zero frames, which leaves the recorder's data and level
    // unchanged and only asks whether there is room.
    bool room = recorder->on_block(static_cast<const float*>(input), input ? frames : 0);
    // The block that fills the buffer has already been stored; paComplete just stops further
    // calls. The stream still has to be closed by ~PortAudioInput.
    return room ? paContinue : paComplete;
}

class PortAudioInput final : public InputStream {
public:
    // Expects a stream that is already started and takes over closing it.
    PortAudioInput(std::unique_ptr<Session> session, PaStream* stream) : m_session(std::move(session)), m_stream(stream)
    {
    }
    ~PortAudioInput() override
    {
        std::lock_guard lock(g_portaudio_mutex);
        // Stopping waits for a running callback, so the recorder is quiet after.
        Pa_StopStream(m_stream);
        Pa_CloseStream(m_stream);
        // Reset by hand because members are destroyed after the body, when the lock has already
        // been released.
        m_session.reset();
    }

private:
    std::unique_ptr<Session> m_session;
    PaStream* m_stream;
};

// Lives on the stack of play and borrows the caller's samples. Once the stream has started only
// the callback touches position, so it needs no lock.
struct Playback {
    const std::vector<float>* samples;
    std::size_t position = 0;
};

// Copies what is left and pads the block with silence. With 1000 samples and blocks of 256, the
// fourth call copies 232, writes 24 zeros and returns paComplete; blocks already queued still play
// out.
int output_callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user)
{
    auto* playback = static_cast<Playback*>(user);
    auto* out = static_cast<float*>(output);
    const std::vector<float>& samples = *playback->samples;
    unsigned long i = 0;
    for (; i < frames && playback->position < samples.size(); ++i)
        out[i] = samples[playback->position++];
    for (; i < frames; ++i)
        out[i] = 0.0f;
    return playback->position < samples.size() ? paContinue : paComplete;
}

class PortAudioSystem final : public AudioSystem {
public:
    core::Expected<std::unique_ptr<InputStream>> start_input(Recorder& recorder) override
    {
        std::lock_guard lock(g_portaudio_mutex);
        auto session = std::make_unique<Session>();
        if (session->error() != paNoError)
            return core::Error{pa_error("audio system not available", session->error())};
        PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice)
            return core::Error{"no default input device"};
        PaStreamParameters params{};
        params.device = device;
        params.channelCount = 1;
        params.sampleFormat = paFloat32;
        params.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowInputLatency;
        PaStream* stream = nullptr;
        PaError rc = Pa_OpenStream(&stream, &params, nullptr, recorder.sample_rate(), paFramesPerBufferUnspecified,
                                   paClipOff, input_callback, &recorder);
        if (rc != paNoError)
            return core::Error{pa_error("cannot open the input stream", rc)};
        if ((rc = Pa_StartStream(stream)) != paNoError) {
            Pa_CloseStream(stream);
            return core::Error{pa_error("cannot start the input stream", rc)};
        }
        return std::make_unique<PortAudioInput>(std::move(session), stream);
    }

    core::Expected<void> play(const std::vector<float>& samples, int sample_rate,
                              const std::atomic<bool>& abort) override
    {
        Playback playback{&samples};
        PaStream* stream = nullptr;
        std::unique_ptr<Session> session;
        {
            std::lock_guard lock(g_portaudio_mutex);
            // Failures end the session while the lock is still held.
            auto fail = [&session](std::string reason) {
                session.reset();
                return core::Error{std::move(reason)};
            };
            session = std::make_unique<Session>();
            if (session->error() != paNoError)
                return fail(pa_error("audio system not available", session->error()));
            PaDeviceIndex device = Pa_GetDefaultOutputDevice();
            if (device == paNoDevice)
                return fail("no default output device");
            PaStreamParameters params{};
            params.device = device;
            params.channelCount = 1;
            params.sampleFormat = paFloat32;
            params.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighOutputLatency;
            PaError rc = Pa_OpenStream(&stream, nullptr, &params, sample_rate, paFramesPerBufferUnspecified, paClipOff,
                                       output_callback, &playback);
            if (rc != paNoError)
                return fail(pa_error("cannot open the output stream", rc));
            if ((rc = Pa_StartStream(stream)) != paNoError) {
                Pa_CloseStream(stream);
                return fail(pa_error("cannot start the output stream", rc));
            }
        }

        // A device that stops consuming must not hold the dialog forever: the
        // wait ends a few seconds after the sound should have ended.
        auto length = std::chrono::milliseconds(static_cast<long long>(samples.size()) * 1000 / sample_rate);
        auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(5);
        std::string error;
        for (;;) {
            PaError active;
            {
                std::lock_guard lock(g_portaudio_mutex);
                active = Pa_IsStreamActive(stream);
            }
            if (active == 0 || abort.load())
                break;
            if (active < 0) {
                error = pa_error("playback stopped", active);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error = "the output device did not finish playing";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }

        std::lock_guard lock(g_portaudio_mutex);
        if (error.empty() && !abort.load())
            Pa_StopStream(stream);
        else
            Pa_AbortStream(stream);
        Pa_CloseStream(stream);
        session.reset();
        if (!error.empty())
            return core::Error{error};
        return {};
    }
};

}  // namespace

std::shared_ptr<AudioSystem> make_portaudio_system() { return std::make_shared<PortAudioSystem>(); }

}  // namespace voradoriva::media
