/*
 * Holds sound as one or two rows of float samples and edits, converts and analyses them.
 * AudioBlockBuffer decodes raw bytes into the rows, copy and mixFrom combine buffers, and
 * convertTo writes the rows out as interleaved or summed samples. For analysis, fillWindow cuts
 * the sound into 2048-sample windows and computeFFT transforms each; getSpectrum groups the result
 * into smoothed bands, while getFourier returns plain bins.
 */
#include "media/AudioBuffer.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Exception.h"
#include "core/Log.h"

namespace Media {
namespace {

constexpr int kPoints = 2048;
// Half of kPoints: with real input the outputs above 1024 mirror those below, so they carry
// nothing new.
constexpr int kBins = 1024;
constexpr int kBands = 512;

// Rounds up to a multiple of 32 bytes: 5 samples take 20 bytes and get 32, 9 take 36 and get 64.
uint32_t paddedBytes(int32_t samples) { return (uint32_t(samples) * 4 + 31) & ~31u; }

// Fills a 2048-point window from samples [start, start + 2048) taken cyclically.
void fillWindow(float* real, const float* samples, int32_t count, int32_t start) {
    // A sound shorter than the window repeats: with 800 samples, position 800 reads sample 0
    // again. count must not be zero, which the callers ensure by looping only while the start is
    // below it. The 64-bit sum cannot overflow.
    for (int i = 0; i < kPoints; ++i) real[i] = samples[(int64_t(start) + i) % count];
}

// Power of band b over the fractional bin interval [start, end).
float bandPower(const float* power, float start, float end) {
    // The last band ends at about bin 1024, one past the array, so reads from there on give zero.
    auto at = [power](int i) { return i < kBins ? power[i] : 0.0f; };
    float width = end - start;
    int i0 = int(std::floor(start));
    float f0 = start - float(i0);
    // A band narrower than a bin interpolates at its start: [2.25, 2.75) gives (0.75 p[2] + 0.25
    // p[3]) * 0.5.
    if (width < 1.0f) return (at(i0) * (1.0f - f0) + at(i0 + 1) * f0) * width;
    float sum = 0.0f;
    // Wider bands add a partial first bin, the whole bins and a partial last one: [2.5, 5.25)
    // gives 0.5 p[2] + p[3] + p[4] + 0.25 p[5].
    if (f0 > 0.0f) sum += (1.0f - f0) * at(i0++);
    int i1 = int(std::floor(end));
    for (int i = i0; i < i1; ++i) sum += at(i);
    return sum + (end - float(i1)) * at(i1);
}

}  // namespace

// ---- AudioBuffer

void AudioBuffer::allocate(int32_t sampleCount, int32_t channelCount) {
    channels = channelCount;
    sampleNum = sampleCount;
    rows_[0].allocMemory(paddedBytes(sampleCount));
    // size keeps the exact byte count, without the padding.
    rows_[0].size = uint32_t(sampleCount) * 4;
    if (channelCount >= 2) {
        rows_[1].allocMemory(paddedBytes(sampleCount));
        rows_[1].size = uint32_t(sampleCount) * 4;
    } else {
        rows_[1].free();
    }
}

void AudioBuffer::clear() { clearFrom(0); }

void AudioBuffer::clearFrom(int32_t index) {
    if (index < 0 || index >= sampleNum) return;
    for (int c = 0; c < std::min(channels, 2); ++c)
        std::memset(getChannelData(c) + index, 0, size_t(sampleNum - index) * 4);
}

std::shared_ptr<AudioBuffer> AudioBuffer::clone() const {
    auto copy = std::make_shared<AudioBuffer>(sampleNum, channels);
    for (int c = 0; c < std::min(channels, 2); ++c)
        if (sampleNum) std::memcpy(copy->getChannelData(c), getChannelData(c), size_t(sampleNum) * 4);
    return copy;
}

// Returns the index after the last sample written, so calls can be chained. The length is cut to
// the room left here: at index 900 of 1000, a range of 300 copies 100 and returns 1000. The source
// is not checked, so begin and end must lie inside it.
int32_t AudioBuffer::copy(int32_t index, const AudioBuffer& source, int32_t begin, int32_t end) {
    if (begin >= end) return index;
    int32_t n = std::min(end - begin, sampleNum - index);
    if (n <= 0) return index;
    std::memcpy(getChannelData(0) + index, source.getChannelData(0) + begin, size_t(n) * 4);
    if (channels >= 2) std::memcpy(getChannelData(1) + index, source.getChannelData(1) + begin, size_t(n) * 4);
    return index + n;
}

namespace {

// g x s + d rounded once to float, as a fused multiply-add gives it: the product of two floats is
// exact in double, so only the sum rounds. The processor the program is built for has no fused
// instruction, and the library's fmaf is a call per sample.
inline float mulAdd(float g, float s, float d) { return float(double(g) * double(s) + double(d)); }

}  // namespace

void AudioBuffer::mixFrom(const AudioBuffer& source, float leftGain, float rightGain) {
    const int32_t n = std::min(sampleNum, source.sampleNum);
    float* d0 = getChannelData(0);
    float* d1 = getChannelData(1);
    const float* s0 = source.getChannelData(0);
    const float* s1 = source.getChannelData(1);
    if (channels < 2) {
        // A mono target takes both source channels. The right one is added first and each step
        // rounds once, so swapping them could change the last bits.
        for (int32_t i = 0; i < n; ++i) d0[i] = mulAdd(leftGain, s0[i], mulAdd(rightGain, s1[i], d0[i]));
        return;
    }
    for (int32_t i = 0; i < n; ++i) d0[i] = mulAdd(leftGain, s0[i], d0[i]);
    for (int32_t i = 0; i < n; ++i) d1[i] = mulAdd(rightGain, s1[i], d1[i]);
}

void AudioBuffer::convertTo(RawAudioBuffer& target) const {
    const bool stereo16 = target.channel == 2 && target.format == 1 && target.bit == 16;
    const bool stereoFloat = target.channel == 2 && target.format == 3 && target.bit == 32;
    const bool monoFloat = target.channel == 1 && target.format == 3 && target.bit == 32;
    if (!stereo16 && !stereoFloat && !monoFloat)
        throw System::makeFormatException("Media::AudioBuffer::convertTo", "audio format not supported.",
                                          L"format = %d, bit = %d, ch = %d", target.format, target.bit,
                                          target.channel);
    // The caller fills in format, bit, channel and blockAlign beforehand. blockAlign sizes the
    // memory and must fit the format: 4 for 16-bit stereo and mono float, 8 for stereo float.
    const uint32_t bytes = uint32_t(sampleNum) * uint32_t(target.blockAlign);
    target.data.allocMemory((bytes + 63) & ~63u);
    target.data.size = bytes;
    target.sampleNum = sampleNum;
    const float* s0 = getChannelData(0);
    const float* s1 = getChannelData(1);
    if (stereo16) {
        auto* out = reinterpret_cast<int16_t*>(target.data.pointer);
        // The processor's conversion rounds ties to even in the default rounding mode, as
        // nearbyint does, without the library call per sample.
        auto pack = [](float v) {
            // Clamping comes before the narrowing, which would otherwise wrap: 1.0 scales to 32768
            // and is stored as 32767, while -1.0 gives -32768.
            return int16_t(_mm_cvtss_si32(_mm_set_ss(std::clamp(v * 32768.0f, -32768.0f, 32767.0f))));
        };
        for (int32_t i = 0; i < sampleNum; ++i) out[2 * i] = pack(s0[i]), out[2 * i + 1] = pack(s1[i]);
    } else if (stereoFloat) {
        auto* out = reinterpret_cast<float*>(target.data.pointer);
        for (int32_t i = 0; i < sampleNum; ++i) out[2 * i] = s0[i], out[2 * i + 1] = s1[i];
    } else {
        auto* out = reinterpret_cast<float*>(target.data.pointer);
        // The sum is not halved, so two channels at 0.8 give 1.6.
        for (int32_t i = 0; i < sampleNum; ++i) out[i] = s0[i] + s1[i];
    }
}

// ---- analyses

void computeFFT(float* re, float* im) {
    // In-place transform of 2048 real samples; whatever im held is discarded. The result is not
    // divided by the length.
    std::fill(im, im + kPoints, 0.0f);
    // j follows i with its 11 bits reversed, so i = 1 pairs with 1024. Swapping only when i < j
    // keeps a pair from being swapped back.
    for (int i = 1, j = 0; i < kPoints - 1; ++i) {
        int bit = kPoints >> 1;
        j ^= bit;
        while (j < bit) {
            bit >>= 1;
            j ^= bit;
        }
        if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    for (int h = 1; h < kPoints; h <<= 1) {
        const int span = h * 2;
        int t = 0;
        for (int blockStart = 0; blockStart < kPoints; blockStart += span) {
            // The factor is 2 pi / 2048. The input is in bit-reversed order, so each block needs a
            // single angle, and t runs 0, 512, 256, 768 and so on.
            const double theta = t * 0.0030679617;
            const float c = float(std::cos(theta)), s = float(std::sin(theta));
            for (int k = blockStart; k < blockStart + h; ++k) {
                // Both differences are taken before the sums overwrite their inputs.
                float dr = re[k] - re[k + h], di = im[k] - im[k + h];
                re[k] += re[k + h];
                im[k] += im[k + h];
                re[k + h] = dr * c - di * s;
                im[k + h] = dr * s + di * c;
            }
            int bit = kBins >> 1;  // bit-reversed increment over 10 bits
            t ^= bit;
            // After the last block of the first stage t wraps from 1023 to 0 and bit runs out,
            // which ends the loop.
            while (bit && t < bit) {
                bit >>= 1;
                t ^= bit;
            }
        }
    }
}

std::vector<float> AudioBuffer::getSpectrum(int32_t bandCount) const {
    // The result has this many levels, from 1 to 1024, whatever was asked for. A buffer without
    // samples gives zeros.
    const int32_t count = std::clamp(bandCount, 1, kBins);
    std::vector<float> re(kPoints), im(kPoints), power(kBins), filled(kBins), peak(kBands, 0.0f);
    // Band edges: e(b) = 256 ((b + 1) / 512)^9 + g(b), g growing by 384^(1/512) per band.
    std::vector<float> edge(kBands + 1);
    // The edges run from 2 to about 1024, since g ends at 2 * 384 = 768 and the power term at 256.
    // Bins 0 and 1 lie outside, and the lowest bands are only about 0.02 bins wide.
    edge[0] = 2.0f;
    const float growth = std::pow(384.0f, 1.0f / 512.0f);
    float g = 2.0f;
    for (int b = 0; b < kBands; ++b) {
        g *= growth;
        edge[b + 1] = 256.0f * std::pow(float(b + 1) / 512.0f, 9.0f) + g;
    }
    for (int32_t w = 0; w < sampleNum; w += kPoints) {
        for (int c = 0; c < 2; ++c) {
            fillWindow(re.data(), getChannelData(c), sampleNum, w);
            computeFFT(re.data(), im.data());
            for (int k = 0; k < kBins; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
            // Dips are filled in a copy so that the comparisons still see the unchanged
            // neighbours: powers 9, 1, 4 become 9, 4, 4.
            filled = power;
            for (int k = 1; k <= 510; ++k)
                if (power[k] < power[k - 1] && power[k] < power[k + 1]) filled[k] = std::min(power[k - 1], power[k + 1]);
            for (int b = 0; b < kBands; ++b) {
                // Magnitudes below 64 / 48, about 1.33, end up as zero.
                float v = std::sqrt(bandPower(filled.data(), edge[b], edge[b + 1])) * 48.0f - 64.0f;
                // Keeps the loudest value over all windows and both channels, not an average.
                peak[b] = std::max(peak[b], std::clamp(v, 0.0f, 32767.0f));
            }
        }
    }
    std::vector<float> smooth(kBands);
    for (int m = 0; m < kBands; ++m) {
        // Weights 1:2:1 with the neighbours. An end band has one neighbour, and dividing by the
        // weight actually used keeps its level from dropping.
        float sum = 512.0f * peak[m], weight = 512.0f;
        if (m > 0) sum += 256.0f * peak[m - 1], weight += 256.0f;
        if (m < kBands - 1) sum += 256.0f * peak[m + 1], weight += 256.0f;
        smooth[m] = sum / weight;
    }
    std::vector<float> q(count, 0.0f);
    if (count <= kBands) {
        for (int m = 0; m < kBands; ++m) {
            // Bands go to the nearest level and the largest one wins. With 256 levels, bands 1 and
            // 2 both land on level 1, and band 511 rounds to 256, outside the result, and is left
            // out.
            int j = (m * count + 256) / kBands;
            if (j < count) q[j] = std::max(q[j], smooth[m]);
        }
    } else {
        for (int j = 0; j < count; ++j) {
            // With more levels than bands the values are interpolated: of 1024, level 1 lies at x
            // = 0.5, halfway between bands 0 and 1. Past the last band it blends towards zero.
            float x = float(j) * kBands / float(count);
            int k = int(x);
            float f = x - float(k);
            q[j] = (1 - f) * smooth[k] + f * (k + 1 < kBands ? smooth[k + 1] : 0.0f);
        }
    }
    // Fewer than 16 levels are returned without the final smoothing.
    if (2 * count < 32) return q;
    std::vector<float> result(count);
    // The smoothing widens with the count: 1 neighbour per side at 128 levels, 8 at 1024. Below
    // 128 the side weight shrinks with the count instead, to 128 against 512 at 64 levels.
    const int radius = 2 * count < 256 ? 1 : 2 * count / 256;
    for (int j = 0; j < count; ++j) {
        float sum = 0.0f, weight = 0.0f;
        for (int o = -radius; o <= radius; ++o) {
            if (j + o < 0 || j + o >= count) continue;
            float wgt = 2 * count < 256 ? (o == 0 ? 512.0f : float(2 * count)) : float(radius + 1 - std::abs(o)) * 256.0f;
            sum += wgt * q[j + o];
            weight += wgt;
        }
        result[j] = sum / weight;
    }
    return result;
}

// Works on the sum of both channels and skips the bands, the smoothing and the offset of 64 that
// getSpectrum applies. Without samples it returns 1024 zeros.
std::vector<float> AudioBuffer::getFourier() const {
    std::vector<float> result(kBins, 0.0f);
    RawAudioBuffer mono;
    mono.format = 3, mono.bit = 32, mono.channel = 1, mono.blockAlign = 4;
    convertTo(mono);
    const auto* samples = reinterpret_cast<const float*>(mono.data.pointer);
    std::vector<float> re(kPoints), im(kPoints);
    for (int32_t w = 0; w < mono.sampleNum; w += kPoints) {
        fillWindow(re.data(), samples, mono.sampleNum, w);
        computeFFT(re.data(), im.data());
        for (int k = 0; k < kBins; ++k)
            result[k] = std::clamp(std::sqrt(re[k] * re[k] + im[k] * im[k]) * 48.0f, 0.0f, 32767.0f);
    }
    return result;
}

// ---- AudioBlockBuffer

AudioBlockBuffer::AudioBlockBuffer(const uint8_t* data, uint32_t bytes, int format, int bit, int channel) {
    const bool stereo = channel == 2;
    if (format == 3 && bit == 32 && (channel == 1 || stereo)) {
        const auto* in = reinterpret_cast<const float*>(data);
        // The division drops an incomplete frame at the end of the data.
        allocate(int32_t(bytes / (4 * channel)), channel);
        float* d0 = getChannelData(0);
        float* d1 = getChannelData(1);
        for (int32_t i = 0; i < sampleNum; ++i)
            if (stereo) d0[i] = in[2 * i], d1[i] = in[2 * i + 1];
            else d0[i] = in[i];
        return;
    }
    if (format == 1 && (bit == 16 || bit == 24) && (channel == 1 || stereo)) {
        const int size = bit / 8;
        // Integer sound always becomes two channels, with mono copied to both, whereas mono float
        // above stays one channel.
        allocate(int32_t(bytes / uint32_t(size * channel)), 2);
        float* d0 = getChannelData(0);
        float* d1 = getChannelData(1);
        auto sample = [size](const uint8_t* p) {
            if (size == 2) return float(int16_t(uint16_t(p[0] | p[1] << 8))) * 0.000030517578f;
            // The three bytes fill the top of a 32-bit integer, so the sign bit falls into place;
            // dividing by 2^31 then maps 0x800000 to -1.0.
            int32_t v = int32_t(uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8);
            return float(v) * 0.00000000046566129f;
        };
        for (int32_t i = 0; i < sampleNum; ++i) {
            const uint8_t* p = data + size_t(i) * size * channel;
            d0[i] = sample(p);
            d1[i] = stereo ? sample(p + size) : d0[i];
        }
        return;
    }
    System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer", "can not convert audio data. format=%d bit=%d channel=%d",
                      format, bit, channel);
    // Any other format leaves an empty buffer after the warning, where convertTo would throw.
    allocate(0, 2);
}

}  // namespace Media
