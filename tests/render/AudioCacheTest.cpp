// The audio cache: source positions, resampling, speed, reverse, offsets and missing blocks,
// against a source whose samples are known exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Singleton.h"
#include "media/AudioBuffer.h"
#include "plugin/InputService.h"
#include "render/AudioCache.h"

namespace {

// Sample n of a ".snd" source: left (n mod 4096) / 4096, right its negative. "r48000.snd" is
// 1.5 s at 48 kHz: block 1 is padded with silence, block 2 is missing.
float sampleAt(int64_t n) { return float(n % 4096) / 4096.0f; }

// An input plugin that computes its samples by formula instead of reading a file, so each expected
// value can be worked out in the test. A block holds one second, that is sampleRate samples per
// channel.
class SoundReader : public Plugin::InputPlugin {
public:
    struct File : Plugin::InputFile {
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override {
            // A block is missing once its first sample lies past the end. With 72000 samples at 48
            // kHz, block 1 starts at 48000 and exists, while block 2 starts at 96000 and gives
            // null. The cast keeps the product in 64 bits.
            if (int64_t(block) * sampleRate >= audioSampleCount) return nullptr;
            auto b = std::make_shared<Media::AudioBlockBuffer>(sampleRate, 2);
            for (int i = 0; i < sampleRate; ++i) {
                const int64_t n = int64_t(block) * sampleRate + i;
                b->getChannelData(0)[i] = n < audioSampleCount ? sampleAt(n) : 0.0f;
                b->getChannelData(1)[i] = -b->getChannelData(0)[i];
            }
            return b;
        }
    };
    SoundReader() : InputPlugin(L"Sound Reader", Plugin::makeFileFilter({{L"Snd (*.snd)", L"*.snd"}}), 2) {}
    std::shared_ptr<Plugin::InputFile> createFile(const std::wstring& path, int) override {
        auto f = std::make_shared<File>();
        f->flag = Plugin::kInputAudio;
        // The rate is the number after the first 'r' in the path, so "r44100.snd" gives 44100 as
        // stoi stops at the dot. A path needs digits right after that 'r', or stoi throws.
        f->sampleRate = std::stoi(path.substr(path.find(L'r') + 1));
        f->audioSampleCount = f->sampleRate * 3 / 2;
        return f;
    }
};

class AudioCacheTest : public ::testing::Test {
protected:
    AudioCacheTest() {
        input->registerPlugin([] { return std::make_shared<SoundReader>(); }, "SoundReader");
        input->updateExtTypeList();
    }
    // Asks for n samples at output rate q, starting p / q seconds in, and returns the left
    // channel. Each call also checks that the right channel is the exact negative, which silence
    // passes too because 0 equals -0.
    std::vector<float> left(const std::wstring& name, int64_t p, int32_t q, int32_t n, double offset, double speed) {
        auto out = cache.getAudioBlock(name, 0, {p, q}, n, offset, speed);
        EXPECT_TRUE(out);
        if (!out) return {};
        for (int i = 0; i < n; ++i) EXPECT_EQ(out->getChannelData(1)[i], -out->getChannelData(0)[i]);
        return {out->getChannelData(0), out->getChannelData(0) + n};
    }
    System::Singleton<Plugin::InputService>::Holder input;
    // Declared after the input service it refers to, so it is built later and destroyed first.
    Cache::AudioCache cache{*input};
};

// The source position is worked out in integers, so long timelines do not drift. With p = 1, q =
// 48000 and r = 44100, the position is 44100 / 48000 of a sample: sample 0, fraction 44100. Both
// fraction and step count in q-ths of a source sample.
TEST(AudioSourcePosition, ExactIntegerPositions) {
    struct Case {
        int64_t p;
        int32_t q, r;
        // The offset is in seconds: 0.5 at 48 kHz starts at sample 24000, and -1.0 is held at the
        // start rather than going negative. Speed -2 gives a positive step of 96000, with the
        // direction kept apart in reverse.
        double offset, speed;
        int32_t block, sample, fraction, step;
        bool reverse;
    } cases[] = {
        {47990, 48000, 48000, 0.0, 1.0, 0, 47990, 0, 48000, false},
        {48000, 48000, 44100, 0.0, 1.0, 1, 0, 0, 44100, false},
        {1, 48000, 44100, 0.0, 1.0, 0, 0, 44100, 44100, false},
        {0, 48000, 48000, 0.5, 1.0, 0, 24000, 0, 48000, false},
        {0, 48000, 48000, -1.0, 1.0, 0, 0, 0, 48000, false},
        {10, 48000, 48000, 0.0, -2.0, 0, 20, 0, 96000, true},
        {10, 48000, 48000, 0.0, 0.0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        auto pos = Cache::AudioCache::computeSourcePosition(c.p, c.q, c.r, c.offset, c.speed);
        EXPECT_EQ(pos.block, c.block) << c.p << " " << c.speed;
        EXPECT_EQ(pos.sampleInBlock, c.sample) << c.p << " " << c.speed;
        EXPECT_EQ(pos.fraction, c.fraction) << c.p << " " << c.speed;
        EXPECT_EQ(pos.step, c.step);
        EXPECT_EQ(pos.reverse, c.reverse);
    }
}

TEST_F(AudioCacheTest, CopyAcrossBlocksOffsetsAndTheEnd) {
    // Starts 10 samples before the end of block 0, so half of the 20 samples come from block 1.
    auto a = left(L"r48000.snd", 47990, 48000, 20, 0.0, 1.0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i], sampleAt(47990 + i)) << i;
    EXPECT_EQ(left(L"r48000.snd", 0, 48000, 3, 0.5, 1.0)[0], sampleAt(24000));
    // 1.5 s of source: block 1 ends in its padding, block 2 is missing and gives silence.
    auto end = left(L"r48000.snd", 95990, 48000, 20, 0.0, 1.0);
    EXPECT_EQ(end, std::vector<float>(20, 0.0f));
    auto padded = left(L"r48000.snd", 71990, 48000, 20, 0.0, 1.0);
    // Index 9 is sample 71999, the last real one; index 10 is the first of the padding.
    EXPECT_EQ(padded[9], sampleAt(71999));
    EXPECT_EQ(padded[10], 0.0f);
    // Speed 0 still returns a block, filled with silence, whereas the unreadable file below
    // returns null.
    EXPECT_EQ(left(L"r48000.snd", 100, 48000, 8, 0.0, 0.0), std::vector<float>(8, 0.0f));
    EXPECT_FALSE(cache.getAudioBlock(L"nothing.xyz", 0, {0, 48000}, 8, 0.0, 1.0));
}

TEST_F(AudioCacheTest, ResamplingSpeedAndReverse) {
    // 44.1 kHz up to 48 kHz: interpolation, exact on whole source samples.
    auto up = left(L"r44100.snd", 0, 48000, 480, 0.0, 1.0);
    EXPECT_EQ(up[0], sampleAt(0));
    EXPECT_EQ(up[160], sampleAt(147));  // 160 × 44100 / 48000 = 147 exactly
    // Output sample 1 falls at source position 0.91875, so interpolation must land strictly
    // between samples 0 and 1.
    EXPECT_GT(up[1], sampleAt(0));
    EXPECT_LT(up[1], sampleAt(1));
    // Double speed: each output sample is the mean of two source samples.
    auto fast = left(L"r48000.snd", 100, 48000, 16, 0.0, 2.0);
    // Output position 100 at double speed is source sample 200. For i = 3 the mean is taken over
    // samples 206 and 207.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(fast[i], (sampleAt(200 + 2 * i) + sampleAt(201 + 2 * i)) / 2) << i;
    // Reverse plays the same span backwards.
    auto forward = left(L"r48000.snd", 300, 48000, 32, 0.0, 1.0);
    // The start is the same as for the forward call: samples 300 to 331 come out with 331 first,
    // so turning the result round must match exactly.
    auto backward = left(L"r48000.snd", 300, 48000, 32, 0.0, -1.0);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

}  // namespace
