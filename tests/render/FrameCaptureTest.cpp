// Captures of rendered frames read back against the picture drawn: a multisampled buffer gives
// its resolved picture, and a width whose rows the GPU pads keeps the GPU's row pitch.
#include <d3d11.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/Direct3DService.h"
#include "media/FrameCapture.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"

namespace {

// A frame in the effect format drawn from a pattern of 8-bit premultiplied pixels.
std::vector<uint8_t> pattern(uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            const uint8_t a = uint8_t(x * 7 % 2 ? 255 : 128);
            p[0] = uint8_t((x * 5 + y * 3) % (a + 1)), p[1] = uint8_t((y * 11) % (a + 1)), p[2] = uint8_t(x % 2 ? a : 0), p[3] = a;
        }
    return rgba;
}

void drawPattern(Media::RenderBuffer& target, const std::vector<uint8_t>& rgba) {
    Media::ResourceBuffer source(0, 0);
    source.copyFromRGBA(DXGI_FORMAT_R8G8B8A8_UNORM, rgba.data(), target.width, target.height);
    Resource::ResourceService::Get().shaderSet->copy.draw(target, source);
}

// The capture's pixels with its pitch removed.
std::vector<uint8_t> packed(Media::FrameCapture& capture) {
    std::lock_guard lock(capture.mutex);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < capture.image.height; ++y)
        out.insert(out.end(), capture.image.row(y), capture.image.row(y) + capture.image.width * 4);
    return out;
}

TEST(FrameCaptureTest, AMultisampledFrameGivesItsResolvedPicture) {
    auto& d3d = Media::Direct3DService::Get();
    const uint32_t w = 40, h = 24;
    const auto rgba = pattern(w, h);
    Media::RenderBuffer msaa(d3d.pixelFormat, DXGI_SAMPLE_DESC{4, 0});
    msaa.createTexture2D(w, h);
    drawPattern(msaa, rgba);
    Media::RenderBuffer resolved(d3d.pixelFormat);
    resolved.createTexture2D(w, h);
    d3d.context->ResolveSubresource(resolved.texture.Get(), 0, msaa.texture.Get(), 0, DXGI_FORMAT(d3d.pixelFormat));

    Media::FrameCapture fromMsaa, fromResolved;
    fromMsaa.captureFrame(msaa);
    fromResolved.captureFrame(resolved);
    EXPECT_EQ(fromMsaa.image.format, uint32_t(DXGI_FORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(packed(fromMsaa), packed(fromResolved));
    const auto got = packed(fromMsaa);
    ASSERT_EQ(got.size(), rgba.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(rgba[i])));
    EXPECT_LE(worst, 1);  // premultiplied colours kept
}

TEST(FrameCaptureTest, PaddedRowsKeepTheGpuPitchAndKeptBuffersFollowTheSize) {
    auto& d3d = Media::Direct3DService::Get();
    Media::FrameCapture capture;
    for (uint32_t w : {33u, 64u, 33u}) {
        SCOPED_TRACE(w);
        const uint32_t h = 5;
        const auto rgba = pattern(w, h);
        Media::RenderBuffer frame(d3d.pixelFormat);
        frame.createTexture2D(w, h);
        drawPattern(frame, rgba);
        capture.captureFrame(frame);
        EXPECT_EQ(capture.image.width, w);
        EXPECT_GE(capture.image.pitch, w * 4);
        EXPECT_EQ(capture.image.pitch % 4, 0u);
        const auto got = packed(capture);
        ASSERT_EQ(got.size(), rgba.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(int(got[i]), int(rgba[i]), 1) << i;
    }
}

}  // namespace

namespace {

// Captures in a row report the rows that changed since the capture before, and every capture
// still holds the whole picture.
TEST(FrameCaptureTest, EachCaptureNamesTheRowsThatChangedSinceTheOneBefore) {
    auto& d3d = Media::Direct3DService::Get();
    struct Step {
        uint32_t w, h;
        int changedRow;          // a row whose pixels differ from the step before (-1: none)
        uint32_t top, bottom;    // the rows reported
        bool follows;            // previousSerial is the serial of the step before
    };
    const Step steps[] = {
        {40, 12, -1, 0, 12, false},  // the first capture: all rows
        {40, 12, -1, 0, 0, true},    // the same picture: none
        {40, 12, 5, 5, 6, true},     // one row
        {40, 12, 0, 0, 1, true},     // the first row
        {40, 12, 11, 11, 12, true},  // the last row
        {24, 12, -1, 0, 12, true},   // another size: all rows
    };
    Media::FrameCapture capture;
    uint64_t before = 0;
    std::vector<uint8_t> rgba;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.w << " " << step.changedRow);
        if (rgba.size() != size_t(step.w) * step.h * 4) rgba = pattern(step.w, step.h);
        if (step.changedRow >= 0)
            for (uint32_t x = 1; x < step.w; x += 8) {  // opaque pixels: any colour is a premultiplied one
                uint8_t& green = rgba[(size_t(step.changedRow) * step.w + x) * 4 + 1];
                green = uint8_t(green + 50);
            }
        Media::RenderBuffer frame(d3d.pixelFormat);
        frame.createTexture2D(step.w, step.h);
        drawPattern(frame, rgba);
        capture.captureFrame(frame);
        EXPECT_EQ(capture.changedTop, step.top);
        EXPECT_EQ(capture.changedBottom, step.bottom);
        EXPECT_NE(capture.serial, before);
        EXPECT_EQ(capture.previousSerial, step.follows ? before : 0u);
        before = capture.serial;
        const auto got = packed(capture);
        ASSERT_EQ(got.size(), rgba.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(rgba[i])));
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
