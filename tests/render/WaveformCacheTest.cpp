// The waveform cache: summaries of sox-made WAVs built in the background through the real reader
// and the audio cache, checked against the samples sox decodes; the loader's bound, builds that
// yield to a busy program and builds stopped by a scene switch.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "common/MediaFileData.h"
#include "core/Singleton.h"
#include "core/Sync.h"
#include "media/WaveformBuffer.h"
#include "plugin/InputService.h"
#include "render/AudioCache.h"
#include "render/WaveformCache.h"

namespace {

using TestSupport::readFloats;
const std::wstring& kMedia = TestSupport::kMediaFolder;

// The summary of interleaved samples as the timeline expects it: per block of rate samples
// (silence past the end), 128 pairs of the minimum and maximum of both channels, both from 0.
std::vector<uint8_t> expectedSummary(const std::vector<float>& samples, int channels, int rate) {
    const size_t frames = samples.size() / size_t(channels);
    const size_t blocks = (frames + size_t(rate) - 1) / size_t(rate);
    std::vector<uint8_t> out;
    auto toByte = [](float v) { return uint8_t(std::clamp(int((v + 1.0f) * 128.0f), 0, 255)); };
    for (size_t b = 0; b < blocks; ++b)
        for (int j = 0; j < 128; ++j) {
            float low = 0.0f, high = 0.0f;
            for (size_t i = size_t(rate) * j / 128; i < size_t(rate) * (j + 1) / 128; ++i) {
                const size_t f = b * size_t(rate) + i;
                for (int c = 0; c < 2 && f < frames; ++c) {
                    const float v = samples[f * channels + (channels == 2 ? c : 0)];
                    low = std::min(low, v), high = std::max(high, v);
                }
            }
            out.push_back(toByte(low));
            out.push_back(toByte(high));
        }
    return out;
}

class WaveformCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetFileAttributesW((kMedia + L"s16.wav").c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "the media fixtures were not made";
        input->updateExtTypeList();
        waveforms.setBusyCheck([this] {
            if (hold.exchange(false)) {
                entered.set();
                release.wait();
            }
            return busy.load();
        });
    }
    // Asks until the summary is stored; builds run in the background.
    std::shared_ptr<Media::WaveformBuffer> waitFor(const std::wstring& path) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            if (auto w = waveforms.getWaveform(path, 0)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    // Makes the next build wait in its first idle check until released.
    void holdNextBuild() { hold = true; }

    System::Singleton<Plugin::InputService>::Holder input;
    Cache::AudioCache audio{*input};
    Cache::WaveformCache waveforms{*input, audio};
    std::atomic<bool> busy{false}, hold{false};
    Sync::Event entered{true, false}, release{true, false};
};

// Mono and stereo, 16-bit, 24-bit and float files: one summary block per started second.
TEST_F(WaveformCacheTest, SummariesMatchTheSamplesSoxDecodes) {
    for (const auto& [name, channels] : {std::pair{L"s16", 2}, {L"m16", 1}, {L"s24", 2}, {L"flt", 2}}) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        const std::wstring path = kMedia + name + L".wav";
        auto summary = waitFor(path);
        ASSERT_TRUE(summary);
        const auto want = expectedSummary(readFloats(kMedia + name + L".f32"), channels, 44100);
        ASSERT_EQ(summary->pairCount, 3 * 128);  // 2.5 s
        ASSERT_EQ(want.size(), size_t(summary->pairCount) * 2);
        int worst = 0;
        for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(summary->data.pointer[i]) - want[i]));
        EXPECT_LE(worst, 0);
        EXPECT_EQ(waveforms.getWaveform(path, 0), summary);  // stored: the same summary again
        EXPECT_EQ(waveforms.store().total(), 0u + 256 * 3 * waveforms.store().count());
    }
}

TEST_F(WaveformCacheTest, UnreadableSourcesAndBadTracks) {
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"u8.wav", 0));  // 8-bit: the reader refuses it
    EXPECT_FALSE(waveforms.getWaveform(L"no such file.wav", 0));
    waveforms.store().waitAll();
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"u8.wav", 0));
    EXPECT_EQ(waveforms.store().count(), 0u);
    EXPECT_THROW(waveforms.getWaveform(kMedia + L"s16.wav", 51), std::exception);
}

// While one build runs two more may wait; a fourth file is not queued until a slot frees.
TEST_F(WaveformCacheTest, AtMostTwoBuildsWait) {
    holdNextBuild();
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"s16.wav", 0));
    ASSERT_EQ(WaitForSingleObject(entered.handle(), 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"s24.wav", 0));
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"flt.wav", 0));
    EXPECT_FALSE(waveforms.getWaveform(kMedia + L"m16.wav", 0));  // returns at once, queues nothing
    EXPECT_EQ(waveforms.store().waitingLoads(), 2u);
    release.set();
    waveforms.store().waitAll();
    EXPECT_EQ(waveforms.store().count(), 3u);
    EXPECT_FALSE(waveforms.store().find({kMedia + L"m16.wav", 0}));
    EXPECT_TRUE(waitFor(kMedia + L"m16.wav"));
}

// Playback or an export stops a build; a scene switch waits for the build it stops. Nothing is
// stored, and the next request builds again.
TEST_F(WaveformCacheTest, BuildsYieldAndStop) {
    const std::wstring path = kMedia + L"s16.wav";
    busy = true;
    EXPECT_FALSE(waveforms.getWaveform(path, 0));
    waveforms.store().waitAll();
    EXPECT_EQ(waveforms.store().count(), 0u);
    busy = false;

    holdNextBuild();
    EXPECT_FALSE(waveforms.getWaveform(path, 0));
    ASSERT_EQ(WaitForSingleObject(entered.handle(), 10000), WAIT_OBJECT_0);
    std::atomic<bool> switched{false};
    std::thread sceneSwitch([&] {
        waveforms.abortBuilds();
        switched = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(switched);  // waits for the build under way
    release.set();
    sceneSwitch.join();
    EXPECT_EQ(waveforms.store().count(), 0u);
    EXPECT_TRUE(waitFor(path));
}

}  // namespace
