#pragma once
// A CPU copy of the last frame a preview rendered, 8-bit with premultiplied colours, that the
// preview windows draw and the histogram reads. The capture converts on the GPU and reads back
// through a render target and a staging texture kept between captures of one size. A capture
// may shrink the frame on the GPU to the size a window shows it at, so that only the shown pixels
// are read back and drawn; a shrunk image is in the windows' own byte order (BGRA), which a window
// copies into its picture without a pass over the pixels, a whole frame in RGBA order.
#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/Shader.h"

namespace Media {

class ResourceBuffer;

class FrameCapture {
public:
    // The GPU buffers of the conversion and read-back; several captures made on one thread (the
    // player's ring) may share one set.
    struct Buffers {
        std::unique_ptr<ResourceBuffer> resolved;  // single-sampled copy of a multisampled frame
        std::unique_ptr<PixelShader> shrink;       // loaded at the first shrinking capture
        ReadBackBuffers readBack;
        ~Buffers();
    };

    FrameCapture() : buffers(std::make_shared<Buffers>()) {}
    explicit FrameCapture(std::shared_ptr<Buffers> shared) : buffers(std::move(shared)) {}
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Captures a render buffer, resolving a multisampled one first. Given a shown size smaller
    // than the frame on both axes, the image holds the frame shrunk to it (each pixel the
    // average of the frame's area it covers); otherwise the whole frame.
    void captureFrame(RenderBuffer& buffer, uint32_t shownWidth = 0, uint32_t shownHeight = 0);
    // Captures the texture behind a shader-resource view of this size. A GPU failure throws and
    // leaves image as it was.
    void copyFrame(ID3D11ShaderResourceView* view, uint32_t width, uint32_t height);

    // Readers hold mutex while they read image; a capture replaces it under the same lock.
    std::mutex mutex;
    ImageBuffer image;
    // Under mutex, the size of the frame the image was taken from: the image's own size unless
    // the capture shrank it.
    uint32_t frameWidth = 0, frameHeight = 0;
    bool shrunk() const { return image.width != frameWidth || image.height != frameHeight; }
    // Under mutex, what the last capture changed, so that a reader holding the image of the
    // capture before it copies only those rows: serial names the capture (unique among all
    // captures), previousSerial the one before it in this object (0 for none), and the rows
    // [changedTop, changedBottom) differ from that one (all rows when its size or pitch differed).
    uint64_t serial = 0, previousSerial = 0;
    uint32_t changedTop = 0, changedBottom = 0;
    std::shared_ptr<Buffers> buffers;

private:
    RenderBuffer& targetOfSize(uint32_t width, uint32_t height, uint32_t format);
    // Reads the conversion target back into image, which then stands for a frame of this size.
    void readTarget(uint32_t frameWidth, uint32_t frameHeight);
};

}  // namespace Media
