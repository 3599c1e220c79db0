/*
 * Moves pixel data between plain floats in main memory and GPU textures, so that tests can state
 * inputs and expected results as numbers. A test packs its input into halves with makeBuffer,
 * draws with the shared shader set, constants and blend states, and unpacks the result with
 * readBack. The device context, shaders and blend states come from singletons reached through
 * Get(), so tests using them work on common state.
 */
#pragma once
// The GPU services for the whole test program, and read-back helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/FileName.h"
#include "core/Text.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"

namespace Test {

using Float4 = std::array<float, 4>;

inline float halfToFloat(uint16_t h) {
    uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    // Zero and subnormals have no implicit leading bit, so 0x0001 is 2^-24. Other finite halves
    // get it back as 1024, and 25 is the bias 15 plus ten mantissa bits: 0x3C00 gives 1024 * 2^-10
    // = 1.
    float value = exponent == 0    ? std::ldexp(float(mantissa), -24)
                  : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                   : std::ldexp(float(mantissa | 1024), int(exponent) - 25);
    return sign ? -value : value;
}

inline uint16_t floatToHalf(float f) {
    // Exact for the test values (normal halves); rounds to nearest otherwise.
    if (f == 0) return std::signbit(f) ? 0x8000 : 0;
    uint32_t sign = f < 0 ? 0x8000 : 0;
    f = std::fabs(f);
    int exponent;
    float m = std::frexp(f, &exponent);  // f = m * 2^exponent, m in [0.5, 1)
    // frexp's m is half of the 1.x form, so the biased exponent is exponent - 1 + 15. For 1.5, m =
    // 0.75 and exponent = 1, so e = 15 and the mantissa is 512, giving 0x3E00.
    int e = exponent + 14;
    // Below 2^-14 a half counts units of 2^-24. Rounding up to 1024 units needs no carry, as
    // 0x0400 is the smallest normal half.
    if (e <= 0) return uint16_t(sign | uint16_t(std::lround(f * 16777216.0f)));
    uint32_t mantissa = uint32_t(std::lround((m * 2 - 1) * 1024));
    // Rounding up to 1024 overflows the ten mantissa bits, so the value becomes the next power of
    // two.
    if (mantissa == 1024) { mantissa = 0; ++e; }
    return uint16_t(sign | (e << 10) | mantissa);
}

// Pixels of a texture in format 10, 28, 87, 13, 41 or 16, as floats (8-bit as 0..255).
inline std::vector<Float4> readBack(ID3D11Texture2D* texture) {
    auto& d3d = Media::Direct3DService::Get();
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    // CopyResource needs matching size and format, so the staging copy takes both from the source.
    Media::CpuAccessBuffer staging(desc.Width, desc.Height, desc.Format);
    d3d.context->CopyResource(staging.texture.Get(), texture);
    Media::CpuAccessBuffer::MappedScope mapped(staging);
    std::vector<Float4> pixels;
    for (uint32_t y = 0; y < desc.Height; ++y) {
        // RowPitch can exceed the bytes the pixels fill, so each row is located by it and not by
        // the width.
        const auto* row = static_cast<const uint8_t*>(mapped.mapped.pData) + size_t(y) * mapped.mapped.RowPitch;
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // Channels the format lacks stay 0.
            Float4 p{};
            switch (desc.Format) {
                case DXGI_FORMAT_R16G16B16A16_FLOAT:
                    for (int c = 0; c < 4; ++c) p[c] = halfToFloat(reinterpret_cast<const uint16_t*>(row)[x * 4 + c]);
                    break;
                case DXGI_FORMAT_R16G16B16A16_SNORM:
                    // The raw integers are kept, not scaled to -1..1.
                    for (int c = 0; c < 4; ++c) p[c] = reinterpret_cast<const int16_t*>(row)[x * 4 + c];
                    break;
                case DXGI_FORMAT_R32_FLOAT: p[0] = reinterpret_cast<const float*>(row)[x]; break;
                case DXGI_FORMAT_R32G32_FLOAT:
                    p[0] = reinterpret_cast<const float*>(row)[x * 2];
                    p[1] = reinterpret_cast<const float*>(row)[x * 2 + 1];
                    break;
                case DXGI_FORMAT_A8_UNORM: p[3] = row[x]; break;
                default:
                    // Bytes stay in memory order, so for a BGRA texture p[0] is blue.
                    for (int c = 0; c < 4; ++c) p[c] = row[x * 4 + c];
            }
            pixels.push_back(p);
        }
    }
    return pixels;
}

// A buffer in the effect format holding the given premultiplied pixels (row by row).
inline std::unique_ptr<Media::ResourceBuffer> makeBuffer(uint32_t width, uint32_t height, const std::vector<Float4>& pixels) {
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R16G16B16A16_FLOAT, width, height);
    // Pixel (x, y) is read from pixels[y * width + x], so the vector must hold width * height
    // entries.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<uint16_t*>(image->row(y))[x * 4 + c] = floatToHalf(pixels[y * width + x][c]);
    return std::make_unique<Media::ResourceBuffer>(*image);
}

inline Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }
inline ID3D11BlendState* blendState(int position) { return Resource::ResourceService::Get().blendStateList.get(position); }

// Fills a constant buffer of the shader set with a block of up to 16 bytes.
template <class T>
ID3D11Buffer* const* constants16(const T& block) {
    static_assert(sizeof(T) <= 16);
    // A block shorter than 16 bytes leaves the rest zero.
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &block, sizeof(T));
    shaders().setConstants16(bytes);
    return shaders().constants16.buffer.GetAddressOf();
}

// Both pixel arguments are evaluated again for every channel, so pass variables and not calls such
// as readBack.
#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)                                                     \
    do {                                                                                                  \
        for (int c_ = 0; c_ < 4; ++c_) EXPECT_NEAR((actual)[c_], (expected)[c_], tolerance) << "channel " << c_; \
    } while (0)

}  // namespace Test
