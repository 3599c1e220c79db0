#include "media/HalfToBgr24.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace Media {
namespace {

float halfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    if (exponent == 0) {
        const float value = std::ldexp(float(mantissa), -24);
        return sign ? -value : value;
    }
    uint32_t bits = sign | ((exponent == 31 ? 255 : exponent + 112) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint8_t toByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return uint8_t(std::nearbyint(v * 255.0f));  // nearest, ties to even, as the device rounds
}

void rowPlain(const uint16_t* source, uint32_t width, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x, source += 4, out += 3) {
        out[0] = toByte(halfToFloat(source[2]));
        out[1] = toByte(halfToFloat(source[1]));
        out[2] = toByte(halfToFloat(source[0]));
    }
}

// One pixel's four halves as rounded integers of 0..255.
__attribute__((target("ssse3,f16c"))) inline __m128i pixelBytes(const uint16_t* p) {
    __m128 v = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));  // max with NaN first gives 0
    return _mm_cvtps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
}

// Four pixels a step: halves to floats, clamped and scaled, rounded to integers, narrowed to
// bytes and shuffled from RGBA to BGR. Stores 16 bytes for the 12 of the four pixels.
__attribute__((target("ssse3,f16c"))) inline void fourPixels(const uint16_t* source, uint8_t* out) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m128i a = _mm_packs_epi32(pixelBytes(source), pixelBytes(source + 4));
    __m128i b = _mm_packs_epi32(pixelBytes(source + 8), pixelBytes(source + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(_mm_packus_epi16(a, b), order));
}

// The last pixels of a row (fewer than the steps take) go through the same four-pixel step on a
// padded copy, so they round exactly as the rest of the row and nothing past the row is touched.
__attribute__((target("ssse3,f16c"))) void tailF16c(const uint16_t* source, uint32_t count, uint8_t* out) {
    uint16_t in[16 * 4] = {};
    uint8_t bytes[16 * 3 + 4];
    std::memcpy(in, source, size_t(count) * 8);
    for (uint32_t x = 0; x < count; x += 4) fourPixels(in + x * 4, bytes + x * 3);
    std::memcpy(out, bytes, size_t(count) * 3);
}

__attribute__((target("ssse3,f16c"))) void rowF16c(const uint16_t* source, uint32_t width, uint8_t* out) {
    uint32_t x = 0;
    // 16 bytes are stored for 12: the last step of four stops where a whole store still fits.
    for (; x + 5 < width; x += 4, source += 16, out += 12) fourPixels(source, out);
    tailF16c(source, width - x, out);
}

// Two pixels' eight halves as rounded integers of 0..255.
__attribute__((target("avx2,f16c"))) inline __m256i pixelPairBytes(const uint16_t* p) {
    __m256 v = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));  // max with NaN first gives 0
    return _mm256_cvtps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));
}

// Eight pixels a step with the same arithmetic as the four-pixel step (so the same bytes): the
// packs work within 128-bit lanes, so the pixels come out as 0 2 4 6 | 1 3 5 7 and are put back
// in order before the shuffle to BGR; 28 bytes are stored for 24.
__attribute__((target("avx2,f16c"))) void rowAvx2(const uint16_t* source, uint32_t width, uint8_t* out) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                           10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i pixels = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint32_t x = 0;
    for (; x + 10 < width; x += 8, source += 32, out += 24) {
        __m256i a = _mm256_packs_epi32(pixelPairBytes(source), pixelPairBytes(source + 8));
        __m256i b = _mm256_packs_epi32(pixelPairBytes(source + 16), pixelPairBytes(source + 24));
        __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), pixels);
        bytes = _mm256_shuffle_epi8(bytes, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(bytes, 1));
    }
    rowF16c(source, width - x, out);
}

}  // namespace

void halfRowsToBgr24Dib(const uint8_t* source, uint32_t sourcePitch, uint32_t width, uint32_t height, uint8_t* dib,
                        uint32_t dibPitch) {
    static const bool f16c = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("ssse3");
    static const bool avx2 = f16c && __builtin_cpu_supports("avx2");
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(source + size_t(height - 1 - y) * sourcePitch);
        uint8_t* out = dib + size_t(y) * dibPitch;
        if (avx2)
            rowAvx2(row, width, out);
        else if (f16c)
            rowF16c(row, width, out);
        else
            rowPlain(row, width, out);
        std::memset(out + size_t(width) * 3, 0, dibPitch - width * 3);
    }
}

}  // namespace Media
