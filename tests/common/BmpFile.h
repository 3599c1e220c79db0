#pragma once
// Small 24-bit BMP files that tests write as sources of image objects and masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Test {

struct Rgb {
    uint8_t r, g, b;
};

// A 24-bit bottom-up BMP; pixels are given top row first.
inline void writeBmp(const std::wstring& path, int width, int height, const std::vector<Rgb>& pixels) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> data(size_t(54 + stride * height), 0);
    auto put16 = [&](size_t at, uint32_t v) { data[at] = uint8_t(v), data[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v), put16(at + 2, v >> 16); };
    data[0] = 'B', data[1] = 'M';
    put32(2, uint32_t(data.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[size_t((height - 1 - y) * width + x)];
            uint8_t* q = &data[size_t(54 + y * stride + x * 3)];
            q[0] = p.b, q[1] = p.g, q[2] = p.r;
        }
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

}  // namespace Test
