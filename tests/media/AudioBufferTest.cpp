// The audio buffers: block conversions, interleaved output, mixing, copying, the analyses and
// the waveform summary.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "media/AudioBuffer.h"
#include "media/WaveformBuffer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies one channel into a vector, so a whole row can be compared at once. The length comes from
// sampleNum, not from the channel count.
std::vector<float> row(const Media::AudioBuffer& b, int c) {
    return {b.getChannelData(c), b.getChannelData(c) + b.sampleNum};
}

TEST(AudioBlockBuffer, DecodedBlocksBecomeFloatRows) {
    const uint8_t mono16[8] = {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x01, 0x00};
    auto m = Media::AudioBlockBuffer(mono16, 8, 1, 16, 1);
    EXPECT_EQ(m.channels, 2);  // mono integer blocks become two equal channels
    EXPECT_EQ(row(m, 0), (std::vector<float>{-1.0f, 32767 / 32768.0f, 0.5f, 1 / 32768.0f}));
    EXPECT_EQ(row(m, 1), row(m, 0));
    const float floats[2] = {0.25f, -0.75f};
    auto f = Media::AudioBlockBuffer(reinterpret_cast<const uint8_t*>(floats), 8, 3, 32, 1);
    // Unlike mono integer blocks, mono float blocks stay at one channel.
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(row(f, 1), (std::vector<float>{0.25f, -0.75f}));  // channel 1 of mono is channel 0
    const uint8_t partial[6] = {0, 0x40, 0, 0xC0, 1, 2};
    auto p = Media::AudioBlockBuffer(partial, 6, 1, 16, 2);
    // Two 16-bit channels take 4 bytes per sample, so 6 bytes hold one whole sample and the last 2
    // bytes are dropped.
    EXPECT_EQ(p.sampleNum, 1);
    EXPECT_EQ(row(p, 1), (std::vector<float>{-0.5f}));
    const uint8_t s24[6] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    auto t = Media::AudioBlockBuffer(s24, 6, 1, 24, 1);
    EXPECT_EQ(t.getChannelData(0)[0], -1.0f);
    // The three bytes count as the top of a 32-bit integer, hence the division by 2^31.
    EXPECT_EQ(t.getChannelData(0)[1], float(0x7FFFFF00) / 2147483648.0f);
    auto bad = Media::AudioBlockBuffer(s24, 6, 1, 8, 2);
    // An unsupported bit depth gives an empty buffer that keeps the requested channel count;
    // nothing is thrown.
    EXPECT_EQ(bad.sampleNum, 0);
    EXPECT_EQ(bad.channels, 2);
}

TEST(AudioBuffer, ConvertToInterleavedFormats) {
    Media::AudioBuffer b(5, 2);
    // The values probe both limits and the rounding. 2.0 is clipped to 32767 instead of wrapping,
    // and halves go to the even neighbour, so 0.5 becomes 0 and 1.5 becomes 2.
    const float left[5] = {1.0f, -1.0f, 2.0f, 0.5f / 32768, 1.5f / 32768};
    std::memcpy(b.getChannelData(0), left, sizeof left);
    for (int i = 0; i < 5; ++i) b.getChannelData(1)[i] = -left[i];
    Media::RawAudioBuffer s16;
    b.convertTo(s16);
    ASSERT_EQ(s16.sampleNum, 5);
    auto* v = reinterpret_cast<const int16_t*>(s16.data.pointer);
    EXPECT_EQ(std::vector<int16_t>(v, v + 10),
              (std::vector<int16_t>{32767, -32768, -32768, 32767, 32767, -32768, 0, 0, 2, -2}));
    Media::AudioBuffer mono(1, 1);
    mono.getChannelData(0)[0] = 0.25f;
    Media::RawAudioBuffer f32{};
    f32.format = 3, f32.bit = 32, f32.channel = 1, f32.blockAlign = 4;
    mono.convertTo(f32);
    // 0.25 comes out doubled, which is what channel 0 gives when added to itself as channel 1.
    EXPECT_EQ(reinterpret_cast<const float*>(f32.data.pointer)[0], 0.5f);
    Media::RawAudioBuffer bad{};
    bad.format = 1, bad.bit = 24, bad.channel = 2, bad.blockAlign = 6;
    EXPECT_THROW(b.convertTo(bad), std::exception);
    // A refused format throws and leaves the target without samples.
    EXPECT_EQ(bad.sampleNum, 0);
}

