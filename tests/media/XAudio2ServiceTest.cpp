// The XAudio2 service on the test machine's output device: volume clamping, a second playback at
// another rate, blocks freed as the voice finishes them, and warnings without a device or library.
#include <gtest/gtest.h>
#include <xaudio2.h>

#include <cstdlib>
#include <memory>

#include "core/LogCapture.h"
#include "media/XAudio2Service.h"

namespace {

bool noAudioExpected() { return std::getenv("KELVRA2_TEST_NO_AUDIO") != nullptr; }

// Waits until the engine's own thread has brought the voice's queue to at most `count` buffers; the
// minute is only a bound for a voice that never gets there.
bool waitForVoiceQueue(Media::XAudio2Service& service, uint32_t count) {
    for (ULONGLONG end = GetTickCount64() + 60000; service.voiceBuffersQueued() > count;) {
        if (GetTickCount64() >= end) return false;
        Sleep(5);
    }
    return true;
}

std::unique_ptr<System::AlignedBuffer> block(uint32_t frames) {
    auto b = std::make_unique<System::AlignedBuffer>();
    b->allocMemory(frames * 8);
    std::fill_n(reinterpret_cast<float*>(b->pointer), frames * 2, 0.0f);
    return b;
}

struct XAudio2ServiceTest : ::testing::Test {
    void SetUp() override {
        if (noAudioExpected()) GTEST_SKIP() << "this run has no audio device";
        service.createPlayer(44100);
        ASSERT_TRUE(service.hasVoice());
    }
    Media::XAudio2Service service;
};

TEST_F(XAudio2ServiceTest, VolumeIsClampedToTheVoiceRange) {
    struct Case {
        int32_t volume;
        float gain;
    } cases[] = {{150, 1.0f}, {-5, 0.0f}, {50, 0.5f}, {100, 1.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        service.setVolume(c.volume);
        float gain = -1.0f;
        service.sourceVoice()->GetVolume(&gain);
        EXPECT_FLOAT_EQ(gain, c.gain);
    }
}

TEST_F(XAudio2ServiceTest, ASecondPlaybackAtAnotherRateKeepsTheVoiceAndChangesItsRate) {
    IXAudio2SourceVoice* voice = service.sourceVoice();
    service.createPlayer(48000);
    EXPECT_EQ(service.sourceVoice(), voice);
    EXPECT_EQ(service.sampleRate(), 48000);
    XAUDIO2_VOICE_DETAILS details{};
    voice->GetVoiceDetails(&details);
    EXPECT_EQ(details.InputSampleRate, 48000u);
}

TEST_F(XAudio2ServiceTest, ReleaseFreesExactlyTheBlocksTheVoiceFinished) {
    const uint32_t frames[] = {64, 32, 441000, 441000, 441000};  // two short blocks, then 10 s each
    for (uint32_t n : frames) service.submitBuffer(service.pushBuffer(block(n)));
    EXPECT_EQ(service.blockCount(), 5u);
    EXPECT_EQ(service.queuedBytes(), int32_t((64 + 32 + 3 * 441000) * 8));
    service.releasePlayedBuffers();  // nothing played before the start
    EXPECT_EQ(service.blockCount(), 5u);
    service.play();
    ASSERT_TRUE(waitForVoiceQueue(service, 3));  // the two short blocks played
    service.stop();
    ASSERT_EQ(service.voiceBuffersQueued(), 3u);
    service.releasePlayedBuffers();
    EXPECT_EQ(service.blockCount(), 3u);
    EXPECT_EQ(service.queuedBytes(), int32_t(3 * 441000 * 8));
    // The engine lets the flushed blocks go on its next pass, which a loaded machine may delay past
    // the clear's own short wait: until then the service keeps every block the voice still holds.
    service.clearBuffer();
    EXPECT_GE(service.blockCount(), service.voiceBuffersQueued());
    ASSERT_TRUE(waitForVoiceQueue(service, 0));
    service.clearBuffer();
    EXPECT_EQ(service.blockCount(), 0u);
    EXPECT_EQ(service.queuedBytes(), 0);
    service.clearBuffer();  // harmless on an empty queue
}

TEST(XAudio2ServiceSilentTest, WithoutDeviceOrLibraryEachCreateWarnsOnceAndTheRestDoesNothing) {
    if (!noAudioExpected()) GTEST_SKIP() << "this run has an audio device";
    LogCapture log;
    Media::XAudio2Service service;
    service.stop();  // before any start
    for (int i = 0; i < 2; ++i) service.createPlayer(44100);
    int warnings = 0;
    for (const auto& line : log.lines()) warnings += line.find("audio player initialize failed.") != std::string::npos;
    EXPECT_EQ(warnings, 2);
    EXPECT_FALSE(service.hasVoice());
    service.setVolume(50);
    service.play();
    EXPECT_FALSE(service.isStarted());
    service.clearBuffer();
    service.stop();
}

}  // namespace
