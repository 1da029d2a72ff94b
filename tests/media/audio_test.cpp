// The recording buffer and the PortAudio adapter against ALSA's null device
// (no sound card needed; it has no clock, so blocks come as fast as asked).
#include "media/audio.h"
#include "support_audio.h"
#include "support_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace voradoriva;

namespace {

TEST(Recorder, KeepsBlocksInOrderUpToItsLimitAndTheLatestLevel)
{
    media::Recorder recorder(1000, std::chrono::milliseconds(1000));  // room for 1000 samples
    std::vector<float> loud(600, 0.5f);
    std::vector<float> quiet(600, -0.1f);
    quiet[0] = std::numeric_limits<float>::quiet_NaN();  // garbage from a driver is silence
    quiet[1] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(recorder.on_block(loud.data(), loud.size()));
    EXPECT_FLOAT_EQ(recorder.level(), 0.5f);
    EXPECT_FALSE(recorder.on_block(quiet.data(), quiet.size()));
    EXPECT_NEAR(recorder.level(), 0.1f * std::sqrt(598.0f / 600.0f), 1e-6);
    EXPECT_FALSE(recorder.on_block(loud.data(), loud.size()));  // full: dropped

    auto samples = recorder.samples();
    ASSERT_EQ(samples.size(), 1000u);
    EXPECT_FLOAT_EQ(samples[599], 0.5f);
    EXPECT_EQ(samples[600], 0.0f);
    EXPECT_EQ(samples[601], 0.0f);
    EXPECT_FLOAT_EQ(samples[602], -0.1f);
    EXPECT_FLOAT_EQ(samples[999], -0.1f);
}

// ALSA reads its configuration once per process, so the null device is set
// up before the first test touches the audio system.
class NullAlsaDevice : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<test::TempDir>();
        auto conf = *m_dir / "asoundrc";
        test::write_text(conf, test::kSilentAsoundrc);
        m_env = std::make_unique<test::ScopedEnv>("ALSA_CONFIG_PATH", conf.string());
    }
    void TearDown() override
    {
        m_env.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<test::ScopedEnv> m_env;
};

const auto* const g_alsa = ::testing::AddGlobalTestEnvironment(new NullAlsaDevice);

TEST(PortAudioSystem, RecordsSilenceFromTheDefaultInputAndPlaysItBack)
{
    auto audio = media::make_portaudio_system();
    media::Recorder recorder(media::AUDIO_SAMPLE_RATE, std::chrono::milliseconds(2000));
    auto stream = audio->start_input(recorder);
    ASSERT_TRUE(stream) << stream.error_message();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recorder.size() < 44100u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stream->reset();
    auto samples = recorder.samples();
    ASSERT_GE(samples.size(), 44100u);
    EXPECT_LE(samples.size(), 88200u);
    EXPECT_EQ(recorder.level(), 0.0f);  // silence: stays below any "speaking" level

    std::atomic<bool> abort{false};
    EXPECT_EQ(audio->play(samples, media::AUDIO_SAMPLE_RATE, abort).error_message(), "");
    // A second run opens the audio system again.
    stream = audio->start_input(recorder);
    EXPECT_TRUE(stream) << stream.error_message();
}

}  // namespace