TEST(AudioBuffer, MixAndCopy) {
    Media::AudioBuffer source(4, 2), mono(4, 1);
    for (int i = 0; i < 4; ++i) source.getChannelData(0)[i] = 1.0f, source.getChannelData(1)[i] = -1.0f;
    for (int i = 0; i < 4; ++i) mono.getChannelData(0)[i] = 0.25f;
    mono.mixFrom(source, 0.5f, 0.5f);
    EXPECT_EQ(row(mono, 0), std::vector<float>(4, 0.25f));  // the downmix of (1, -1) adds nothing
    Media::AudioBuffer stereo(6, 2);
    // mixFrom adds to what the buffer holds, so it has to start from zeros. The two samples beyond
    // the shorter source stay as they are.
    stereo.clear();
    stereo.mixFrom(source, 2.0f, 0.5f);
    EXPECT_EQ(row(stereo, 0), (std::vector<float>{2, 2, 2, 2, 0, 0}));
    EXPECT_EQ(row(stereo, 1), (std::vector<float>{-0.5f, -0.5f, -0.5f, -0.5f, 0, 0}));
    // The last two arguments are the start and end in the source, not a count, and the result is
    // the next write position. From 3 to 3 is empty, so position 2 comes back.
    EXPECT_EQ(stereo.copy(2, source, 3, 3), 2);  // nothing to copy
    EXPECT_EQ(stereo.copy(3, source, 0, 4), 6);  // stops at the end: 3 samples
    EXPECT_EQ(row(stereo, 1), (std::vector<float>{-0.5f, -0.5f, -0.5f, -1, -1, -1}));
    stereo.clearFrom(4);
    EXPECT_EQ(row(stereo, 0), (std::vector<float>{2, 2, 2, 1, 0, 0}));
    auto copy = stereo.clone();
    EXPECT_EQ(row(*copy, 1), row(stereo, 1));
}

// The transform against a plain discrete Fourier transform, and the analyses' shapes.
TEST(AudioBuffer, SpectrumAndFourier) {
    std::vector<float> re(2048), im(2048);
    for (int i = 0; i < 2048; ++i) re[i] = std::sin(i * 0.37f) + 0.5f * std::cos(i * 1.9f) + (i % 7) * 0.01f;
    // computeFFT overwrites both arrays, so the reference sum needs its own copy of the input.
    std::vector<float> input = re;
    Media::computeFFT(re.data(), im.data());
    for (int k : {0, 1, 120, 605, 1023}) {
        std::complex<double> sum;
        for (int n = 0; n < 2048; ++n) sum += double(input[n]) * std::polar(1.0, 2 * kPi * k * n / 2048);
        // Only magnitudes are compared, so a change of phase or of the exponent's sign would go
        // unnoticed here. The tolerance grows with the magnitude because the transform works in
        // floats.
        EXPECT_NEAR(std::abs(std::complex<double>(re[k], im[k])), std::abs(sum), 1e-2 * (1 + std::abs(sum))) << k;
    }
    Media::AudioBuffer silence(100, 2);
    silence.clear();
    EXPECT_EQ(silence.getSpectrum(10), std::vector<float>(10, 0.0f));
    // A request for more bands than the 1024 available is cut to that number.
    EXPECT_EQ(silence.getSpectrum(5000).size(), 1024u);
    Media::AudioBuffer tone(4096, 1);
    // 200 whole cycles per 2048 samples put the peak exactly on bin 200.
    for (int i = 0; i < 4096; ++i) tone.getChannelData(0)[i] = 0.5f * std::sin(2 * float(kPi) * 200 * i / 2048);
    auto fourier = tone.getFourier();
    EXPECT_EQ(std::max_element(fourier.begin(), fourier.end()) - fourier.begin(), 200);
    auto bands = tone.getSpectrum(512);
    EXPECT_GT(*std::max_element(bands.begin(), bands.end()), 0.0f);
}

TEST(WaveformBuffer, BlocksOfPairs) {
    Media::WaveformBuffer waveform(2);
    // Two blocks share the 256 pairs, 128 each. A pair is two bytes, low then high, so block 1
    // starts at byte 256.
    EXPECT_EQ(waveform.pairCount, 256);
    Media::AudioBuffer half(256, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) half.getChannelData(c)[i] = 0.5f;
    waveform.setBlock(&half, 1);
    EXPECT_EQ(waveform.data.pointer[256], 128);  // never below zero: the low side reports 0
    // Level 0 is stored as 128, and 0.5 adds half of the upper 128, giving 192.
    EXPECT_EQ(waveform.data.pointer[257], 192);
    waveform.setBlock(nullptr, 1);
    // A null block writes 0, which differs from the 128 that marks level zero.
    EXPECT_EQ(waveform.data.pointer[257], 0);
    waveform.setBlock(&half, 2);  // past the buffer: nothing
}

}  // namespace
